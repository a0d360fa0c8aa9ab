// The maths command library: trigonometry in degrees, roots, rounding, exponentials,
// logarithms and the random number generator, whose state restarts at every program start.
#include "text_math/math_functions.h"
#include "text_math/random.h"
#include "text_math/text_math_libraries.h"

namespace kx {
namespace {

// Binds the maths symbols to their handlers and owns the one random generator. Rnd, SeedRnd and
// callers of programRandom share its state, so a draw by one moves the sequence for the others.
Random gRandom;

float cmdRnd(float from, float to) {
  return gRandom.next(from, to);
}
// Only the low 16 bits count, and 0 becomes 1: seeds 1, 65536 and 65537 all start the same
// sequence.
void cmdSeedRnd(int32_t seed) {
  gRandom.seed(seed);
}

class MathLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    reg("#Sin#degrees", KX_HANDLER(math::sinDeg));
    reg("#Cos#degrees", KX_HANDLER(math::cosDeg));
    reg("#Tan#degrees", KX_HANDLER(math::tanDeg));
    reg("#ASin#float", KX_HANDLER(math::asinDeg));
    reg("#ACos#float", KX_HANDLER(math::acosDeg));
    reg("#ATan#float", KX_HANDLER(math::atanDeg));
    reg("#ATan2#floata#floatb", KX_HANDLER(math::atan2Deg));
    reg("#Sqr#float", KX_HANDLER(math::sqr));
    reg("#Floor#float", KX_HANDLER(math::floorOf));
    reg("#Ceil#float", KX_HANDLER(math::ceilOf));
    reg("#Exp#float", KX_HANDLER(math::expOf));
    reg("#Log#float", KX_HANDLER(math::logOf));
    reg("#Log10#float", KX_HANDLER(math::log10Of));
    reg("#Rnd#from#to=0", KX_HANDLER(cmdRnd));
    reg("SeedRnd%seed", KX_HANDLER(cmdSeedRnd));
  }
  // The generator outlives a run, so it is reset here, before the program's entry is called;
  // otherwise a second run would continue the first one's sequence.
  bool create(std::string&) override {
    gRandom = Random(Random::kStartState);
    return true;
  }
  void destroy() override {}
};

}  // namespace

Random& programRandom() {
  return gRandom;
}

CommandLibrary& mathLibrary() {
  static MathLibrary lib;
  return lib;
}

}  // namespace kx
