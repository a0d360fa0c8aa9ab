// Handlers are plain functions of 32-bit parameters. Compiled code has no unwind tables, so no
// C++ exception may leave a handler: every handler is registered through handlerOf<&fn>(),
// whose wrapper catches KxEx and, once out of the catch block, jumps to the run frame.
#pragma once

#include "runtime/errors.h"

namespace kx {

// Jumps to the run frame with the program's end (message null for a quiet end).
[[noreturn]] void unwindToRunFrame(const char* message);
// Turns an unexpected C++ exception escaping a handler into a reported runtime error.
[[noreturn]] void unexpectedHandlerException();

template <auto F>
struct HandlerWrapper;

template <class R, class... A, R (*F)(A...)>
struct HandlerWrapper<F> {
  static R call(A... args) {
    const char* message;
    try {
      return F(args...);
    } catch (const KxEx& e) {
      message = e.message;
    } catch (...) {
      message = reinterpret_cast<const char*>(1);
    }
    if (message == reinterpret_cast<const char*>(1)) unexpectedHandlerException();
    unwindToRunFrame(message);
  }
};

template <auto F>
void* handlerOf() {
  return reinterpret_cast<void*>(&HandlerWrapper<F>::call);
}

}  // namespace kx

#define KX_HANDLER(fn) (::kx::handlerOf<&fn>())
