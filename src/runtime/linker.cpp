// Module linker: reads a module image, copies its code into the low window, patches the relative
// and absolute relocation sites against the module's own symbols and the runtime's (through jump
// stubs), and refuses any image that is damaged or carries bytes after its last table.
#include "runtime/linker.h"

#include <cstring>

#include "runtime/descriptor.h"
#include "runtime/low_arena.h"
#include "runtime/runtime.h"

namespace kx {
namespace {

// Bounds-checked reader over the image bytes; any overrun marks the image bad.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  uint32_t u32() {
    if (bytes_.size() - pos_ < 4) return fail();
    uint32_t v;
    std::memcpy(&v, bytes_.data() + pos_, 4);
    pos_ += 4;
    return v;
  }
  std::string name() {
    const void* nul = std::memchr(bytes_.data() + pos_, 0, bytes_.size() - pos_);
    if (!nul) return fail(), std::string();
    size_t n = static_cast<const uint8_t*>(nul) - (bytes_.data() + pos_);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n + 1;
    return s;
  }
  const uint8_t* take(size_t n) {
    if (bytes_.size() - pos_ < n) return fail(), nullptr;
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }

 private:
  uint32_t fail() {
    ok_ = false;
    pos_ = bytes_.size();
    return 0;
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Jump stubs in the low window: jmp *0(%rip) followed by the 8-byte target. A stub holds one
// target for good, so stubs are shared per target: two symbol tables that map a name to different
// addresses get different stubs.
class StubArea {
 public:
  uint32_t stubFor(void* target) {
    auto it = stubs_.find(target);
    if (it != stubs_.end()) return it->second;
    if (!page_ || used_ + kStub > kPage) {
      page_ = static_cast<uint8_t*>(LowArena::allocateCode(kPage));
      used_ = 0;
    }
    uint8_t* s = page_ + used_;
    used_ += kStub;
    static const uint8_t kJmp[6] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(s, kJmp, 6);
    uint64_t t = reinterpret_cast<uintptr_t>(target);
    std::memcpy(s + 6, &t, 8);
    uint32_t addr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s));
    stubs_.emplace(target, addr);
    return addr;
  }

 private:
  static constexpr size_t kStub = 16;
  static constexpr size_t kPage = 4096;
  uint8_t* page_ = nullptr;
  size_t used_ = 0;
  std::unordered_map<void*, uint32_t> stubs_;
};

StubArea& stubArea() {
  static StubArea area;
  return area;
}

LinkResult failure(std::string message) {
  LinkResult r;
  r.error = std::move(message);
  return r;
}

}  // namespace

RuntimeSymbols runtimeSymbolTable(Runtime& runtime) {
  RuntimeSymbols table;
  table.reserve(1024);  // the runtime's symbols, without rehashing as they come
  while (const char* text = runtime.nextSymbol()) table[linkName(text)] = runtime.findSymbol(text);
  return table;
}

LinkResult linkModule(std::span<const uint8_t> image, const RuntimeSymbols& runtimeSymbols) {
  Reader in(image);
  uint32_t codeSize = in.u32();
  const uint8_t* codeBytes = in.ok() ? in.take(codeSize) : nullptr;
  if (!in.ok() || static_cast<int32_t>(codeSize) < 0) return failure(kBadModuleMessage);

  auto* code = static_cast<uint8_t*>(LowArena::allocateCode(codeSize));
  // A refused image gives its code block back.
  auto refuse = [&](std::string message) {
    releaseLow(code, codeSize ? codeSize : 1);
    return failure(std::move(message));
  };
  std::memcpy(code, codeBytes, codeSize);
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code));

  LinkResult result;
  result.module.code = code;
  result.module.codeSize = codeSize;
  std::unordered_map<std::string, uint32_t> moduleSymbols;

  int32_t count = static_cast<int32_t>(in.u32());
  for (int32_t i = 0; i < count && in.ok(); ++i) {
    std::string name = in.name();
    int32_t offset = static_cast<int32_t>(in.u32());
    if (!in.ok()) break;
    if (offset < 0 || static_cast<uint32_t>(offset) >= codeSize) return refuse(kBadModuleMessage);
    moduleSymbols[name] = base + static_cast<uint32_t>(offset);
    result.module.symbols[name] = static_cast<uint32_t>(offset);
  }
  if (!in.ok()) return refuse(kBadModuleMessage);

  for (int table = 0; table < 2; ++table) {
    const bool relative = table == 0;
    int32_t n = static_cast<int32_t>(in.u32());
    for (int32_t i = 0; i < n && in.ok(); ++i) {
      std::string name = in.name();
      int32_t offset = static_cast<int32_t>(in.u32());
      if (!in.ok()) break;
      if (offset < 0 || static_cast<uint64_t>(offset) + 4 > codeSize)
        return refuse(kBadModuleMessage);
      uint32_t target;
      if (auto m = moduleSymbols.find(name); m != moduleSymbols.end()) {
        target = m->second;
      } else if (auto r = runtimeSymbols.find(name); r != runtimeSymbols.end()) {
        target = stubArea().stubFor(r->second);
      } else {
        return refuse("Can't find symbol: " + name);
      }
      uint8_t* site = code + offset;
      uint32_t value;
      std::memcpy(&value, site, 4);
      uint32_t siteAddr = base + static_cast<uint32_t>(offset);
      value += relative ? target - siteAddr : target;
      std::memcpy(site, &value, 4);
    }
    if (!in.ok()) return refuse(kBadModuleMessage);
  }
  // Bytes after the last table mean the counts do not describe the image (a lowered count would
  // leave call sites unpatched).
  if (!in.atEnd()) return refuse(kBadModuleMessage);
  result.ok = true;
  return result;
}

void releaseModule(LinkedModule& module) {
  if (module.code) releaseLow(module.code, module.codeSize ? module.codeSize : 1);
  module = LinkedModule();
}

}  // namespace kx
