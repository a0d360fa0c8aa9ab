// The maths commands' functions: trigonometry in degrees, roots, rounding, exponentials and
// logarithms on single-precision floats. Angles convert through the floats nearest to pi/180
// and 180/pi; each function's value is rounded once to single precision.
#pragma once

namespace kx::math {

// The float nearest to pi/180 (0.017453292) and to 180/pi (57.29578).
inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.295779513082321f;

float sinDeg(float degrees);
float cosDeg(float degrees);
float tanDeg(float degrees);
float asinDeg(float x);
float acosDeg(float x);
float atanDeg(float x);
float atan2Deg(float y, float x);  // the angle of the point (x, y), -180..180
float sqr(float x);                // square root
float floorOf(float x);
float ceilOf(float x);
float expOf(float x);
float logOf(float x);    // natural logarithm
float log10Of(float x);  // common logarithm

}  // namespace kx::math
