// The audio kit: a software mixer of a fixed number of voices, samples decoded whole with stored
// play defaults, and an output that is the system's sound device, a silent output that still
// plays every voice in real time, or a driven output whose mixer is rendered on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

namespace kx::platform {

// Where the mix goes.
enum class AudioOutput {
  System,  // the system's sound device (the one SDL opens)
  // The system's sound device opened on a thread of its own, so that the program goes on (with
  // its loading, say) while the sound server answers; the first play waits for the open to
  // end. Where no device opens, the silent output takes over. Once settled, output() says
  // which of the two it is.
  SystemElseSilent,
  Silent,  // no device: a pacing thread renders the mix in real time and drops it
  // No thread: the owner moves the mix on with AudioKit::render or pass (virtual time), and
  // streams are decoded as it goes, so the mix depends on nothing but the frames asked for.
  Driven,
};

// A sample's stored play defaults. pan is 0 (left) .. 255 (right), or kPanStereo for a stereo
// sample played with its channels as they are.
struct SampleDefaults {
  int frequency = 0;  // Hz
  int volume = 0;     // 0..255
  int pan = 0;
  int priority = 0;  // a higher priority keeps its voice longer when voices run out
};
inline constexpr int kPanStereo = -1;

// A voice handle: the voice's index in the low 12 bits and the play counter above them, so that
// it names one play of one voice. Negative values name nothing.
using VoiceHandle = int32_t;
inline constexpr VoiceHandle kNoVoice = -1;
inline constexpr int kVoiceIndexBits = 12;

class AudioSample;  // a decoded sample and its defaults, owned by the kit
class AudioStream;  // sound decoded while it plays (a sound file or a song), owned by the kit
class Mixer;

class AudioKit {
 public:
  AudioKit();
  ~AudioKit();  // closes
  AudioKit(const AudioKit&) = delete;
  AudioKit& operator=(const AudioKit&) = delete;

  // The output the next initialise opens (System when never chosen).
  void selectOutput(AudioOutput output) { output_ = output; }
  AudioOutput output() const { return output_; }

  // Starts the mixer at `rate` Hz with `voices` voices (1..4095) on the selected output. False
  // with the cause filled in when the output cannot be opened; the kit stays closed then.
  bool initialise(int rate, int voices, std::string& cause);
  // SystemElseSilent: called once, on the thread that settles the output, with the cause, when
  // no device opened and the silent output took over.
  void setFallbackReport(std::function<void(const std::string& cause)> report) {
    fallbackReport_ = std::move(report);
  }
  // SystemElseSilent: waits for the device's open to end and puts the output in place (plays
  // do this themselves). Nothing for any other output, or once settled.
  void settleOutput();
  bool initialised() const { return mixer_ != nullptr; }
  int rate() const { return rate_; }
  int voiceCount() const;
  // Stops all output and frees every sample still loaded.
  void close();

  // Loads a file (WAV in its common encodings, AIFF, FLAC, Ogg Vorbis and what else the
  // decoder reads), decoded whole, not looping. Null with the cause filled in on failure.
  AudioSample* loadSample(const std::string& path, std::string& cause);
  // The same from bytes in memory.
  AudioSample* loadSample(const void* data, size_t size, std::string& cause);
  // Stops every voice playing the sample, then frees it. Null or a sample not of this kit is
  // ignored.
  void freeSample(AudioSample* sample);
  SampleDefaults sampleDefaults(const AudioSample* sample) const;
  // Each value greater than 0 replaces the stored default; 0 or less leaves it as it was.
  void setSampleDefaults(AudioSample* sample, int frequency, int volume, int pan, int priority);
  // Plays later plays of the sample in a loop (true) or once (false).
  void setSampleLoop(AudioSample* sample, bool loop);

  // Plays the sample with its defaults on a free voice; when every voice is busy, the voice of
  // lowest priority (then the one started first) is taken if its priority is not above the
  // sample's. kNoVoice when the kit is closed or no voice can be had.
  VoiceHandle playSample(AudioSample* sample);

