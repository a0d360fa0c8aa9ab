// Holding data from players not yet announced, within a bound, and handing it on in order; the
// queue of messages for the program and what it holds.
#include "platform/net/held_data.h"

#include <utility>

namespace kx::platform::net::enet {

// Only block bytes count here, without the share cost() adds, and release and forget subtract the
// same measure. The bound is inclusive: with 90 of 100 bytes held, a block of 10 fits and one of
// 11 is refused.
bool HeldData::hold(uint32_t member, Queued q) {
  if (bytes_ + q.data.size() > maxBytes_) return false;
  bytes_ += q.data.size();
  byMember_[member].push_back(std::move(q));
  return true;
}

void MessageQueue::push(Queued q) {
  bytes_ += q.cost();
  if (bytes_ > peak_) peak_ = bytes_;
  list_.push_back(std::move(q));
}

void MessageQueue::pop() {
  // The list must not be empty. The cost is read while the front entry still exists.
  bytes_ -= list_.front().cost();
  list_.pop_front();
}

void MessageQueue::dropPlain(size_t bytes, const std::function<void(const Queued&)>& dropped) {
  size_t freed = 0;
  for (auto q = list_.begin(); q != list_.end() && freed < bytes;) {
    // Guaranteed messages and those from player 0 stay, even when too little gets freed.
    if (!q->guaranteed && q->msg.from != 0) {
      freed += q->cost();
      dropped(*q);
      q = list_.erase(q);
    } else {
      ++q;
    }
  }
  // The total falls only after the loop, so `dropped` still sees the old bytes().
  bytes_ -= freed;
}

void MessageQueue::clear() {
  list_.clear();
  bytes_ = 0;
}

void HeldData::release(uint32_t member, PlayerId player, MessageQueue& into) {
  auto held = byMember_.find(member);
  if (held == byMember_.end()) return;
  std::deque<Queued>& list = held->second;
  for (auto q = list.begin(); q != list.end();) {
    if (q->msg.from == player) {
      // The size is taken before the move empties the block.
      bytes_ -= q->data.size();
      into.push(std::move(*q));
      q = list.erase(q);
    } else {
      ++q;
    }
  }
  if (list.empty()) byMember_.erase(held);
}

void HeldData::forget(uint32_t member) {
  auto held = byMember_.find(member);
  if (held == byMember_.end()) return;
  for (const Queued& q : held->second) bytes_ -= q.data.size();
  byMember_.erase(held);
}

void HeldData::clear() {
  byMember_.clear();
  bytes_ = 0;
}

}  // namespace kx::platform::net::enet
