// Image files: BMP files of every depth written here and shipped PNG, JPEG and TGA fixtures
// decode (or are refused) as they should; sizes are read from the headers and files claiming
// huge images are refused before decoding; BMP saving writes the exact layout.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/image_file.h"
#include "graphics/pixels_support.h"
#include "platform/images/image_decoder.h"

namespace fs = std::filesystem;
namespace platform = kx::platform;
using platform::ImageKind;

namespace {

const std::string kFixtures = KX_PIXEL_FIXTURES;

fs::path tempDir() {
  fs::path d = fs::temp_directory_path() / ("kx_pixels_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

std::vector<uint8_t> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A BMP file of the given depth holding pixels (rows top first, 0xRRGGBB). Depths 1, 4 and 8
// use a palette of the distinct colours; topDown stores a negative height.
std::vector<uint8_t> makeBmp(int bpp, bool topDown, const std::vector<std::vector<uint32_t>>& px) {
  const int h = static_cast<int>(px.size()), w = static_cast<int>(px[0].size());
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    for (auto& row : px)
      for (uint32_t c : row)
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    palette.resize(size_t{1} << bpp, 0);
  }
  const int rowSize = ((w * bpp + 31) / 32) * 4;
  const int offset = 54 + static_cast<int>(palette.size()) * 4;
  std::vector<uint8_t> b{'B', 'M'};
  put32(b, offset + rowSize * h);
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  put32(b, w);
  put32(b, static_cast<uint32_t>(topDown ? -h : h));
  put16(b, 1);
  put16(b, bpp);
  put32(b, 0);
  put32(b, rowSize * h);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, bpp <= 8 ? static_cast<uint32_t>(palette.size()) : 0);
  put32(b, 0);
  for (uint32_t c : palette) put32(b, c);  // blue, green, red, 0
  for (int i = 0; i < h; ++i) {
    const auto& row = px[topDown ? i : h - 1 - i];
    std::vector<uint8_t> bytes(rowSize, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      if (bpp <= 8) {
        const int idx =
            static_cast<int>(std::find(palette.begin(), palette.end(), c) - palette.begin());
        const int bit = x * bpp;
        bytes[bit / 8] |= static_cast<uint8_t>(idx << (8 - bpp - bit % 8));
      } else {
        uint8_t* p = &bytes[x * bpp / 8];
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
      }
    }
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  return b;
}

void expectPixels(const platform::Surface& s, const std::vector<std::vector<uint32_t>>& px,
                  const std::string& what) {
  ASSERT_EQ(s.height(), static_cast<int>(px.size())) << what;
  ASSERT_EQ(s.width(), static_cast<int>(px[0].size())) << what;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      EXPECT_EQ(s.get(x, y) & 0xFFFFFF, px[y][x]) << what << " at " << x << "," << y;
}

}  // namespace

TEST(ImageFile, BmpEveryDepthBothRowOrders) {
  const std::vector<std::vector<uint32_t>> two = {{0x000000, 0xFFFFFF, 0xFFFFFF},
                                                  {0xFFFFFF, 0x000000, 0x000000}};
  const std::vector<std::vector<uint32_t>> many = {
      {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0x000000},
      {0x808080, 0xFFFF00, 0x0A141E, 0xFFFFFF, 0xC0FFEE}};
  const fs::path dir = tempDir();
  struct Case {
    int bpp;
    const std::vector<std::vector<uint32_t>>* px;
  };
  for (Case k : {Case{1, &two}, Case{4, &many}, Case{8, &many}, Case{24, &many}, Case{32, &many}}) {
    for (bool topDown : {false, true}) {
      const std::string what = std::to_string(k.bpp) + (topDown ? " top-down" : " bottom-up");
      const fs::path file = dir / ("pic" + std::to_string(k.bpp) + (topDown ? "t" : "b") + ".bmp");
      writeAll(file, makeBmp(k.bpp, topDown, *k.px));
      auto s = kx::loadImageSurface(file.string(), platform::kFormat32);
      ASSERT_TRUE(s) << what;
      expectPixels(*s, *k.px, what);
    }
  }
  fs::remove_all(dir);
}

// Plain BMPs (24 and 32 bits, uncompressed) are read without the image library, pixel for pixel
// as the library reads them; anything else still goes to the library.
TEST(ImageFile, PlainBmpsAreReadAsTheImageLibraryReadsThemWithoutLoadingIt) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& e : fs::directory_iterator(KX_GAME_IMAGES))
    if (e.path().extension() == ".bmp") files.emplace_back(e.path().string(), readAll(e.path()));
  ASSERT_GE(files.size(), 16u);
  // Every row padding, both row orders, both depths; a gap before the pixels and trailing bytes.
  for (int w : {1, 2, 3, 4, 5, 7})
    for (int bpp : {24, 32})
      for (bool topDown : {false, true}) {
        std::vector<std::vector<uint32_t>> px(3, std::vector<uint32_t>(static_cast<size_t>(w)));
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                static_cast<uint32_t>((x * 0x3F1D27 + y * 0x0A0B0C + bpp) & 0xFFFFFF);
        files.emplace_back(std::to_string(w) + "x3x" + std::to_string(bpp) +
                               (topDown ? " top-down" : " bottom-up"),
                           makeBmp(bpp, topDown, px));
      }
  {
    std::vector<uint8_t> gap = makeBmp(24, false, {{0x123456, 0xABCDEF}, {0x000001, 0xFEDCBA}});
    gap.insert(gap.begin() + 54, 16, 0xEE);
    gap[10] = 54 + 16;                 // the pixels' offset, past the gap
    gap.insert(gap.end(), {1, 2, 3});  // trailing bytes
    files.emplace_back("gap and trailing bytes", gap);
  }
  // Each test normally runs in a process of its own; run together with others, an earlier test
  // may have loaded the library already.
  const bool loadedBefore = dlopen("libfreeimage.so.3", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
  std::vector<std::unique_ptr<platform::Surface>> plains;
  for (const auto& [name, bytes] : files) {
    plains.push_back(platform::decodeImage(bytes.data(), bytes.size(), name));
    ASSERT_TRUE(plains.back()) << name;
  }
  if (!loadedBefore) {
    EXPECT_EQ(dlopen("libfreeimage.so.3", RTLD_LAZY | RTLD_NOLOAD), nullptr);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, bytes] = files[i];
    auto plain = platform::decodePlainBmp(bytes.data(), bytes.size());
    ASSERT_TRUE(plain) << name;
    EXPECT_EQ(plain->get(0, 0), plains[i]->get(0, 0)) << name;
    auto library = platform::decodeImageWithLibrary(bytes.data(), bytes.size(), "x.bmp");
    ASSERT_TRUE(library) << name;
    ASSERT_EQ(plain->width(), library->width()) << name;
    ASSERT_EQ(plain->height(), library->height()) << name;
    int wrong = 0;
    for (int y = 0; y < plain->height(); ++y)
      for (int x = 0; x < plain->width(); ++x) wrong += plain->get(x, y) != library->get(x, y);
    EXPECT_EQ(wrong, 0) << name;
  }

  // Not plain, or cut short: left to the library, which decides.
  const std::vector<std::vector<uint32_t>> px = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
  std::vector<uint8_t> cut = makeBmp(24, false, px);
  cut.resize(cut.size() - 2);
  std::vector<uint8_t> bitfields = makeBmp(32, false, px);
  bitfields[30] = 3;
  std::vector<uint8_t> v5 = makeBmp(24, false, px);
  v5.insert(v5.begin() + 54, 124 - 40, 0);
  v5[14] = 124;
  v5[10] = 14 + 124;
  for (const auto& bytes : {makeBmp(8, false, px), makeBmp(4, true, px), cut, bitfields, v5}) {
    EXPECT_FALSE(platform::decodePlainBmp(bytes.data(), bytes.size()));
    auto viaDecode = platform::decodeImage(bytes.data(), bytes.size(), "x.bmp");
    auto viaLibrary = platform::decodeImageWithLibrary(bytes.data(), bytes.size(), "x.bmp");
    EXPECT_EQ(static_cast<bool>(viaDecode), static_cast<bool>(viaLibrary));
  }
  for (size_t n : {size_t{0}, size_t{2}, size_t{53}})
    EXPECT_FALSE(platform::decodePlainBmp(files[0].second.data(), n)) << n;
}

