// The outside world as the program sees it: every value a run reads from outside itself (clock
// reads, window events, the date, device answers, received messages) passes through here. In a
// plain run each read is live; while recording each is also written to the recording; while
// replaying the recorded value takes the place of the live one, so the run repeats exactly.
// A library that reads something from outside (input device states, the audio's channel
// answers, network messages) asks through outsideValue / outsideBytes with its live read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/recording.h"

namespace kx::platform {

// Starts recording the run of the module with the given hash into path. The clock in place is
// wrapped, so install the clock (virtual or not) first. False with the cause in error.
bool startRecording(const std::string& path, uint64_t moduleHash, bool virtualTime,
                    std::string& error);
// Starts replaying a recording of the module; pace: wait as long as the recorded run waited.
// Installs the replay's clock. False with the cause in error (another module, corrupt...).
bool startReplay(const std::string& path, uint64_t moduleHash, bool pace, std::string& error);
// Ends recording or replaying. Recording: writes the end of the file; false with a cause.
bool finishOutsideWorld(std::string& error);

bool recording();
bool replaying();
// Size of the recording so far in bytes, and its records.
uint64_t recordingBytes();
uint64_t recordingRecords();

// Set when a replay could not go on (the run asked for something other than what was recorded,
// or for more than was recorded). Later reads then give neutral values: the clock moves on by a
// millisecond a read, no events, zeros, no messages. The host ends the program when it sees it.
bool outsideFailed(std::string& why);

// The run's time without reading it through the recording: for a development host's own
// decisions (when scripted input falls due), which are not the program's reads.
ClockSource::Time untapedNow();

// A value read from outside of the given kind (Value for device answers, Wall for the date).
int64_t outsideValue(Reading kind, const std::function<int64_t()>& live);
// A window event: live takes one from the queue (false when none).
bool outsideEvent(Event& e, const std::function<bool(Event&)>& live);
// A received message: live fills it and returns true, or returns false when none waits.
bool outsideBytes(std::vector<uint8_t>& data,
                  const std::function<bool(std::vector<uint8_t>&)>& live);

}  // namespace kx::platform
