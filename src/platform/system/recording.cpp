// Writing and reading recording files: header, varint records, trailer with a CRC-32.
#include "platform/system/recording.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace kx::platform {
namespace {

// Turns a run's outside readings into a compact byte stream and back. The writer gathers records
// in a memory buffer, and each flush extends the checksum and byte count; close() must come last,
// since it alone adds the trailer. The reader takes the whole file as bytes, checks header,
// trailer and checksum, walks through every record once, then rewinds for the caller's next()
// calls. Writer and reader keep matching running clock and date values, so records make sense only
// when read in order from the first.
constexpr uint8_t kMagic[6] = {'K', 'X', 'R', 'E', 'C', 0};
constexpr size_t kHeaderSize = 6 + 2 + 8 + 1;
constexpr size_t kTrailerSize = 1 + 8 + 4;  // tag 0, record count u64, CRC-32
constexpr uint8_t kEndTag = 0;
// Bounds the kind byte on reading: an event kind added after Other would be refused until this
// moves with it.
constexpr int kLastEventKind = static_cast<int>(Event::Kind::Other);
constexpr int kEventFields = 7;

// Built at the first call and kept: entry n is the effect of shifting byte n through the reflected
// CRC-32 polynomial, so crcUpdate can take a byte per step.
const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Inverts on entry and on exit, so a result passed back in continues the same checksum: the
// writer's flush by flush sum equals the reader's single pass. Start from 0.
uint32_t crcUpdate(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = crcTable();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Folds the sign into bit 0 so that small negative numbers stay short as varints: 0, -1, 1, -2
// become 0, 1, 2, 3. The right shift gives all ones for a negative v, which flips the doubled
// value.
uint64_t zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t unzigzag(uint64_t v) {
  // The low bit gives a mask of 0 or -1: 5 becomes 2 ^ -1 = -3.
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Seven bits a byte, lowest first, the top bit set on all but the last: 300 becomes AC 02. A
// 64-bit value takes at most ten bytes.
void putVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

void putLE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t getLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

const char* readingName(Reading r) {
  switch (r) {
    case Reading::Clock:
      return "a clock read";
    case Reading::Event:
      return "a window event";
    case Reading::NoEvent:
      return "an empty event queue";
    case Reading::Wall:
      return "a date and time read";
    case Reading::Value:
      return "a device value";
    case Reading::Bytes:
      return "a received message";
  }
  return "an unknown record";
}

uint64_t moduleHash(std::span<const uint8_t> image) {
  // An empty image gives this starting value itself.
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : image) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// ---- writer ----

bool RecordingWriter::open(const std::string& path, uint64_t hash, uint8_t flags,
                           std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The header goes through the buffer like the records, so the checksum covers it too.
  buffer_.insert(buffer_.end(), kMagic, kMagic + sizeof kMagic);
  putLE(buffer_, kRecordingVersion, 2);
  putLE(buffer_, hash, 8);
  buffer_.push_back(flags);
  return true;
}

// Without close() the file gets neither the records still buffered nor a trailer.
RecordingWriter::~RecordingWriter() {
  if (file_) std::fclose(file_);
}

void RecordingWriter::tag(Reading kind) {
  buffer_.push_back(static_cast<uint8_t>(kind));
  ++records_;
}

void RecordingWriter::number(Reading kind, int64_t value) {
  tag(kind);
  int64_t delta = value;
  // Clock and Wall keep separate previous values, both starting at 0, so the first record of each
  // holds the full value. Clock reads of 1000 and 1016 are stored as 1000 and 16.
  if (kind == Reading::Clock) {
    delta = value - lastClock_;
    lastClock_ = value;
  } else if (kind == Reading::Wall) {
    delta = value - lastWall_;
    lastWall_ = value;
  }
  putVarint(buffer_, zigzag(delta));
  if (buffer_.size() >= 1 << 16) flush();
}

void RecordingWriter::event(const Event& e) {
  tag(Reading::Event);
  buffer_.push_back(static_cast<uint8_t>(e.kind));
  // The order is part of the format: next() assigns the fields by the same positions.
  const int64_t fields[kEventFields] = {
      e.code, e.scancode, e.repeat ? 1 : 0, e.x, e.y, e.button, static_cast<int64_t>(e.buttons)};
  for (int64_t f : fields) putVarint(buffer_, zigzag(f));
  if (buffer_.size() >= 1 << 16) flush();
}

void RecordingWriter::noEvent() {
  tag(Reading::NoEvent);
  if (buffer_.size() >= 1 << 16) flush();
}

void RecordingWriter::bytes(std::span<const uint8_t> data) {
  tag(Reading::Bytes);
  putVarint(buffer_, data.size());
  buffer_.insert(buffer_.end(), data.begin(), data.end());
  if (buffer_.size() >= 1 << 16) flush();
}

void RecordingWriter::flush() {
  if (!file_ || buffer_.empty()) return;
  crc_ = crcUpdate(crc_, buffer_.data(), buffer_.size());
  // A short write is only noted here; recording goes on and close() reports it.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  written_ += buffer_.size();
  buffer_.clear();
}

bool RecordingWriter::close(std::string& error) {
  if (!file_) return false;
  // Pushed directly rather than through tag(), so the end mark is not counted as a record.
  buffer_.push_back(kEndTag);
  putLE(buffer_, records_, 8);
  flush();
  uint8_t crc[4];
  // Written past flush(), which would otherwise run the checksum over itself.
  for (int i = 0; i < 4; ++i) crc[i] = static_cast<uint8_t>(crc_ >> (8 * i));
  if (std::fwrite(crc, 1, 4, file_) != 4) failed_ = true;
  written_ += 4;
  // Closing also writes out what stdio still holds, so a full disk may show only here.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) error = std::string("the recording could not be written: ") + std::strerror(errno);
  return !failed_;
}

// ---- reader ----

bool RecordingReader::open(std::vector<uint8_t> bytes, uint64_t hash, std::string& error) {
  bytes_ = std::move(bytes);
  if (bytes_.size() < sizeof kMagic || std::memcmp(bytes_.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a recording";
    return false;
  }
  // At least 30 bytes, header and trailer, which keeps every fixed offset read below inside the
  // data.
  if (bytes_.size() < kHeaderSize + kTrailerSize) {
    error = "the recording is truncated";
    return false;
  }
  const uint16_t version = static_cast<uint16_t>(getLE(bytes_.data() + 6, 2));
  // Checked before the checksum, so a file of another version is named as such.
  if (version != kRecordingVersion) {
    error = "the recording has format version " + std::to_string(version) +
            ", this runtime reads version " + std::to_string(kRecordingVersion);
    return false;
  }
  const size_t crcAt = bytes_.size() - 4;
  const uint32_t stored = static_cast<uint32_t>(getLE(bytes_.data() + crcAt, 4));
  end_ = bytes_.size() - kTrailerSize;
  if (bytes_[end_] != kEndTag || crcUpdate(0, bytes_.data(), crcAt) != stored) {
    error = "the recording is truncated or corrupt (its checksum does not match)";
    return false;
  }
  // Compared only after the checksum matched, so a damaged hash is reported as corruption, not as
  // another module.
  if (getLE(bytes_.data() + 8, 8) != hash) {
    error = "the recording was made with another module";
    return false;
  }
  flags_ = bytes_[16];
  count_ = getLE(bytes_.data() + end_ + 1, 8);

  // Every record is checked once now, so that a replay never meets a malformed one.
  pos_ = kHeaderSize;
  clockSeen_ = false;
  Record r;
  uint64_t n = 0;
  while (next(r, error)) ++n;
  // next() clears error on each call, so an empty one here means the walk reached the trailer.
  if (!error.empty()) return false;
  if (n != count_) {
    error = "the recording is corrupt (it holds " + std::to_string(n) + " records, its end says " +
            std::to_string(count_) + ")";
    return false;
  }
  pos_ = kHeaderSize;
  taken_ = 0;
  // The walk left the last clock and date behind; differences must add up from 0 again for the
  // real replay.
  lastClock_ = lastWall_ = 0;
  clockSeen_ = false;
  return true;
}

bool RecordingReader::varint(uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos_ >= end_) return false;
    uint8_t b = bytes_[pos_++];
    // The tenth byte has room for bit 63 alone; higher bits would be lost, so they are refused.
    if (shift == 63 && (b & 0x7E)) return false;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

bool RecordingReader::next(Record& out, std::string& error) {
  error.clear();
  if (pos_ >= end_) return false;
  const size_t at = pos_;
  auto bad = [&](const char* what) {
    error =
        "the recording is corrupt (" + std::string(what) + " at byte " + std::to_string(at) + ")";
    // Moves to the end so that later calls stop too. They return false with an empty error, so the
    // cause must be taken from this first failure.
    pos_ = end_;
    return false;
  };
  const uint8_t tag = bytes_[pos_++];
  uint64_t v = 0;
  switch (tag) {
    case static_cast<uint8_t>(Reading::Clock):
    case static_cast<uint8_t>(Reading::Wall):
    case static_cast<uint8_t>(Reading::Value): {
      if (!varint(v)) return bad("a cut or overlong number");
      out.kind = static_cast<Reading>(tag);
      // Differences are undone with wrapping arithmetic: any bytes give some value.
      const uint64_t d = static_cast<uint64_t>(unzigzag(v));
      if (out.kind == Reading::Clock) {
        // The first read is where the clock stood; every later one moves it by a step no
        // run makes beyond the 32-bit millisecond clock's whole range.
        const int64_t step = unzigzag(v);
        // The first clock record holds an absolute value of any size, so only later ones are held
        // to the limit.
        if (clockSeen_ && (step > kMaxClockStep || step < -kMaxClockStep)) {
          error = "the recording claims a clock step of " + std::to_string(step / 1'000'000'000) +
                  " seconds at byte " + std::to_string(at) + ", more than a run can make";
          pos_ = end_;
          return false;
        }
        clockSeen_ = true;
        out.number = lastClock_ = static_cast<int64_t>(static_cast<uint64_t>(lastClock_) + d);
      } else if (out.kind == Reading::Wall)
        out.number = lastWall_ = static_cast<int64_t>(static_cast<uint64_t>(lastWall_) + d);
      else
        out.number = unzigzag(v);
      break;
    }
    case static_cast<uint8_t>(Reading::NoEvent):
      out.kind = Reading::NoEvent;
      break;
    case static_cast<uint8_t>(Reading::Event): {
      if (pos_ >= end_) return bad("a cut event");
      const uint8_t kind = bytes_[pos_++];
      if (kind > kLastEventKind) return bad("an unknown event kind");
      int64_t f[kEventFields];
      for (int64_t& x : f) {
        if (!varint(v)) return bad("a cut or overlong event field");
        x = unzigzag(v);
        // One range for all fields, wide enough for the signed ones and for the unsigned button
        // mask.
        if (x < INT32_MIN || x > static_cast<int64_t>(UINT32_MAX))
          return bad("an event field out of range");
      }
      Event e;
      e.kind = static_cast<Event::Kind>(kind);
      e.code = static_cast<int>(f[0]);
      e.scancode = static_cast<int>(f[1]);
      e.repeat = f[2] != 0;
      e.x = static_cast<int>(f[3]);
      e.y = static_cast<int>(f[4]);
      e.button = static_cast<int>(f[5]);
      e.buttons = static_cast<uint32_t>(f[6]);
      out.kind = Reading::Event;
      out.event = e;
      break;
    }
    case static_cast<uint8_t>(Reading::Bytes): {
      if (!varint(v)) return bad("a cut or overlong message length");
      // Compared with the bytes left, as adding a huge length to pos_ could wrap around. varint()
      // never moves past end_, so the subtraction cannot.
      if (v > end_ - pos_) return bad("a message longer than the recording");
      out.kind = Reading::Bytes;
      out.bytes.assign(bytes_.begin() + static_cast<ptrdiff_t>(pos_),
                       bytes_.begin() + static_cast<ptrdiff_t>(pos_ + v));
      pos_ += v;
      break;
    }
    default:
      return bad("an unknown record kind");
  }
  // Counts only records given out whole. Of the record's members, only those belonging to its kind
  // are set; the others keep what the caller's object held before.
  ++taken_;
  return true;
}

}  // namespace kx::platform
