// The sound library: the sound and channel commands, served by the AudioDriver that the host's
// device factory opens at the first sound command (there may be none: then LoadSound gives 0).
#pragma once

#include "audio/audio_driver.h"
#include "runtime/command_library.h"

namespace kx {

CommandLibrary& soundLibrary();

// The running program's AudioDriver, opened at the first call of a run; null when it cannot
// be opened or no host runs.
AudioDriver* activeAudioDriver();

}  // namespace kx
