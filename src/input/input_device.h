// The record behind every input device: 256 down states, 256 hit counts, a 32-entry queue of
// recent presses and 32 axes, with the operations the commands read them through. A device
// brings itself up to date with the platform in `update`, which every read calls first.
#pragma once

#include <cstdint>

namespace kx {

class InputDevice {
 public:
  static constexpr int kCodes = 256;
  static constexpr int kQueue = 32;
  static constexpr int kAxes = 32;

  InputDevice() { reset(); }
  virtual ~InputDevice() = default;
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  // Pulls pending platform input into the record; the base device has none.
  virtual void update() {}

  // Reads, each after an update. Codes outside 0..255 read as 0 and change nothing.
  int down(int code);  // 1 while the code is held
  int hits(int code);  // presses since the last read or flush; the count goes back to 0
  int next();          // the oldest queued code, 0 when the queue is empty
  float axis(int index);
  void flush();  // queue and hit counts emptied; down states stay

  // Bookkeeping, used by the updates and by the window feed.
  void press(int code);                 // held, counted, queued while the queue has room
  void release(int code);               // no longer held
  void set_state(int code, bool held);  // press on a change to held, release on a change back
  void reset();                         // down states, hit counts, axes and queue all cleared

  // The record as it stands, without an update (the driver's own use, tests).
  float rawAxis(int index) const { return inAxes(index) ? axes_[index] : 0.0f; }
  void setAxis(int index, float value) {
    if (inAxes(index)) axes_[index] = value;
  }
  bool isDown(int code) const { return inCodes(code) && down_[code] != 0; }
  int queued() const { return put_ - get_; }

 private:
  static bool inCodes(int code) { return code >= 0 && code < kCodes; }
  static bool inAxes(int index) { return index >= 0 && index < kAxes; }

  float axes_[kAxes];
  int32_t hits_[kCodes];
  uint8_t down_[kCodes];
  int32_t queue_[kQueue];
  int32_t put_;
  int32_t get_;
};

}  // namespace kx
