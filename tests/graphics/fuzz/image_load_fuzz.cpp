// Fuzz target: arbitrary bytes as an image file. The first byte picks the file name's extension
// and the display format; the rest is the file. Whatever decodes must become a canvas that can
// be masked, drawn and transformed; nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/collision.h"
#include "graphics/image_file.h"
#include "graphics/transform.h"
#include "platform/video/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const names[] = {"f.bmp", "f.png", "f.jpg", "f", "f.tga", "a.b.jpeg"};
  const std::string name = names[data[0] % 6];
  const kx::platform::PixelFormatDesc& format =
      kx::platform::formatForDepth(16 + 8 * (data[0] / 6 % 3));
  auto surface = kx::imageSurfaceFrom(data + 1, size - 1, name, format);
  if (!surface) return 0;
  if (surface->width() * int64_t{surface->height()} > 1 << 16) return 0;  // keep runs quick

  kx::Canvas canvas(nullptr, std::move(surface));
  canvas.makeMask();
  auto target =
      std::make_unique<kx::Canvas>(nullptr, kx::platform::Surface::create(37, 23, format));
  target->blit(-3, 2, canvas, 0, 0, canvas.width(), canvas.height(), false);
  kx::framesCollide(canvas, 0, 0, *target, 5, 5);

  std::vector<std::unique_ptr<kx::Canvas>> made;
  const kx::CanvasMaker make = [&](int w, int h) -> kx::Canvas* {
    if (int64_t{w} * h > 1 << 20) return nullptr;
    auto s = kx::platform::Surface::create(w, h, format);
    if (!s) return nullptr;
    made.push_back(std::make_unique<kx::Canvas>(nullptr, std::move(s)));
    return made.back().get();
  };
  kx::transformCanvas(canvas, {0.5f, 0.25f, -0.25f, 0.5f}, canvas.width() / 2, canvas.height() / 2,
                      true, make);
  return 0;
}
