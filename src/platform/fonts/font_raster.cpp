// Font rasterising over FreeType with faces found through fontconfig or in added font files:
// the cell-height sizing and ANSI character range of the classic text metrics, hinted
// black-and-white glyphs, synthesised bold and italic, and underlines drawn into the cells.
#include "platform/fonts/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/system/failure_reason.h"
#include "platform/system/shared_library.h"

namespace kx::platform {
namespace {

// FreeType and fontconfig are loaded on the first font a program opens or adds, so a program
// that shows no text does not pay for them (and the libraries they pull in) at start. These
// are the functions this file calls, each found by name in its library.
// clang-format off
#define KX_FREETYPE_FUNCTIONS(X) \
  X(FT_Init_FreeType)            \
  X(FT_New_Face)                 \
  X(FT_Done_Face)                \
  X(FT_Select_Charmap)           \
  X(FT_Set_Pixel_Sizes)          \
  X(FT_Select_Size)              \
  X(FT_Get_Char_Index)           \
  X(FT_Load_Glyph)               \
  X(FT_Get_Advance)              \
  X(FT_Render_Glyph)             \
  X(FT_Outline_Transform)        \
  X(FT_Get_Sfnt_Table)
#define KX_FONTCONFIG_FUNCTIONS(X) \
  X(FcInit)                        \
  X(FcFini)                        \
  X(FcPatternCreate)               \
  X(FcPatternDestroy)              \
  X(FcPatternAddString)            \
  X(FcPatternAddInteger)           \
  X(FcConfigSubstitute)            \
  X(FcDefaultSubstitute)           \
  X(FcFontMatch)                   \
  X(FcPatternGetString)            \
  X(FcPatternGetInteger)
// clang-format on

struct FreeTypeApi {
#define KX_FONT_POINTER(name) decltype(&::name) name = nullptr;
  KX_FREETYPE_FUNCTIONS(KX_FONT_POINTER)
};
struct FontconfigApi {
  KX_FONTCONFIG_FUNCTIONS(KX_FONT_POINTER)
#undef KX_FONT_POINTER
};

FreeTypeApi gFt;
FontconfigApi gFc;

#define KX_FONT_LOOKUP(api, name) libs.find(lib, #name, api.name);

// Loads FreeType once; false when it cannot be had, and then no font opens. The soname is the
// one Debian 12 ships for FreeType 2.12.
bool loadFreeType() {
  static const bool ready = [] {
    SharedLibraries libs("FreeType");
    void* lib = libs.open("libfreetype.so.6");
    if (!lib) return false;
#define KX_FROM_FREETYPE(name) KX_FONT_LOOKUP(gFt, name)
    KX_FREETYPE_FUNCTIONS(KX_FROM_FREETYPE)
#undef KX_FROM_FREETYPE
    return libs.keep();
  }();
  return ready;
}

// Loads fontconfig once; false when it cannot be had, and then no family is found through it.
// The soname is the one Debian 12 ships for fontconfig 2.14.
bool loadFontconfig() {
  static const bool ready = [] {
    SharedLibraries libs("fontconfig");
    void* lib = libs.open("libfontconfig.so.1");
    if (!lib) return false;
#define KX_FROM_FONTCONFIG(name) KX_FONT_LOOKUP(gFc, name)
    KX_FONTCONFIG_FUNCTIONS(KX_FROM_FONTCONFIG)
#undef KX_FROM_FONTCONFIG
    return libs.keep();
  }();
  return ready;
}

#undef KX_FONT_LOOKUP

// The FreeType library, made on first use and kept for the process.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (!loadFreeType() || gFt.FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

// fontconfig with its configuration loaded, once, and given back when the process exits; false
// when it cannot be had.
bool fontconfigReady() {
  static const bool ready = [] {
    if (!loadFontconfig() || gFc.FcInit() != FcTrue) return false;
    std::atexit(gFc.FcFini);
    return true;
  }();
  return ready;
}

std::mutex& fontMutex() {
  static std::mutex m;
  return m;
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The face in a file: its index there and what it is.
struct FaceInfo {
  long index = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
};

struct FaceRef {
  std::string path;
  long index = 0;
};

bool faceIsBold(FT_Face face) {
  if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
  auto* os2 = static_cast<TT_OS2*>(gFt.FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600;
}

bool faceIsItalic(FT_Face face) {
  return (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
}

// Every face of a font file; empty if FreeType opens none.
std::vector<FaceInfo> scanFile(const std::string& path) {
  std::vector<FaceInfo> faces;
  FT_Library lib = library();
  if (!lib) return faces;
  long count = 1;
  for (long i = 0; i < count && i < 256; ++i) {
    FT_Face face = nullptr;
    if (gFt.FT_New_Face(lib, path.c_str(), i, &face) != 0) break;
    count = face->num_faces;
    FaceInfo info;
    info.index = i;
    info.family = face->family_name ? face->family_name : "";
    info.bold = faceIsBold(face);
    info.italic = faceIsItalic(face);
    gFt.FT_Done_Face(face);
    faces.push_back(std::move(info));
  }
  return faces;
}

struct AddedFile {
  int count = 0;
  std::string resolved;  // the file's absolute path at the time it was added
  std::vector<FaceInfo> faces;
};

// Added font files by the name they were added under, in the order of addition.
std::map<std::string, AddedFile>& addedFiles() {
  static std::map<std::string, AddedFile> files;
  return files;
}

// The face of faces that best fits the style: a bold mismatch weighs more than an italic one.
const FaceInfo* bestStyle(const std::vector<const FaceInfo*>& faces, bool bold, bool italic) {
  const FaceInfo* best = nullptr;
  int bestScore = 4;
  for (const FaceInfo* f : faces) {
    const int score = (f->bold != bold ? 2 : 0) + (f->italic != italic ? 1 : 0);
    if (score < bestScore) best = f, bestScore = score;
  }
  return best;
}

// A face of an added file whose family is the name asked for.
bool findAddedFamily(const std::string& family, bool bold, bool italic, FaceRef& ref) {
  const std::string want = lowered(family);
  for (const auto& [path, file] : addedFiles()) {
    std::vector<const FaceInfo*> faces;
    for (const FaceInfo& f : file.faces)
      if (lowered(f.family) == want) faces.push_back(&f);
    if (const FaceInfo* f = bestStyle(faces, bold, italic)) {
      ref = {file.resolved, f->index};
      return true;
    }
  }
  return false;
}

// fontconfig's best match for a family and style; matches are kept, since the fonts
// fontconfig knows do not change while the process runs.
bool matchFamily(const std::string& family, bool bold, bool italic, FaceRef& ref) {
  static std::map<std::tuple<std::string, bool, bool>, FaceRef> cache;
  const auto key = std::make_tuple(lowered(family), bold, italic);
  if (auto it = cache.find(key); it != cache.end()) {
    ref = it->second;
    return true;
  }
  if (!fontconfigReady()) return false;
  FcPattern* pattern = gFc.FcPatternCreate();
  if (!pattern) return false;
  gFc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  gFc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  gFc.FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  gFc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  gFc.FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = gFc.FcFontMatch(nullptr, pattern, &result);
  gFc.FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  bool found = gFc.FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    if (gFc.FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    ref = {reinterpret_cast<const char*>(file), index};
  }
  gFc.FcPatternDestroy(match);
  if (found) cache.emplace(key, ref);
  return found;
}

// Rounded a * b / c for positive c, halves away from zero.
int mulDiv(int64_t a, int64_t b, int64_t c) {
  const int64_t p = a * b;
  return static_cast<int>(p >= 0 ? (2 * p + c) / (2 * c) : -((-2 * p + c) / (2 * c)));
}

// Windows-style ascent and descent of a scalable face, in font units: the OS/2 win values,
// else the horizontal header's.
void designExtents(FT_Face face, int& ascent, int& descent) {
  auto* os2 = static_cast<TT_OS2*>(gFt.FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  ascent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : 0;
  descent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : 0;
  if (ascent + descent <= 0) {
    ascent = face->ascender;
    descent = -face->descender;
  }
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM * 4 / 5;
    descent = face->units_per_EM - ascent;
  }
}

// The character range of the ANSI code page from the face's first and last character.
void charRange(FT_Face face, FontMetrics& m) {
  auto* os2 = static_cast<TT_OS2*>(gFt.FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  int brk = 0x20;
  int last = 0xFF;
  if (os2 && os2->version != 0xFFFF) {
    const int first = os2->usFirstCharIndex;
    brk = first >= 2 && first <= 0xFF ? first : first <= 1 ? first + 2 : 0x20;
    last = std::min<int>(os2->usLastCharIndex, 0xFF);
  }
  m.breakChar = brk;
  m.defaultChar = brk - 1;
  m.firstChar = brk - 2;
  m.lastChar = std::max(last, m.breakChar);
}

// Glyph shapes are hinted in both directions for black-and-white output where the hinted
// advance fits the cell; a glyph whose hinting would widen it past its cell is drawn with the
// vertical hinting only, which keeps the glyph to the font's own proportions.
constexpr FT_Int32 kCrispFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
constexpr FT_Int32 kProportionalFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

}  // namespace

struct RasterFont::Face {
  FT_Face face = nullptr;
  bool symbol = false;  // the face has only a symbol character map
  ~Face() {
    if (face) gFt.FT_Done_Face(face);
  }
};

RasterFont::~RasterFont() = default;

std::unique_ptr<RasterFont> RasterFont::open(const FontRequest& req, std::string& error) {
  std::lock_guard<std::mutex> guard(fontMutex());
  FT_Library lib = library();
  if (!lib) {
    error = "the font engine cannot start";
    return nullptr;
  }
  FaceRef ref;
  bool found = findAddedFamily(req.face, req.bold, req.italic, ref);
  if (!found && !req.file.empty()) {
    auto it = addedFiles().find(req.file);
    if (it == addedFiles().end()) {
      error = "the font file " + req.file + " is not added";
      return nullptr;
    }
    std::vector<const FaceInfo*> faces;
    for (const FaceInfo& f : it->second.faces) faces.push_back(&f);
    const FaceInfo* f = bestStyle(faces, req.bold, req.italic);
    ref = {it->second.resolved, f ? f->index : 0};
    found = true;
  }
  if (!found && !matchFamily(req.face, req.bold, req.italic, ref)) {
    error = "no font matches the face " + req.face;
    return nullptr;
  }

  std::unique_ptr<RasterFont> font(new RasterFont);
  font->face_ = std::make_unique<Face>();
  if (gFt.FT_New_Face(lib, ref.path.c_str(), ref.index, &font->face_->face) != 0) {
    font->face_->face = nullptr;
    error = "cannot open the font file " + ref.path;
    return nullptr;
  }
  FT_Face face = font->face_->face;
  if (gFt.FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    if (gFt.FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) font->face_->symbol = true;
  }
  font->path_ = ref.path;
  font->family_ = face->family_name ? face->family_name : "";
  font->style_ = face->style_name ? face->style_name : "";
  font->fakeBold_ = req.bold && !faceIsBold(face);
  font->fakeItalic_ = req.italic && !faceIsItalic(face);
  font->underline_ = req.underline;

  FontMetrics& m = font->metrics_;
  int height = req.height == 0 ? kDefaultFontHeight : req.height;
  if (FT_IS_SCALABLE(face)) {
    const int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    int winAscent = 0, winDescent = 0;
    designExtents(face, winAscent, winDescent);
    const int cell = winAscent + winDescent;
    // A positive height is the cell height, a negative one the em height; either is capped so
    // that the cell stays within kMaxFontHeight.
    const int capPpem = std::max(1, mulDiv(upem, kMaxFontHeight, cell));
    int ppem = height > 0 ? mulDiv(upem, std::min(height, kMaxFontHeight), cell)
                          : static_cast<int>(std::min<int64_t>(-int64_t{height}, capPpem));
    ppem = std::clamp(ppem, 1, capPpem);
    if (gFt.FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
      error = "the font cannot be scaled to " + std::to_string(ppem) + " pixels";
      return nullptr;
    }
    m.pixelsPerEm = ppem;
    m.ascent = mulDiv(winAscent, ppem, upem);
    m.descent = mulDiv(winDescent, ppem, upem);
    m.height = std::max(1, m.ascent + m.descent);
    m.internalLeading = m.height - ppem;
    // The underline: the face's underline stroke scaled, at least one pixel, kept in the cell.
    font->underlineSize_ = std::max(1, mulDiv(face->underline_thickness, ppem, upem));
    const int centre = mulDiv(-face->underline_position, ppem, upem);
    font->underlineTop_ = m.ascent + centre - font->underlineSize_ / 2;
  } else if (face->num_fixed_sizes > 0) {
    // A bitmap font: the strike nearest the asked height.
    // Widened before the negation: a height of INT_MIN has no int of the opposite sign.
    const int want =
        static_cast<int>(std::min<int64_t>(height > 0 ? height : -int64_t{height}, kMaxFontHeight));
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].height - want) <
          std::abs(face->available_sizes[best].height - want))
        best = i;
    if (gFt.FT_Select_Size(face, best) != 0) {
      error = "the font's bitmaps cannot be selected";
      return nullptr;
    }
    const FT_Size_Metrics& sm = face->size->metrics;
    m.pixelsPerEm = static_cast<int>(sm.y_ppem);
    m.ascent = static_cast<int>((sm.ascender + 32) >> 6);
    m.descent = static_cast<int>((-sm.descender + 32) >> 6);
    m.height = std::clamp(m.ascent + m.descent, 1, kMaxFontHeight);
    m.internalLeading = std::max(0, m.height - m.pixelsPerEm);
    font->underlineSize_ = 1;
    font->underlineTop_ = m.ascent + 1;
  } else {
    error = "the font has neither outlines nor bitmaps";
    return nullptr;
  }
  font->underlineSize_ = std::min(font->underlineSize_, m.height);
  font->underlineTop_ = std::clamp(font->underlineTop_, 0, m.height - font->underlineSize_);
  font->boldStrength_ = font->fakeBold_ ? std::max(1, (m.pixelsPerEm + 12) / 24) : 0;
  charRange(face, m);
  return font;
}

unsigned RasterFont::glyphIndex(char32_t ch) const {
  FT_ULong code = ch;
  if (face_->symbol && ch < 0x100) code = 0xF000 | ch;
  return gFt.FT_Get_Char_Index(face_->face, code);
}

bool RasterFont::loadGlyph(char32_t ch, int flags) {
  FT_Face face = face_->face;
  const FT_UInt glyph = glyphIndex(ch);
  if (gFt.FT_Load_Glyph(face, glyph, flags) != 0 &&
      (glyph == 0 || gFt.FT_Load_Glyph(face, 0, flags) != 0))
    return false;
  return true;
}

int RasterFont::loadedWidth() const {
  FT_GlyphSlot slot = face_->face->glyph;
  // Scalable faces measure by the font's own advance scaled to the size and rounded, which is
  // what metric-compatible faces share; bitmap faces by the strike's advance.
  const long px = FT_IS_SCALABLE(face_->face) ? (slot->linearHoriAdvance + 0x8000) >> 16
                                              : (slot->advance.x + 63) >> 6;
  return static_cast<int>(px) + boldStrength_;
}

int RasterFont::charWidth(char32_t ch) {
  std::lock_guard<std::mutex> guard(fontMutex());
  // A scalable face's width is its unhinted advance scaled, which the advance table gives
  // without loading (and hinting) the outline.
  FT_Fixed advance = 0;
  if (FT_IS_SCALABLE(face_->face) &&
      gFt.FT_Get_Advance(face_->face, glyphIndex(ch), FT_LOAD_NO_HINTING, &advance) == 0)
    return static_cast<int>((advance + 0x8000) >> 16) + boldStrength_;
  if (!loadGlyph(ch, kProportionalFlags)) return boldStrength_;
  return loadedWidth();
}

RasterFont::Cell RasterFont::drawChar(char32_t ch) {
  std::lock_guard<std::mutex> guard(fontMutex());
  Cell cell;
  const int h = metrics_.height;
  bool loaded = loadGlyph(ch, kCrispFlags);
  if (loaded) {
    cell.width = loadedWidth();
    FT_GlyphSlot slot = face_->face->glyph;
    if (((slot->advance.x + 63) >> 6) + boldStrength_ > cell.width)
      loaded = loadGlyph(ch, kProportionalFlags);
  }
  if (!loaded) {
    cell.width = boldStrength_;
  } else {
    FT_GlyphSlot slot = face_->face->glyph;
    if (fakeItalic_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Slant the outline to the right by about 12 degrees about the baseline.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      gFt.FT_Outline_Transform(&slot->outline, &shear);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) gFt.FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
  }
  cell.width = std::max(cell.width, 0);
  cell.bits.assign(static_cast<size_t>(cell.width) * h, 0);
  if (cell.width == 0) return cell;

  FT_GlyphSlot slot = face_->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (loaded && slot->format == FT_GLYPH_FORMAT_BITMAP && bm.buffer &&
      (bm.pixel_mode == FT_PIXEL_MODE_MONO || bm.pixel_mode == FT_PIXEL_MODE_GRAY)) {
    const int left = slot->bitmap_left;
    const int top = metrics_.ascent - slot->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r) {
      const int y = top + static_cast<int>(r);
      if (y < 0 || y >= h) continue;
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      uint8_t* dst = cell.bits.data() + static_cast<size_t>(y) * cell.width;
      for (unsigned c = 0; c < bm.width; ++c) {
        const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] >> (7 - (c & 7))) & 1
                                                             : src[c] >= 128;
        if (!ink) continue;
        // A synthesised bold smears every inked pixel to the right.
        const int x0 = left + static_cast<int>(c);
        for (int x = std::max(x0, 0); x <= x0 + boldStrength_ && x < cell.width; ++x) dst[x] = 1;
      }
    }
  }
  if (underline_) {
    for (int y = underlineTop_; y < underlineTop_ + underlineSize_; ++y)
      std::fill_n(cell.bits.begin() + static_cast<ptrdiff_t>(y) * cell.width, cell.width, 1);
  }
  return cell;
}

