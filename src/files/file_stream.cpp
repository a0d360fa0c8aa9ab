// FileStream over a buffered C stream, read and written by the program thread alone.
#include "files/file_stream.h"

#include <climits>
#include <cstring>

namespace kx {
namespace {

constexpr size_t kBufferBytes = 64 << 10;
constexpr size_t kStringChunk = 64 << 10;
constexpr size_t kSmallRead = 8;

const char* openMode(FileStream::Mode mode) {
  switch (mode) {
    case FileStream::Mode::Read:
      return "rb";
    case FileStream::Mode::Write:
      return "wb";
    case FileStream::Mode::ReadWrite:
      return "r+b";
  }
  return "rb";
}

}  // namespace

std::FILE* FileStream::openStream(const std::string& name, Mode mode) {
  // A zero byte would cut the name short and open another file.
  if (name.find('\0') != std::string::npos) return nullptr;
  std::FILE* f = std::fopen(name.c_str(), openMode(mode));
  if (f) std::setvbuf(f, nullptr, _IOFBF, kBufferBytes);
  return f;
}

FileStream::FileStream(std::FILE* stream, Mode mode) : stream_(stream), mode_(mode) {}

FileStream::~FileStream() {
  std::fclose(stream_);
}

void FileStream::beforeRead() {
  if (last_ == LastOp::Write) std::fseek(stream_, 0, SEEK_CUR);
  last_ = LastOp::Read;
}

void FileStream::beforeWrite() {
  if (last_ == LastOp::Read) std::fseek(stream_, 0, SEEK_CUR);
  last_ = LastOp::Write;
}

size_t FileStream::readBytes(void* dst, size_t n) {
  if (failed_) return 0;
  beforeRead();
  size_t got;
  if (n <= kSmallRead) {
    // Bytes and numbers come straight from the stream's buffer; only the program thread uses a
    // stream, so the per-call locking of fread buys nothing.
    auto* out = static_cast<uint8_t*>(dst);
    for (got = 0; got < n; ++got) {
      int c = getc_unlocked(stream_);
      if (c == EOF) break;
      out[got] = static_cast<uint8_t>(c);
    }
  } else {
    got = fread_unlocked(dst, 1, n, stream_);
  }
  if (got < n) failed_ = true;
  return got;
}

uint32_t FileStream::readLittleEndian(size_t width) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  readBytes(bytes, width);  // bytes that arrived stay in the low-order positions
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int32_t FileStream::readByte() {
  // The common case straight from the stream's buffer.
  if (!failed_ && last_ == LastOp::Read) {
    int c = getc_unlocked(stream_);
    if (c != EOF) return c;
    failed_ = true;
    return 0;
  }
  return static_cast<int32_t>(readLittleEndian(1));
}
int32_t FileStream::readShort() {
  return static_cast<int32_t>(readLittleEndian(2));
}
int32_t FileStream::readInt() {
  return static_cast<int32_t>(readLittleEndian(4));
}

float FileStream::readFloat() {
  uint32_t bits = readLittleEndian(4);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string FileStream::readString() {
  std::string text;
  uint8_t len[4];
  if (readBytes(len, 4) < 4) return text;
  int32_t n = static_cast<int32_t>(static_cast<uint32_t>(len[0]) | len[1] << 8 | len[2] << 16 |
                                   static_cast<uint32_t>(len[3]) << 24);
  if (n < 0) {
    failed_ = true;
    return text;
  }
  // A long record is first measured against what the file holds: one that runs past the end
  // consumes the rest of the file and fails without reading it into memory. (Short records
  // skip the measuring, which would cost the stream its buffer.)
  if (static_cast<size_t>(n) > kStringChunk) {
    long here = std::ftell(stream_);
    if (here >= 0 && std::fseek(stream_, 0, SEEK_END) == 0) {
      long end = std::ftell(stream_);
      if (end >= 0 && end - here < n) {
        failed_ = true;  // the stream is left at the end of the file
        return text;
      }
      std::fseek(stream_, here, SEEK_SET);
    }
  }
  // Read in chunks, so that memory follows what the file really holds (streams that cannot be
  // measured included). Every byte of the record is consumed; only those before the first zero
  // byte are kept.
  char chunk[kStringChunk];
  size_t remaining = static_cast<size_t>(n);
  bool ended = false;
  while (remaining > 0) {
    size_t want = remaining < kStringChunk ? remaining : kStringChunk;
    size_t got = readBytes(chunk, want);
    if (!ended) {
      const void* zero = std::memchr(chunk, 0, got);
      size_t keep = zero ? static_cast<size_t>(static_cast<const char*>(zero) - chunk) : got;
      text.append(chunk, keep);
      ended = zero != nullptr;
    }
    if (got < want) return std::string();
    remaining -= want;
  }
  return text;
}

int FileStream::peekByte() {
  int c = getc_unlocked(stream_);
  if (c == EOF) {
    failed_ = true;
    return EOF;
  }
  std::ungetc(c, stream_);
  return c;
}

std::string FileStream::readLine() {
  std::string line;
  if (failed_) return line;
  beforeRead();
  while (true) {
    int c = getc_unlocked(stream_);
    if (c == EOF) {
      failed_ = true;
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      if (peekByte() == '\n') getc_unlocked(stream_);
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

size_t FileStream::writeBytes(const void* src, size_t n) {
  if (failed_ || mode_ == Mode::Read) {
    failed_ = true;
    return 0;
  }
  beforeWrite();
  if (n <= kSmallRead) {
    const auto* in = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < n; ++i) {
      if (putc_unlocked(in[i], stream_) == EOF) {
        failed_ = true;
        return i;
      }
    }
    return n;
  }
  const size_t put = fwrite_unlocked(src, 1, n, stream_);
  if (put < n) failed_ = true;
  return put;
}

void FileStream::writeLittleEndian(uint32_t value, size_t width) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  writeBytes(bytes, width);
}

void FileStream::writeByte(int32_t value) {
  writeLittleEndian(static_cast<uint32_t>(value), 1);
}
void FileStream::writeShort(int32_t value) {
  writeLittleEndian(static_cast<uint32_t>(value), 2);
}
void FileStream::writeInt(int32_t value) {
  writeLittleEndian(static_cast<uint32_t>(value), 4);
}

void FileStream::writeFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  writeLittleEndian(bits, 4);
}

void FileStream::writeString(std::string_view text) {
  // A record's length is a signed 32-bit count; longer texts cannot be written as one.
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    failed_ = true;
    return;
  }
  writeLittleEndian(static_cast<uint32_t>(text.size()), 4);
  writeBytes(text.data(), text.size());
}

void FileStream::writeLine(std::string_view text) {
  writeBytes(text.data(), text.size());
  writeBytes("\r\n", 2);
}

bool FileStream::eof() {
  if (failed_) return true;
  beforeRead();
  return peekByte() == EOF;
}

bool FileStream::seek(int32_t pos) {
  if (std::fseek(stream_, pos, SEEK_SET) != 0) failed_ = true;
  last_ = LastOp::None;
  return !failed_;
}

int32_t FileStream::position() {
  long pos = std::ftell(stream_);
  if (pos < 0 || pos > INT32_MAX) return -1;
  return static_cast<int32_t>(pos);
}

}  // namespace kx