TEST(ImageFile, PngAndJpegFixtures) {
  // palette.png and alpha.png hold the same 4 x 2 picture, alpha.png with half alpha.
  const std::vector<std::vector<uint32_t>> picture = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                                      {0x000000, 0x808080, 0xFFFF00, 0x0A141E}};
  for (const char* name : {"palette.png", "alpha.png"}) {
    auto s = kx::loadImageSurface(kFixtures + "/" + name, platform::kFormat32);
    ASSERT_TRUE(s) << name;
    expectPixels(*s, picture, name);
  }
  auto grey = kx::loadImageSurface(kFixtures + "/grey.png", platform::kFormat32);
  ASSERT_TRUE(grey);
  expectPixels(*grey, {{0x000000, 0x404040, 0xC8C8C8}}, "grey.png");

  auto jpeg = kx::loadImageSurface(kFixtures + "/solid.jpg", platform::kFormat32);
  ASSERT_TRUE(jpeg);
  ASSERT_EQ(jpeg->width(), 16);
  ASSERT_EQ(jpeg->height(), 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t v = jpeg->get(x, y);
      EXPECT_NEAR(static_cast<int>((v >> 16) & 0xFF), 0x33, 3);
      EXPECT_NEAR(static_cast<int>((v >> 8) & 0xFF), 0x66, 3);
      EXPECT_NEAR(static_cast<int>(v & 0xFF), 0xCC, 3);
    }
}

