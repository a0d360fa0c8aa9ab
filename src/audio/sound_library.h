// The sound library: the sound and channel commands, served by the AudioDriver that the host's
// device factory opens when the library starts (there may be none: then LoadSound gives 0).
#pragma once

#include "audio/audio_driver.h"
#include "runtime/command_library.h"

namespace kx {

CommandLibrary& soundLibrary();

// The running program's AudioDriver, or null.
AudioDriver* activeAudioDriver();

void linkSoundCommands(const Register& reg);

}  // namespace kx
