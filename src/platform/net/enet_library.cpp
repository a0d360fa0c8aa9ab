// Loading ENet at the first session command and initialising it once.
#include "platform/net/enet_library.h"

#include "platform/system/shared_library.h"

namespace kx::platform::net::enet {

EnetApi gEnet;

bool enetReady() {
  static const bool ready = [] {
    SharedLibraries libs("ENet");
    void* lib = libs.open("libenet.so.7");
    if (!lib) return false;
#define KX_ENET_LOOKUP(name) libs.find(lib, #name, gEnet.name);
    KX_ENET_FUNCTIONS(KX_ENET_LOOKUP)
#undef KX_ENET_LOOKUP
    if (!libs.keep()) return false;
    return gEnet.enet_initialize() == 0;
  }();
  return ready;
}

}  // namespace kx::platform::net::enet
