// The mixer's outputs: an SDL audio device whose callback renders the mix (SDL converts to the
// device's format when it differs), and the silent output's pacing thread, which moves the plays
// on by as many frames as real time has asked for since it started, 20 milliseconds at a time,
// without mixing them.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/system/sdl_subsystems.h"
#include "platform/system/shared_library.h"

namespace kx::platform {

namespace {

// ALSA prints its own errors on standard error (eight lines when there is no sound card) while
// SDL tries it, before our one line saying the sounds play silently. ALSA is the library SDL
// loads itself; opening it here reaches the same instance, whose error output goes to a handler
// that drops it. SDL's own failure text still reaches the caller.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaErrors() {
  static const bool done = [] {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*setHandler)(Handler) = nullptr;
    SharedLibraries libs("ALSA");
    void* alsa = libs.open("libasound.so.2");
    if (!alsa) return false;
    libs.find(alsa, "snd_lib_error_set_handler", setHandler);
    if (!libs.keep()) return false;
    setHandler(&quietAlsa);
    return true;
  }();
  (void)done;
}

class SdlAudioDevice final : public AudioDevice {
 public:
  explicit SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}
  ~SdlAudioDevice() override {
    SDL_CloseAudioDevice(id_);  // waits for a callback in progress
    stopSdlSubsystems(SDL_INIT_AUDIO);
  }

  static void callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    mixer->render(reinterpret_cast<int16_t*>(stream), len / 4);
  }

 private:
  SDL_AudioDeviceID id_;
};

// The output of a machine without a sound device: it consumes the mix at the real-time rate, so
// sounds start, end and report playing on time, heard by no one. It moves the plays on in 20 ms
// steps, as an audio server's period; while no voice holds a play it sleeps until a play starts
// (the start brings the count up to that moment first, so the play begins there).
class SilentAudioDevice final : public AudioDevice {
 public:
  explicit SilentAudioDevice(Mixer& mixer)
      : mixer_(mixer), start_(Clock::now()), thread_([this] { run(); }) {
    mixer_.setStartHook([this](bool started) { aStart(started); });
  }
  ~SilentAudioDevice() override {
    mixer_.setStartHook(nullptr);
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kChunk = 1024;
  static constexpr auto kPeriod = std::chrono::milliseconds(20);
  static constexpr auto kIdlePeriod = std::chrono::seconds(1);  // the count stays near the time

  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
      advance();
      if (mixer_.idle())
        wake_.wait_for(hold, kIdlePeriod, [this] { return stopping_ || started_; });
      else
        wake_.wait_for(hold, kPeriod, [this] { return stopping_; });
      started_ = false;
    }
  }

  // Before a start the frames up to now are counted with the voices as they were; once the
  // play holds its voice the thread is woken to mix it.
  void aStart(bool started) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!started) {
        advance();
        return;
      }
      started_ = true;
    }
    wake_.notify_all();
  }

  // Moves the plays on by the frames real time has asked for, unmixed (nobody hears them);
  // under lock_. Stream plays go a chunk at a time, as the streaming thread tops up their rings.
  void advance() {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
    const uint64_t due =
        static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(mixer_.rate()) / 1'000'000;
    while (done_ < due) {
      const uint64_t n = mixer_.streaming() ? std::min<uint64_t>(due - done_, kChunk) : due - done_;
      mixer_.pass(n);
      done_ += n;
    }
  }

  Mixer& mixer_;
  const Clock::time_point start_;
  uint64_t done_ = 0;  // frames rendered or counted
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool started_ = false;  // a play started since the thread last looked
  std::thread thread_;    // last: starts once the rest is built
};

}  // namespace

std::unique_ptr<AudioDevice> openSystemAudio(Mixer& mixer, std::string& cause) {
  silenceAlsaErrors();
  if (startSdlSubsystems(SDL_INIT_AUDIO) != 0) {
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
    // After a failed open the subsystem stays up (one reference for the process): taking it
    // down waits for SDL's device-watching thread (about 100 ms with ALSA), which would stall
    // the program at its first sound command; SDL_Quit takes it down when the process ends.
    static bool held = false;
    if (held) stopSdlSubsystems(SDL_INIT_AUDIO);
    held = true;
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>(id);
  SDL_PauseAudioDevice(id, 0);
  return device;
}

std::future<OpenedAudio> openSystemAudioInBackground(Mixer& mixer) {
  auto open = [&mixer] {
    OpenedAudio o;
    o.device = openSystemAudio(mixer, o.cause);
    return o;
  };
  try {
    return std::async(std::launch::async, [open] {
      OpenedAudio o = open();
      SDL_TLSCleanup();  // SDL's per-thread state (its error text) goes with the thread
      return o;
    });
  } catch (const std::system_error&) {
    std::promise<OpenedAudio> now;
    now.set_value(open());
    return now.get_future();
  }
}

std::unique_ptr<AudioDevice> openSilentAudio(Mixer& mixer) {
  return std::make_unique<SilentAudioDevice>(mixer);
}

}  // namespace kx::platform
