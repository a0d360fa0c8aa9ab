// The session's settings: the defaults, and what the environment changes of them.
#include <cstdlib>

#include "platform/net/session.h"

namespace kx::platform::net {

Settings Settings::fromEnvironment() {
  Settings s;
  auto number = [](const char* name, uint32_t& out, uint32_t max) {
    const char* v = std::getenv(name);
    if (!v || !*v) return;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    if (end && *end == 0 && n <= max) out = static_cast<uint32_t>(n);
  };
  uint32_t port = s.port;
  number("KESTRIX_NET_PORT", port, 65535);
  if (port) s.port = static_cast<uint16_t>(port);
  number("KESTRIX_NET_TIMEOUT_MS", s.timeoutMs, 600000);
  number("KESTRIX_NET_ENUM_MS", s.enumWaitMs, 60000);
  number("KESTRIX_NET_HANDSHAKE_MS", s.handshakeMs, 600000);
  if (s.handshakeMs < 100) s.handshakeMs = 100;  // a handshake over a network takes some time
  number("KESTRIX_NET_PLAYERS", s.playersPerMachine, 65536);
  uint32_t held = s.heldBytes;
  number("KESTRIX_NET_HELD_BYTES", held, 1u << 31);
  if (held >= (64u << 10)) s.heldBytes = held;  // below that a session could hardly work
  if (const char* b = std::getenv("KESTRIX_NET_BROADCAST"); b && *b) s.broadcastAddress = b;
  return s;
}

}  // namespace kx::platform::net
