// The process-wide tape of outside reads: live, recording, or replaying, and the clocks that go
// through it.
#include "platform/system/outside_world.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace kx::platform {
namespace {

// The mode decides where outsideValue, outsideEvent and outsideBytes get their result: from the
// live read, from the live read with a copy written to the tape, or from the next record.
enum class Mode { Live, Record, Replay };

// State shared behind mutex. take and fail do not lock it themselves: their callers already hold
// it, and locking it again would deadlock.
struct Tape {
  std::mutex mutex;
  Mode mode = Mode::Live;
  RecordingWriter writer;
  RecordingReader reader;
  bool failed = false;
  std::string failure;
  int64_t lastClock = 0;  // fallback after a failure
  int64_t lastWall = 0;

  // Replay: the next record, which must be of one of the kinds asked for.
  std::optional<Record> take(std::initializer_list<Reading> wanted) {
    if (failed) return std::nullopt;
    Record r;
    std::string error;
    if (!reader.next(r, error)) {
      fail(error.empty() ? "the run reads more than the recording holds (" +
                               std::to_string(reader.count()) + " records)"
                         : error);
      return std::nullopt;
    }
    for (Reading w : wanted)
      if (r.kind == w) {
        // Kept so that reads after a failure go on from the last recorded time, and so that
        // lastRecordedClock can tell the replay's time without using up a record.
        if (r.kind == Reading::Clock) lastClock = r.number;
        if (r.kind == Reading::Wall) lastWall = r.number;
        return r;
      }
    // The record has already been taken, so position() is its number counted from 1. The message
    // names just the first of the wanted kinds.
    fail("the run does not follow the recording: record " + std::to_string(reader.position()) +
         " is " + readingName(r.kind) + ", the run asks for " + readingName(*wanted.begin()));
    return std::nullopt;
  }
  void fail(std::string why) {
    if (failed) return;
    failed = true;
    failure = std::move(why);
  }
};

Tape& tape() {
  static Tape t;
  return t;
}

// Takes the tape's lock itself, so it must not be called while that lock is held.
int64_t lastRecordedClock() {
  std::lock_guard lock(tape().mutex);
  return tape().lastClock;
}

// The clock while recording or replaying: reads go through the tape. Recording: time is the
// inner clock's. Replaying: time is the recording's, sleeps return at once or, when paced, wait
// as long on the machine's clock as the recorded run waited.
ClockSource* gUntaped = nullptr;  // the clock inside the tape's clock

class TapeClock final : public ClockSource {
 public:
  TapeClock(std::unique_ptr<ClockSource> inner, bool replay, bool pace)
      : inner_(std::move(inner)), replay_(replay), pace_(pace) {
    // A borrowed pointer: inner_ owns the clock, so gUntaped is valid only as long as this
    // TapeClock lives.
    gUntaped = inner_.get();
  }

  Time now() override {
    return Time(outsideValue(Reading::Clock, [this] { return inner_->now().count(); }));
  }
  bool sleepUntil(Time deadline) override {
    if (!replay_) return inner_->sleepUntil(deadline);
    if (pace_) {
      std::lock_guard lock(paceMutex_);
      Time recordedNow(lastRecordedClock());
      // The first paced sleep ties the recorded time to the machine's time, and later deadlines
      // are measured from that pair. With a recorded origin of 5 s and a real origin of 100 s, a
      // deadline of 5.016 s waits until 100.016 s. Because the origins stay fixed, the lateness of
      // single sleeps does not add up.
      if (!paced_) {
        paced_ = true;
        realOrigin_ = real_.now();
        recordedOrigin_ = recordedNow;
      }
      return real_.sleepUntil(realOrigin_ + (deadline - recordedOrigin_));
    }
    std::lock_guard lock(paceMutex_);
    // Without pacing no time is spent here; the result tells whether a wake came since the last
    // sleep, and uses that wake up.
    bool woken = woken_;
    woken_ = false;
    return woken;
  }
  void wake() override {
    // real_ is woken before paceMutex_ is taken: a paced sleeper holds that mutex while it sleeps,
    // so locking first would keep wake waiting until the deadline.
    inner_->wake();
    real_.wake();
    std::lock_guard lock(paceMutex_);
    woken_ = true;
  }
  int64_t localSeconds() override {
    return outsideValue(Reading::Wall, [this] { return inner_->localSeconds(); });
  }
  bool realTime() const override { return !replay_ && inner_->realTime(); }

 private:
  std::unique_ptr<ClockSource> inner_;
  SteadyClock real_;
  bool replay_;
  bool pace_;
  std::mutex paceMutex_;
  bool paced_ = false;
  bool woken_ = false;
  Time realOrigin_{};
  Time recordedOrigin_{};
};

}  // namespace

