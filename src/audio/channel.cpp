// SoundChannel's operations on its kit voice, and the conversions of the program's volume and
// pan onto the kit's scales.
#include "audio/channel.h"

#include "audio/sound.h"
#include "platform/system/float_to_int.h"

namespace kx {

// Maps 0 to 1 onto 0 to 255, dropping the fraction: 0.5 gives 127.5, so 127. Nothing here clamps
// to that range, so 2.0 gives 510.
int32_t volumeToKit(float volume) {
  return platform::truncateSaturating(volume * 255.0f);
}

// Shifts -1..1 to 0..2 before scaling: -1 gives 0, the centre 0 gives 127 and 1 gives 255.
int32_t panToKit(float pan) {
  return platform::truncateSaturating((pan + 1.0f) * 127.5f);
}

void SoundChannel::stop() {
  kit_.stopVoice(voice_);
}

void SoundChannel::set_paused(bool paused) {
  kit_.setVoicePaused(voice_, paused);
}

void SoundChannel::set_pitch(int32_t hertz) {
  kit_.setVoiceFrequency(voice_, hertz);
}

void SoundChannel::set_volume(float volume) {
  kit_.setVoiceVolume(voice_, volumeToKit(volume));
}

void SoundChannel::set_pan(float pan) {
  kit_.setVoicePan(voice_, panToKit(pan));
}

// AudioDriver::play_sample reuses the first pool channel for which this is false.
bool SoundChannel::playing() {
  return kit_.isPlaying(voice_);
}

void CDChannel::set_volume(float volume) {
  kit_.cdSetVolume(volumeToKit(volume));
}

// The driver deletes its channels before closing the kit, so kit_ is still open here.
StreamChannel::~StreamChannel() {
  kit_.closeStream(stream_);
}

// Forgetting the voice leaves later pitch, volume and pan calls without a voice until restart.
void StreamChannel::stop() {
  kit_.stopStream(stream_);
  voice_ = platform::kNoVoice;
}

void StreamChannel::set_paused(bool paused) {
  kit_.setStreamPaused(stream_, paused);
}

void StreamChannel::set_pitch(int32_t hertz) {
  kit_.setVoiceFrequency(voice_, hertz);
}

void StreamChannel::set_volume(float volume) {
  kit_.setVoiceVolume(voice_, volumeToKit(volume));
}

void StreamChannel::set_pan(float pan) {
  kit_.setVoicePan(voice_, panToKit(pan));
}

bool StreamChannel::playing() {
  return kit_.isPlaying(voice_);
}

// The new play may get another voice, and settings made on the old one are not reapplied here.
void StreamChannel::restart() {
  stop();
  voice_ = kit_.playStream(stream_);
}

MusicChannel::~MusicChannel() {
  kit_.closeStream(song_);
}

void MusicChannel::stop() {
  kit_.stopStream(song_);
}

void MusicChannel::set_paused(bool paused) {
  kit_.setStreamPaused(song_, paused);
}

// Set on the song itself, since this class keeps no voice handle.
void MusicChannel::set_volume(float volume) {
  kit_.setSongVolume(song_, volumeToKit(volume));
}

bool MusicChannel::playing() {
  return kit_.streamPlaying(song_);
}

void MusicChannel::restart() {
  kit_.playStream(song_);
}

}  // namespace kx
