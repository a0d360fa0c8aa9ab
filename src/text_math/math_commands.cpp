// The maths command library: trigonometry in degrees, roots, rounding, exponentials,
// logarithms and the random number generator, whose state restarts at every program start.
#include "runtime/libraries.h"
#include "text_math/math_functions.h"
#include "text_math/random.h"

namespace kx {
namespace {

Random gRandom;

float cmdSin(float degrees) {
  return math::sinDeg(degrees);
}
float cmdCos(float degrees) {
  return math::cosDeg(degrees);
}
float cmdTan(float degrees) {
  return math::tanDeg(degrees);
}
float cmdASin(float x) {
  return math::asinDeg(x);
}
float cmdACos(float x) {
  return math::acosDeg(x);
}
float cmdATan(float x) {
  return math::atanDeg(x);
}
float cmdATan2(float y, float x) {
  return math::atan2Deg(y, x);
}
float cmdSqr(float x) {
  return math::sqr(x);
}
float cmdFloor(float x) {
  return math::floorOf(x);
}
float cmdCeil(float x) {
  return math::ceilOf(x);
}
float cmdExp(float x) {
  return math::expOf(x);
}
float cmdLog(float x) {
  return math::logOf(x);
}
float cmdLog10(float x) {
  return math::log10Of(x);
}
float cmdRnd(float from, float to) {
  return gRandom.next(from, to);
}
void cmdSeedRnd(int32_t seed) {
  gRandom.seed(seed);
}

class MathLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    reg("#Sin#degrees", KX_HANDLER(cmdSin));
    reg("#Cos#degrees", KX_HANDLER(cmdCos));
    reg("#Tan#degrees", KX_HANDLER(cmdTan));
    reg("#ASin#float", KX_HANDLER(cmdASin));
    reg("#ACos#float", KX_HANDLER(cmdACos));
    reg("#ATan#float", KX_HANDLER(cmdATan));
    reg("#ATan2#floata#floatb", KX_HANDLER(cmdATan2));
    reg("#Sqr#float", KX_HANDLER(cmdSqr));
    reg("#Floor#float", KX_HANDLER(cmdFloor));
    reg("#Ceil#float", KX_HANDLER(cmdCeil));
    reg("#Exp#float", KX_HANDLER(cmdExp));
    reg("#Log#float", KX_HANDLER(cmdLog));
    reg("#Log10#float", KX_HANDLER(cmdLog10));
    reg("#Rnd#from#to=0", KX_HANDLER(cmdRnd));
    reg("SeedRnd%seed", KX_HANDLER(cmdSeedRnd));
  }
  bool create(std::string&) override {
    gRandom = Random(Random::kStartState);
    return true;
  }
  void destroy() override {}
};

}  // namespace

CommandLibrary& mathLibrary() {
  static MathLibrary lib;
  return lib;
}

}  // namespace kx
