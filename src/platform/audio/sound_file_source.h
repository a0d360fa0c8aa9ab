// libsndfile reading a file through a descriptor of ours by positioned reads: libsndfile never
// closes the descriptor or moves its offset, whether it recognises the data or not.
#pragma once

#include <sndfile.h>

#include <cstdint>

namespace kx::platform {

struct SoundFileSource {
  int fd = -1;  // owned by whoever made the source; it outlives the SNDFILE
  sf_count_t pos = 0;
};

// Opens the source's data for reading from its start; null when libsndfile does not know it.
SNDFILE* openSoundFile(SoundFileSource& source, SF_INFO& info);

}  // namespace kx::platform
