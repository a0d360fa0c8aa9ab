// kxc's use of the other tools: each started by posix_spawnp with an argument vector, its
// output captured in a file of kxc's temporary folder when it is needed for a message.
#include "kxc_build.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <elf.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

// Takes generated C to a module image and, for a stand-alone program, on to an executable, by
// running the C compiler, kxmod and a recorded link command as child processes. Both steps go
// through runTool and turn a nonzero status into a message built from the tool's captured output.
// They share the paths from findToolchain and the folder of one TempDir, which must outlive them
// because its destructor deletes the logs and intermediate files. compileModule has to come first:
// linkExecutable embeds the module it wrote and, for debugging, the object it left in that folder.
// environ passes kxc's own environment on to the children.
extern char** environ;

namespace kxc_tool {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error; debugMap then fails on its
// size checks.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An assembler string holding any path: everything but letters, digits and a few safe
// characters as octal escapes.
std::string asmString(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that a byte above 127 prints as three octal digits such as \303 and not as a
  // negative number widened to int.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // Three digits are the most an octal escape takes, so a digit that follows in the path is
      // not drawn into it: a space and then 1 become \0401.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// The symbols of a module image: name -> offset in its code.
bool moduleSymbols(const std::string& image, std::map<std::string, uint32_t>& out) {
  // Reads four bytes at any offset, refusing to go past the end of the image; memcpy is used
  // because names of any length leave the offsets unaligned.
  auto word = [&](size_t at, uint32_t& v) {
    if (at + 4 > image.size()) return false;
    std::memcpy(&v, image.data() + at, 4);
    return true;
  };
  uint32_t codeSize, count;
  // The image starts with the code's size, then the code, then the symbol count: with 100 bytes of
  // code the count is at 104 and the first symbol at 108.
  if (!word(0, codeSize) || !word(4 + size_t(codeSize), count)) return false;
  size_t at = 8 + size_t(codeSize);
  for (int32_t k = 0; k < static_cast<int32_t>(count); ++k) {
    size_t nul = image.find('\0', at);
    uint32_t offset;
    if (nul == std::string::npos || !word(nul + 1, offset)) return false;
    out[image.substr(at, nul - at)] = offset;
    // Steps over the terminator and the four-byte offset: a name "ab" at 108 ends at 110, its
    // offset is at 111, and the next name starts at 115.
    at = nul + 5;
  }
  return true;
}

// Where kxmod put each allocated section of the object in the module's code: a section is found
// by the label kxmod gives it (_L<index>) or by a global symbol defined in it. The result, as
// assembler data: the anchor's offset, the count, then index and offset pairs.
bool debugMap(const std::string& object, const std::string& image, std::string& out) {
  std::map<std::string, uint32_t> symbols;
  if (!moduleSymbols(image, symbols) || !symbols.count("kx_debug_anchor")) return false;
  Elf32_Ehdr eh;
  if (object.size() < sizeof eh) return false;
  std::memcpy(&eh, object.data(), sizeof eh);
  // Added up in 64 bits, so that a large table offset cannot wrap round and pass the check; the
  // copy below depends on it.
  if (eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf32_Shdr) > object.size()) return false;
  std::vector<Elf32_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), object.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf32_Shdr));
  std::map<unsigned, uint32_t> placed;
  for (unsigned i = 0; i < sh.size(); ++i) {
    auto it = symbols.find("_L" + std::to_string(i));
    // Labels are taken first; the symbol pass below fills in only the sections that have none.
    if ((sh[i].sh_flags & SHF_ALLOC) && it != symbols.end()) placed[i] = it->second;
  }
  for (const Elf32_Shdr& t : sh) {
    if (t.sh_type != SHT_SYMTAB || t.sh_link >= sh.size()) continue;
    const Elf32_Shdr& strings = sh[t.sh_link];
    for (uint32_t off = t.sh_offset; off + sizeof(Elf32_Sym) <= t.sh_offset + t.sh_size &&
                                     off + sizeof(Elf32_Sym) <= object.size();
         off += sizeof(Elf32_Sym)) {
      Elf32_Sym sym;
      std::memcpy(&sym, object.data() + off, sizeof sym);
      // Skips local and undefined symbols, special section indexes beyond the table, and sections
      // already placed.
      if (ELF32_ST_BIND(sym.st_info) == STB_LOCAL || sym.st_shndx == SHN_UNDEF ||
          sym.st_shndx >= sh.size() || placed.count(sym.st_shndx) ||
          strings.sh_offset + sym.st_name >= object.size())
        continue;
      std::string name(object.data() + strings.sh_offset + sym.st_name);
      auto it = symbols.find(name);
      // In a relocatable object st_value is the distance from the section's start, so subtracting
      // it gives where the section begins: a symbol at 320 in the module and 32 in its section
      // puts the section at 288.
      if (it != symbols.end()) placed[sym.st_shndx] = it->second - sym.st_value;
    }
  }
  out = "  .long " + std::to_string(symbols["kx_debug_anchor"]) + ", " +
        std::to_string(placed.size()) + "\n";
  // The map is ordered, so the pairs come out by rising section index.
  for (auto& [index, offset] : placed)
    out += "  .long " + std::to_string(index) + ", " + std::to_string(offset) + "\n";
  return true;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kxc.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()))
    path_ = buf.data();
  else
    error_ = "cannot make a temporary folder from " + pattern + ": " + std::strerror(errno);
}

