// The input record's rules: presses counted and queued, releases, state changes, reads that
// take from the counts and the queue, flushing and resetting.
#include "input/input_device.h"

#include <cstring>

namespace kx {

// Keeps three views of the same presses: press marks a code held, counts it and queues it, while
// hits and next each consume only their own view. Reads call update first, so pending platform
// input is in the record before it is looked at.
int InputDevice::down(int code) {
  update();
  return inCodes(code) ? down_[code] : 0;
}

int InputDevice::hits(int code) {
  update();
  if (!inCodes(code)) return 0;
  int n = hits_[code];
  hits_[code] = 0;
  return n;
}

int InputDevice::next() {
  update();
  if (get_ >= put_) return 0;
  // The positions keep growing and are reduced only here: a get_ of 33 reads slot 1.
  return queue_[get_++ % kQueue];
}

float InputDevice::axis(int index) {
  update();
  return rawAxis(index);
}

void InputDevice::flush() {
  update();
  std::memset(hits_, 0, sizeof hits_);
  put_ = get_ = 0;
}

void InputDevice::press(int code) {
  // Code 0 is refused because next() returns 0 for an empty queue.
  if (code <= 0 || code >= kCodes) return;
  down_[code] = 1;
  ++hits_[code];
  // With 32 codes waiting, a new press is still counted but not queued.
  if (put_ - get_ < kQueue) queue_[put_++ % kQueue] = code;
}

void InputDevice::release(int code) {
  if (code <= 0 || code >= kCodes) return;
  down_[code] = 0;
}

void InputDevice::set_state(int code, bool held) {
  if (code <= 0 || code >= kCodes) return;
  // Repeated reports of a held code count as one press.
  if (held && !down_[code])
    press(code);
  else if (!held && down_[code])
    down_[code] = 0;
}

void InputDevice::reset() {
  std::memset(axes_, 0, sizeof axes_);
  std::memset(hits_, 0, sizeof hits_);
  std::memset(down_, 0, sizeof down_);
  std::memset(queue_, 0, sizeof queue_);
  put_ = get_ = 0;
}

}  // namespace kx
