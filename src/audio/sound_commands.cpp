// The sound and channel commands: handlers convert the program's arguments and call the
// AudioDriver, its Sounds and Channels. A Sound handle is checked against the sound set in every
// run; a channel handle that this driver did not make does nothing (ChannelPlaying gives 0).
#include "audio/sound_commands.h"

#include "audio/sound_library.h"
#include "host/load_failure.h"
#include "language/strings.h"
#include "platform/system/outside_world.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"

namespace kx {
namespace {

// The Sound behind a handle; "Sound does not exist" for anything outside the sound set.
Sound& sound(int32_t handle) {
  AudioDriver* driver = activeAudioDriver();
  Sound* s = driver ? driver->find_sound(fromHandle<Sound>(handle)) : nullptr;
  if (!s) runtimeError("Sound does not exist");
  return *s;
}

// The Channel behind a handle, or null for 0 and for anything the driver did not make. The mix
// is brought up to the present first, so what the command does or reads happens now.
Channel* channel(int32_t handle) {
  AudioDriver* driver = activeAudioDriver();
  if (!driver || handle == 0) return nullptr;
  Channel* c = driver->find_channel(fromHandle<Channel>(handle));
  if (c) driver->advance();
  return c;
}

// A failed load gives 0; in debug mode the Debugger's log says which file and why.
int32_t loadFailed(std::string_view command, std::string_view name, std::string_view cause) {
  reportLoadFailure(command, name, cause);
  return 0;
}

int32_t cmdLoadSound(Str filename) {
  std::string name = takeString(filename);
  AudioDriver* driver = activeAudioDriver();
  if (!driver) return loadFailed("LoadSound", name, "no sound output");
  std::string cause;
  Sound* sound = driver->load_sound(name, cause);
  return sound ? handleOf(sound) : loadFailed("LoadSound", name, cause);
}

void cmdFreeSound(int32_t handle) {
  if (AudioDriver* driver = activeAudioDriver()) driver->free_sound(fromHandle<Sound>(handle));
}

void cmdLoopSound(int32_t handle) {
  Sound& s = sound(handle);
  s.owner->kit().setSampleLoop(s.sample, true);
}

void cmdSoundPitch(int32_t handle, int32_t pitch) {
  Sound& s = sound(handle);
  s.frequency = pitch;
  s.clean = false;
}

void cmdSoundVolume(int32_t handle, float volume) {
  Sound& s = sound(handle);
  s.volume = volumeToKit(volume);
  s.clean = false;
}

void cmdSoundPan(int32_t handle, float pan) {
  Sound& s = sound(handle);
  s.pan = panToKit(pan);
  s.clean = false;
}

int32_t cmdPlaySound(int32_t handle) {
  Sound& s = sound(handle);
  return handleOf(s.owner->play_sound(s));
}

int32_t cmdPlayMusic(Str filename) {
  std::string name = takeString(filename);
  AudioDriver* driver = activeAudioDriver();
  if (!driver) return loadFailed("PlayMusic", name, "no sound output");
  std::string cause;
  Channel* channel = driver->play_music(name, cause);
  return channel ? handleOf(channel) : loadFailed("PlayMusic", name, cause);
}

int32_t cmdPlayCDTrack(int32_t track, int32_t mode) {
  AudioDriver* driver = activeAudioDriver();
  return driver ? handleOf(driver->play_cd_track(track, mode)) : 0;
}

void cmdStopChannel(int32_t handle) {
  if (Channel* c = channel(handle)) c->stop();
}

void cmdPauseChannel(int32_t handle) {
  if (Channel* c = channel(handle)) c->set_paused(true);
}

void cmdResumeChannel(int32_t handle) {
  if (Channel* c = channel(handle)) c->set_paused(false);
}

void cmdChannelPitch(int32_t handle, int32_t pitch) {
  if (Channel* c = channel(handle)) c->set_pitch(pitch);
}

void cmdChannelVolume(int32_t handle, float volume) {
  if (Channel* c = channel(handle)) c->set_volume(volume);
}

void cmdChannelPan(int32_t handle, float pan) {
  if (Channel* c = channel(handle)) c->set_pan(pan);
}

// The answer is a value from outside the program (the mixer's progress), so a recording keeps
// it and a replay gives it back.
int32_t cmdChannelPlaying(int32_t handle) {
  Channel* c = channel(handle);
  if (!c) return 0;
  return static_cast<int32_t>(
      platform::outsideValue(platform::Reading::Value, [c] { return c->playing() ? 1 : 0; }));
}

}  // namespace

void linkSoundCommands(const Register& reg) {
  reg("%LoadSound$filename", KX_HANDLER(cmdLoadSound));
  reg("FreeSound%sound", KX_HANDLER(cmdFreeSound));
  reg("LoopSound%sound", KX_HANDLER(cmdLoopSound));
  reg("SoundPitch%sound%pitch", KX_HANDLER(cmdSoundPitch));
  reg("SoundVolume%sound#volume", KX_HANDLER(cmdSoundVolume));
  reg("SoundPan%sound#pan", KX_HANDLER(cmdSoundPan));
  reg("%PlaySound%sound", KX_HANDLER(cmdPlaySound));
  reg("%PlayMusic$midifile", KX_HANDLER(cmdPlayMusic));
  reg("%PlayCDTrack%track%mode=1", KX_HANDLER(cmdPlayCDTrack));
  reg("StopChannel%channel", KX_HANDLER(cmdStopChannel));
  reg("PauseChannel%channel", KX_HANDLER(cmdPauseChannel));
  reg("ResumeChannel%channel", KX_HANDLER(cmdResumeChannel));
  reg("ChannelPitch%channel%pitch", KX_HANDLER(cmdChannelPitch));
  reg("ChannelVolume%channel#volume", KX_HANDLER(cmdChannelVolume));
  reg("ChannelPan%channel#pan", KX_HANDLER(cmdChannelPan));
  reg("%ChannelPlaying%channel", KX_HANDLER(cmdChannelPlaying));
}

}  // namespace kx
