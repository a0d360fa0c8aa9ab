// The Windows-1252 code page: the Unicode character each byte value stands for. Bytes below
// 0x80 are ASCII; the five bytes the code page leaves undefined map to the C1 controls of the
// same value, which no font draws.
#include "platform/system/windows1252.h"

namespace kx::platform {
namespace {

// Bytes 0x80 to 0xFF.
constexpr char32_t kHighHalf[128] = {
    0x20AC,  // 0x80 euro sign
    0x0081,  // 0x81 undefined: C1 control
    0x201A,  // 0x82 single low-9 quotation mark
    0x0192,  // 0x83 latin small f with hook
    0x201E,  // 0x84 double low-9 quotation mark
    0x2026,  // 0x85 horizontal ellipsis
    0x2020,  // 0x86 dagger
    0x2021,  // 0x87 double dagger
    0x02C6,  // 0x88 modifier letter circumflex
    0x2030,  // 0x89 per mille sign
    0x0160,  // 0x8A latin capital S with caron
    0x2039,  // 0x8B single left-pointing angle quotation mark
    0x0152,  // 0x8C latin capital ligature OE
    0x008D,  // 0x8D undefined: C1 control
    0x017D,  // 0x8E latin capital Z with caron
    0x008F,  // 0x8F undefined: C1 control
    0x0090,  // 0x90 undefined: C1 control
    0x2018,  // 0x91 left single quotation mark
    0x2019,  // 0x92 right single quotation mark
    0x201C,  // 0x93 left double quotation mark
    0x201D,  // 0x94 right double quotation mark
    0x2022,  // 0x95 bullet
    0x2013,  // 0x96 en dash
    0x2014,  // 0x97 em dash
    0x02DC,  // 0x98 small tilde
    0x2122,  // 0x99 trade mark sign
    0x0161,  // 0x9A latin small s with caron
    0x203A,  // 0x9B single right-pointing angle quotation mark
    0x0153,  // 0x9C latin small ligature oe
    0x009D,  // 0x9D undefined: C1 control
    0x017E,  // 0x9E latin small z with caron
    0x0178,  // 0x9F latin capital Y with diaeresis
    0x00A0,  // 0xA0 no-break space
    0x00A1,  // 0xA1 inverted exclamation mark
    0x00A2,  // 0xA2 cent sign
    0x00A3,  // 0xA3 pound sign
    0x00A4,  // 0xA4 currency sign
    0x00A5,  // 0xA5 yen sign
    0x00A6,  // 0xA6 broken bar
    0x00A7,  // 0xA7 section sign
    0x00A8,  // 0xA8 diaeresis
    0x00A9,  // 0xA9 copyright sign
    0x00AA,  // 0xAA feminine ordinal indicator
    0x00AB,  // 0xAB left-pointing double angle quotation mark
    0x00AC,  // 0xAC not sign
    0x00AD,  // 0xAD soft hyphen
    0x00AE,  // 0xAE registered sign
    0x00AF,  // 0xAF macron
    0x00B0,  // 0xB0 degree sign
    0x00B1,  // 0xB1 plus-minus sign
    0x00B2,  // 0xB2 superscript two
    0x00B3,  // 0xB3 superscript three
    0x00B4,  // 0xB4 acute accent
    0x00B5,  // 0xB5 micro sign
    0x00B6,  // 0xB6 pilcrow sign
    0x00B7,  // 0xB7 middle dot
    0x00B8,  // 0xB8 cedilla
    0x00B9,  // 0xB9 superscript one
    0x00BA,  // 0xBA masculine ordinal indicator
    0x00BB,  // 0xBB right-pointing double angle quotation mark
    0x00BC,  // 0xBC vulgar fraction one quarter
    0x00BD,  // 0xBD vulgar fraction one half
    0x00BE,  // 0xBE vulgar fraction three quarters
    0x00BF,  // 0xBF inverted question mark
    0x00C0,  // 0xC0 latin capital letter a with grave
    0x00C1,  // 0xC1 latin capital letter a with acute
    0x00C2,  // 0xC2 latin capital letter a with circumflex
    0x00C3,  // 0xC3 latin capital letter a with tilde
    0x00C4,  // 0xC4 latin capital letter a with diaeresis
    0x00C5,  // 0xC5 latin capital letter a with ring above
    0x00C6,  // 0xC6 latin capital letter ae
    0x00C7,  // 0xC7 latin capital letter c with cedilla
    0x00C8,  // 0xC8 latin capital letter e with grave
    0x00C9,  // 0xC9 latin capital letter e with acute
    0x00CA,  // 0xCA latin capital letter e with circumflex
    0x00CB,  // 0xCB latin capital letter e with diaeresis
    0x00CC,  // 0xCC latin capital letter i with grave
    0x00CD,  // 0xCD latin capital letter i with acute
    0x00CE,  // 0xCE latin capital letter i with circumflex
    0x00CF,  // 0xCF latin capital letter i with diaeresis
    0x00D0,  // 0xD0 latin capital letter eth
    0x00D1,  // 0xD1 latin capital letter n with tilde
    0x00D2,  // 0xD2 latin capital letter o with grave
    0x00D3,  // 0xD3 latin capital letter o with acute
    0x00D4,  // 0xD4 latin capital letter o with circumflex
    0x00D5,  // 0xD5 latin capital letter o with tilde
    0x00D6,  // 0xD6 latin capital letter o with diaeresis
    0x00D7,  // 0xD7 multiplication sign
    0x00D8,  // 0xD8 latin capital letter o with stroke
    0x00D9,  // 0xD9 latin capital letter u with grave
    0x00DA,  // 0xDA latin capital letter u with acute
    0x00DB,  // 0xDB latin capital letter u with circumflex
    0x00DC,  // 0xDC latin capital letter u with diaeresis
    0x00DD,  // 0xDD latin capital letter y with acute
    0x00DE,  // 0xDE latin capital letter thorn
    0x00DF,  // 0xDF latin small letter sharp s
    0x00E0,  // 0xE0 latin small letter a with grave
    0x00E1,  // 0xE1 latin small letter a with acute
    0x00E2,  // 0xE2 latin small letter a with circumflex
    0x00E3,  // 0xE3 latin small letter a with tilde
    0x00E4,  // 0xE4 latin small letter a with diaeresis
    0x00E5,  // 0xE5 latin small letter a with ring above
    0x00E6,  // 0xE6 latin small letter ae
    0x00E7,  // 0xE7 latin small letter c with cedilla
    0x00E8,  // 0xE8 latin small letter e with grave
    0x00E9,  // 0xE9 latin small letter e with acute
    0x00EA,  // 0xEA latin small letter e with circumflex
    0x00EB,  // 0xEB latin small letter e with diaeresis
    0x00EC,  // 0xEC latin small letter i with grave
    0x00ED,  // 0xED latin small letter i with acute
    0x00EE,  // 0xEE latin small letter i with circumflex
    0x00EF,  // 0xEF latin small letter i with diaeresis
    0x00F0,  // 0xF0 latin small letter eth
    0x00F1,  // 0xF1 latin small letter n with tilde
    0x00F2,  // 0xF2 latin small letter o with grave
    0x00F3,  // 0xF3 latin small letter o with acute
    0x00F4,  // 0xF4 latin small letter o with circumflex
    0x00F5,  // 0xF5 latin small letter o with tilde
    0x00F6,  // 0xF6 latin small letter o with diaeresis
    0x00F7,  // 0xF7 division sign
    0x00F8,  // 0xF8 latin small letter o with stroke
    0x00F9,  // 0xF9 latin small letter u with grave
    0x00FA,  // 0xFA latin small letter u with acute
    0x00FB,  // 0xFB latin small letter u with circumflex
    0x00FC,  // 0xFC latin small letter u with diaeresis
    0x00FD,  // 0xFD latin small letter y with acute
    0x00FE,  // 0xFE latin small letter thorn
    0x00FF,  // 0xFF latin small letter y with diaeresis
};

}  // namespace

char32_t windows1252ToUnicode(uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : kHighHalf[byte - 0x80];
}

}  // namespace kx::platform
