// The composition root: the one place that names every library of this runtime. It adds them
// in their start order, installs the HostSystem as the program's host, and exports the
// Runtime through which hosts link and run programs.
#include "kestrix/kestrix.h"

#include "audio/sound_library.h"
#include "extras/extras_library.h"
#include "files/files_library.h"
#include "graphics/graphics_library.h"
#include "host/host_system.h"
#include "input/input_library.h"
#include "language/core_library.h"
#include "multiplayer/multiplayer_library.h"
#include "runtime/libraries.h"
#include "runtime/runtime.h"
#include "text_math/text_math_libraries.h"

namespace kx {
namespace {

class TheRuntime final : public Runtime {};

}  // namespace

void installKestrix() {
  static const bool installed = [] {
    HostSystem::install();
    addCommandLibrary(&coreLibrary(), StartRank::Core);
    addCommandLibrary(&mathLibrary(), StartRank::Math);
    addCommandLibrary(&stringsLibrary(), StartRank::Strings);
    addCommandLibrary(&filesLibrary(), StartRank::Files);
    addCommandLibrary(&inputLibrary(), StartRank::Input);
    addCommandLibrary(&soundLibrary(), StartRank::Sound);
    addCommandLibrary(&graphicsLibrary(), StartRank::Graphics);
    addCommandLibrary(&multiplayerLibrary(), StartRank::Multiplayer);
    addCommandLibrary(&extrasLibrary(), StartRank::Extras);
    return true;
  }();
  (void)installed;
}

}  // namespace kx

extern "C" __attribute__((visibility("default"))) kx::Runtime* runtimeGetRuntime() {
  static kx::TheRuntime* runtime = [] {
    kx::installKestrix();
    static kx::TheRuntime r;
    return &r;
  }();
  return runtime;
}
