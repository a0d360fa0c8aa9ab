// Library-wide state of the input commands.
#pragma once

#include <cstdint>

namespace kx::input_state {

// Where MouseXSpeed and MouseYSpeed measure from.
inline int32_t lastMouseX = 0;
inline int32_t lastMouseY = 0;

}  // namespace kx::input_state
