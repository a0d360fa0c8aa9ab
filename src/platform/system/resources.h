// The running image's resource table: data linked into the executable by kx_standalone(),
// looked up by type and id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::platform {

constexpr uint32_t kRcData = 10;

// A read-only view of the resource, or an empty span when the image has none.
std::span<const uint8_t> findResource(uint32_t type, uint32_t id);

}  // namespace kx::platform
