// Reading and writing framed messages on file descriptors, with no limit on how the bytes
// arrive (one at a time or many messages at once).
#include "compiler/lsp/framing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kxc::lsp {

// Turns the bytes of a descriptor into length-framed messages, and writes replies in the same
// form. next() takes header lines from readLine(), then copies the body straight out of buffer_;
// both ask fill() for more when the unread bytes run out. They share buffer_ and pos_: bytes
// before pos_ are used up and the rest is read-ahead, so one read may hold several messages and
// the surplus waits for the next call. Once a read returns zero or fails, eof_ stays set and
// fill() keeps answering false.
bool MessageReader::fill() {
  if (eof_) return false;
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  } else if (pos_ > (1u << 20)) {
    // Erasing moves the unread tail to the front, so it waits until more than 1 MiB is used up
    // instead of being paid on each read.
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.append(chunk, static_cast<size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    eof_ = true;
    return false;
  }
}

bool MessageReader::readLine(std::string& line) {
  for (;;) {
    size_t nl = buffer_.find('\n', pos_);
    if (nl != std::string::npos) {
      line.assign(buffer_, pos_, nl - pos_);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pos_ = nl + 1;
      return true;
    }
    if (buffer_.size() - pos_ > 65536) {  // a header line this long is not a header
      // Dropping what is buffered keeps a stream without newlines from growing the buffer without
      // end; 200 bytes are enough for the error text.
      line.assign(buffer_, pos_, 200);
      pos_ = buffer_.size();
      return true;
    }
    if (!fill()) return false;
  }
}

MessageReader::Result MessageReader::next(std::string& body, std::string& error) {
  std::string line;
  bool any = false, haveLength = false, bad = false;
  size_t length = 0;
  for (;;) {
    if (!readLine(line)) {
      if (!any) return Result::End;
      error = "the input ended inside a message's headers";
      return Result::End;
    }
    if (line.empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      if (!bad) error = "a header line without ':' (" + line.substr(0, 60) + ")";
      bad = true;
      continue;
    }
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "content-length") continue;  // Content-Type and others
    std::string value = line.substr(colon + 1);
    size_t first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? "" : value.substr(first);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    char* end = nullptr;
    errno = 0;
    // A leading minus is refused first because strtoull accepts it and wraps to a huge value. For
    // "12x", end stops at the x, so the test below rejects it.
    unsigned long long n =
        value.empty() || value[0] == '-' ? 0 : std::strtoull(value.c_str(), &end, 10);
    if (value.empty() || value[0] == '-' || !end || *end != '\0' || errno == ERANGE) {
      if (!bad) error = "Content-Length is not a number (" + value.substr(0, 60) + ")";
      bad = true;
      continue;
    }
    haveLength = true;
    length = static_cast<size_t>(n);
  }
  if (!bad && !haveLength) {
    error = "a message without a Content-Length header";
    bad = true;
  }
  if (bad) return Result::BadFraming;
  bool tooLong = length > kMaxBody;
  body.clear();
  size_t remaining = length;
  while (remaining > 0) {
    if (pos_ == buffer_.size() && !fill()) {
      error = "the input ended inside a message's body";
      return Result::End;
    }
    size_t take = std::min(remaining, buffer_.size() - pos_);
    // An overlong body is still consumed, only not stored, so the next header is read from the
    // right place.
    if (!tooLong) body.append(buffer_, pos_, take);
    pos_ += take;
    remaining -= take;
  }
  if (tooLong) {
    error = "a message of " + std::to_string(length) + " bytes, more than the " +
            std::to_string(kMaxBody >> 20) + " MiB taken";
    return Result::BadFraming;
  }
  return Result::Message;
}

bool writeMessage(int fd, const std::string& body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t put = ::write(fd, out.data() + done, out.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    // A write may take only part of the bytes; the loop sends the rest.
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace kxc::lsp
