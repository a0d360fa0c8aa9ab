// kxmod: turns one relocatable x32 ELF object compiled from C into a module image: the
// allocated sections laid out as one code block (the section holding __MAIN first, so that it
// lands at offset 0), the global symbols, and the relative and absolute relocation tables.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "module_writer.h"

namespace {

// Every failure in this tool ends here with exit status 1, so no function returns an error and
// code after a check can rely on it having passed.
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "kxmod: %s\n", message.c_str());
  std::exit(1);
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

// Owns the file's bytes and hands out parts of them only through bounds checks. Pointers from
// data() point into that buffer, so they last only as long as the object.
class ElfObject {
 public:
  explicit ElfObject(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {
    if (b_.size() < sizeof(Elf32_Ehdr) || std::memcmp(b_.data(), ELFMAG, SELFMAG) != 0)
      die("not an ELF file");
    hdr_ = at<Elf32_Ehdr>(0);
    // x32 is the pairing of the 32-bit file class with the x86-64 machine: a plain 64-bit object
    // fails the first test, an i386 one the second. The Elf32 structures used throughout depend on
    // this.
    if (b_[EI_CLASS] != ELFCLASS32 || hdr_.e_machine != EM_X86_64)
      die("not an x32 object (compile with gcc -mx32)");
    if (hdr_.e_type != ET_REL) die("not a relocatable object");
    // The null section 0 is kept too, so an index into sections_ equals the ELF section number
    // found in st_shndx, sh_info and sh_link.
    for (unsigned i = 0; i < hdr_.e_shnum; ++i)
      sections_.push_back(at<Elf32_Shdr>(hdr_.e_shoff + i * sizeof(Elf32_Shdr)));
  }

  template <class T>
  T at(size_t off) const {
    if (off + sizeof(T) > b_.size()) die("truncated ELF file");
    T v;
    // Copied rather than cast, because a file offset need not be aligned for T.
    std::memcpy(&v, b_.data() + off, sizeof(T));
    return v;
  }
  const uint8_t* data(size_t off, size_t n) const {
    if (off + n > b_.size()) die("truncated ELF file");
    return b_.data() + off;
  }
  std::string str(unsigned section, uint32_t off) const {
    const Elf32_Shdr& s = sections_.at(section);
    if (off >= s.sh_size) die("bad string offset");
    const char* p = reinterpret_cast<const char*>(data(s.sh_offset, s.sh_size)) + off;
    // The length is capped at the section's end, so a last name without a terminator cannot run
    // on: with sh_size 10 and off 6, at most 4 bytes are read.
    return std::string(p, strnlen(p, s.sh_size - off));
  }
  const std::vector<Elf32_Shdr>& sections() const { return sections_; }
  std::string sectionName(unsigned i) const { return str(hdr_.e_shstrndx, sections_[i].sh_name); }

 private:
  std::vector<uint8_t> b_;
  Elf32_Ehdr hdr_;
  std::vector<Elf32_Shdr> sections_;
};

// The object's symbol table.
struct Symbols {
  std::vector<Elf32_Sym> entries;
  unsigned names = 0;  // the string table section of the names
};

Symbols readSymbols(const ElfObject& elf) {
  const auto& secs = elf.sections();
  // Zero can mean "none found" because section 0 is never a symbol table.
  unsigned symtab = 0;
  for (unsigned i = 0; i < secs.size(); ++i)
    if (secs[i].sh_type == SHT_SYMTAB) symtab = i;
  if (!symtab) die("no symbol table");
  Symbols symbols;
  symbols.names = secs[symtab].sh_link;
  // Entries keep their file order, since relocations refer to symbols by index. An incomplete
  // entry at the end is ignored.
  for (uint32_t off = 0; off + sizeof(Elf32_Sym) <= secs[symtab].sh_size; off += sizeof(Elf32_Sym))
    symbols.entries.push_back(elf.at<Elf32_Sym>(secs[symtab].sh_offset + off));
  return symbols;
}

// Builds the module image from the object, one step at a time.
class ModuleBuilder {
 public:
  // Keeps a reference to elf, which must outlive the builder. Call placeSections, addGlobals and
  // addRelocations once each, in that order: the later steps look up offsets in placed_, and
  // labelFor checks its names against globals_.
  explicit ModuleBuilder(const ElfObject& elf) : elf_(elf), symbols_(readSymbols(elf)) {}

