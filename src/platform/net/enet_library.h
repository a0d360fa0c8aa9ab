// ENet, loaded when the first session command needs the network: a program that never plays
// over the network never loads it. The session files call ENet through this table.
#pragma once

#include <enet/enet.h>

namespace kx::platform::net::enet {

// The ENet functions the session calls, found by name in the library.
// clang-format off
#define KX_ENET_FUNCTIONS(X) \
  X(enet_address_get_host_ip) \
  X(enet_address_set_host) \
  X(enet_host_connect) \
  X(enet_host_create) \
  X(enet_host_destroy) \
  X(enet_host_flush) \
  X(enet_host_service) \
  X(enet_initialize) \
  X(enet_packet_create) \
  X(enet_packet_destroy) \
  X(enet_peer_disconnect_later) \
  X(enet_peer_disconnect_now) \
  X(enet_peer_ping_interval) \
  X(enet_peer_receive) \
  X(enet_peer_reset) \
  X(enet_peer_send) \
  X(enet_peer_timeout) \
  X(enet_socket_bind) \
  X(enet_socket_create) \
  X(enet_socket_destroy) \
  X(enet_socket_get_address) \
  X(enet_socket_receive) \
  X(enet_socket_send) \
  X(enet_socket_set_option) \
  X(enet_socket_wait)
// clang-format on

struct EnetApi {
#define KX_ENET_POINTER(name) decltype(&::name) name = nullptr;
  KX_ENET_FUNCTIONS(KX_ENET_POINTER)
#undef KX_ENET_POINTER
};

// The functions, filled in by enetReady().
extern EnetApi gEnet;

// Loads ENet (Debian 12's soname) and initialises it once; false (said on standard error)
// when it cannot be had, and then no session opens.
bool enetReady();

}  // namespace kx::platform::net::enet
