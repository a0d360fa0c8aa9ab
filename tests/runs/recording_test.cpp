// The recording file: every kind of record written and read back in order, differences of the
// clock undone, and a recording refused whole when it is cut anywhere, has any bit flipped,
// belongs to another module, or has another format version.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system/recording.h"

namespace {

namespace fs = std::filesystem;
using kx::platform::Event;
using kx::platform::Reading;
using kx::platform::Record;
using kx::platform::RecordingReader;
using kx::platform::RecordingWriter;

// Passed to both the writer and the reader, since open compares the two values; one test offers
// kHash + 1 to provoke the refusal.
constexpr uint64_t kHash = 0x1234'5678'9ABC'DEF0ull;

std::vector<uint8_t> readFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class RecordingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    path_ = (fs::temp_directory_path() / ("kx-rec-" + std::to_string(getpid()))).string();
  }
  void TearDown() override { fs::remove(path_); }

  // A recording with one record of every kind.
  std::vector<uint8_t> sample() {
    RecordingWriter w;
    std::string error;
    EXPECT_TRUE(w.open(path_, kHash, kx::platform::kRecordingVirtualTime, error)) << error;
    w.number(Reading::Clock, 100'000'000'000);
    w.number(Reading::Clock, 100'016'666'667);
    w.noEvent();
    Event e;
    e.kind = Event::Kind::MouseMove;
    // A negative coordinate here and the top bit set in buttons below show up any lost sign or
    // narrowed field.
    e.x = -3;
    e.y = 479;
    e.buttons = 0x80000001u;
    w.event(e);
    w.number(Reading::Wall, 946728000);
    w.number(Reading::Value, -7);
    // The zero in the middle means the length has to be stored: a reader that stopped at a
    // terminator would return three bytes.
    const uint8_t msg[] = {1, 2, 3, 0, 255};
    w.bytes(msg);
    w.number(Reading::Clock, 100'016'666'667);  // the clock stood still
    EXPECT_EQ(w.records(), 8u);
    EXPECT_TRUE(w.close(error)) << error;
    // Read only after close has succeeded, so the bytes include whatever the writer adds at the
    // end.
    return readFile(path_);
  }

  std::string path_;
};

TEST_F(RecordingFile, EveryKindOfRecordReadsBackInOrder) {
  RecordingReader r;
  std::string error;
  ASSERT_TRUE(r.open(sample(), kHash, error)) << error;
  EXPECT_EQ(r.flags(), kx::platform::kRecordingVirtualTime);
  EXPECT_EQ(r.count(), 8u);
  std::vector<Record> got;
  Record rec;
  while (r.next(rec, error)) got.push_back(rec);
  // next returns false both at the end and on failure; the empty error tells that the loop ended
  // because the records ran out.
  EXPECT_EQ(error, "");
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0].kind, Reading::Clock);
  EXPECT_EQ(got[0].number, 100'000'000'000);
  EXPECT_EQ(got[1].number, 100'016'666'667);
  EXPECT_EQ(got[2].kind, Reading::NoEvent);
  EXPECT_EQ(got[3].kind, Reading::Event);
  EXPECT_EQ(got[3].event.kind, Event::Kind::MouseMove);
  EXPECT_EQ(got[3].event.x, -3);
  EXPECT_EQ(got[3].event.y, 479);
  EXPECT_EQ(got[3].event.buttons, 0x80000001u);
  EXPECT_EQ(got[4].kind, Reading::Wall);
  EXPECT_EQ(got[4].number, 946728000);
  EXPECT_EQ(got[5].kind, Reading::Value);
  EXPECT_EQ(got[5].number, -7);
  EXPECT_EQ(got[6].kind, Reading::Bytes);
  EXPECT_EQ(got[6].bytes, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
  // The full clock value must come back although five records of other kinds lie between it and
  // the previous clock reading.
  EXPECT_EQ(got[7].number, 100'016'666'667);
}

TEST_F(RecordingFile, ACutOrFlippedRecordingIsRefusedWhole) {
  const std::vector<uint8_t> good = sample();
  // Runs from the empty file to one byte short; the full length is left out because it would open.
  for (size_t n = 0; n < good.size(); ++n) {
    RecordingReader r;
    // Declared anew for each length, so a message left from an earlier cut can't satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(r.open(std::vector<uint8_t>(good.begin(), good.begin() + n), kHash, error))
        << "cut to " << n;
    EXPECT_FALSE(error.empty());
  }
  for (size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> bad = good;
      // Exactly one bit differs from the good copy, so each failure message names the byte and bit
      // that slipped through.
      bad[i] ^= static_cast<uint8_t>(1 << bit);
      RecordingReader r;
      std::string error;
      EXPECT_FALSE(r.open(bad, kHash, error)) << "byte " << i << " bit " << bit;
    }
  }
}

// A clock that jumps by more than a run can make (years, or back in time) is refused when the
// recording opens, however well formed the file; the first read may stand anywhere.
TEST_F(RecordingFile, AClockStepBeyondAnyRunIsRefused) {
  constexpr int64_t kYear = int64_t{365} * 24 * 3600 * 1'000'000'000;
  struct Case {
    int64_t first, second;
    bool accepted;
  } cases[] = {
      {100 * kYear, 100 * kYear + 1, true},                             // a long uptime
      {5'000'000, 5'000'000 + kx::platform::kMaxClockStep, true},       // the longest step
      {5'000'000, 5'000'000 + kx::platform::kMaxClockStep + 1, false},  // one more
      {5'000'000, 5'000'000 + 30 * kYear, false},                       // years ahead
      {30 * kYear, 1, false},                                           // years back
  };
  for (const Case& c : cases) {
    RecordingWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path_, kHash, 0, error)) << error;
    w.number(Reading::Clock, c.first);
    w.noEvent();
    w.number(Reading::Clock, c.second);
    ASSERT_TRUE(w.close(error)) << error;
    RecordingReader r;
    EXPECT_EQ(r.open(readFile(path_), kHash, error), c.accepted) << c.second - c.first;
    if (!c.accepted) {
      EXPECT_EQ(error.find("the recording claims a clock step of "), 0u) << error;
    }
  }
}

TEST_F(RecordingFile, AnotherModuleOrVersionIsNamed) {
  std::vector<uint8_t> good = sample();
  RecordingReader r;
  std::string error;
  EXPECT_FALSE(r.open(good, kHash + 1, error));
  EXPECT_EQ(error, "the recording was made with another module");

  std::vector<uint8_t> v2 = good;
  // Nothing else in the file is adjusted to match, so open must report the version before any
  // complaint about corruption.
  v2[6] = 1;
  RecordingReader r2;
  EXPECT_FALSE(r2.open(v2, kHash, error));
  EXPECT_EQ(error, "the recording has format version 1, this runtime reads version 3");
}

TEST_F(RecordingFile, TheModuleHashSeesEveryByte) {
  std::vector<uint8_t> image(64, 0x90);
  uint64_t h = kx::platform::moduleHash(image);
  // Changing the last byte catches a hash that stops short of the end.
  image[63] = 0xC3;
  EXPECT_NE(kx::platform::moduleHash(image), h);
}

}  // namespace
