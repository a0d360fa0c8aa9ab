// The test client: the server process, its pipes and the framing.
#include "lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lsptest {

std::string fileUri(const std::string& path) {
  return "file://" + path;
}

// A file that can't be opened gives an empty string, not an error.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Client::Client() {
  int toServer[2], fromServer[2];
  if (pipe(toServer) != 0 || pipe(fromServer) != 0) throw std::runtime_error("pipe failed");
  // With SIGPIPE ignored, a write to a server that has exited fails with an error that sendRaw()
  // sees; otherwise the signal would end the whole test program.
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toServer[0], 0);
    dup2(fromServer[1], 1);
    close(toServer[0]);
    // If the child kept this write end, its own input would never reach an end, even after
    // finish() closes the client's side.
    close(toServer[1]);
    close(fromServer[0]);
    close(fromServer[1]);
    execl(KXC_PATH, KXC_PATH, "--lsp", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  close(toServer[0]);
  close(fromServer[1]);
  in_ = toServer[1];
  out_ = fromServer[0];
}

Client::~Client() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Loops because write() may take only part of the bytes. An error drops the rest without a report;
// the caller notices when receive() gives null.
void Client::sendRaw(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Client::send(const json& message) {
  std::string body = message.dump();
  sendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The deadline is set once, so a message that trickles in gets no extra time. buffer_ is searched
// before each read because one read can bring several messages, and the bytes after the first stay
// for the next call.
json Client::receive(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t headerEnd = buffer_.find("\r\n\r\n");
    if (headerEnd != std::string::npos) {
      size_t at = buffer_.find("Content-Length:");
      // 15 is the length of "Content-Length:". For "Content-Length: 42" headerEnd is 18, so the
      // three characters " 42" go to stoul, which skips the space.
      size_t length = std::stoul(buffer_.substr(at + 15, headerEnd - at - 15));
      if (buffer_.size() >= headerEnd + 4 + length) {
        std::string body = buffer_.substr(headerEnd + 4, length);
        buffer_.erase(0, headerEnd + 4 + length);
        return json::parse(body);
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return nullptr;
    pollfd p{out_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return nullptr;
    char chunk[65536];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return nullptr;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

json Client::request(const std::string& method, const json& params) {
  int id = nextId_++;
  send(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  for (;;) {
    json m = receive();
    if (m.is_null()) return nullptr;
    if (m.contains("id") && m["id"] == id) return m;
    // Whatever is not the awaited answer is kept in arrival order for diagnosticsFor().
    notifications.push_back(m);
  }
}

void Client::notify(const std::string& method, const json& params) {
  send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

json Client::diagnosticsFor(const std::string& uri) {
  for (;;) {
    // Searches from the oldest kept message and removes the one it returns, so repeated calls for
    // a file step through its publications in order.
    for (size_t i = 0; i < notifications.size(); ++i) {
      json& n = notifications[i];
      if (n.value("method", "") == "textDocument/publishDiagnostics" && n["params"]["uri"] == uri) {
        json d = n["params"]["diagnostics"];
        notifications.erase(notifications.begin() + static_cast<long>(i));
        return d;
      }
    }
    json m = receive();
    if (m.is_null()) return nullptr;
    notifications.push_back(m);
  }
}

void Client::initialize(const json& options) {
  json params{{"processId", nullptr}, {"capabilities", json::object()}};
  if (!options.is_null()) params["initializationOptions"] = options;
  json answer = request("initialize", params);
  if (!answer.contains("result")) throw std::runtime_error("initialize failed: " + answer.dump());
  notify("initialized", json::object());
}

int Client::finish() {
  close(in_);
  in_ = -1;
  // Polls 200 times, 50 ms apart, so the wait is about 10 seconds at most.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Already reaped: the destructor must not signal or wait for this process id again.
      pid_ = -1;
      // Death by a signal maps above 128, for example 139 for signal 11, so a crash can't pass for
      // exit status 0 or 1.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(50000);
  }
  return -1;
}

int column(const std::string& text, int line, const std::string& needle, int offset) {
  size_t start = 0;
  for (int l = 0; l < line; ++l) start = text.find('\n', start) + 1;
  size_t end = text.find('\n', start);
  size_t at = text.substr(start, end - start).find(needle);
  if (at == std::string::npos) throw std::runtime_error("'" + needle + "' not on that line");
  return static_cast<int>(at) + offset;
}

json position(int line, int character) {
  return json{{"line", line}, {"character", character}};
}

json at(const std::string& uri, int line, int character) {
  return json{{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

}  // namespace lsptest
