// The descriptions of the commands, kept by each library beside its registration
// (`<library>_docs.cpp`) and gathered by kxdocgen into docs/commands.md and into the table of
// `kxc --help-command`. Nothing here is linked into the runtime.
#pragma once

#include <cstddef>
#include <span>

namespace kx {

// One command's entry. `name` is the command's name as registered (the case counts). Other
// commands are named in backquotes (`Flip`), so that the check finds names that do not exist.
struct CommandDoc {
  const char* name;
  const char* summary;  // one or two sentences, in the language's terms
  const char* errors;   // the runtime errors it can raise, "; " between them; "" for none
  const char* example;  // a few lines in the language; "" for none
};

// A group of commands as the reference shows them (graphics, images, collision...).
struct CommandDocSection {
  const char* title;
  const char* intro;  // a sentence or two on what the group shares
  std::span<const CommandDoc> docs;
};

// Each library's sections, in the order the reference shows them.
std::span<const CommandDocSection> graphicsCommandDocs();
std::span<const CommandDocSection> soundCommandDocs();
std::span<const CommandDocSection> inputCommandDocs();
std::span<const CommandDocSection> filesCommandDocs();
std::span<const CommandDocSection> textMathCommandDocs();
std::span<const CommandDocSection> systemCommandDocs();
std::span<const CommandDocSection> multiplayerCommandDocs();
std::span<const CommandDocSection> extrasCommandDocs();

}  // namespace kx
