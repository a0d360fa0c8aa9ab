// The protocol's framing: messages as `Content-Length: N` headers, an empty line, then N bytes
// of JSON. The reader takes a file descriptor and reports a bad header as such, so that the
// server can answer it and go on with the next message.
#pragma once

#include <cstddef>
#include <string>

namespace kxc::lsp {

class MessageReader {
 public:
  // The largest message body taken; a longer one is reported and its bytes skipped.
  static constexpr size_t kMaxBody = 64u << 20;

  explicit MessageReader(int fd) : fd_(fd) {}

  enum class Result { Message, BadFraming, End };
  // Reads the next message into `body`. BadFraming: the headers were wrong (the reason in
  // `error`); reading goes on after them. End: the input is closed.
  Result next(std::string& body, std::string& error);

 private:
  bool fill();  // reads more bytes into buffer_; false at the end of the input
  bool readLine(std::string& line);

  int fd_;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
};

// Writes one framed message to `fd`; false when the output is gone.
bool writeMessage(int fd, const std::string& body);

}  // namespace kxc::lsp
