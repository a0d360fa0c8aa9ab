// A test client of the language server: starts kxc --lsp with pipes on its standard input and
// output, sends framed messages and reads the answers, each read bounded by a timeout so that a
// server that blocks fails the test instead of hanging it.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lsptest {

using json = nlohmann::json;

std::string fileUri(const std::string& path);
std::string readText(const std::string& path);

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void sendRaw(const std::string& bytes);
  void send(const json& message);  // framed
  // The next message, or a null json after `timeoutMs` without one (or at the end).
  json receive(int timeoutMs = 20000);
  // Sends a request and returns its answer; notifications that arrive first are kept.
  json request(const std::string& method, const json& params);
  void notify(const std::string& method, const json& params);
  // The next diagnostics published for `uri` (from those kept, else read on).
  json diagnosticsFor(const std::string& uri);
  void initialize(const json& options = nullptr);  // options: initializationOptions
  // Closes the server's input and returns its exit status (-1 when it does not end).
  int finish();

  std::vector<json> notifications;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  int nextId_ = 1;
};

// The character (0-based) where `needle` starts on 0-based `line` of `text`, plus `offset`.
int column(const std::string& text, int line, const std::string& needle, int offset = 0);
json position(int line, int character);
json at(const std::string& uri, int line, int character);

}  // namespace lsptest