TEST(ImageFile, ConvertedToTheFormatsPrecision) {
  for (auto desc : {platform::kFormat16, platform::kFormat24}) {
    auto s = kx::loadImageSurface(kFixtures + "/palette.png", desc);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format().depth, desc.depth);
    const kx::PixelFormat f(desc);
    EXPECT_EQ(s->get(0, 0), f.toNative(0xFF0000));
    EXPECT_EQ(s->get(3, 1), f.toNative(0x0A141E));
    // 5-6-5 keeps the top bits of each channel; 8-8-8 keeps every colour.
    EXPECT_EQ(f.toARGB(s->get(3, 1)), desc.depth == 16 ? 0x081418u : 0x0A141Eu);
    EXPECT_EQ(f.toARGB(s->get(3, 0)), desc.depth == 16 ? 0xF8FCF8u : 0xFFFFFFu);
  }
}

TEST(ImageFile, RefusedAndMissingFilesGiveNothing) {
  const std::string cases[] = {
      kFixtures + "/picture.tga",          // known by name, not decoded
      kFixtures + "/nodot_unknown_bytes",  // no "." and unknown bytes
      kFixtures + "/does_not_exist.png",
      kFixtures,  // a directory
  };
  for (const std::string& file : cases)
    EXPECT_FALSE(kx::loadImageSurface(file, platform::kFormat32)) << file;

  // Truncated and corrupted copies of real images.
  const fs::path dir = tempDir();
  for (const char* name : {"palette.png", "solid.jpg"}) {
    auto bytes = readAll(kFixtures + "/" + name);
    for (size_t cut : {size_t{1}, size_t{8}, bytes.size() / 2}) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      writeAll(dir / name, part);
      EXPECT_FALSE(kx::loadImageSurface((dir / name).string(), platform::kFormat32))
          << name << " cut at " << cut;
    }
  }
  auto bmp = makeBmp(24, false, {{0x123456}});
  bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0xFF, bmp[21] = 0x7F;  // absurd width
  writeAll(dir / "huge.bmp", bmp);
  EXPECT_FALSE(kx::loadImageSurface((dir / "huge.bmp").string(), platform::kFormat32));
  fs::remove_all(dir);
}

