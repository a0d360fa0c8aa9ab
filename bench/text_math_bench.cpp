// Throughput of the maths and string rules: the random generator, degree trigonometry,
// Replace (plain, and rescanning a million replacements), Instr, Trim and Hex.
#include <benchmark/benchmark.h>

#include <string>

#include "text_math/math_functions.h"
#include "text_math/random.h"
#include "text_math/string_ops.h"

namespace {

void BM_Rnd(benchmark::State& state) {
  kx::Random r;
  for (auto _ : state) benchmark::DoNotOptimize(r.next(0.0f, 640.0f));
}
BENCHMARK(BM_Rnd);

void BM_SinCos(benchmark::State& state) {
  float a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kx::math::sinDeg(a) + kx::math::cosDeg(a));
    a += 1.5f;
  }
}
BENCHMARK(BM_SinCos);

void BM_ATan2(benchmark::State& state) {
  float y = -50;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kx::math::atan2Deg(y, 13.0f));
    y = y > 50 ? -50 : y + 0.25f;
  }
}
BENCHMARK(BM_ATan2);

// A 64 KiB text with a match every 64 bytes.
void BM_ReplacePlain(benchmark::State& state) {
  std::string s;
  while (s.size() < 65536) s += "the quick brown fox jumps over the lazy dog, again and again.. ";
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::replace(s, "fox", "cat"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ReplacePlain);

// Every byte replaced by a longer text: n replacements, each rescanned from the start.
void BM_ReplaceGrowing(benchmark::State& state) {
  std::string s(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::replace(s, "a", "bc"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceGrowing)->Arg(1000)->Arg(1000000);

// Replacements that make new matches to their left ("aab" -> "b" cascades).
void BM_ReplaceCascading(benchmark::State& state) {
  std::string s = std::string(static_cast<size_t>(state.range(0)), 'a') + "b";
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::replace(s, "ab", "b"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceCascading)->Arg(1000)->Arg(1000000);

void BM_Instr(benchmark::State& state) {
  std::string s(65536, 'x');
  s += "needle";
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::instr(s, "needle", 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_Instr);

void BM_Trim(benchmark::State& state) {
  std::string s = "\t\t   some words in the middle of a line   \r\n";
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::trim(s));
}
BENCHMARK(BM_Trim);

void BM_Hex(benchmark::State& state) {
  int32_t v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::hex(v++));
}
BENCHMARK(BM_Hex);

}  // namespace
