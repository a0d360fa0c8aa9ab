// The random number generator behind Rnd and SeedRnd: Park-Miller's minimal standard generator
// (multiplier 48271, modulus 2^31 - 1) stepped with Schrage's decomposition, scaled to a float
// range in single precision. Programs depend on its exact sequence.
#pragma once

#include <cstdint>

namespace kx {

class Random {
 public:
  static constexpr int32_t kStartState = 4660;

  explicit Random(int32_t state = kStartState) : state_(state) {}

  // Advances the state and returns a float between from and to, both included.
  float next(float from, float to);
  // Advances the state and returns its low 16 bits (0..65535).
  int32_t step();
  // Advances the state once and returns an integer between from and to, both included, in
  // either order: the whole 31-bit state scaled onto the range, so wide ranges are reached too.
  int32_t nextInt(int32_t from, int32_t to);
  // The state becomes the low 16 bits of seed, 1 instead of 0.
  void seed(int32_t seed);

  int32_t state() const { return state_; }

 private:
  int32_t state_;
};

// The generator of the run in progress, which Rnd, Rand and SeedRnd share; restarted at every
// program start.
Random& programRandom();

}  // namespace kx
