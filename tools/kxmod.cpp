// kxmod: turns relocatable x32 ELF objects compiled from C into one module image: the allocated
// sections of every object laid out as one code block (the section holding __MAIN first, so that
// it lands at offset 0), the global symbols, and the relative and absolute relocation tables.
// Every symbol the objects use must be defined by one of them or be one of the runtime's: the
// runtime's link names are read from the SDK's list (written from the command registry when the
// SDK is built), so that a call of an unknown command fails here, naming the symbol and the file,
// rather than when the module is linked to run.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kx_version.h"
#include "module_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: kxmod OBJECT.o... -o MODULE.kxm [--runtime-symbols FILE]\n"
    "Turns x32 relocatable objects (gcc -mx32 -c) into one module image for kxrun. Every\n"
    "symbol the objects use must be defined by one of them or be a runtime symbol.\n"
    "  -o MODULE.kxm            the module image to write\n"
    "  --runtime-symbols FILE   the runtime's link names, one a line (default: the SDK's\n"
    "                           kx_symbols.txt, in ../sdk beside kxmod)\n"
    "  --help                   show this text\n"
    "  --version                show the version\n";

// Every failure in this tool ends here with exit status 1, so no function returns an error and
// code after a check can rely on it having passed.
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "kxmod: %s\n", message.c_str());
  std::exit(1);
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// The whole of a regular file; dies naming the file and the reason.
std::vector<uint8_t> readFile(const std::string& path, const std::string& what) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int cause = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (fd >= 0) close(fd);
    die("cannot read " + what + quoted(path) + ": " +
        (cause == EINVAL ? std::string("not a regular file") : std::strerror(cause)));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int cause = n < 0 ? errno : EIO;
      close(fd);
      die("cannot read " + what + quoted(path) + ": " + std::strerror(cause));
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  return bytes;
}

// Covers only types that addRelocation refuses, to make its message readable. Null for the rest
// makes the caller print the bare number instead.
const char* relocationName(uint32_t type) {
  switch (type) {
    case R_X86_64_64:
      return "R_X86_64_64";
    case R_X86_64_GOT32:
      return "R_X86_64_GOT32";
    case R_X86_64_GOTPCREL:
      return "R_X86_64_GOTPCREL";
    case R_X86_64_GOTPCRELX:
      return "R_X86_64_GOTPCRELX";
    case R_X86_64_REX_GOTPCRELX:
      return "R_X86_64_REX_GOTPCRELX";
    case R_X86_64_16:
      return "R_X86_64_16";
    case R_X86_64_PC16:
      return "R_X86_64_PC16";
    case R_X86_64_8:
      return "R_X86_64_8";
    case R_X86_64_PC8:
      return "R_X86_64_PC8";
    case R_X86_64_PC64:
      return "R_X86_64_PC64";
    case R_X86_64_TPOFF32:
      return "R_X86_64_TPOFF32";
    default:
      return nullptr;
  }
}

// One input object: its bytes, section headers and symbol table. Every fault names the object.
class ElfObject {
 public:
  ElfObject(std::string path, std::vector<uint8_t> bytes) : path_(std::move(path)) {
    b_ = std::move(bytes);
    if (b_.size() < sizeof(Elf32_Ehdr) || std::memcmp(b_.data(), ELFMAG, SELFMAG) != 0)
      fail("not an object file (kxmod takes x32 relocatable objects: gcc -mx32 -c)");
    hdr_ = at<Elf32_Ehdr>(0);
    if (b_[EI_CLASS] != ELFCLASS32 || hdr_.e_machine != EM_X86_64)
      fail("not an x32 object (compile with gcc -mx32)");
    if (hdr_.e_type != ET_REL) fail("not a relocatable object");
    for (unsigned i = 0; i < hdr_.e_shnum; ++i)
      sections_.push_back(at<Elf32_Shdr>(hdr_.e_shoff + i * sizeof(Elf32_Shdr)));
    if (hdr_.e_shstrndx >= sections_.size()) fail("bad section name table");
    readSymbols();
  }

  [[noreturn]] void fail(const std::string& message) const { die(name() + ": " + message); }

