// The maths commands' functions on single-precision floats: trigonometry in degrees, roots,
// rounding, exponentials and logarithms.
#include "text_math/math_functions.h"

#include <cmath>

namespace kx::math {
namespace {

// The function is evaluated in double precision and rounded once to single, as a wide
// intermediate result stored into a float would be.
float toRadians(float degrees) {
  return degrees * kDegToRad;
}  // rounded to single
float toDegrees(double radians) {
  return static_cast<float>(radians * static_cast<double>(kRadToDeg));
}

}  // namespace

float sinDeg(float degrees) {
  return static_cast<float>(std::sin(double{toRadians(degrees)}));
}
float cosDeg(float degrees) {
  return static_cast<float>(std::cos(double{toRadians(degrees)}));
}
float tanDeg(float degrees) {
  return static_cast<float>(std::tan(double{toRadians(degrees)}));
}

float asinDeg(float x) {
  return toDegrees(std::asin(double{x}));
}
float acosDeg(float x) {
  return toDegrees(std::acos(double{x}));
}
float atanDeg(float x) {
  return toDegrees(std::atan2(double{x}, 1.0));
}
float atan2Deg(float y, float x) {
  return toDegrees(std::atan2(double{y}, double{x}));
}

float sqr(float x) {
  return std::sqrt(x);
}  // correctly rounded in single precision

// Through double precision; infinities and NaN come back unchanged.
float floorOf(float x) {
  return static_cast<float>(std::floor(double{x}));
}
float ceilOf(float x) {
  return static_cast<float>(std::ceil(double{x}));
}

float expOf(float x) {
  return static_cast<float>(std::exp(double{x}));
}
float logOf(float x) {
  return static_cast<float>(std::log(double{x}));
}
float log10Of(float x) {
  return static_cast<float>(std::log10(double{x}));
}

}  // namespace kx::math
