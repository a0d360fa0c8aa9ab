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

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "kxmod: %s\n", message.c_str());
  std::exit(1);
}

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

class ElfObject {
 public:
  explicit ElfObject(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {
    if (b_.size() < sizeof(Elf32_Ehdr) || std::memcmp(b_.data(), ELFMAG, SELFMAG) != 0)
      die("not an ELF file");
    hdr_ = at<Elf32_Ehdr>(0);
    if (b_[EI_CLASS] != ELFCLASS32 || hdr_.e_machine != EM_X86_64)
      die("not an x32 object (compile with gcc -mx32)");
    if (hdr_.e_type != ET_REL) die("not a relocatable object");
    for (unsigned i = 0; i < hdr_.e_shnum; ++i)
      sections_.push_back(at<Elf32_Shdr>(hdr_.e_shoff + i * sizeof(Elf32_Shdr)));
  }

  template <class T>
  T at(size_t off) const {
    if (off + sizeof(T) > b_.size()) die("truncated ELF file");
    T v;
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
    return std::string(p, strnlen(p, s.sh_size - off));
  }
  const std::vector<Elf32_Shdr>& sections() const { return sections_; }
  std::string sectionName(unsigned i) const { return str(hdr_.e_shstrndx, sections_[i].sh_name); }

 private:
  std::vector<uint8_t> b_;
  Elf32_Ehdr hdr_;
  std::vector<Elf32_Shdr> sections_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc)
      output = argv[++i];
    else if (input.empty())
      input = a;
    else
      die("usage: kxmod OBJECT.o -o MODULE.kxm");
  }
  if (input.empty() || output.empty()) die("usage: kxmod OBJECT.o -o MODULE.kxm");
  std::ifstream f(input, std::ios::binary);
  if (!f) die("cannot read " + input);
  ElfObject elf(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
  const auto& secs = elf.sections();

  // Symbol table.
  unsigned symtab = 0;
  for (unsigned i = 0; i < secs.size(); ++i)
    if (secs[i].sh_type == SHT_SYMTAB) symtab = i;
  if (!symtab) die("no symbol table");
  std::vector<Elf32_Sym> syms;
  for (uint32_t off = 0; off + sizeof(Elf32_Sym) <= secs[symtab].sh_size; off += sizeof(Elf32_Sym))
    syms.push_back(elf.at<Elf32_Sym>(secs[symtab].sh_offset + off));
  auto symName = [&](const Elf32_Sym& s) { return elf.str(secs[symtab].sh_link, s.st_name); };

  // Which sections are placed, and where __MAIN lives.
  int mainSection = -1;
  for (const auto& s : syms) {
    if (symName(s) == "__MAIN" && s.st_shndx != SHN_UNDEF && s.st_shndx < SHN_LORESERVE) {
      if (s.st_value != 0) die("__MAIN must start its section (compile with -ffunction-sections)");
      mainSection = s.st_shndx;
    }
  }
  if (mainSection < 0) die("the module defines no __MAIN");
  std::vector<unsigned> order{static_cast<unsigned>(mainSection)};
  for (int pass = 0; pass < 3; ++pass) {
    for (unsigned i = 1; i < secs.size(); ++i) {
      const auto& s = secs[i];
      if (!(s.sh_flags & SHF_ALLOC) || static_cast<int>(i) == mainSection) continue;
      if (s.sh_type != SHT_PROGBITS && s.sh_type != SHT_NOBITS && s.sh_type != SHT_INIT_ARRAY)
        continue;
      int kind = (s.sh_flags & SHF_EXECINSTR) ? 0 : s.sh_type == SHT_NOBITS ? 2 : 1;
      if (kind == pass) order.push_back(i);
    }
  }
  std::map<unsigned, uint32_t> placed;  // section index -> offset in the code block
  std::vector<uint8_t> code;
  for (unsigned i : order) {
    const auto& s = secs[i];
    uint32_t align = s.sh_addralign ? s.sh_addralign : 1;
    code.resize((code.size() + align - 1) / align * align, 0);
    placed[i] = static_cast<uint32_t>(code.size());
    if (s.sh_type == SHT_NOBITS) {
      code.resize(code.size() + s.sh_size, 0);
    } else {
      const uint8_t* p = elf.data(s.sh_offset, s.sh_size);
      size_t at = code.size();
      code.resize(at + s.sh_size);
      if (s.sh_size) std::memcpy(code.data() + at, p, s.sh_size);
    }
  }

  kxm::ModuleImage image;
  image.code = std::move(code);
  std::map<std::string, uint32_t> globals;
  for (const auto& s : syms) {
    int bind = ELF32_ST_BIND(s.st_info);
    if (bind == STB_LOCAL || s.st_shndx == SHN_UNDEF) continue;
    if (s.st_shndx == SHN_COMMON)
      die("common symbol " + symName(s) + " (compile with -fno-common)");
    auto p = placed.find(s.st_shndx);
    if (p == placed.end()) continue;
    globals[symName(s)] = p->second + s.st_value;
  }
  for (auto& [name, off] : globals) image.symbols.push_back({name, off});

  // Section labels for references to local symbols.
  std::map<unsigned, std::string> labels;
  auto labelFor = [&](unsigned section) {
    auto it = labels.find(section);
    if (it != labels.end()) return it->second;
    std::string name = "_L" + std::to_string(section);
    if (globals.count(name)) die("symbol name " + name + " is reserved by kxmod");
    labels[section] = name;
    image.symbols.push_back({name, placed.at(section)});
    return name;
  };

  for (unsigned r = 1; r < secs.size(); ++r) {
    const auto& rs = secs[r];
    if (rs.sh_type == SHT_REL) die("REL relocations are not supported");
    if (rs.sh_type != SHT_RELA) continue;
    auto target = placed.find(rs.sh_info);
    if (target == placed.end()) continue;  // relocations of sections that are not loaded
    for (uint32_t off = 0; off + sizeof(Elf32_Rela) <= rs.sh_size; off += sizeof(Elf32_Rela)) {
      auto rel = elf.at<Elf32_Rela>(rs.sh_offset + off);
      uint32_t type = ELF32_R_TYPE(rel.r_info);
      const Elf32_Sym& sym = syms.at(ELF32_R_SYM(rel.r_info));
      int32_t addend = rel.r_addend;
      std::string name;
      if (sym.st_shndx != SHN_UNDEF && ELF32_ST_BIND(sym.st_info) == STB_LOCAL) {
        if (!placed.count(sym.st_shndx)) die("reference to a section that is not loaded");
        name = labelFor(sym.st_shndx);
        addend += static_cast<int32_t>(sym.st_value);
      } else {
        name = symName(sym);
      }
      uint32_t site = target->second + rel.r_offset;
      if (site + 4 > image.code.size()) die("relocation outside its section");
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
              " against " + name);
        }
      }
      std::memcpy(image.code.data() + site, &addend, 4);
      (relative ? image.relative : image.absolute).push_back({name, site});
    }
  }

  std::ofstream out(output, std::ios::binary);
  auto bytes = kxm::serialize(image);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) die("cannot write " + output);
  return 0;
}