  template <class T>
  T at(size_t off) const {
    if (off > b_.size() || sizeof(T) > b_.size() - off) fail("truncated ELF file");
    T v;
    std::memcpy(&v, b_.data() + off, sizeof(T));
    return v;
  }
  const uint8_t* data(size_t off, size_t n) const {
    if (off > b_.size() || n > b_.size() - off) fail("truncated ELF file");
    return b_.data() + off;
  }
  std::string str(unsigned section, uint32_t off) const {
    if (section >= sections_.size()) fail("bad string table");
    const Elf32_Shdr& s = sections_[section];
    if (off >= s.sh_size) fail("bad string offset");
    const char* p = reinterpret_cast<const char*>(data(s.sh_offset, s.sh_size)) + off;
    return std::string(p, strnlen(p, s.sh_size - off));
  }
  const std::vector<Elf32_Shdr>& sections() const { return sections_; }
  const std::vector<Elf32_Sym>& symbols() const { return symbols_; }
  std::string symbolName(const Elf32_Sym& s) const { return str(symbolNames_, s.st_name); }
  const Elf32_Sym& symbol(uint32_t index) const {
    if (index >= symbols_.size()) fail("relocation against symbol " + std::to_string(index));
    return symbols_[index];
  }
  // What messages call the object: the C file it was compiled from when the object names exactly
  // one (the compiler's file symbol), else its own path.
  std::string name() const { return source_.empty() ? path_ : source_; }

 private:
  void readSymbols() {
    unsigned symtab = 0;
    for (unsigned i = 0; i < sections_.size(); ++i)
      if (sections_[i].sh_type == SHT_SYMTAB) symtab = i;
    if (!symtab) fail("no symbol table");
    symbolNames_ = sections_[symtab].sh_link;
    const Elf32_Shdr& s = sections_[symtab];
    for (uint32_t off = 0; off + sizeof(Elf32_Sym) <= s.sh_size; off += sizeof(Elf32_Sym))
      symbols_.push_back(at<Elf32_Sym>(s.sh_offset + off));
    int files = 0;
    std::string file;
    for (const Elf32_Sym& sym : symbols_)
      if (ELF32_ST_TYPE(sym.st_info) == STT_FILE) ++files, file = symbolName(sym);
    if (files == 1) source_ = file;
  }

  std::string path_;
  std::string source_;
  std::vector<uint8_t> b_;
  Elf32_Ehdr hdr_{};
  std::vector<Elf32_Shdr> sections_;
  std::vector<Elf32_Sym> symbols_;
  unsigned symbolNames_ = 0;  // the string table section of the symbol names
};

// A section of one of the objects.
struct SectionRef {
  unsigned object;
  unsigned section;
  auto operator<=>(const SectionRef&) const = default;
};

// Builds the module image from the objects, one step at a time.
class ModuleBuilder {
 public:
  explicit ModuleBuilder(const std::vector<ElfObject>& objects) : objects_(objects) {}

  // Lays the allocated sections out as one code block: the section of __MAIN first (so that it
  // lands at offset 0), then the code, data and zero-filled sections of every object in turn.
  void placeSections() {
    for (const SectionRef ref : sectionOrder()) {
      const Elf32_Shdr& s = objects_[ref.object].sections()[ref.section];
      const uint32_t align = s.sh_addralign ? s.sh_addralign : 1;
      std::vector<uint8_t>& code = image_.code;
      code.resize((code.size() + align - 1) / align * align, 0);
      placed_[ref] = static_cast<uint32_t>(code.size());
      const size_t at = code.size();
      code.resize(at + s.sh_size, 0);
      if (s.sh_type != SHT_NOBITS && s.sh_size)
        std::memcpy(code.data() + at, objects_[ref.object].data(s.sh_offset, s.sh_size), s.sh_size);
    }
  }

  // Every global symbol defined in a placed section, by name. A symbol defined by two objects is
  // refused unless all but one definition are weak.
  void addGlobals() {
    for (unsigned o = 0; o < objects_.size(); ++o) {
      const ElfObject& elf = objects_[o];
      for (const Elf32_Sym& s : elf.symbols()) {
        if (ELF32_ST_BIND(s.st_info) == STB_LOCAL || s.st_shndx == SHN_UNDEF) continue;
        const std::string name = elf.symbolName(s);
        if (s.st_shndx == SHN_COMMON)
          elf.fail("common symbol " + name + " (compile with -fno-common)");
        auto p = placed_.find({o, s.st_shndx});
        if (p == placed_.end()) continue;
        const bool weak = ELF32_ST_BIND(s.st_info) == STB_WEAK;
        auto [it, fresh] = globals_.try_emplace(name, Global{p->second + s.st_value, o, weak});
        if (fresh || weak) continue;
        if (!it->second.weak)
          die("symbol " + name + " is defined in both " + objects_[it->second.object].name() +
              " and " + elf.name());
        it->second = Global{p->second + s.st_value, o, false};
      }
    }
    for (auto& [name, g] : globals_) image_.symbols.push_back({name, g.offset});
  }

