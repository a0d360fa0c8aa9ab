// Process entry of a stand-alone executable: keeps its arguments for CommandLine and hands over
// to the stand-alone entry.
#include "runtime/program_arguments.h"
#include "runtime/standalone.h"

int main(int argc, char** argv) {
  kx::setProgramArguments({argv + (argc > 0 ? 1 : 0), argv + argc});
  kxWinMain();
}
