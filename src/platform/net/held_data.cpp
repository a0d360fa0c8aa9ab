// Holding data from players not yet announced, within a bound, and handing it on in order.
#include "platform/net/held_data.h"

#include <utility>

namespace kx::platform::net::enet {

bool HeldData::hold(uint32_t member, Queued q) {
  if (bytes_ + q.data.size() > maxBytes_) return false;
  bytes_ += q.data.size();
  byMember_[member].push_back(std::move(q));
  return true;
}

void HeldData::release(uint32_t member, PlayerId player, std::deque<Queued>& into) {
  auto held = byMember_.find(member);
  if (held == byMember_.end()) return;
  std::deque<Queued>& list = held->second;
  for (auto q = list.begin(); q != list.end();) {
    if (q->msg.from == player) {
      bytes_ -= q->data.size();
      into.push_back(std::move(*q));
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