  // Lays the allocated sections out as one code block: the section of __MAIN first (so that it
  // lands at offset 0), then code, data and zero-filled sections.
  void placeSections() {
    for (unsigned i : sectionOrder()) {
      const auto& s = elf_.sections()[i];
      // ELF lets both 0 and 1 mean no alignment; 0 would divide by zero below.
      const uint32_t align = s.sh_addralign ? s.sh_addralign : 1;
      std::vector<uint8_t>& code = image_.code;
      // Rounds up with zero padding: at size 13 with align 8, 20 / 8 * 8 gives 16. The offset is
      // recorded after this, and is 0 for the first section because the block is still empty.
      code.resize((code.size() + align - 1) / align * align, 0);
      placed_[i] = static_cast<uint32_t>(code.size());
      const size_t at = code.size();
      code.resize(at + s.sh_size, 0);
      // A NOBITS section has a size but no bytes in the file, so it keeps the zeros from the
      // resize.
      if (s.sh_type != SHT_NOBITS && s.sh_size)
        std::memcpy(code.data() + at, elf_.data(s.sh_offset, s.sh_size), s.sh_size);
    }
  }

  // Every global symbol defined in a placed section, by name.
  void addGlobals() {
    for (const auto& s : symbols_.entries) {
      if (ELF32_ST_BIND(s.st_info) == STB_LOCAL || s.st_shndx == SHN_UNDEF) continue;
      // A common symbol has a size and alignment but no section yet, so there is no offset to give
      // it.
      if (s.st_shndx == SHN_COMMON)
        die("common symbol " + nameOf(s) + " (compile with -fno-common)");
      auto p = placed_.find(s.st_shndx);
      if (p == placed_.end()) continue;
      // In a relocatable object st_value counts from the section's start: 16 in a section placed
      // at 64 becomes 80.
      globals_[nameOf(s)] = p->second + s.st_value;
    }
    for (auto& [name, off] : globals_) image_.symbols.push_back({name, off});
  }

  // The relocations of every placed section, as entries of the relative and absolute tables
  // with their addends stored at the sites.
  void addRelocations() {
    const auto& secs = elf_.sections();
    for (unsigned r = 1; r < secs.size(); ++r) {
      const auto& rs = secs[r];
      // REL entries carry no addend field, which addRelocation needs; RELA entries do.
      if (rs.sh_type == SHT_REL) die("REL relocations are not supported");
      if (rs.sh_type != SHT_RELA) continue;
      // sh_info is the number of the section whose bytes these relocations patch.
      auto target = placed_.find(rs.sh_info);
      if (target == placed_.end()) continue;  // relocations of sections that are not loaded
      for (uint32_t off = 0; off + sizeof(Elf32_Rela) <= rs.sh_size; off += sizeof(Elf32_Rela))
        addRelocation(target->second, elf_.at<Elf32_Rela>(rs.sh_offset + off));
    }
  }

  const kxm::ModuleImage& image() const { return image_; }

 private:
  std::string nameOf(const Elf32_Sym& s) const { return elf_.str(symbols_.names, s.st_name); }

  std::vector<unsigned> sectionOrder() const {
    const auto& secs = elf_.sections();
    int mainSection = -1;
    for (const auto& s : symbols_.entries) {
      // Reserved indexes from SHN_LORESERVE up, such as absolute or common, name no real section.
      if (nameOf(s) == "__MAIN" && s.st_shndx != SHN_UNDEF && s.st_shndx < SHN_LORESERVE) {
        // Only the start of the first section lands at offset 0, so __MAIN must not have anything
        // before it there.
        if (s.st_value != 0)
          die("__MAIN must start its section (compile with -ffunction-sections)");
        mainSection = s.st_shndx;
      }
    }
    if (mainSection < 0) die("the module defines no __MAIN");
    std::vector<unsigned> order{static_cast<unsigned>(mainSection)};
    // Each pass collects one kind: 0 executable, 1 data, 2 zero-filled. Within a kind the sections
    // keep their file order.
    for (int pass = 0; pass < 3; ++pass) {
      for (unsigned i = 1; i < secs.size(); ++i) {
        const auto& s = secs[i];
        if (!(s.sh_flags & SHF_ALLOC) || static_cast<int>(i) == mainSection) continue;
        if (s.sh_type != SHT_PROGBITS && s.sh_type != SHT_NOBITS && s.sh_type != SHT_INIT_ARRAY)
          continue;
        const int kind = (s.sh_flags & SHF_EXECINSTR) ? 0 : s.sh_type == SHT_NOBITS ? 2 : 1;
        if (kind == pass) order.push_back(i);
      }
    }
    return order;
  }

