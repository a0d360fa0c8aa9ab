// Links a module image (code, symbol table, relative and absolute relocation tables) into the
// low window against the runtime's symbols.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

namespace kx {

class Runtime;

// Link name -> handler address.
using RuntimeSymbols = std::unordered_map<std::string, void*>;

struct LinkedModule {
  uint8_t* code = nullptr;
  uint32_t codeSize = 0;
  std::unordered_map<std::string, uint32_t> symbols;  // module symbol -> offset, for tools
  void (*entry() const)() { return reinterpret_cast<void (*)()>(code); }
};

struct LinkResult {
  bool ok = false;
  LinkedModule module;
  std::string error;  // the text shown to the user on failure
};

inline constexpr const char* kBadModuleMessage = "Unable to run Kestrix Basic module";

// Enumerates the Runtime's symbols and enters each under its link name.
RuntimeSymbols runtimeSymbolTable(Runtime& runtime);

// Links the image into a code block of its own, which stays until releaseModule (a refused
// image keeps none).
LinkResult linkModule(std::span<const uint8_t> image, const RuntimeSymbols& runtimeSymbols);

// Gives a linked module's code block back; the module must not run again.
void releaseModule(LinkedModule& module);

}  // namespace kx
