// Process entry of a stand-alone executable that kxc -g --exe makes: the usual entry, and the
// program's debug information handed to gdb through its JIT interface once the module is
// loaded, so that `break prog.kx:12` stops on that line of the program.
//
// kxc links beside this the object the program was compiled to (kxc_debug_object) and a map
// (kxc_debug_map): the offset of the module symbol kx_debug_anchor, then for each of the
// object's sections laid out in the module, its index and its offset in the code block. The
// main program's first hook passes the anchor's address, which gives where the module lies.
#include <elf.h>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/program_arguments.h"
#include "runtime/standalone.h"

extern "C" {

// gdb's JIT interface: gdb stops in __jit_debug_register_code and reads the descriptor.
struct jit_code_entry {
  jit_code_entry* next_entry;
  jit_code_entry* prev_entry;
  const char* symfile_addr;
  uint64_t symfile_size;
};
struct jit_descriptor {
  uint32_t version;
  uint32_t action_flag;  // 1: register relevant_entry
  jit_code_entry* relevant_entry;
  jit_code_entry* first_entry;
};
jit_descriptor __jit_debug_descriptor = {1, 0, nullptr, nullptr};
void __attribute__((noinline, used)) __jit_debug_register_code() {
  __asm__ volatile("");
}

extern const char kxc_debug_object[];
extern const char kxc_debug_object_end[];
extern const uint32_t kxc_debug_map[];
}

namespace {

using Enter = void (*)(int32_t, int32_t, int32_t);
Enter gEnter = nullptr;
bool gRegistered = false;

// The object with its sections placed where the module's loader put them.
void registerWithGdb(uint32_t base) {
  static std::vector<char> image(kxc_debug_object, kxc_debug_object_end);
  static jit_code_entry entry;
  if (image.size() < sizeof(Elf32_Ehdr)) return;
  Elf32_Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32) return;
  if (eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf32_Shdr) > image.size()) return;
  uint32_t count = kxc_debug_map[1];
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t index = kxc_debug_map[2 + 2 * k], offset = kxc_debug_map[3 + 2 * k];
    if (index >= eh.e_shnum) continue;
    char* at = image.data() + eh.e_shoff + index * sizeof(Elf32_Shdr);
    Elf32_Shdr sh;
    std::memcpy(&sh, at, sizeof sh);
    sh.sh_addr = base + offset;
    std::memcpy(at, &sh, sizeof sh);
  }
  entry.symfile_addr = image.data();
  entry.symfile_size = image.size();
  __jit_debug_descriptor.first_entry = &entry;
  __jit_debug_descriptor.relevant_entry = &entry;
  __jit_debug_descriptor.action_flag = 1;
  __jit_debug_register_code();
}

void enter(int32_t name, int32_t file, int32_t line) {
  if (!gRegistered) {
    gRegistered = true;
    registerWithGdb(static_cast<uint32_t>(name) - kxc_debug_map[0]);
  }
  gEnter(name, file, line);
}

void adjust(kx::RuntimeSymbols& symbols) {
  auto it = symbols.find("__kxDebugEnter");
  if (it == symbols.end()) return;
  gEnter = reinterpret_cast<Enter>(it->second);
  it->second = reinterpret_cast<void*>(&enter);
}

}  // namespace

int main(int argc, char** argv) {
  kx::setProgramArguments({argv + (argc > 0 ? 1 : 0), argv + argc});
  kx::runStandalone(adjust);
}
