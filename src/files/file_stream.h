// FileStream: one open file, read and written as little-endian bytes, 16- and 32-bit integers,
// floats, length-prefixed string records and text lines, over a buffered binary C stream.
// Its error state is sticky: once a read runs past the end or a write fails, every later read
// gives 0 or an empty string, every write is dropped and Eof is 1, until the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kx {

class FileStream {
 public:
  enum class Mode {
    Read,       // "rb": the file must exist
    Write,      // "wb": created or emptied
    ReadWrite,  // "r+b": the file must exist, one position for reads and writes
  };

  // Opens name in mode; null when the file cannot be opened. The object is not in the low
  // window: FileSystem makes the handle-bearing ones.
  static std::FILE* openStream(const std::string& name, Mode mode);
  FileStream(std::FILE* stream, Mode mode);
  ~FileStream();  // flushes and closes
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool failed() const { return failed_; }
  Mode mode() const { return mode_; }

  int32_t readByte();   // 0..255
  int32_t readShort();  // 0..65535
  int32_t readInt();
  float readFloat();
  // A 4-byte length n, then n bytes; the result holds the bytes before the first zero byte.
  // A negative length, or fewer than n bytes left, gives an empty result and the error state.
  std::string readString();
  // Bytes up to a line feed, a carriage return, or a carriage return and line feed, which are
  // not part of the result; the end of the file also ends a line.
  std::string readLine();

  void writeByte(int32_t value);
  void writeShort(int32_t value);
  void writeInt(int32_t value);
  void writeFloat(float value);
  void writeString(std::string_view text);  // the 4-byte length, then the bytes
  void writeLine(std::string_view text);    // the bytes, then 13, 10

  // 1 when no further byte can be read (also whenever the error state is set).
  bool eof();
  // Moves to pos bytes from the start, even in the error state; true if the state is clear.
  bool seek(int32_t pos);
  // The byte offset from the start, or -1 if it cannot be obtained.
  int32_t position();

  // Raw bytes (ReadBytes, WriteBytes and the reads and writes above). Reads up to n bytes into
  // dst, setting the error state when fewer arrive; writes n bytes, setting it when not all
  // could be written. Each gives the number of bytes moved (0 in the error state).
  size_t readBytes(void* dst, size_t n);
  size_t writeBytes(const void* src, size_t n);

 private:
  enum class LastOp { None, Read, Write };
  uint32_t readLittleEndian(size_t width);
  void writeLittleEndian(uint32_t value, size_t width);
  // A C stream needs a positioning call between a write and a read in either order.
  void beforeRead();
  void beforeWrite();
  // The next byte without consuming it, or EOF (which sets the error state).
  int peekByte();

  std::FILE* stream_;
  Mode mode_;
  bool failed_ = false;
  LastOp last_ = LastOp::None;
};

}  // namespace kx