TEST(ImageFile, RecognisedByBytesThenByName) {
  const auto png = readAll(kFixtures + "/palette.png");
  const uint8_t junk[] = "no known signature here";
  struct Case {
    const uint8_t* data;
    size_t size;
    std::string name;
    ImageKind kind;
  };
  const Case cases[] = {
      {png.data(), png.size(), "p", ImageKind::Png},  // short name: the bytes decide
      {png.data(), png.size(), "picture.bmp", ImageKind::Png},
      {junk, sizeof junk, "x.BMP", ImageKind::Bmp},
      {junk, sizeof junk, "dir/x.Jpeg", ImageKind::Jpeg},
      {junk, sizeof junk, "x.jfif", ImageKind::Jpeg},
      {junk, sizeof junk, "x.png", ImageKind::Png},
      {junk, sizeof junk, "x.tga", ImageKind::Other},
      {junk, sizeof junk, "x.png.bak", ImageKind::Unknown},  // the text after the first "."
      {junk, sizeof junk, "some.dir/file", ImageKind::Unknown},
      {junk, sizeof junk, "noext", ImageKind::Unknown},
  };
  for (const Case& k : cases)
    EXPECT_EQ(platform::recogniseImage(k.data, k.size, k.name), k.kind) << k.name;

  // A PNG under a short name with no extension still loads.
  const fs::path dir = tempDir();
  writeAll(dir / "p", png);
  EXPECT_TRUE(kx::loadImageSurface((dir / "p").string(), platform::kFormat32));
  fs::remove_all(dir);
}

TEST(ImageFile, SixteenBitInterlacedPngWithAlpha) {
  // 48 x 48, 16 bits a channel, Adam7 interlaced: blue at 50 % alpha with a square
  // (10, 10)..(30, 30) of 0x950047 at 90 % alpha. The colours stay, the alpha goes.
  auto s = kx::loadImageSurface(kFixtures + "/rgba16_interlaced.png", platform::kFormat32);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width(), 48);
  EXPECT_EQ(s->height(), 48);
  for (auto [x, y, colour] : {std::tuple{20, 20, 0x950047u}, std::tuple{10, 30, 0x950047u},
                              std::tuple{9, 20, 0x0000FFu}, std::tuple{47, 0, 0x0000FFu}})
    EXPECT_EQ(s->get(x, y), colour) << x << "," << y;
}

// A BMP information header of the given size (at least 16 bytes) claiming width x height.
std::vector<uint8_t> bmpHeader(uint32_t infoSize, int32_t width, int32_t height) {
  std::vector<uint8_t> b = {'B', 'M'};
  put32(b, 0), put32(b, 0), put32(b, 54), put32(b, infoSize);
  if (infoSize == 12) {
    put16(b, static_cast<uint32_t>(width)), put16(b, static_cast<uint32_t>(height));
  } else {
    put32(b, static_cast<uint32_t>(width)), put32(b, static_cast<uint32_t>(height));
  }
  b.resize(14 + infoSize, 0);
  return b;
}

