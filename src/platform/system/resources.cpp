// The resource table of the running image: the data kx_standalone() links into the executable,
// found by type and id.
#include "platform/system/resources.h"

namespace {
struct ResourceEntry {
  uint32_t type;
  uint32_t id;
  uint32_t language;
  uint32_t reserved;
  const uint8_t* data;
  uint64_t size;
};
}  // namespace

// Bounds of the "kxres" section, provided by the linker when an image has one.
extern "C" const ResourceEntry __start_kxres[] __attribute__((weak, visibility("hidden")));
extern "C" const ResourceEntry __stop_kxres[] __attribute__((weak, visibility("hidden")));

namespace kx::platform {

std::span<const uint8_t> findResource(uint32_t type, uint32_t id) {
  if (!__start_kxres || !__stop_kxres) return {};
  for (const ResourceEntry* e = __start_kxres; e < __stop_kxres; ++e)
    if (e->type == type && e->id == id) return {e->data, static_cast<size_t>(e->size)};
  return {};
}

}  // namespace kx::platform
