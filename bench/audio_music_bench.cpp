// Cost of music in the mix: one MP3 stream (made with sox, installed by the set-up script) and
// one module song decoded while they play, mixed with 8 looping sound voices at 44,100 Hz; and
// one WMA stream with the same voices. The figure is the process CPU time (decoding threads
// included) of one iteration, which renders one second of audio, beside the goal of 3 % of a
// core (30 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_bytes.h"
#include "audio/wma_file.h"
#include "platform/audio/audio_kit.h"

namespace {

using kx::platform::AudioKit;

// Two benchmarks follow the same path: build the tunes in a fresh temporary directory, bring up an
// AudioKit whose Driven output leaves the loop to ask for the sound, start the music and eight
// voices, then time the mixing. An iteration calls fillStreams and render in turn until at least
// 44,100 frames are done: 87 buffers of 512, or 44,544 frames. A set-up step that reports failure
// ends the run through SkipWithError before timing starts.
void BM_Mp3AndModuleWith8VoicesOneSecond(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "kxbench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside the string itself, so the paths on the next line can only
  // be built after this call.
  if (!mkdtemp(dir.data())) return state.SkipWithError("no temporary directory");
  const std::string wav = dir + "/src.wav", mp3 = dir + "/tune.mp3", mod = dir + "/tune.mod";
  kxtest::writeBytes(wav, kxtest::wavBytes(kxtest::toneSound(440, 44100 * 20, 44100, 2, 16)));
  kxtest::writeBytes(mod, kxtest::modBytes());
  const std::string cmd = "sox " + wav + " " + mp3 + " 2>/dev/null";
  // sox has its error text discarded, so a non-zero status from the shell is the only sign that
  // the tool is absent or the conversion failed.
  if (std::system(cmd.c_str()) != 0) return state.SkipWithError("sox could not make the MP3");

  AudioKit kit;
  kit.selectOutput(kx::platform::AudioOutput::Driven);
  std::string cause;
  if (!kit.initialise(44100, 32, cause)) return state.SkipWithError(cause.c_str());
  auto* stream = kit.openStream(mp3, cause);
  auto* song = kit.loadSong(mod, cause);
  if (!stream || !song) return state.SkipWithError(cause.c_str());
  auto tone = kxtest::wavBytes(kxtest::toneSound(300, 30000, 22050, 2, 16));
  auto* sample = kit.loadSample(tone.data(), tone.size(), cause);
  kit.setSampleLoop(sample, true);
  // One sample played eight times gives the eight voices. Looping keeps them sounding: 30,000
  // frames at 22,050 Hz last about 1.4 seconds, less than two iterations.
  for (int i = 0; i < 8; ++i) kit.playSample(sample);
  kit.playStream(stream);
  kit.playStream(song);

  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    for (int done = 0; done < 44100; done += 512) {
      kit.fillStreams();
      kit.render(out.data(), 512);
      benchmark::DoNotOptimize(out.data());
    }
    // The MP3's source lasts 20 seconds, so a long run outlives it. Restarting between iterations
    // keeps the decoding cost in later ones.
    if (!kit.streamPlaying(stream)) kit.playStream(stream);
    if (!kit.streamPlaying(song)) kit.playStream(song);
  }
  state.counters["goal_cpu_ms"] = 30.0;
  kit.close();
  std::filesystem::remove_all(dir);
}
// Process CPU time is needed because the default counts just the thread running the loop and would
// miss work done by decoding threads.
BENCHMARK(BM_Mp3AndModuleWith8VoicesOneSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_WmaStreamWith8VoicesOneSecond(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "kxbench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return state.SkipWithError("no temporary directory");
  const std::string wma = dir + "/tune.wma";
  std::string cause;
  // The WMA file is written in-process, so this case needs no external tool.
  if (!kxtest::writeWmaTones(wma, {440, 660}, 0.4, 44100 * 20, 44100, cause))
    return state.SkipWithError(cause.c_str());

  AudioKit kit;
  kit.selectOutput(kx::platform::AudioOutput::Driven);
  if (!kit.initialise(44100, 32, cause)) return state.SkipWithError(cause.c_str());
  auto* stream = kit.openStream(wma, cause);
  if (!stream) return state.SkipWithError(cause.c_str());
  auto tone = kxtest::wavBytes(kxtest::toneSound(300, 30000, 22050, 2, 16));
  auto* sample = kit.loadSample(tone.data(), tone.size(), cause);
  kit.setSampleLoop(sample, true);
  for (int i = 0; i < 8; ++i) kit.playSample(sample);
  kit.playStream(stream);

  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    for (int done = 0; done < 44100; done += 512) {
      kit.fillStreams();
      kit.render(out.data(), 512);
      benchmark::DoNotOptimize(out.data());
    }
    if (!kit.streamPlaying(stream)) kit.playStream(stream);
  }
  state.counters["goal_cpu_ms"] = 30.0;
  // The kit closes before the directory goes, so the stream is finished with before its file is
  // deleted.
  kit.close();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WmaStreamWith8VoicesOneSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
