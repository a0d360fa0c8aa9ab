// kxsdkgen: writes the SDK's prototype header from the command registry: every registered text
// declared under its link name with 32-bit types. With --symbol-list it writes instead the link
// names alone, one a line: the list kxmod checks a module's undefined symbols against.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "runtime/descriptor.h"
#include "runtime/runtime.h"

namespace {

// C prototypes of the internal names, by registered text: {result, parameters}.
const std::map<std::string, std::pair<const char*, const char*>>& internalPrototypes() {
  static const std::map<std::string, std::pair<const char*, const char*>> table = {
      {"_kxStrLoad", {"struct kxstr *", "struct kxstr **var"}},
      {"_kxStrRelease", {"void", "struct kxstr *s"}},
      {"_kxStrStore", {"void", "struct kxstr **var, struct kxstr *s"}},
      {"_kxStrCompare", {"int32_t", "struct kxstr *a, struct kxstr *b"}},
      {"_kxStrConcat", {"struct kxstr *", "struct kxstr *a, struct kxstr *b"}},
      {"_kxStrToInt", {"int32_t", "struct kxstr *s"}},
      {"_kxStrFromInt", {"struct kxstr *", "int32_t n"}},
      {"_kxStrToFloat", {"float", "struct kxstr *s"}},
      {"_kxStrFromFloat", {"struct kxstr *", "float x"}},
      {"_kxStrConst", {"struct kxstr *", "const char *text"}},
      {"_kxDimArray", {"void", "struct kxarray *array"}},
      {"_kxUndimArray", {"void", "struct kxarray *array"}},
      {"_kxArrayBoundsEx", {"void", "void"}},
      {"_kxObjNew", {"struct kxobj *", "struct kxtype *type"}},
      {"_kxObjDelete", {"void", "struct kxobj *obj"}},
      {"_kxObjDeleteEach", {"void", "struct kxtype *type"}},
      {"_kxObjRelease", {"void", "struct kxobj *obj"}},
      {"_kxObjStore", {"void", "struct kxobj **var, struct kxobj *obj"}},
      {"_kxObjCompare", {"int32_t", "struct kxobj *a, struct kxobj *b"}},
      {"_kxObjNext", {"struct kxobj *", "struct kxobj *obj"}},
      {"_kxObjPrev", {"struct kxobj *", "struct kxobj *obj"}},
      {"_kxObjFirst", {"struct kxobj *", "struct kxtype *type"}},
      {"_kxObjLast", {"struct kxobj *", "struct kxtype *type"}},
      {"_kxObjInsBefore", {"void", "struct kxobj *a, struct kxobj *b"}},
      {"_kxObjInsAfter", {"void", "struct kxobj *a, struct kxobj *b"}},
      {"_kxObjEachFirst", {"int32_t", "struct kxobj **var, struct kxtype *type"}},
      {"_kxObjEachNext", {"int32_t", "struct kxobj **var"}},
      {"_kxObjToStr", {"struct kxstr *", "struct kxobj *obj"}},
      {"_kxNullObjEx", {"void", "void"}},
      {"_kxRestore", {"void", "const struct kxdata *data"}},
      {"_kxReadInt", {"int32_t", "void"}},
      {"_kxReadFloat", {"float", "void"}},
      {"_kxReadStr", {"struct kxstr *", "void"}},
      {"_kxAbs", {"int32_t", "int32_t n"}},
      {"_kxSgn", {"int32_t", "int32_t n"}},
      {"_kxMod", {"int32_t", "int32_t a, int32_t b"}},
      {"_kxFAbs", {"float", "float x"}},
      {"_kxFSgn", {"float", "float x"}},
      {"_kxFMod", {"float", "float a, float b"}},
      {"_kxFPow", {"float", "float a, float b"}},
      {"_kxDebugStmt", {"void", "int32_t a, int32_t b"}},
      {"_kxDebugEnter", {"void", "int32_t a, int32_t b, int32_t c"}},
      {"_kxDebugLeave", {"void", "void"}},
  };
  return table;
}

const char* cType(kx::ValueType t) {
  switch (t) {
    case kx::ValueType::Int:
      return "int32_t";
    case kx::ValueType::Float:
      return "float";
    case kx::ValueType::String:
      return "struct kxstr *";
    default:
      return "void";
  }
}

// A parameter name usable in C: descriptor names that are C keywords ("float", "int",
// "short") get a trailing underscore.
std::string cName(const std::string& name) {
  static const char* const kKeywords[] = {
      "auto",    "break",  "case",     "char",   "const",    "continue", "default",
      "do",      "double", "else",     "enum",   "extern",   "float",    "for",
      "goto",    "if",     "inline",   "int",    "long",     "register", "restrict",
      "return",  "short",  "signed",   "sizeof", "static",   "struct",   "switch",
      "typedef", "union",  "unsigned", "void",   "volatile", "while"};
  for (const char* k : kKeywords)
    if (name == k) return name + "_";
  return name;
}

// Every link name of the registry, one a line, in order.
int writeSymbolList(kx::Runtime& runtime) {
  std::set<std::string> links;
  while (const char* text = runtime.nextSymbol()) links.insert(kx::linkName(text));
  for (const std::string& link : links) std::printf("%s\n", link.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kx::Runtime* runtime = runtimeGetRuntime();
  if (argc == 2 && std::string(argv[1]) == "--symbol-list") return writeSymbolList(*runtime);
  if (argc != 1) {
    std::fprintf(stderr, "usage: kxsdkgen [--symbol-list]\n");
    return 2;
  }
  std::map<std::string, std::string> lines;  // link name -> declaration
  while (const char* text = runtime->nextSymbol()) {
    std::string link = kx::linkName(text);
    std::string decl;
    if (text[0] == '_') {
      auto it = internalPrototypes().find(text);
      if (it == internalPrototypes().end()) {
        std::fprintf(stderr, "kxsdkgen: no prototype for %s\n", text);
        return 1;
      }
      decl = std::string(it->second.first) + " " + link + "(" + it->second.second + ");";
      if (text == std::string("_kxArrayBoundsEx") || text == std::string("_kxNullObjEx"))
        decl = "__attribute__((noreturn)) " + decl;
    } else {
      auto d = kx::parseDescriptor(text);
      if (!d) {
        std::fprintf(stderr, "kxsdkgen: bad descriptor %s\n", text);
        return 1;
      }
      std::string params;
      for (auto& p : d->params) {
        if (!params.empty()) params += ", ";
        params += std::string(cType(p.type)) + (p.type == kx::ValueType::String ? "" : " ") +
                  cName(p.name);
      }
      decl = "/* " + std::string(text) + " */\n" + cType(d->result) +
             (d->result == kx::ValueType::String ? "" : " ") + link + "(" +
             (params.empty() ? "void" : params) + ");";
      if (d->name == "End") decl = "__attribute__((noreturn)) " + decl;
    }
    lines[link] = decl;
  }
  std::printf("/* Generated by kxsdkgen from the runtime's command registry. Do not edit. */\n");
  std::printf("#ifndef KX_COMMANDS_H\n#define KX_COMMANDS_H\n\n");
  for (auto& [link, decl] : lines) std::printf("%s\n", decl.c_str());
  std::printf("\n#endif\n");
  return 0;
}
