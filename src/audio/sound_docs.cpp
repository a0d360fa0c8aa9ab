// The descriptions of the sound library's commands for the command reference and
// `kxc --help-command` (see runtime/command_docs.h). A command registered in
// sound_commands.cpp is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Keeps the help texts as constant tables. Each kSound row gives a command's bare name, what it
// does, the runtime error it can raise and a short example program, in that order. The error
// column is filled for exactly the commands whose handlers in sound_commands.cpp look their handle
// up through sound(), so a change to that check belongs here too. kSections puts the rows under
// one heading with an introduction, and soundCommandDocs hands that table to the caller.
const CommandDoc kSound[] = {
    {"LoadSound",
     "Loads a sound effect (WAV, OGG and the other sampled formats) and gives its handle, or 0 "
     "when it cannot be loaded or there is no sound device.",
     "", "zap = LoadSound(\"zap.wav\")\nPlaySound zap"},
    {"FreeSound", "Frees a sound; a handle of no live sound is ignored.", "", ""},
    {"PlaySound",
     "Plays a sound on a free channel with the sound's pitch, volume and pan, and gives the "
     "channel (0 when none is free). A sound may play on several channels at once.",
     "\"Sound does not exist\"", "ch = PlaySound(zap)\nChannelVolume ch, 0.5"},
    {"LoopSound", "Makes a sound repeat without end when played, until its channel is stopped.",
     "\"Sound does not exist\"", ""},
    {"SoundPitch", "Sets the rate in samples per second (hertz) a sound is played at from now on.",
     "\"Sound does not exist\"", ""},
    {"SoundVolume",
     "Sets the volume a sound is played at from now on, from 0 (silent) to 1 (full).",
     "\"Sound does not exist\"", ""},
    {"SoundPan",
     "Sets where a sound is heard from now on, from -1 (left) through 0 (centre) to 1 (right).",
     "\"Sound does not exist\"", ""},
    {"PlayMusic",
     "Plays a music file, streamed (OGG, WAV...) or through the music player (modules, MIDI), "
     "and gives its channel, or 0 when the file cannot be opened.",
     "", "music = PlayMusic(\"theme.ogg\")\n; ...\nStopChannel music"},
    {"PlayCDTrack",
     "Plays a track of an audio CD: mode 1 (the default) once, 2 over and over, 3 on through "
     "the following tracks. Gives its channel, 0 with no sound device.",
     "", ""},
    {"StopChannel", "Stops what a channel plays; the channel is then finished.", "", ""},
    {"PauseChannel", "Pauses a channel where it is.", "", ""},
    {"ResumeChannel", "Resumes a paused channel from where it stopped.", "", ""},
    {"ChannelPitch", "Sets the rate in hertz a playing channel plays at.", "", ""},
    {"ChannelVolume", "Sets a playing channel's volume, from 0 (silent) to 1 (full).", "", ""},
    {"ChannelPan", "Sets a playing channel's pan, from -1 (left) to 1 (right).", "", ""},
    {"ChannelPlaying", "1 while a channel is playing (paused counts), 0 once it has ended.", "",
     "If Not ChannelPlaying(music) Then music = PlayMusic(\"theme.ogg\")"},
};

// No row count is written here, so a new kSound row needs no change to this entry. kSound has to
// stay declared above it.
const CommandDocSection kSections[] = {
    {"Sound",
     "Sound effects are loaded once and played on channels; music plays on a channel of its "
     "own. Channel commands on a channel that has ended do nothing.",
     kSound},
};

}  // namespace

// The span refers to kSections without copying it. That is sound because the table has static
// storage and outlives every caller's view. The span's length comes from the array type, so a
// second section would be picked up without a change here.
std::span<const CommandDocSection> soundCommandDocs() {
  return kSections;
}

}  // namespace kx