TempDir::~TempDir() {
  // An empty path means the folder was never made, so there is nothing to remove. The error_code
  // form keeps a failed removal from throwing out of the destructor.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Toolchain findToolchain() {
  Toolchain tc;
  std::error_code ec;
  // The link names the running program, so the tools are found beside it whatever the current
  // folder is: /opt/kx/bin/kxc gives /opt/kx/bin/kxmod and /opt/kx/sdk.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  tc.binDir = ec ? std::string(".") : self.parent_path().string();
  fs::path bin(tc.binDir);
  tc.sdkDir = (bin.parent_path() / "sdk").string();
  tc.kxmod = (bin / "kxmod").string();
  tc.kxrun = (bin / "kxrun").string();
  tc.standaloneLink = (bin.parent_path() / "lib" / "kxc" / "standalone.link").string();
  tc.debugMain = (bin.parent_path() / "lib" / "kxc" / "debug_main.o").string();
  tc.cc = KX_CC;
  // A plain name is looked up in PATH by posix_spawnp.
  if (!fs::exists(tc.cc, ec)) tc.cc = "gcc";
  return tc;
}

ToolRun runTool(const std::vector<std::string>& argv, const std::string& capture) {
  ToolRun r;
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which must stay unchanged until the spawn returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without a capture file the child keeps kxc's own output streams, as kxrun does when it runs
  // the program.
  if (!capture.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Must follow the open: it copies descriptor 1, which by then is the file, so both streams
    // land in one log in the order written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // The child starts with the default actions of the signals kxc itself ignores or forwards.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without this flag the set is not applied. An ignored signal stays ignored across exec, so
  // kxrun would otherwise not react to SIGINT once kxc ignores it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  // The error comes back as the return value, not in errno.
  int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    r.error = "cannot start " + argv[0] + ": " + std::strerror(err);
    return r;
  }
  int status = 0;
  // A signal that kxc forwards can interrupt the wait; it then goes on until the child has really
  // ended.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      r.error = std::string("waiting for ") + argv[0] + ": " + std::strerror(errno);
      return r;
    }
  }
  // A child ended by a signal reports as shells do: signal 9 gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!capture.empty()) r.output = readAll(capture);
  return r;
}

std::vector<std::string> compileFlags(bool debug) {
  // -mx32 makes the object 32-bit ELF, which is why debugMap reads Elf32 structures, and
  // -ffunction-sections gives each function a section of its own to be mapped. Debugging adds -g
  // and leaves the optimization as it is.
  std::vector<std::string> f = {"-mx32",
                                "-O2",
                                "-fno-pic",
                                "-ffreestanding",
                                "-fno-stack-protector",
                                "-fno-asynchronous-unwind-tables",
                                "-fno-math-errno",
                                "-fstack-clash-protection",
                                "-ffunction-sections",
                                "-fno-common",
                                "-fno-tree-loop-distribute-patterns",
                                "-fwrapv",
                                "-fno-optimize-sibling-calls",
                                "-w"};
  if (debug) f.push_back("-g");
  return f;
}

bool compileModule(const Toolchain& tc, const TempDir& tmp, const std::string& cFile,
                   const std::string& module, bool debug, std::string& message) {
  std::string obj = tmp.file("program.o");
  std::vector<std::string> argv = {tc.cc};
  for (const std::string& f : compileFlags(debug)) argv.push_back(f);
  argv.insert(argv.end(), {"-I", tc.sdkDir, "-c", cFile, "-o", obj});
  ToolRun cc = runTool(argv, tmp.file("cc.log"));
  if (cc.status != 0) {
    message =
        "internal error: the generated C did not compile (a fault of kxc, not of the "
        "program)";
    // Set when the compiler could not be started or waited for, which is no fault in the generated
    // C, so it replaces the message.
    if (!cc.error.empty()) message = cc.error;
    if (!cc.output.empty()) message += "\n" + cc.output;
    return false;
  }
  ToolRun mod = runTool({tc.kxmod, obj, "-o", module}, tmp.file("kxmod.log"));
  if (mod.status != 0) {
    message = mod.error.empty() ? "internal error: kxmod refused the compiled program" : mod.error;
    if (!mod.output.empty()) message += "\n" + mod.output;
    return false;
  }
  return true;
}

