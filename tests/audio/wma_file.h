// Writes WMA files for the tests: tones encoded with FFmpeg's WMA encoder into an ASF file, the
// way such files are made by the tools that produce them.
#pragma once

#include <string>
#include <vector>

namespace kxtest {

// A sine tone per channel (hz.size() channels, 1 or 2) of the given amplitude (0..1), `frames`
// frames at `rate` Hz, as WMA version 2 in an ASF file at `path`. False with the cause filled in
// when the encoder cannot write it.
bool writeWmaTones(const std::string& path, const std::vector<double>& hz, double amplitude,
                   int frames, int rate, std::string& cause);

}  // namespace kxtest