  // Refuses the module when a relocation refers to a symbol that neither an object defines nor
  // the runtime has, naming each one with the file that uses it.
  void checkUndefined(const std::set<std::string>& runtimeSymbols) const {
    std::set<std::pair<std::string, std::string>> unknown;  // {file, symbol}
    forEachRelocation([&](unsigned o, uint32_t, const Elf32_Rela& rel) {
      const ElfObject& elf = objects_[o];
      const Elf32_Sym& sym = elf.symbol(ELF32_R_SYM(rel.r_info));
      if (sym.st_shndx != SHN_UNDEF) return;
      const std::string name = elf.symbolName(sym);
      if (!globals_.count(name) && !runtimeSymbols.count(name)) unknown.insert({elf.name(), name});
    });
    if (unknown.empty()) return;
    for (const auto& [file, name] : unknown)
      std::fprintf(stderr,
                   "kxmod: %s: unknown symbol '%s': neither a runtime command nor defined by the "
                   "module (modules have no C library; see kx.h)\n",
                   file.c_str(), name.c_str());
    std::exit(1);
  }

  // The relocations of every placed section, as entries of the relative and absolute tables
  // with their addends stored at the sites.
  void addRelocations() {
    forEachRelocation([this](unsigned o, uint32_t sectionOffset, const Elf32_Rela& rel) {
      addRelocation(o, sectionOffset, rel);
    });
  }

  const kxm::ModuleImage& image() const { return image_; }

 private:
  struct Global {
    uint32_t offset;
    unsigned object;
    bool weak;
  };

  template <class F>
  void forEachRelocation(F f) const {
    for (unsigned o = 0; o < objects_.size(); ++o) {
      const ElfObject& elf = objects_[o];
      const auto& secs = elf.sections();
      for (unsigned r = 1; r < secs.size(); ++r) {
        const Elf32_Shdr& rs = secs[r];
        if (rs.sh_type == SHT_REL) elf.fail("REL relocations are not supported");
        if (rs.sh_type != SHT_RELA) continue;
        auto target = placed_.find({o, rs.sh_info});
        if (target == placed_.end()) continue;  // relocations of sections that are not loaded
        for (uint32_t off = 0; off + sizeof(Elf32_Rela) <= rs.sh_size; off += sizeof(Elf32_Rela))
          f(o, target->second, elf.at<Elf32_Rela>(rs.sh_offset + off));
      }
    }
  }

  std::vector<SectionRef> sectionOrder() const {
    std::optional<SectionRef> main;
    for (unsigned o = 0; o < objects_.size(); ++o) {
      const ElfObject& elf = objects_[o];
      for (const Elf32_Sym& s : elf.symbols()) {
        if (s.st_shndx == SHN_UNDEF || s.st_shndx >= SHN_LORESERVE || elf.symbolName(s) != "__MAIN")
          continue;
        if (s.st_value != 0)
          elf.fail("__MAIN must start its section (compile with -ffunction-sections)");
        if (main && main->object != o)
          die("__MAIN is defined in both " + objects_[main->object].name() + " and " + elf.name());
        main = SectionRef{o, s.st_shndx};
      }
    }
    if (!main) die("the module defines no __MAIN (declare it with KX_MAIN)");
    std::vector<SectionRef> order{*main};
    for (int pass = 0; pass < 3; ++pass) {
      for (unsigned o = 0; o < objects_.size(); ++o) {
        const auto& secs = objects_[o].sections();
        for (unsigned i = 1; i < secs.size(); ++i) {
          const Elf32_Shdr& s = secs[i];
          if (!(s.sh_flags & SHF_ALLOC) || SectionRef{o, i} == *main) continue;
          if (s.sh_type != SHT_PROGBITS && s.sh_type != SHT_NOBITS && s.sh_type != SHT_INIT_ARRAY)
            continue;
          const int kind = (s.sh_flags & SHF_EXECINSTR) ? 0 : s.sh_type == SHT_NOBITS ? 2 : 1;
          if (kind == pass) order.push_back({o, i});
        }
      }
    }
    return order;
  }

