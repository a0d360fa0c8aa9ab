// Data held back: a block can arrive from a player whose creation the host has not announced
// here yet (the sender's link is quicker than the host's). It is kept, within a bound, until
// the player is announced, then delivered in the order it came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/net/session.h"

namespace kx::platform::net::enet {

// A message waiting to be received, with its data block.
struct Queued {
  Received msg;
  std::vector<uint8_t> data;
};

class HeldData {
 public:
  explicit HeldData(size_t maxBytes) : maxBytes_(maxBytes) {}

  // Keeps q, which came over the link of `member`; false (and q dropped) when the data held
  // would then exceed the bound.
  bool hold(uint32_t member, Queued q);
  // Moves the blocks that `member` sent from `player`, in the order they came, onto `into`.
  void release(uint32_t member, PlayerId player, std::deque<Queued>& into);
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
