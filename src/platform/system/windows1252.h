// Byte values of text as the Windows-1252 characters they stand for: how the runtime's 8-bit
// strings are drawn and shown in dialogs.
#pragma once

#include <cstdint>

namespace kx::platform {

// The Unicode character a byte stands for in Windows-1252.
char32_t windows1252ToUnicode(uint8_t byte);

}  // namespace kx::platform
