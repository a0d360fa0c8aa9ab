// The mixer's outputs: an SDL audio device whose callback renders the mix (SDL converts to the
// device's format when it differs), and the silent output's pacing thread, which renders as many
// frames as real time has asked for since it started, a few milliseconds at a time.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"

namespace kx::platform {

namespace {

class SdlAudioDevice final : public AudioDevice {
 public:
  explicit SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}
  ~SdlAudioDevice() override {
    SDL_CloseAudioDevice(id_);  // waits for a callback in progress
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  static void callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    mixer->render(reinterpret_cast<int16_t*>(stream), len / 4);
  }

 private:
  SDL_AudioDeviceID id_;
};

class SilentAudioDevice final : public AudioDevice {
 public:
  explicit SilentAudioDevice(Mixer& mixer)
      : mixer_(mixer), scratch_(2 * kChunk), thread_([this] { run(); }) {}
  ~SilentAudioDevice() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  static constexpr int kChunk = 1024;
  static constexpr auto kPeriod = std::chrono::milliseconds(5);

  void run() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const uint64_t rate = static_cast<uint64_t>(mixer_.rate());
    uint64_t done = 0;
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
      hold.unlock();
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      const uint64_t due = static_cast<uint64_t>(elapsed) * rate / 1'000'000;
      while (done < due) {
        const int n = static_cast<int>(std::min<uint64_t>(due - done, kChunk));
        mixer_.render(scratch_.data(), n);
        done += static_cast<uint64_t>(n);
      }
      hold.lock();
      wake_.wait_for(hold, kPeriod, [this] { return stopping_; });
    }
  }

  Mixer& mixer_;
  std::vector<int16_t> scratch_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

}  // namespace

std::unique_ptr<AudioDevice> openSystemAudio(Mixer& mixer, std::string& cause) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    cause = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = mixer.rate();
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &SdlAudioDevice::callback;
  want.userdata = &mixer;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    cause = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>(id);
  SDL_PauseAudioDevice(id, 0);
  return device;
}

std::unique_ptr<AudioDevice> openSilentAudio(Mixer& mixer) {
  return std::make_unique<SilentAudioDevice>(mixer);
}

}  // namespace kx::platform
