// The language server: answers the editor's requests and notifications, one message at a time,
// on the compiler's analysis of the program. `serve` runs it on two file descriptors until the
// editor says exit or closes the input.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/lsp/workspace.h"

namespace kxc::lsp {

// A command's reference entry as plain text (null when there is none).
using CommandHelp = const char* (*)(std::string_view name);

class Server {
 public:
  explicit Server(CommandHelp help = nullptr) : help_(help) {}
  // Handles one message body (the JSON text, unparsed) and returns the messages to send: the
  // answer to a request, notifications such as diagnostics. A body that is not JSON, or not a
  // request, gets the protocol's error answer.
  std::vector<std::string> handle(const std::string& body);
  // The answer to headers that were wrong (a parse error with no id).
  std::string framingError(const std::string& reason) const;

  bool exited() const { return exited_; }
  // The status to end with: 0 after shutdown then exit, 1 for an exit without shutdown.
  int exitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  using json = nlohmann::json;
  std::vector<std::string> dispatch(const json& message);
  json request(const std::string& method, const json& params);
  void notification(const std::string& method, const json& params, std::vector<std::string>& out);
  void publish(const std::vector<FileDiagnostics>& list, std::vector<std::string>& out);

  json completion(const json& params);
  json signatureHelp(const json& params);
  json hover(const json& params);
  json definition(const json& params);
  json references(const json& params);
  json documentSymbols(const json& params);
  json prepareRename(const json& params);
  json rename(const json& params);

  Workspace workspace_;
  CommandHelp help_ = nullptr;
  std::vector<std::string> pendingMains_;  // named at initialize, analysed once initialized
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
};

// Reads framed messages from `in`, answers on `out`; returns the exit status. `help` gives the
// commands' reference entries for hover.
int serve(int in, int out, CommandHelp help = nullptr);

}  // namespace kxc::lsp
