// Data held back: a block can arrive from a player whose creation the host has not announced
// here yet (the sender's link is quicker than the host's). It is kept, within a bound, until
// the player is announced, then delivered in the order it came. And the queue of messages
// held for the program until it receives them, which knows how many bytes it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/net/session.h"

namespace kx::platform::net::enet {

// A message waiting to be received, with its data block.
struct Queued {
  Received msg;
  std::vector<uint8_t> data;
  bool guaranteed = true;  // false: a plain message, which may be dropped for room
  uint32_t member = 0;     // the machine whose link brought it (0: this one)

  // What holding it costs: its block and a share for the entry, so that empty messages count.
  size_t cost() const { return data.size() + 64; }
};

// The messages waiting for the program, in the order they came.
class MessageQueue {
 public:
  void push(Queued q);
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  const Queued& at(size_t i) const { return list_.at(i); }
  Queued& front() { return list_.front(); }
  void pop();
  // Drops plain data messages, oldest first, until `bytes` have been freed or none is left;
  // each is shown to `dropped` first.
  void dropPlain(size_t bytes, const std::function<void(const Queued&)>& dropped);
  void clear();

  size_t bytes() const { return bytes_; }
  size_t peak() const { return peak_; }

 private:
  std::deque<Queued> list_;
  size_t bytes_ = 0;
  size_t peak_ = 0;
};

class HeldData {
 public:
  explicit HeldData(size_t maxBytes) : maxBytes_(maxBytes) {}

  // Keeps q, which came over the link of `member`; false (and q dropped) when the data held
  // would then exceed the bound.
  bool hold(uint32_t member, Queued q);
  // Moves the blocks that `member` sent from `player`, in the order they came, onto `into`.
  void release(uint32_t member, PlayerId player, MessageQueue& into);
  // Drops what `member` sent (it has left).
  void forget(uint32_t member);
  void clear();

  size_t bytes() const { return bytes_; }

 private:
  size_t maxBytes_;
  size_t bytes_ = 0;
  std::map<uint32_t, std::deque<Queued>> byMember_;
};

}  // namespace kx::platform::net::enet
