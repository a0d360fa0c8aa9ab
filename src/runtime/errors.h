// The runtime's one error path. A runtime error is reported once to the Debugger through the
// host and then unwinds to the run frame as KxEx; a quiet end unwinds with no message.
#pragma once

namespace kx {

// Thrown by value, caught by the handler wrappers (which jump to the run frame) and by the run
// frame itself. message is null for a quiet end; otherwise it names an error already reported.
struct KxEx {
  const char* message;
};

// Reports message (which must stay valid until the run frame has seen it: a literal, or the
// runtime's error buffer) and throws KxEx carrying it.
[[noreturn]] void runtimeError(const char* message);

// Ends the program without any report.
[[noreturn]] void quietEnd();

// Ends the program quietly if the host's ended flag is set.
void endIfEnded();

}  // namespace kx
