// libFuzzer target over the session packet decoder: any bytes either fail to decode or decode
// to a packet whose encoding is exactly those bytes again (the wire form is canonical), and
// nothing decoded reaches past the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/net/protocol.h"

using namespace kx::platform::net::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact bounds for the address sanitizer
  Packet p;
  if (!decode(copy.data(), copy.size(), p)) return 0;
  if (p.kind == Kind::Data) {
    if (p.data < copy.data() || p.data + p.dataSize != copy.data() + copy.size()) std::abort();
    if (p.from == 0) std::abort();
  }
  for (const PlayerEntry& e : p.players)
    if (e.id == 0 || e.name.size() > kMaxName) std::abort();
  if (p.name.size() > kMaxName || p.members.size() > kMaxMembers) std::abort();
  std::vector<uint8_t> again = encode(p);
  if (again != copy) std::abort();
  return 0;
}
