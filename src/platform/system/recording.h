// The recording file of a run: every value the program read from outside itself, in order, so
// that a replay can feed them back. Layout (little-endian):
//   header   "KXREC" 0, version u16, module hash u64, flags u8 (bit 0: virtual time)
//   records  a tag byte, then the value: clock reads and wall-clock reads as zigzag varints of
//            their difference from the previous read of their kind, device values as zigzag
//            varints, window events as their kind and fields, messages as a length and bytes
//   trailer  tag 0, record count varint, CRC-32 (u32) of every byte before it
// The reader checks the header, the module and the checksum when it opens, and every record
// as it is taken, so a truncated, corrupt or foreign recording is refused with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/video/window.h"

namespace kx::platform {

// What kind of value a record holds.
enum class Reading : uint8_t {
  Clock = 1,    // a read of the run's clock, nanoseconds
  Event = 2,    // a window event taken by the pump
  NoEvent = 3,  // the pump found no event
  Wall = 4,     // the date and time on the wall clock, seconds since 1970 of its face
  Value = 5,    // a device's answer (input state, channel playing, ...)
  Bytes = 6,    // a received message
};
const char* readingName(Reading r);

inline constexpr uint16_t kRecordingVersion = 3;
// The largest step between two clock reads a reader accepts, in nanoseconds: 2^32 ms, the whole
// range of the run's millisecond clock (the longest Delay or pause is far below it). A larger
// one can only come from a damaged or forged recording.
inline constexpr int64_t kMaxClockStep = (int64_t{1} << 32) * 1'000'000;
inline constexpr uint8_t kRecordingVirtualTime = 1;

// 64-bit FNV-1a of a module image: names the module a recording belongs to.
uint64_t moduleHash(std::span<const uint8_t> image);

// One record as the reader gives it.
struct Record {
  Reading kind = Reading::Clock;
  int64_t number = 0;          // Clock, Wall (absolute, differences undone), Value
  Event event;                 // Event
  std::vector<uint8_t> bytes;  // Bytes
};

class RecordingWriter {
 public:
  // Opens the file and writes the header; false with the cause in error.
  bool open(const std::string& path, uint64_t hash, uint8_t flags, std::string& error);
  ~RecordingWriter();
  void number(Reading kind, int64_t value);  // Clock, Wall, Value
  void event(const Event& e);
  void noEvent();
  void bytes(std::span<const uint8_t> data);
  // Writes the trailer and closes; false when anything could not be written.
  bool close(std::string& error);
  uint64_t records() const { return records_; }
  uint64_t size() const { return written_ + buffer_.size(); }

 private:
  void tag(Reading kind);
  void flush();

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  uint32_t crc_ = 0;
  uint64_t written_ = 0;
  uint64_t records_ = 0;
  int64_t lastClock_ = 0;
  int64_t lastWall_ = 0;
  bool failed_ = false;
};

class RecordingReader {
 public:
  // Checks the header, the module hash and the trailer; false with a message in error.
  bool open(std::vector<uint8_t> bytes, uint64_t hash, std::string& error);
  uint8_t flags() const { return flags_; }
  // Takes the next record; false at the end of the records or on a malformed one (error says
  // which; empty at the end).
  bool next(Record& out, std::string& error);
  uint64_t position() const { return taken_; }
  uint64_t count() const { return count_; }

 private:
  bool varint(uint64_t& v);
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  size_t end_ = 0;  // where the trailer starts
  uint8_t flags_ = 0;
  uint64_t count_ = 0;
  uint64_t taken_ = 0;
  int64_t lastClock_ = 0;
  int64_t lastWall_ = 0;
  bool clockSeen_ = false;
};

}  // namespace kx::platform
