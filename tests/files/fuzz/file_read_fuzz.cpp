// Fuzz target for FileStream: the input is split into a script of stream operations and the
// contents of the file they run on. Every result is checked against a small in-memory model
// of the stream rules (little-endian values, string records, line endings, the sticky error
// state, positioning, reads seeing writes), and the file left on disk against the model's.
//
// Input: byte 0 = script length L (0..255) and mode bit; bytes 1..L = script; the rest = file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_stream.h"

namespace {

using kx::FileStream;

// Aborts so that the fuzzer records the current input as a crash; the text on stderr tells which
// comparison failed.
[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "mismatch: %s\n", what);
  std::abort();
}

// The condition is evaluated exactly once, which matters because most conditions advance both the
// stream and the model. Evaluating it twice would move them again.
#define CHECK(cond)               \
  do {                            \
    if (!(cond)) mismatch(#cond); \
  } while (0)

// The stream rules, over bytes in memory.
struct Model {
  // Bytes the file should hold, including writes that the real stream may still be buffering.
  std::vector<uint8_t> data;
  // Never negative, since seek() refuses that, but it may lie beyond the end of data.
  int64_t pos = 0;
  // Once set, nothing in the model clears it, not even a successful seek.
  bool failed = false;
  bool readable = true;
  bool writable = true;

  // A short read still delivers what is there and then fails: with 5 bytes and pos 3, asking for 4
  // copies 2, leaves pos at 5 and sets failed. Testing pos against the size first keeps the
  // unsigned subtraction from wrapping after a seek past the end.
  size_t read(uint8_t* dst, size_t n) {
    if (failed) return 0;
    size_t avail = readable && pos < static_cast<int64_t>(data.size())
                       ? data.size() - static_cast<size_t>(pos)
                       : 0;
    size_t got = n < avail ? n : avail;
    if (got) std::memcpy(dst, data.data() + pos, got);
    pos += static_cast<int64_t>(got);
    if (got < n) failed = true;
    return got;
  }
  uint32_t readLE(size_t width) {
    // Zero filled, so a short read yields the bytes it got with zeros above: a 4-byte read that
    // finds only 0x34 returns 0x34. Width must not exceed 4.
    uint8_t b[4] = {0, 0, 0, 0};
    read(b, width);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  std::string readString() {
    uint8_t len[4];
    if (read(len, 4) < 4) return {};
    int32_t n = static_cast<int32_t>(len[0] | len[1] << 8 | len[2] << 16 |
                                     static_cast<uint32_t>(len[3]) << 24);
    if (n < 0) {
      failed = true;
      return {};
    }
    // The first buffer is capped at 1 MiB, so a huge length in a small file doesn't allocate that
    // much up front.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(n, 1 << 20)));
    size_t got = read(buf.data(), buf.size());
    if (got < static_cast<size_t>(n)) {
      if (got == buf.size()) {  // longer than the file can hold: consume the rest
        std::vector<uint8_t> rest(static_cast<size_t>(n) - buf.size());
        read(rest.data(), rest.size());
      }
      failed = true;
      return {};
    }
    std::string s(buf.begin(), buf.end());
    // All n bytes have been consumed, but the result ends at the first NUL; without one, find
    // gives npos and the whole string is kept.
    return s.substr(0, s.find('\0'));
  }
  // Leaves failed alone at the end of the data; the caller decides what that means.
  int next() {  // getc
    if (!readable || pos >= static_cast<int64_t>(data.size())) return -1;
    return data[static_cast<size_t>(pos++)];
  }
  std::string readLine() {
    std::string line;
    if (failed) return line;
    while (true) {
      int c = next();
      if (c < 0) {
        // The text gathered so far is still returned, so an unterminated "ab" gives "ab" along
        // with the error state.
        failed = true;
        break;
      }
      if (c == '\n') break;
      // CR ends a line alone or with a following LF. Finding out needs one byte of lookahead, so a
      // CR as the very last byte sets failed although its line is complete.
      if (c == '\r') {
        if (!readable || pos >= static_cast<int64_t>(data.size()))
          failed = true;
        else if (data[static_cast<size_t>(pos)] == '\n')
          ++pos;
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    return line;
  }
  // Not a pure query: at the end it sets failed, so later reads and writes fail even after seeking
  // back.
  bool eof() {
    if (failed) return true;
    if (!readable || pos >= static_cast<int64_t>(data.size())) {
      failed = true;
      return true;
    }
    return false;
  }
  // Moves even in the error state, yet still returns false then; a negative target leaves pos
  // unchanged.
  bool seek(int32_t p) {
    if (p < 0)
      failed = true;
    else
      pos = p;
    return !failed;
  }
  void write(const uint8_t* src, size_t n) {
    if (failed || !writable) {
      failed = true;
      return;
    }
    size_t end = static_cast<size_t>(pos) + n;
    // Writing past the end fills the gap with zeros: 2 bytes of data, pos 5 and n 1 give size 6
    // with bytes 2 to 4 zero.
    if (end > data.size()) data.resize(end, 0);
    if (n) std::memcpy(data.data() + pos, src, n);
    pos += static_cast<int64_t>(n);
  }
  void writeLE(uint32_t v, size_t width) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    write(b, width);
  }
};

std::string gPath;

void writeWhole(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gPath.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::vector<uint8_t> readWhole() {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(gPath.c_str(), "rb");
  if (!f) std::abort();
  // c is an int so that a 0xFF byte stays distinct from EOF.
  for (int c; (c = std::getc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/kx-file-fuzz-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) std::abort();
  close(fd);
  gPath = name;
  std::atexit([] { unlink(gPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The low bit selects the mode and the upper seven the length: 0x07 means 3 script bytes,
  // read-only.
  size_t scriptLen = data[0] >> 1;
  bool readOnly = data[0] & 1;
  if (scriptLen > size - 1) scriptLen = size - 1;
  const uint8_t* script = data + 1;
  const uint8_t* contents = data + 1 + scriptLen;
  size_t contentSize = size - 1 - scriptLen;

  writeWhole(contents, contentSize);
  FileStream::Mode mode = readOnly ? FileStream::Mode::Read : FileStream::Mode::ReadWrite;
  std::FILE* stream = FileStream::openStream(gPath, mode);
  if (!stream) std::abort();
  Model model;
  model.data.assign(contents, contents + contentSize);
  model.writable = !readOnly;
  {
    // The inner scope destroys the stream before the file is read back for the final comparison.
    FileStream file(stream, mode);
    size_t i = 0;
    // Yields 0 once the script is used up, so a final operation lacking operands still runs.
    auto arg = [&]() -> uint8_t { return i < scriptLen ? script[i++] : 0; };
    while (i < scriptLen) {
      uint8_t op = script[i++];
      switch (op % 16) {
        case 0:
          CHECK(file.readByte() == static_cast<int32_t>(model.readLE(1)));
          break;
        case 1:
          CHECK(file.readShort() == static_cast<int32_t>(model.readLE(2)));
          break;
        case 2:
          CHECK(file.readInt() == static_cast<int32_t>(model.readLE(4)));
          break;
        case 3: {
          float f = file.readFloat();
          uint32_t bits;
          // Compares bit patterns because a NaN never equals itself and -0 equals 0 as floats.
          std::memcpy(&bits, &f, 4);
          CHECK(bits == model.readLE(4));
          break;
        }
        case 4:
          CHECK(file.readString() == model.readString());
          break;
        case 5:
          CHECK(file.readLine() == model.readLine());
          break;
        case 6:
          CHECK(file.eof() == model.eof());
          break;
        case 7: {
          int32_t p = static_cast<int8_t>(arg());  // small, sometimes negative
          CHECK(file.seek(p) == model.seek(p));
          break;
        }
        case 8:
          CHECK(file.position() == model.pos);
          break;
        case 9: {
          uint8_t v = arg();
          file.writeByte(v);
          model.writeLE(v, 1);
          break;
        }
        case 10: {
          // v is computed once and given to both sides, so the order in which the arg() calls run
          // cannot make them differ.
          uint32_t v = arg() | arg() << 8;
          file.writeShort(static_cast<int32_t>(v));
          model.writeLE(v, 2);
          break;
        }
        case 11: {
          uint32_t v = arg() | arg() << 8 | arg() << 16 | static_cast<uint32_t>(arg()) << 24;
          file.writeInt(static_cast<int32_t>(v));
          model.writeLE(v, 4);
          break;
        }
        case 12: {
          // Lengths run from 0 to 7, and the bytes may be NUL, CR or LF, which later string and
          // line reads treat specially.
          std::string text(arg() % 8, 'x');
          for (char& c : text) c = static_cast<char>(arg());
          file.writeString(text);
          model.writeLE(static_cast<uint32_t>(text.size()), 4);
          model.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
          break;
        }
        case 13: {
          std::string text(arg() % 8, 'x');
          for (char& c : text) c = static_cast<char>(arg());
          file.writeLine(text);
          model.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
          model.write(reinterpret_cast<const uint8_t*>("\r\n"), 2);
          break;
        }
        default:
          CHECK(file.failed() == model.failed);
          break;
      }
      // Checked after each operation, so a divergence in the error state shows at the step that
      // caused it.
      CHECK(file.failed() == model.failed);
    }
  }  // closing flushes
  CHECK(readWhole() == model.data);
  return 0;
}
