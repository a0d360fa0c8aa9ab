// Cost of the software mixer: 32 looping voices of 16-bit stereo samples, all resampled (none
// at the output rate), rendered at 44,100 Hz in the SDL output's 512-frame buffers. The figure
// is the CPU time of one iteration, which renders one second of audio, beside the goal of 1 %
// of a core (10 ms). The same with mono voices and with a single voice, for scale; and ten hours
// of the 32 voices moved on unmixed, as virtual time does with a mix nobody hears.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/mixer.h"

namespace {

using kx::platform::Mixer;
using kx::platform::VoiceStart;

std::vector<int16_t> tone(int frames, int channels) {
  std::vector<int16_t> pcm;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.push_back(static_cast<int16_t>(8000 * std::sin(0.05 * i + c)));
  return pcm;
}

constexpr int kRate = 44100;

// Starts `voices` looping plays of pcm, each resampled.
void startVoices(benchmark::State& state, Mixer& mixer, const std::vector<int16_t>& pcm, int voices,
                 int channels) {
  const int rates[] = {22050, 32000, 48000, 11025, 37800, 44000, 8000, 96000};
  for (int v = 0; v < voices; ++v) {
    VoiceStart s;
    s.pcm = pcm.data();
    s.channels = channels;
    s.frames = 30000;
    s.loop = true;
    s.frequency = rates[v % 8];
    s.volume = 200;
    s.pan = channels == 2 ? kx::platform::kPanStereo : 40 + 5 * v;
    s.priority = 255;
    if (mixer.start(s) < 0) state.SkipWithError("no voice");
  }
}

void mixSecond(benchmark::State& state, int voices, int channels) {
  Mixer mixer(kRate, 32);
  const std::vector<int16_t> pcm = tone(30000, channels);
  startVoices(state, mixer, pcm, voices, channels);
  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += 512) {
      mixer.render(out.data(), 512);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // One iteration renders one second of audio, so the CPU time per iteration is the cost per
  // second; the goal, 1 % of a core, is 10 ms.
  state.counters["goal_cpu_ms"] = 10.0;
}

void BM_Mix32StereoVoicesOneSecond(benchmark::State& state) {
  mixSecond(state, 32, 2);
}
void BM_Mix32MonoVoicesOneSecond(benchmark::State& state) {
  mixSecond(state, 32, 1);
}
void BM_Mix1StereoVoiceOneSecond(benchmark::State& state) {
  mixSecond(state, 1, 2);
}
// A mix that nobody hears (virtual time, the silent output) only moves its plays on: ten hours
// of the same 32 looping voices, beside the one second of mixing above.
void BM_Pass32StereoVoicesTenHours(benchmark::State& state) {
  Mixer mixer(kRate, 32);
  const std::vector<int16_t> pcm = tone(30000, 2);
  startVoices(state, mixer, pcm, 32, 2);
  for (auto _ : state) mixer.pass(uint64_t{10} * 3600 * kRate);
}

BENCHMARK(BM_Mix32StereoVoicesOneSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass32StereoVoicesTenHours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix32MonoVoicesOneSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix1StereoVoiceOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