  // The label naming a placed section, for references to its local symbols: _LSECTION for the
  // first object, _LOBJECT_SECTION for the others.
  std::string labelFor(SectionRef ref) {
    auto it = labels_.find(ref);
    if (it != labels_.end()) return it->second;
    std::string name = "_L" + (ref.object ? std::to_string(ref.object) + "_" : std::string()) +
                       std::to_string(ref.section);
    if (globals_.count(name)) die("symbol name " + name + " is reserved by kxmod");
    labels_[ref] = name;
    image_.symbols.push_back({name, placed_.at(ref)});
    return name;
  }

  void addRelocation(unsigned object, uint32_t sectionOffset, const Elf32_Rela& rel) {
    const ElfObject& elf = objects_[object];
    const uint32_t type = ELF32_R_TYPE(rel.r_info);
    const Elf32_Sym& sym = elf.symbol(ELF32_R_SYM(rel.r_info));
    int32_t addend = rel.r_addend;
    std::string name;
    if (sym.st_shndx != SHN_UNDEF && ELF32_ST_BIND(sym.st_info) == STB_LOCAL) {
      if (!placed_.count({object, sym.st_shndx}))
        elf.fail("reference to a section that is not loaded");
      name = labelFor({object, sym.st_shndx});
      addend += static_cast<int32_t>(sym.st_value);
    } else {
      name = elf.symbolName(sym);
    }
    const uint32_t site = sectionOffset + rel.r_offset;
    if (site < sectionOffset || site > image_.code.size() || image_.code.size() - site < 4)
      elf.fail("relocation outside its section");
    bool relative;
    switch (type) {
      case R_X86_64_PC32:
      case R_X86_64_PLT32:
        relative = true;
        break;
      case R_X86_64_32:
      case R_X86_64_32S:
        relative = false;
        break;
      default: {
        const char* n = relocationName(type);
        die(std::string("unsupported relocation ") + (n ? n : "type " + std::to_string(type)) +
            " against " + name + " (in " + elf.name() + ")");
      }
    }
    std::memcpy(image_.code.data() + site, &addend, 4);
    (relative ? image_.relative : image_.absolute).push_back({name, site});
  }

  const std::vector<ElfObject>& objects_;
  kxm::ModuleImage image_;
  std::map<SectionRef, uint32_t> placed_;  // section -> offset in the code block
  std::map<std::string, Global> globals_;
  std::map<SectionRef, std::string> labels_;  // section -> its label
};

struct Arguments {
  std::vector<std::string> inputs;
  std::string output;
  std::string runtimeSymbols;
};

Arguments parseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--version") {
      std::printf("kxmod %s\n", KX_VERSION);
      std::exit(0);
    } else if (a == "-o" || a == "--runtime-symbols") {
      if (i + 1 >= argc || !argv[i + 1][0]) die(a + " needs a file");
      (a == "-o" ? args.output : args.runtimeSymbols) = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      die("unknown option " + quoted(a));
    } else {
      args.inputs.push_back(a);
    }
  }
  if (args.inputs.empty()) die("no object given (usage: kxmod OBJECT.o... -o MODULE.kxm)");
  if (args.output.empty()) die("no module image to write: give it with -o MODULE.kxm");
  return args;
}

// The SDK's list of the runtime's link names: ../sdk/kx_symbols.txt from the folder of kxmod.
std::string defaultSymbolList() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string self = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
  const size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
         "/../sdk/kx_symbols.txt";
}

std::set<std::string> readSymbolList(const std::string& path) {
  const std::vector<uint8_t> bytes = readFile(path, "the runtime's symbol list ");
  std::set<std::string> names;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      if (!line.empty()) names.insert(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) names.insert(line);
  if (names.empty()) die("the runtime's symbol list " + quoted(path) + " is empty");
  return names;
}

void writeImage(const std::string& path, const kxm::ModuleImage& image) {
  const std::vector<uint8_t> bytes = kxm::serialize(image);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) die("cannot write " + quoted(path) + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int cause = errno;
  if (std::fclose(out) != 0 || !written) {
    std::remove(path.c_str());
    die("cannot write " + quoted(path) + ": " + std::strerror(written ? errno : cause));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parseArguments(argc, argv);
  const std::set<std::string> runtimeSymbols =
      readSymbolList(args.runtimeSymbols.empty() ? defaultSymbolList() : args.runtimeSymbols);
  std::vector<ElfObject> objects;
  objects.reserve(args.inputs.size());
  for (const std::string& path : args.inputs) objects.emplace_back(path, readFile(path, ""));
  ModuleBuilder builder(objects);
  builder.placeSections();
  builder.addGlobals();
  builder.addRelocations();
  builder.checkUndefined(runtimeSymbols);
  writeImage(args.output, builder.image());
  return 0;
}