bool addFontFile(const std::string& path, std::string* why) {
  std::lock_guard<std::mutex> guard(fontMutex());
  auto& files = addedFiles();
  if (auto it = files.find(path); it != files.end()) {
    ++it->second.count;
    return true;
  }
  // Only a regular file is read: a device or pipe named by a program could block or never end.
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(failureReason(errno));
  if (S_ISDIR(st.st_mode)) return fail(failureReason(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (::access(path.c_str(), R_OK) != 0) return fail(failureReason(errno));
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return fail(failureReason(errno));
  AddedFile file;
  file.resolved = resolved;
  std::free(resolved);
  file.faces = scanFile(file.resolved);
  if (file.faces.empty()) return fail("not a font file");
  file.count = 1;
  files.emplace(path, std::move(file));
  return true;
}

bool removeFontFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(fontMutex());
  auto& files = addedFiles();
  auto it = files.find(path);
  if (it == files.end()) return false;
  if (--it->second.count == 0) files.erase(it);
  return true;
}

bool isFontFileAdded(const std::string& path) {
  std::lock_guard<std::mutex> guard(fontMutex());
  return addedFiles().count(path) != 0;
}

std::vector<std::string> addedFontFamilies(const std::string& path) {
  std::lock_guard<std::mutex> guard(fontMutex());
  std::vector<std::string> out;
  auto it = addedFiles().find(path);
  if (it != addedFiles().end())
    for (const FaceInfo& f : it->second.faces) out.push_back(f.family);
  return out;
}

}  // namespace kx::platform