  // The label naming a placed section, for references to its local symbols.
  std::string labelFor(unsigned section) {
    auto it = labels_.find(section);
    if (it != labels_.end()) return it->second;
    std::string name = "_L" + std::to_string(section);
    // Labels and globals share the image's symbol list, where a repeated name would be ambiguous.
    if (globals_.count(name)) die("symbol name " + name + " is reserved by kxmod");
    labels_[section] = name;
    image_.symbols.push_back({name, placed_.at(section)});
    return name;
  }

  void addRelocation(uint32_t sectionOffset, const Elf32_Rela& rel) {
    const uint32_t type = ELF32_R_TYPE(rel.r_info);
    const Elf32_Sym& sym = symbols_.entries.at(ELF32_R_SYM(rel.r_info));
    int32_t addend = rel.r_addend;
    std::string name;
    // Local names are not exported, so the reference is restated as the section's label plus a
    // distance: a local at 24 in section 5 with addend -4 becomes "_L5" with addend 20. Globals
    // and undefined symbols keep their own names.
    if (sym.st_shndx != SHN_UNDEF && ELF32_ST_BIND(sym.st_info) == STB_LOCAL) {
      if (!placed_.count(sym.st_shndx)) die("reference to a section that is not loaded");
      name = labelFor(sym.st_shndx);
      addend += static_cast<int32_t>(sym.st_value);
    } else {
      name = nameOf(sym);
    }
    const uint32_t site = sectionOffset + rel.r_offset;
    // Every type accepted below patches exactly four bytes.
    if (site + 4 > image_.code.size()) die("relocation outside its section");
    bool relative;
    switch (type) {
      case R_X86_64_PC32:
      // Handled like PC32: the reference goes to the symbol itself, with no procedure linkage
      // table entry between.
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
            " against " + name);
      }
    }
    // A table entry holds just a name and a site, so the addend has to travel in the code bytes,
    // replacing what the section had there.
    std::memcpy(image_.code.data() + site, &addend, 4);
    (relative ? image_.relative : image_.absolute).push_back({name, site});
  }

  const ElfObject& elf_;
  const Symbols symbols_;
  kxm::ModuleImage image_;
  std::map<unsigned, uint32_t> placed_;  // section index -> offset in the code block
  std::map<std::string, uint32_t> globals_;
  std::map<unsigned, std::string> labels_;  // section index -> its label
};

struct Arguments {
  std::string input, output;
};

// A trailing "-o" without a value falls through to the input branch or the usage message, and ends
// in the usage message either way.
Arguments parseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc)
      args.output = argv[++i];
    else if (args.input.empty())
      args.input = a;
    else
      die("usage: kxmod OBJECT.o -o MODULE.kxm");
  }
  if (args.input.empty() || args.output.empty()) die("usage: kxmod OBJECT.o -o MODULE.kxm");
  return args;
}

ElfObject readObject(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) die("cannot read " + path);
  // An empty file gives an empty vector, which the constructor rejects as not ELF.
  return ElfObject(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
}

void writeImage(const std::string& path, const kxm::ModuleImage& image) {
  std::ofstream out(path, std::ios::binary);
  auto bytes = kxm::serialize(image);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers opening and
  // writing.
  if (!out) die("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parseArguments(argc, argv);
  const ElfObject elf = readObject(args.input);
  ModuleBuilder builder(elf);
  builder.placeSections();
  builder.addGlobals();
  builder.addRelocations();
  // The output is opened only after every building step has succeeded, so a rejected object leaves
  // an existing module file untouched.
  writeImage(args.output, builder.image());
  return 0;
}
