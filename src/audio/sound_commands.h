// Registration of the sound and channel commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// LoadSound ... ChannelPlaying, in registry order.
void linkSoundCommands(const Register& reg);

}  // namespace kx
