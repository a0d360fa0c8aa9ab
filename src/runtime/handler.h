// Handlers are plain functions of 32-bit parameters. Compiled code has no unwind tables, so no
// C++ exception may leave a handler: every handler is registered through handlerOf<&fn>(),
// whose wrapper catches KxEx and, once out of the catch block, jumps to the run frame.
#pragma once

#include <new>

#include "runtime/errors.h"

namespace kx {

// Jumps to the run frame with the program's end (message null for a quiet end).
[[noreturn]] void unwindToRunFrame(const char* message);
// Reports message as a runtime error and jumps to the run frame: for C++ exceptions other than
// KxEx escaping a handler ("Out of memory" for a failed allocation, else "Unknown runtime
// exception").
[[noreturn]] void handlerFailure(const char* message);

template <auto F>
struct HandlerWrapper;

// Compiled code may call a handler with a stack that is not 16-byte aligned; the wrapper
// realigns it on entry, so the handler and the error path (which use aligned SSE stores on the
// stack) run as on any ordinary call.
template <class R, class... A, R (*F)(A...)>
struct HandlerWrapper<F> {
  __attribute__((force_align_arg_pointer)) static R call(A... args) {
    const char* message = nullptr;
    const char* failure = nullptr;
    try {
      return F(args...);
    } catch (const KxEx& e) {
      message = e.message;
    } catch (const std::bad_alloc&) {
      failure = "Out of memory";
    } catch (...) {
      failure = "Unknown runtime exception";
    }
    if (failure) handlerFailure(failure);
    unwindToRunFrame(message);
  }
};

template <auto F>
void* handlerOf() {
  return reinterpret_cast<void*>(&HandlerWrapper<F>::call);
}

}  // namespace kx

#define KX_HANDLER(fn) (::kx::handlerOf<&fn>())