  // Operations on one play. A handle whose voice has since been given to another play (or any
  // handle that names no play) matches nothing: they do nothing and isPlaying is false.
  void stopVoice(VoiceHandle voice);
  void setVoicePaused(VoiceHandle voice, bool paused);
  void setVoiceFrequency(VoiceHandle voice, int frequency);  // Hz, clamped to 1..kMaxFrequency
  void setVoiceVolume(VoiceHandle voice, int volume);        // clamped to 0..255
  void setVoicePan(VoiceHandle voice, int pan);              // clamped to 0..255
  // True while the play has not ended or been stopped (a paused play is still playing).
  bool isPlaying(VoiceHandle voice) const;

  // Streams: sound files decoded while they play (a name ending in ".raw", in any case, is
  // headerless 16-bit stereo at 44,100 Hz; ASF files, WMA among them, are known by their
  // contents), and songs (modules and MIDI files rendered while they play, or any sound file a
  // stream plays, known by its contents), which play at the song volume. Only regular files
  // are opened. Null with the cause filled in when the file cannot be opened as one.
  AudioStream* openStream(const std::string& path, std::string& cause);
  AudioStream* loadSong(const std::string& path, std::string& cause);
  // Plays the stream from its start on a free voice (its earlier play stops first). Streams
  // take voices at a priority above every sample's, so sample plays never take theirs.
  VoiceHandle playStream(AudioStream* stream);
  void stopStream(AudioStream* stream);
  void setStreamPaused(AudioStream* stream, bool paused);
  bool streamPlaying(const AudioStream* stream) const;
  // A song's volume, 0..256 (clamped), kept for its later plays.
  void setSongVolume(AudioStream* stream, int volume);
  // Stops and frees a stream. Null or a stream not of this kit is ignored.
  void closeStream(AudioStream* stream);
  // Tops up every stream's buffer now (the streaming thread does so every few milliseconds;
  // with the driven output, render and pass do it as they go).
  void fillStreams();

  // CD audio, played into the mix from the CD device: the system's default drive, or what
  // setCdDevice names (a drive, or a CUE sheet image standing in for one). Without a drive or
  // disc, or for a track that is not audio, nothing plays.
  static void setCdDevice(const std::string& device);
  void cdStop();
  void cdSetPlayMode(int mode);  // at a track's end: 1 stop, 2 repeat it, 0 go on to the next
  void cdPlayTrack(int track);   // low 8 bits used
  void cdSetPaused(bool paused);
  void cdSetVolume(int volume);  // 0..255, clamped
  bool cdPlaying() const;

  // Driven output only: renders the next `frames` frames of 16-bit stereo into `out`. Returns
  // false (and writes nothing) on any other output or when closed.
  bool render(int16_t* out, int frames);
  // Driven output only: moves every play on by `frames` frames exactly as render would, without
  // mixing them, for a mix that nobody hears: a play of a sample (looping or not) costs the same
  // whatever the length, and time with nothing playing costs nothing. False on any other output
  // or when closed.
  bool pass(uint64_t frames);

  // Frames the mixer has rendered since initialise (any output).
  uint64_t framesRendered() const;

  static constexpr int kMaxFrequency = 1'411'200;

 private:
  bool owns(const AudioSample* sample) const;

  AudioOutput output_ = AudioOutput::System;
  int rate_ = 0;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<AudioDevice> device_;  // System or Silent output; none when Driven
  // SystemElseSilent until settled: the open under way.
  std::future<OpenedAudio> opening_;
  std::function<void(const std::string&)> fallbackReport_;
  // Driven output: the most frames moved on between two top-ups of the stream rings, so that a
  // stream played at the highest frequency takes at most half a ring in between.
  int drivenStretch() const;
  void startStreaming();
  void stopStreaming();
  AudioStream* adoptStream(std::unique_ptr<AudioStream> stream);
  bool ownsStream(const AudioStream* stream) const;

  struct SampleList;
  std::unique_ptr<SampleList> samples_;
  struct Streams;
  std::unique_ptr<Streams> streams_;
  AudioStream* cd_ = nullptr;  // the track playing or last played
  int cdMode_ = 1;
  int cdVolume_ = 255;
};

}  // namespace kx::platform
