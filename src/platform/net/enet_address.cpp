// Parsing the addresses a program gives and writing the ones a search found.
#include "platform/net/enet_address.h"

#include <algorithm>
#include <cstdlib>

#include "platform/net/enet_library.h"

namespace kx::platform::net::enet {

// The outputs are filled before the port is checked, so a false return can leave them changed:
// "host:0" fails with host already cut to "host" and port still at the default.
bool splitHostPort(const std::string& text, uint16_t defaultPort, std::string& host, uint16_t& port,
                   bool& explicitPort) {
  host = text;
  port = defaultPort;
  explicitPort = false;
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    std::string portText = text.substr(colon + 1);
    // Allowing only one to five digits keeps out the signs and spaces strtoul would accept, and
    // any overflow. Five digits still reach 99999, hence the range check below.
    if (portText.empty() || portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    unsigned long number = std::strtoul(portText.c_str(), nullptr, 10);
    if (number == 0 || number > 65535) return false;
    port = static_cast<uint16_t>(number);
    explicitPort = true;
  }
  return !host.empty();
}

bool parseAddress(const std::string& text, uint16_t defaultPort, ENetAddress& out,
                  bool& explicitPort) {
  std::string host;
  if (!splitHostPort(text, defaultPort, host, out.port, explicitPort)) return false;
  // The split has already put the port in out.port, so only the host is left to resolve. ENet
  // returns 0 on success.
  return gEnet.enet_address_set_host(&out, host.c_str()) == 0;
}

std::string addressText(const ENetAddress& a) {
  char ip[64] = {};
  gEnet.enet_address_get_host_ip(&a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(a.port);
}

}  // namespace kx::platform::net::enet
