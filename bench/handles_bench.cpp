// The cost of the handle check every handle-taking command makes: a lookup in a live handle set
// of 1, 100 and 10,000 objects, for live and stale handles, beside the ordered set the
// libraries used before as the yardstick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "runtime/handles.h"

namespace {

// Addresses laid out as the low window's allocator hands them out: 16-byte aligned, a few
// hundred bytes apart, looked up in a shuffled order so the branch predictor cannot learn it.
struct Handles {
  explicit Handles(int64_t count) {
    std::mt19937 rng(1);
    uint32_t at = 0x10000000;
    for (int64_t i = 0; i < count; ++i) {
      at += 16 * (1 + rng() % 24);
      live.push_back(at);
      stale.push_back(at + 8);
    }
    std::shuffle(live.begin(), live.end(), rng);
    std::shuffle(stale.begin(), stale.end(), rng);
  }
  std::vector<uint32_t> live;
  std::vector<uint32_t> stale;
};

template <bool kLive>
void BM_HandleSetCheck(benchmark::State& state) {
  Handles h(state.range(0));
  kx::AddressSet set;
  for (uint32_t a : h.live) set.insert(a);
  const std::vector<uint32_t>& probes = kLive ? h.live : h.stale;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.contains(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}
BENCHMARK(BM_HandleSetCheck<true>)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_HandleSetCheck<false>)->Arg(1)->Arg(100)->Arg(10000);

// Yardstick: the same lookups in std::set.
template <bool kLive>
void BM_OrderedSetCheck(benchmark::State& state) {
  Handles h(state.range(0));
  std::set<uint32_t> set(h.live.begin(), h.live.end());
  const std::vector<uint32_t>& probes = kLive ? h.live : h.stale;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.count(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}
BENCHMARK(BM_OrderedSetCheck<true>)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_OrderedSetCheck<false>)->Arg(1)->Arg(100)->Arg(10000);

// Adding and removing one object (what creating and freeing an image costs the set).
void BM_HandleSetAddRemove(benchmark::State& state) {
  Handles h(state.range(0));
  kx::AddressSet set;
  for (uint32_t a : h.live) set.insert(a);
  size_t i = 0;
  for (auto _ : state) {
    set.insert(h.stale[i]);
    set.erase(h.stale[i]);
    if (++i == h.stale.size()) i = 0;
  }
}
BENCHMARK(BM_HandleSetAddRemove)->Arg(100)->Arg(10000);

}  // namespace
