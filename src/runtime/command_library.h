// A command library: a group of commands registered under their texts, started when a program
// starts and stopped when it ends.
#pragma once

#include <functional>
#include <string>

#include "runtime/handler.h"

namespace kx {

// register(text, handler): text is a static constant that lives for the whole process.
using Register = std::function<void(const char* text, void* handler)>;

class CommandLibrary {
 public:
  virtual ~CommandLibrary() = default;
  // Registers every command of the library, in its fixed order.
  virtual void link(const Register& reg) = 0;
  // Starts the library for a program run; on failure returns false with the cause in `cause`.
  virtual bool create(std::string& cause) = 0;
  // Stops the library and frees everything it handed out.
  virtual void destroy() = 0;
};

}  // namespace kx