TEST(ImageFile, SizesComeFromTheHeaderBytes) {
  const auto png = readAll(kFixtures + "/palette.png");
  const auto jpeg = readAll(kFixtures + "/solid.jpg");
  const auto progressive = readAll(kFixtures + "/huge_progressive.jpg");
  const auto bmp = bmpHeader(40, 640, -480);
  const auto core = bmpHeader(12, 300, 200);
  // APP and table segments of every length before the frame, and fill bytes before markers.
  const std::vector<uint8_t> padded = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 1,    2,    0xFF, 0xFF,
                                       0xC4, 0x00, 0x02, 0xFF, 0xD0, 0xFF, 0xC1, 0x00, 0x0B, 8,
                                       0x01, 0x02, 0x03, 0x04, 1,    1,    0x11, 0};
  const std::vector<uint8_t> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0,
                                          0x00, 0x0B, 8,    0x00, 0x10, 0x00, 0x10, 1};
  struct Case {
    const char* what;
    const std::vector<uint8_t>* bytes;
    size_t size;  // how many of the bytes are given
    ImageKind kind;
    bool found;
    int64_t width, height;
  };
  const Case cases[] = {
      {"png", &png, png.size(), ImageKind::Png, true, 4, 2},
      {"png without its IHDR", &png, 20, ImageKind::Png, false, 0, 0},
      {"jpeg", &jpeg, jpeg.size(), ImageKind::Jpeg, true, 16, 16},
      {"progressive jpeg", &progressive, progressive.size(), ImageKind::Jpeg, true, 40000, 40000},
      {"segments and fill bytes", &padded, padded.size(), ImageKind::Jpeg, true, 0x0304, 0x0102},
      {"frame cut short", &padded, padded.size() - 7, ImageKind::Jpeg, false, 0, 0},
      {"scan before the frame", &scanFirst, scanFirst.size(), ImageKind::Jpeg, false, 0, 0},
      {"top-down bmp", &bmp, bmp.size(), ImageKind::Bmp, true, 640, 480},
      {"core bmp", &core, core.size(), ImageKind::Bmp, true, 300, 200},
      {"bmp cut in the header", &bmp, 25, ImageKind::Bmp, false, 0, 0},
      {"png bytes called jpeg", &png, png.size(), ImageKind::Jpeg, false, 0, 0},
      {"no kind", &png, png.size(), ImageKind::Other, false, 0, 0},
  };
  for (const Case& k : cases) {
    int64_t w = 0, h = 0;
    EXPECT_EQ(platform::readImageSize(k.bytes->data(), k.size, k.kind, w, h), k.found) << k.what;
    if (!k.found) continue;
    EXPECT_EQ(w, k.width) << k.what;
    EXPECT_EQ(h, k.height) << k.what;
  }
}

// A 280-byte progressive JPEG claiming 40000 x 40000 pixels is refused from its header, before
// the image library would decode it whole to learn its size (seconds and gigabytes).
TEST(ImageFile, HugeClaimsAreRefusedFromTheHeader) {
  EXPECT_FALSE(kx::loadImageSurface(kFixtures + "/huge_progressive.jpg", platform::kFormat32));
  const auto progressive = readAll(kFixtures + "/huge_progressive.jpg");
  EXPECT_FALSE(platform::decodeImage(progressive.data(), progressive.size(), "x.jpg").get());
  // Sides and pixel counts just over the limits, in a header that is otherwise sound.
  for (auto [w, h] : {std::pair{16385, 1}, std::pair{1, 16385}, std::pair{4097, 4096}}) {
    const auto bytes = bmpHeader(40, w, h);
    EXPECT_FALSE(platform::decodeImage(bytes.data(), bytes.size(), "x.bmp")) << w << "x" << h;
  }
}

TEST(ImageFile, SaveBufferLayout) {
  const fs::path dir = tempDir();
  auto one = kxtest::makeCanvas(1, 1);
  one->surface().set(0, 0, 0x123456);
  ASSERT_TRUE(kx::saveCanvasBmp(*one, (dir / "one.bmp").string()));
  const std::vector<uint8_t> expected = {
      'B',  'M',  58,   0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40,   0,    0,    0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
      0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // information header
      0x56, 0x34, 0x12, 0};  // blue, green, red, padding
  EXPECT_EQ(readAll(dir / "one.bmp"), expected);

  // A 16-bit canvas saves its colours as stored, rows bottom-up, and loads back the same.
  auto c = kxtest::makeCanvas(3, 2, platform::kFormat16);
  c->setOrigin(1, 1);
  c->setViewport({0, 0, 1, 1});
  const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x808080, 0x102030}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) c->surface().set(x, y, c->format().toNative(colours[y][x]));
  ASSERT_TRUE(kx::saveCanvasBmp(*c, (dir / "c.bmp").string()));
  const auto bytes = readAll(dir / "c.bmp");
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(bytes[54], 0xF8);  // bottom row first: white as 5-6-5 stores it
  EXPECT_EQ(bytes[55], 0xFC);
  auto back = kx::loadImageSurface((dir / "c.bmp").string(), platform::kFormat16);
  ASSERT_TRUE(back);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back->get(x, y), c->surface().get(x, y));

  EXPECT_FALSE(kx::saveCanvasBmp(*c, (dir / "missing_dir" / "x.bmp").string()));
  fs::remove_all(dir);
}
