// Session addresses as the program writes them ("host" or "host:port") and as searches report
// them ("ip:port").
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <string>

namespace kx::platform::net::enet {

// The host and port of "host" or "host:port": the port is defaultPort when none is written,
// and explicitPort says whether one was. False for an empty host or a port that is not a
// number from 1 to 65535.
bool splitHostPort(const std::string& text, uint16_t defaultPort, std::string& host, uint16_t& port,
                   bool& explicitPort);

// splitHostPort, then the host resolved into out; false when either fails. Needs ENet loaded.
bool parseAddress(const std::string& text, uint16_t defaultPort, ENetAddress& out,
                  bool& explicitPort);

// "ip:port" of an address. Needs ENet loaded.
std::string addressText(const ENetAddress& a);

}  // namespace kx::platform::net::enet
