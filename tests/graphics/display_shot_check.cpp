// Compares a screenshot of the whole screen with the canvas a program showed (the BMP file it
// saved with SaveBuffer). "window": the canvas must appear 1:1, pixel for pixel, somewhere on
// the screen. "fullscreen": the canvas must fill the screen scaled to fit with its aspect kept,
// centred, black bars around it, every pixel the nearest canvas pixel.
//   display_shot_check CANVAS.bmp SCREEN.rgb SCREEN_WIDTH SCREEN_HEIGHT window|fullscreen
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row from the top
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// A 24-bit bottom-up BMP as SaveBuffer writes it.
bool readBmp(const char* path, Picture& pic) {
  std::vector<uint8_t> f = readFile(path);
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  uint32_t offset = le32(&f[10]);
  pic.width = static_cast<int>(le32(&f[18]));
  pic.height = static_cast<int>(le32(&f[22]));
  if (f[28] != 24 || pic.width <= 0 || pic.height <= 0) return false;
  size_t row = (3 * static_cast<size_t>(pic.width) + 3) & ~size_t{3};
  if (f.size() < offset + row * pic.height) return false;
  pic.rgb.resize(static_cast<size_t>(pic.width) * pic.height);
  for (int y = 0; y < pic.height; ++y) {
    const uint8_t* p = &f[offset + row * (pic.height - 1 - y)];
    for (int x = 0; x < pic.width; ++x, p += 3)
      pic.rgb[static_cast<size_t>(y) * pic.width + x] = p[2] << 16 | p[1] << 8 | p[0];
  }
  return true;
}

bool readRgb(const char* path, int w, int h, Picture& pic) {
  std::vector<uint8_t> f = readFile(path);
  if (f.size() != static_cast<size_t>(w) * h * 3) return false;
  pic.width = w;
  pic.height = h;
  pic.rgb.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pic.rgb.size(); ++i)
    pic.rgb[i] = f[3 * i] << 16 | f[3 * i + 1] << 8 | f[3 * i + 2];
  return true;
}

bool matchesAt(const Picture& canvas, const Picture& screen, int ox, int oy, long& wrong) {
  wrong = 0;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) wrong += screen.at(ox + x, oy + y) != canvas.at(x, y);
  return wrong == 0;
}

int checkWindow(const Picture& canvas, const Picture& screen) {
  // Find where the first row lands, then compare every pixel there.
  for (int oy = 0; oy + canvas.height <= screen.height; ++oy)
    for (int ox = 0; ox + canvas.width <= screen.width; ++ox) {
      bool row = true;
      for (int x = 0; x < canvas.width && row; ++x) row = screen.at(ox + x, oy) == canvas.at(x, 0);
      if (!row) continue;
      long wrong;
      if (matchesAt(canvas, screen, ox, oy, wrong)) {
        std::printf("window: the %d x %d canvas shows 1:1 at (%d, %d), every pixel exact\n",
                    canvas.width, canvas.height, ox, oy);
        return 0;
      }
      std::printf("window: first row found at (%d, %d) but %ld pixels differ\n", ox, oy, wrong);
      return 1;
    }
  std::printf("window: the canvas is not on the screen\n");
  return 1;
}

int checkFullScreen(const Picture& canvas, const Picture& screen) {
  // The largest rectangle of the canvas's aspect that fits, centred.
  int64_t dw = static_cast<int64_t>(screen.height) * canvas.width / canvas.height, dh;
  if (dw <= screen.width) {
    dh = screen.height;
  } else {
    dw = screen.width;
    dh = static_cast<int64_t>(screen.width) * canvas.height / canvas.width;
  }
  const int x0 = static_cast<int>((screen.width - dw) / 2);
  const int y0 = static_cast<int>((screen.height - dh) / 2);
  long wrong = 0, bars = 0, edges = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      uint32_t got = screen.at(x, y);
      if (x < x0 || y < y0 || x >= x0 + dw || y >= y0 + dh) {
        bars += got != 0;
        continue;
      }
      // The canvas pixel under the centre of the screen pixel.
      int sx = static_cast<int>((2 * (x - x0) + 1) * canvas.width / (2 * dw));
      int sy = static_cast<int>((2 * (y - y0) + 1) * canvas.height / (2 * dh));
      if (got == canvas.at(sx, sy)) continue;
      // A renderer may round a centre that falls almost on a pixel edge the other way.
      bool neighbour = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int px = sx + dx, py = sy + dy;
          if (px >= 0 && py >= 0 && px < canvas.width && py < canvas.height)
            neighbour = neighbour || got == canvas.at(px, py);
        }
      (neighbour ? edges : wrong)++;
    }
  std::printf(
      "fullscreen: the %d x %d canvas scaled to %lld x %lld at (%d, %d) on %d x %d: %ld pixels "
      "wrong, %ld non-black bar pixels, %ld pixels rounded to a neighbour\n",
      canvas.width, canvas.height, static_cast<long long>(dw), static_cast<long long>(dh), x0, y0,
      screen.width, screen.height, wrong, bars, edges);
  // Nearest-pixel scaling keeps every colour; at most a thin share of pixels on cell edges may
  // take the neighbouring canvas pixel.
  return wrong == 0 && bars == 0 && edges * 100 <= static_cast<long>(dw * dh) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s CANVAS.bmp SCREEN.rgb WIDTH HEIGHT window|fullscreen\n",
                 argv[0]);
    return 2;
  }
  Picture canvas, screen;
  if (!readBmp(argv[1], canvas)) {
    std::fprintf(stderr, "cannot read the canvas %s\n", argv[1]);
    return 2;
  }
  if (!readRgb(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), screen)) {
    std::fprintf(stderr, "cannot read the screen %s\n", argv[2]);
    return 2;
  }
  if (std::strcmp(argv[5], "window") == 0) return checkWindow(canvas, screen);
  return checkFullScreen(canvas, screen);
}
