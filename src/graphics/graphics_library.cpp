// The graphics command library: registration of the graphics texts in registry order, and the
// start (the default window, 400 x 300) and stop of the library.
#include "graphics/graphics_library.h"
#include "graphics/buffer_commands.h"
#include "graphics/console.h"
#include "graphics/device_commands.h"
#include "graphics/graphics_state.h"
#include "graphics/image_commands.h"
#include "graphics/images.h"
#include "graphics/text_commands.h"
#include "platform/video/display.h"

namespace kx {
namespace {

class GraphicsLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    linkDeviceCommands(reg);
    linkBufferCommands(reg);
    linkFontCommand(reg);
    linkDrawCommands(reg);
    linkTextCommands(reg);
    linkImageCommands(reg);
    linkConsoleCommands(reg);
  }

  bool create(std::string& cause) override {
    GraphicsState& st = graphicsState();
    st.consoleLine = nullptr;
    st.tformFilter = true;
    st.selectedDriver = 0;
    freeAllImages();
    st.autoMidHandle = false;
    if (!openGraphics(platform::kDefaultWindowWidth, platform::kDefaultWindowHeight, 0, 0, 1,
                      false)) {
      cause = "cannot open the display";
      return false;
    }
    return true;
  }

  void destroy() override {
    freeAllImages();
    freeConsoleLine();
    closeGraphics();
  }
};

}  // namespace

CommandLibrary& graphicsLibrary() {
  static GraphicsLibrary lib;
  return lib;
}

}  // namespace kx
