// The one table between SDL's scancodes (key positions, USB usage numbering) and our key codes
// (the keyboard's set-1 scan code, bit 7 set for the E0-prefixed extended keys), and the
// look-ups over it in both directions.
#include <SDL_scancode.h>

#include <array>

#include "platform/input/input_platform.h"

namespace kx::platform::input {
namespace {

struct KeyRow {
  SDL_Scancode scancode;
  uint8_t code;
};

// Every key of a standard 105-key keyboard, then the common extra keys. Where two SDL
// scancodes name one key position (the ISO hash key), both rows give the same code; the first
// row of a code is the one a code maps back to.
constexpr KeyRow kKeyRows[] = {
    {SDL_SCANCODE_ESCAPE, 1},            // Escape
    {SDL_SCANCODE_1, 2},                 // 1
    {SDL_SCANCODE_2, 3},                 // 2
    {SDL_SCANCODE_3, 4},                 // 3
    {SDL_SCANCODE_4, 5},                 // 4
    {SDL_SCANCODE_5, 6},                 // 5
    {SDL_SCANCODE_6, 7},                 // 6
    {SDL_SCANCODE_7, 8},                 // 7
    {SDL_SCANCODE_8, 9},                 // 8
    {SDL_SCANCODE_9, 10},                // 9
    {SDL_SCANCODE_0, 11},                // 0
    {SDL_SCANCODE_MINUS, 12},            // - (the key right of 0)
    {SDL_SCANCODE_EQUALS, 13},           // = (the key left of Backspace)
    {SDL_SCANCODE_BACKSPACE, 14},        // Backspace
    {SDL_SCANCODE_TAB, 15},              // Tab
    {SDL_SCANCODE_Q, 16},                // Q
    {SDL_SCANCODE_W, 17},                // W
    {SDL_SCANCODE_E, 18},                // E
    {SDL_SCANCODE_R, 19},                // R
    {SDL_SCANCODE_T, 20},                // T
    {SDL_SCANCODE_Y, 21},                // Y
    {SDL_SCANCODE_U, 22},                // U
    {SDL_SCANCODE_I, 23},                // I
    {SDL_SCANCODE_O, 24},                // O
    {SDL_SCANCODE_P, 25},                // P
    {SDL_SCANCODE_LEFTBRACKET, 26},      // [ (the key right of P)
    {SDL_SCANCODE_RIGHTBRACKET, 27},     // ] (the second key right of P)
    {SDL_SCANCODE_RETURN, 28},           // Enter on the main block
    {SDL_SCANCODE_LCTRL, 29},            // left Control
    {SDL_SCANCODE_A, 30},                // A
    {SDL_SCANCODE_S, 31},                // S
    {SDL_SCANCODE_D, 32},                // D
    {SDL_SCANCODE_F, 33},                // F
    {SDL_SCANCODE_G, 34},                // G
    {SDL_SCANCODE_H, 35},                // H
    {SDL_SCANCODE_J, 36},                // J
    {SDL_SCANCODE_K, 37},                // K
    {SDL_SCANCODE_L, 38},                // L
    {SDL_SCANCODE_SEMICOLON, 39},        // ; (the key right of L)
    {SDL_SCANCODE_APOSTROPHE, 40},       // ' (the second key right of L)
    {SDL_SCANCODE_GRAVE, 41},            // ` (the key left of 1)
    {SDL_SCANCODE_LSHIFT, 42},           // left Shift
    {SDL_SCANCODE_BACKSLASH, 43},        // \ (US) or # (ISO, left of Enter)
    {SDL_SCANCODE_NONUSHASH, 43},        // the ISO key left of Enter, as some systems name it
    {SDL_SCANCODE_Z, 44},                // Z
    {SDL_SCANCODE_X, 45},                // X
    {SDL_SCANCODE_C, 46},                // C
    {SDL_SCANCODE_V, 47},                // V
    {SDL_SCANCODE_B, 48},                // B
    {SDL_SCANCODE_N, 49},                // N
    {SDL_SCANCODE_M, 50},                // M
    {SDL_SCANCODE_COMMA, 51},            // , (the key right of M)
    {SDL_SCANCODE_PERIOD, 52},           // . (the second key right of M)
    {SDL_SCANCODE_SLASH, 53},            // / (the third key right of M)
    {SDL_SCANCODE_RSHIFT, 54},           // right Shift
    {SDL_SCANCODE_KP_MULTIPLY, 55},      // keypad *
    {SDL_SCANCODE_LALT, 56},             // left Alt
    {SDL_SCANCODE_SPACE, 57},            // Space
    {SDL_SCANCODE_CAPSLOCK, 58},         // Caps Lock
    {SDL_SCANCODE_F1, 59},               // F1
    {SDL_SCANCODE_F2, 60},               // F2
    {SDL_SCANCODE_F3, 61},               // F3
    {SDL_SCANCODE_F4, 62},               // F4
    {SDL_SCANCODE_F5, 63},               // F5
    {SDL_SCANCODE_F6, 64},               // F6
    {SDL_SCANCODE_F7, 65},               // F7
    {SDL_SCANCODE_F8, 66},               // F8
    {SDL_SCANCODE_F9, 67},               // F9
    {SDL_SCANCODE_F10, 68},              // F10
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},     // Num Lock
    {SDL_SCANCODE_SCROLLLOCK, 70},       // Scroll Lock
    {SDL_SCANCODE_KP_7, 71},             // keypad 7 / Home
    {SDL_SCANCODE_KP_8, 72},             // keypad 8 / Up
    {SDL_SCANCODE_KP_9, 73},             // keypad 9 / Page Up
    {SDL_SCANCODE_KP_MINUS, 74},         // keypad -
    {SDL_SCANCODE_KP_4, 75},             // keypad 4 / Left
    {SDL_SCANCODE_KP_5, 76},             // keypad 5
    {SDL_SCANCODE_KP_6, 77},             // keypad 6 / Right
    {SDL_SCANCODE_KP_PLUS, 78},          // keypad +
    {SDL_SCANCODE_KP_1, 79},             // keypad 1 / End
    {SDL_SCANCODE_KP_2, 80},             // keypad 2 / Down
    {SDL_SCANCODE_KP_3, 81},             // keypad 3 / Page Down
    {SDL_SCANCODE_KP_0, 82},             // keypad 0 / Insert
    {SDL_SCANCODE_KP_PERIOD, 83},        // keypad . / Delete
    {SDL_SCANCODE_NONUSBACKSLASH, 86},   // the ISO key right of left Shift
    {SDL_SCANCODE_F11, 87},              // F11
    {SDL_SCANCODE_F12, 88},              // F12
    {SDL_SCANCODE_F13, 100},             // F13
    {SDL_SCANCODE_F14, 101},             // F14
    {SDL_SCANCODE_F15, 102},             // F15
    {SDL_SCANCODE_INTERNATIONAL2, 112},  // Japanese Kana
    {SDL_SCANCODE_INTERNATIONAL1, 115},  // Japanese and Brazilian / ? (the key left of right Shift)
    {SDL_SCANCODE_INTERNATIONAL4, 121},  // Japanese Convert
    {SDL_SCANCODE_INTERNATIONAL5, 123},  // Japanese No Convert
    {SDL_SCANCODE_INTERNATIONAL3, 125},  // Japanese Yen
    {SDL_SCANCODE_KP_EQUALS, 141},       // keypad = (extended)
    {SDL_SCANCODE_AUDIOPREV, 144},       // previous track (extended)
    {SDL_SCANCODE_AUDIONEXT, 153},       // next track (extended)
    {SDL_SCANCODE_KP_ENTER, 156},        // keypad Enter (extended)
    {SDL_SCANCODE_RCTRL, 157},           // right Control (extended)
    {SDL_SCANCODE_MUTE, 160},            // mute (extended)
    {SDL_SCANCODE_AUDIOPLAY, 162},       // play / pause (extended)
    {SDL_SCANCODE_AUDIOSTOP, 164},       // stop (extended)
    {SDL_SCANCODE_VOLUMEDOWN, 174},      // volume down (extended)
    {SDL_SCANCODE_VOLUMEUP, 176},        // volume up (extended)
    {SDL_SCANCODE_KP_DIVIDE, 181},       // keypad / (extended)
    {SDL_SCANCODE_PRINTSCREEN, 183},     // Print Screen / SysRq (extended)
    {SDL_SCANCODE_RALT, 184},            // right Alt / AltGr (extended)
    {SDL_SCANCODE_PAUSE, 197},           // Pause / Break
    {SDL_SCANCODE_HOME, 199},            // Home (extended)
    {SDL_SCANCODE_UP, 200},              // Up arrow (extended)
    {SDL_SCANCODE_PAGEUP, 201},          // Page Up (extended)
    {SDL_SCANCODE_LEFT, 203},            // Left arrow (extended)
    {SDL_SCANCODE_RIGHT, 205},           // Right arrow (extended)
    {SDL_SCANCODE_END, 207},             // End (extended)
    {SDL_SCANCODE_DOWN, 208},            // Down arrow (extended)
    {SDL_SCANCODE_PAGEDOWN, 209},        // Page Down (extended)
    {SDL_SCANCODE_INSERT, 210},          // Insert (extended)
    {SDL_SCANCODE_DELETE, 211},          // Delete (extended)
    {SDL_SCANCODE_LGUI, 219},            // left Windows / Super (extended)
    {SDL_SCANCODE_RGUI, 220},            // right Windows / Super (extended)
    {SDL_SCANCODE_APPLICATION, 221},     // Menu / Application (extended)
    {SDL_SCANCODE_POWER, 222},           // Power (extended)
    {SDL_SCANCODE_SLEEP, 223},           // Sleep (extended)
};

struct Lookup {
  std::array<uint8_t, SDL_NUM_SCANCODES> toCode{};
  std::array<uint16_t, 256> toScancode{};
  constexpr Lookup() {
    for (const KeyRow& row : kKeyRows) {
      toCode[row.scancode] = row.code;
      if (toScancode[row.code] == 0) toScancode[row.code] = static_cast<uint16_t>(row.scancode);
    }
  }
};

constexpr Lookup kLookup;

}  // namespace

int keyCodeForScancode(int scancode) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return kLookup.toCode[static_cast<size_t>(scancode)];
}

int scancodeForKeyCode(int code) {
  if (code <= 0 || code > 255) return 0;
  return kLookup.toScancode[static_cast<size_t>(code)];
}

int keyTableSize() {
  return static_cast<int>(std::size(kKeyRows));
}

}  // namespace kx::platform::input
