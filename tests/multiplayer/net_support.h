// Helpers for tests of the session service: settings that keep every packet on loopback, and
// hosting, joining and polling several session objects in one process.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/session.h"

namespace kxtest::net {

namespace pn = kx::platform::net;

// A port range of this process's own, so concurrent test processes do not meet.
inline uint16_t basePort() {
  return static_cast<uint16_t>(30000 + (getpid() % 1500) * 16);
}

inline pn::Settings loopbackSettings() {
  pn::Settings s;
  s.port = basePort();
  s.broadcastAddress = "127.255.255.255";
  s.enumWaitMs = 300;
  s.timeoutMs = 0;  // the transport's own: a loaded machine must not lose a live peer
  return s;
}

inline std::string uniqueName(const std::string& stem) {
  return stem + "-" + std::to_string(getpid());
}

inline std::unique_ptr<pn::Session> hostSession(const std::string& name,
                                                const pn::Settings& s = loopbackSettings()) {
  auto session = pn::createSession(s);
  if (!session || !session->initializeConnection("") || !session->openCreate(name)) return nullptr;
  return session;
}

// Joins the session of that name at address ("127.0.0.1" or "127.0.0.1:port").
inline std::unique_ptr<pn::Session> joinSession(const std::string& name, const std::string& address,
                                                const pn::Settings& s = loopbackSettings()) {
  auto session = pn::createSession(s);
  if (!session || !session->initializeConnection(address)) return nullptr;
  std::vector<pn::SessionInfo> found;
  if (!session->enumSessions(found)) return nullptr;
  for (const pn::SessionInfo& info : found)
    if (info.name == name) return session->openJoin(info.instance) ? std::move(session) : nullptr;
  return nullptr;
}

struct Msg {
  bool system = false;
  pn::Notice notice = pn::Notice::SessionLost;
  pn::PlayerId player = 0;  // notices
  pn::PlayerId from = 0, to = 0;
  std::string data;
};

// Takes every message waiting in the session.
inline void drain(pn::Session& s, std::vector<Msg>& into) {
  std::vector<char> buf(64);
  for (;;) {
    pn::Received r;
    pn::RecvResult res = s.receive(r, buf.data(), buf.size());
    if (res == pn::RecvResult::BufferTooSmall) {
      buf.resize(r.size);
      continue;
    }
    if (res != pn::RecvResult::Ok) return;
    Msg m;
    m.system = r.from == 0;
    m.notice = r.notice;
    m.player = r.player;
    m.from = r.from;
    m.to = r.to;
    if (!m.system) m.data.assign(buf.data(), r.size);
    into.push_back(std::move(m));
  }
}

// Polls until pred holds over what arrived, or about 15 seconds pass.
inline bool pollUntil(pn::Session& s, std::vector<Msg>& got,
                      const std::function<bool(const std::vector<Msg>&)>& pred) {
  for (int i = 0; i < 3000; ++i) {
    drain(s, got);
    if (pred(got)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

inline size_t countNotice(const std::vector<Msg>& got, pn::Notice n, pn::PlayerId player = 0) {
  size_t c = 0;
  for (const Msg& m : got)
    if (m.system && m.notice == n && (player == 0 || m.player == player)) ++c;
  return c;
}

inline size_t countData(const std::vector<Msg>& got, const std::string& data) {
  size_t c = 0;
  for (const Msg& m : got)
    if (!m.system && m.data == data) ++c;
  return c;
}

}  // namespace kxtest::net