bool linkExecutable(const Toolchain& tc, const TempDir& tmp, const std::string& module,
                    const std::string& exe, const std::string& debugObject, std::string& message) {
  // The kit's link, as the build ran it: the folder it ran in, then one argument a line. The
  // installed kit's folder is relative to the link file's own (cmake/standalone_kit.cmake).
  std::ifstream in(tc.standaloneLink);
  if (!in) {
    message =
        "cannot read " + tc.standaloneLink + " (the stand-alone kit): " + std::strerror(errno);
    return false;
  }
  std::string cwd, line;
  std::getline(in, cwd);
  // One argument a line needs no quoting, so an argument may contain spaces.
  std::vector<std::string> recorded;
  while (std::getline(in, line)) recorded.push_back(line);
  if (cwd.empty() || recorded.empty()) {
    message = tc.standaloneLink + " holds no link command";
    return false;
  }
  // With the link file in /opt/kx/lib/kxc, a folder "../kit" becomes /opt/kx/lib/kit.
  if (fs::path(cwd).is_relative())
    cwd = (fs::absolute(tc.standaloneLink).parent_path() / cwd).lexically_normal().string();

  // The module as resource RCDATA 1111, laid out as the stand-alone build lays it out.
  std::string res = tmp.file("resources.s");
  {
    std::ofstream s(res);
    // The labels on either side of .incbin let the assembler work out the address and length in
    // the kxres entry, so the module's size is not needed here.
    s << "  .section .rodata.kxres_data,\"a\"\n  .balign 16\nkxres_0_begin:\n  .incbin "
      << asmString(fs::absolute(module).string())
      << "\nkxres_0_end:\n  .section kxres,\"aw\"\n  .balign 8\n  .long 10, 1111, 1033, 0\n"
         "  .quad kxres_0_begin\n  .quad kxres_0_end - kxres_0_begin\n"
         "  .section .note.GNU-stack,\"\",@progbits\n";
    if (!debugObject.empty()) {
      // For gdb: the object the program was compiled to, and where its sections lie.
      std::string map;
      // Fails when the module lacks kx_debug_anchor or either file is cut short, since a map could
      // not be made then.
      if (!debugMap(readAll(debugObject), readAll(module), map)) {
        message = "internal error: the debug information does not match the module";
        return false;
      }
      s << "  .section .rodata.kxc_debug,\"a\"\n  .balign 16\n  .globl kxc_debug_object\n"
           "kxc_debug_object:\n  .incbin "
        << asmString(fs::absolute(debugObject).string())
        << "\n  .globl kxc_debug_object_end\nkxc_debug_object_end:\n  .balign 4\n"
           "  .globl kxc_debug_map\nkxc_debug_map:\n"
        << map;
    }
    if (!s) {
      message = "cannot write " + res;
      return false;
    }
  }
  std::vector<std::string> argv;
  bool replacedResources = false, replacedOutput = false;
  for (size_t i = 0; i < recorded.size(); ++i) {
    std::string a = recorded[i];
    // The recorded output name is dropped along with its flag, and the wanted path takes its
    // place.
    if (a == "-o" && i + 1 < recorded.size()) {
      argv.push_back(a);
      argv.push_back(fs::absolute(exe).string());
      ++i;
      replacedOutput = true;
      continue;
    }
    const std::string mainSuffix = "standalone_main.cpp.o";
    // Only a debug link swaps the main object; otherwise it goes through as an ordinary path
    // below.
    if (!debugObject.empty() && a.size() > mainSuffix.size() &&
        a.compare(a.size() - mainSuffix.size(), mainSuffix.size(), mainSuffix) == 0) {
      argv.push_back(tc.debugMain);
      continue;
    }
    const std::string suffix = "_resources.S.o";
    if (a.size() > suffix.size() &&
        a.compare(a.size() - suffix.size(), suffix.size(), suffix) == 0) {
      argv.push_back(res);
      replacedResources = true;
      continue;
    }
    // The link runs in kxc's current folder, so relative paths are tied to the recorded one:
    // "obj/a.o" becomes cwd + "/obj/a.o". The first word is the program to run and stays as
    // recorded, so a bare name is still found through PATH.
    if (i > 0 && !a.empty() && a[0] != '-' && fs::path(a).is_relative()) a = cwd + "/" + a;
    argv.push_back(a);
  }
  // Without both replacements the link would leave out this module or write to the recorded
  // output, so it is not run.
  if (!replacedResources || !replacedOutput) {
    message = tc.standaloneLink + " is not the link of a stand-alone program";
    return false;
  }
  ToolRun link = runTool(argv, tmp.file("link.log"));
  if (link.status != 0) {
    message = link.error.empty() ? "the stand-alone link failed" : link.error;
    if (!link.output.empty()) message += "\n" + link.output;
    return false;
  }
  return true;
}

}  // namespace kxc_tool