bool startRecording(const std::string& path, uint64_t moduleHash, bool virtualTime,
                    std::string& error) {
  Tape& t = tape();
  {
    std::lock_guard lock(t.mutex);
    if (t.mode != Mode::Live) {
      error = "a recording or replay is already in progress";
      return false;
    }
    if (!t.writer.open(path, moduleHash, virtualTime ? kRecordingVirtualTime : 0, error))
      return false;
    // The mode changes before the clock is wrapped, so the first read through the new clock is
    // already recorded. If the file cannot be opened, the mode stays Live and the clock is left as
    // it was.
    t.mode = Mode::Record;
  }
  wrapClock([](std::unique_ptr<ClockSource> c) {
    return std::make_unique<TapeClock>(std::move(c), false, false);
  });
  return true;
}

bool startReplay(const std::string& path, uint64_t moduleHash, bool pace, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(f), {});
  Tape& t = tape();
  {
    std::lock_guard lock(t.mutex);
    if (t.mode != Mode::Live) {
      error = "a recording or replay is already in progress";
      return false;
    }
    if (!t.reader.open(std::move(bytes), moduleHash, error)) return false;
    t.mode = Mode::Replay;
  }
  wrapClock([pace](std::unique_ptr<ClockSource> c) {
    return std::make_unique<TapeClock>(std::move(c), true, pace);
  });
  return true;
}

// The TapeClock stays installed; with the mode back at Live its reads pass straight to the inner
// clock. Only a recording has something left to write, so ending a replay succeeds.
bool finishOutsideWorld(std::string& error) {
  Tape& t = tape();
  std::lock_guard lock(t.mutex);
  Mode m = t.mode;
  t.mode = Mode::Live;
  if (m == Mode::Record) return t.writer.close(error);
  return true;
}

ClockSource::Time untapedNow() {
  if (replaying()) return ClockSource::Time(lastRecordedClock());
  return gUntaped ? gUntaped->now() : clock().now();
}

bool recording() {
  return tape().mode == Mode::Record;
}
bool replaying() {
  return tape().mode == Mode::Replay;
}
uint64_t recordingBytes() {
  std::lock_guard lock(tape().mutex);
  return tape().writer.size();
}
uint64_t recordingRecords() {
  std::lock_guard lock(tape().mutex);
  return tape().writer.records();
}

bool outsideFailed(std::string& why) {
  Tape& t = tape();
  std::lock_guard lock(t.mutex);
  if (!t.failed) return false;
  why = t.failure;
  return true;
}

int64_t outsideValue(Reading kind, const std::function<int64_t()>& live) {
  Tape& t = tape();
  std::unique_lock lock(t.mutex);
  switch (t.mode) {
    case Mode::Live:
      lock.unlock();
      return live();
    case Mode::Record: {
      // The lock is held across the live read, so that with several threads the records stand in
      // the order the values were read. live must therefore not read through the tape itself: the
      // mutex is not recursive.
      int64_t v = live();
      t.writer.number(kind, v);
      return v;
    }
    case Mode::Replay:
      break;
  }
  if (auto r = t.take({kind})) return r->number;
  // After a failure: a clock that still moves, so no wait loops for ever.
  if (kind == Reading::Clock) return t.lastClock += 1'000'000;
  if (kind == Reading::Wall) return t.lastWall;
  return 0;
}

bool outsideEvent(Event& e, const std::function<bool(Event&)>& live) {
  Tape& t = tape();
  std::unique_lock lock(t.mutex);
  switch (t.mode) {
    case Mode::Live:
      lock.unlock();
      return live(e);
    case Mode::Record: {
      lock.unlock();
      bool got = live(e);  // may wait; the tape is not held meanwhile
      lock.lock();
      if (got)
        t.writer.event(e);
      else
        t.writer.noEvent();
      return got;
    }
    case Mode::Replay:
      break;
  }
  auto r = t.take({Reading::Event, Reading::NoEvent});
  if (!r || r->kind == Reading::NoEvent) return false;
  e = r->event;
  return true;
}

bool outsideBytes(std::vector<uint8_t>& data,
                  const std::function<bool(std::vector<uint8_t>&)>& live) {
  Tape& t = tape();
  std::unique_lock lock(t.mutex);
  switch (t.mode) {
    case Mode::Live:
      lock.unlock();
      return live(data);
    case Mode::Record: {
      lock.unlock();
      bool got = live(data);
      lock.lock();
      // A message takes two records, Value 1 and then Bytes; no message takes a single Value 0.
      // The pair is written under one hold of the lock, and taken under one in replay, so no other
      // read can fall between them.
      t.writer.number(Reading::Value, got ? 1 : 0);
      if (got) t.writer.bytes(data);
      return got;
    }
    case Mode::Replay:
      break;
  }
  auto present = t.take({Reading::Value});
  if (!present || present->number == 0) return false;
  auto r = t.take({Reading::Bytes});
  if (!r) return false;
  data = std::move(r->bytes);
  return true;
}

}  // namespace kx::platform
