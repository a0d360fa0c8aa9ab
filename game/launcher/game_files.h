// The files Gorvelle reads, relative to its working folder: the pictures under images/ and the
// sounds beside that folder, in the order the game loads them.
#pragma once

namespace gorvelle {

inline constexpr const char* kGameFiles[] = {
    "images/player.bmp",
    "images/coatstand.bmp",
    "images/brolly.bmp",
    "images/bonus.bmp",
    "images/uea.bmp",
    "images/coat.bmp",
    "images/boots.bmp",
    "images/grave.bmp",
    "images/leftwall.bmp",
    "images/topwall.bmp",
    "images/bottomwall.bmp",
    "images/rightwall.bmp",
    "images/floor.bmp",
    "images/gameover2.bmp",
    "images/startscreen.bmp",
    "images/title.bmp",
    "bump.wav",
    "coat.wav",
    "scream.wav",
    "mmmmm.wav",
    "burp.wav",
    "heehee.wav",
    "umbrella.wav",
};

}  // namespace gorvelle
