// The repeat of a key held in the console's line editor: the key pressed last, which types
// again once it has been held for more than 280 ms and then every 40 ms, for as long as it is
// down. Times are the millisecond clock's and may wrap.
#pragma once

#include <cstdint>

namespace kx {

class KeyRepeat {
 public:
  static constexpr uint32_t kFirstDelayMs = 280;
  static constexpr uint32_t kDelayMs = 40;

  // A key that gave a character was pressed at `now`: it becomes the held key.
  void press(int key, uint32_t now) {
    key_ = key;
    time_ = now;
    delay_ = kFirstDelayMs;
  }
  // The held key, 0 for none.
  int held() const { return key_; }
  // The held key is up again: nothing repeats until the next press.
  void forget() { key_ = 0; }
  // True when the held key is due to type again at `now`.
  bool due(uint32_t now) const { return key_ != 0 && now - time_ > delay_; }
  // The held key typed again: the next time is counted from when this one was due, so a late
  // look catches up one character per look.
  void repeated() {
    time_ += delay_;
    delay_ = kDelayMs;
  }

 private:
  int key_ = 0;
  uint32_t time_ = 0;
  uint32_t delay_ = kFirstDelayMs;
};

}  // namespace kx
