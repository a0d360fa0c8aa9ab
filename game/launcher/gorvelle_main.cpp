// The gorvelle executable: reads the command line, moves to the folder that holds the game's
// files (the current one, else the program's own), makes sure each of them can be read, and runs
// the embedded game through the stand-alone entry, with load commands that stop the game naming a
// file they cannot load.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game_files.h"
#include "kx_version.h"
#include "language/strings.h"
#include "platform/system/message_box.h"
#include "runtime/errors.h"
#include "runtime/handler.h"
#include "runtime/standalone.h"

namespace {

constexpr const char* kUsage =
    "Usage: gorvelle [--window] [--integer-scale] [--help] [--version]\n"
    "\n"
    "Gorvelle: find your coat in a room full of bouncing coat stands.\n"
    "\n"
    "  --window         play in a window instead of full screen: 640 x 480, or a whole\n"
    "                   multiple of it on a high-density desktop; the window can be resized\n"
    "                   and the picture scales with it, its pixels kept sharp\n"
    "  --integer-scale  scale the picture only by whole multiples (2x, 3x...), with black\n"
    "                   borders around it, so every pixel of the game has the same size\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Keys: the arrow keys walk, Space starts the game and goes on after a level or a game\n"
    "over, Escape ends the game, Alt+Enter switches between full screen and the window at\n"
    "any time.\n"
    "\n"
    "The game reads its pictures from the folder images/ and its sounds from the folder that\n"
    "holds images/. It uses the current folder when that holds the game's files (its first\n"
    "picture, images/player.bmp); otherwise the folder of the gorvelle program, then\n"
    "../share/gorvelle from it, whichever holds them first.\n";

// Shows a message to the player (on standard error, and in a box on a desktop) and ends.
[[noreturn]] void fail(const std::string& text) {
  kx::platform::showMessageBox("Gorvelle", text.c_str());
  std::exit(1);
}

bool isFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder that holds the running program.
std::string programFolder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string currentFolder() {
  std::vector<char> buf(4096);
  return getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string(".");
}

// The folder the game's files are read from, for the messages that name a file.
std::string gGameFolder;

// A folder holds the game's files when it holds the first of them: an unrelated images/ folder
// does not make one. The current folder is taken when it holds them; otherwise the program's
// own folder, then ../share/gorvelle from it.
void enterGameFolder() {
  const char* first = gorvelle::kGameFiles[0];
  const std::string here = currentFolder();
  if (isFile(first)) {
    gGameFolder = here;
    return;
  }
  std::vector<std::string> looked = {here};
  const std::string home = programFolder();
  if (!home.empty()) {
    for (const std::string& dir : {home, home + "/../share/gorvelle"}) {
      const std::string shown = std::filesystem::path(dir).lexically_normal().string();
      looked.push_back(shown);
      if (!isFile(dir + "/" + first)) continue;
      if (chdir(dir.c_str()) != 0)
        fail("Cannot open the game's folder " + shown + ": " + std::strerror(errno));
      gGameFolder = shown;
      return;
    }
  }
  std::string list;
  for (size_t i = 0; i < looked.size(); ++i)
    list += (i == 0 ? "" : i + 1 == looked.size() ? " nor " : ", ") + looked[i];
  fail(std::string("Cannot find the game's pictures: ") + first + " is not in " + list + ".");
}

// Each file must open and start like what it should be: a BMP picture or a WAV sound.
void checkGameFiles() {
  for (const char* name : gorvelle::kGameFiles) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
      fail(std::string("Cannot load the game file ") + name + ": " + std::strerror(errno) +
           " (in " + gGameFolder + ")");
    unsigned char head[12] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    bool readError = std::ferror(f) != 0;
    int readErrno = errno;
    std::fclose(f);
    if (readError)
      fail(std::string("Cannot load the game file ") + name + ": " + std::strerror(readErrno) +
           " (in " + gGameFolder + ")");
    bool wav = std::strstr(name, ".wav") != nullptr;
    bool ok = wav ? got == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
                        std::memcmp(head + 8, "WAVE", 4) == 0
                  : got >= 2 && head[0] == 'B' && head[1] == 'M';
    if (!ok)
      fail(std::string("Cannot load the game file ") + name + ": it is not a " +
           (wav ? "WAV sound" : "BMP picture") + " (in " + gGameFolder + ")");
  }
}

// ---- Load commands that stop the game when a file cannot be loaded ----

using LoadFileFn = int32_t (*)(kx::Str file);
using LoadAnimImageFn = int32_t (*)(kx::Str file, int32_t cellWidth, int32_t cellHeight,
                                    int32_t first, int32_t count);

LoadFileFn gLoadImage, gLoadSound;
LoadAnimImageFn gLoadAnimImage;

// The message for the file being loaded; kept in a fixed buffer because the load command may
// leave by a jump to the run frame, and the error path needs the text to outlive the call.
char gLoadMessage[512];

void noteFile(kx::Str file) {
  std::snprintf(gLoadMessage, sizeof gLoadMessage, "Cannot load the game file %s (in %s)",
                file ? file->value.c_str() : "", gGameFolder.c_str());
}

int32_t loaded(int32_t handle) {
  if (handle == 0) kx::runtimeError(gLoadMessage);
  return handle;
}

int32_t loadImageChecked(kx::Str file) {
  noteFile(file);
  return loaded(gLoadImage(file));
}

int32_t loadAnimImageChecked(kx::Str file, int32_t cellWidth, int32_t cellHeight, int32_t first,
                             int32_t count) {
  noteFile(file);
  return loaded(gLoadAnimImage(file, cellWidth, cellHeight, first, count));
}

int32_t loadSoundChecked(kx::Str file) {
  noteFile(file);
  return loaded(gLoadSound(file));
}

// Puts `with` in place of the command `name`, keeping the registered handler in `original`.
// A command that is not registered stays missing: linking then names it.
template <class F>
void replace(kx::RuntimeSymbols& symbols, const char* name, F& original, void* with) {
  auto it = symbols.find(name);
  if (it == symbols.end()) return;
  original = reinterpret_cast<F>(it->second);
  it->second = with;
}

void adjustSymbols(kx::RuntimeSymbols& symbols) {
  replace(symbols, "_floadimage", gLoadImage, KX_HANDLER(loadImageChecked));
  replace(symbols, "_floadanimimage", gLoadAnimImage, KX_HANDLER(loadAnimImageChecked));
  replace(symbols, "_floadsound", gLoadSound, KX_HANDLER(loadSoundChecked));
}

}  // namespace

int main(int argc, char** argv) {
  int32_t windowFlags = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--window") {
      windowFlags |= kx::kWindowInsteadOfFullScreen;
    } else if (a == "--integer-scale") {
      windowFlags |= kx::kWindowIntegerScale;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("gorvelle %s\n", KX_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "gorvelle: unknown option %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  enterGameFolder();
  checkGameFiles();
  kx::runStandalone(adjustSymbols, windowFlags);
}
