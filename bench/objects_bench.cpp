// Objects of a type with seven integer fields: New, Store, Delete and Release in batches, and a
// For Each walk over 10,000 objects, each against the same work on a std::list of structs
// allocated with new.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "language/core_library.h"
#include "language/objects.h"
#include "runtime/libraries.h"
#include "runtime/low_arena.h"

namespace {

using namespace kx;

constexpr int kFields = 7;
constexpr int kBatch = 1000;
constexpr int kWalk = 10000;

struct Plain {
  std::array<int32_t, kFields> fields{};
};

// A started core library with one type of seven integer fields and object variables in the low
// window.
class Core {
 public:
  Core() {
    std::string cause;
    coreLibrary().create(cause);
    mem_ = LowArena::allocate(sizeof(TypeDesc) + 4 * kFields + 4 * kBatch);
    std::memset(mem_, 0, sizeof(TypeDesc) + 4 * kFields + 4 * kBatch);
    auto* t = static_cast<TypeDesc*>(mem_);
    int32_t codes[kFields];
    for (int32_t& c : codes) c = kFieldInt;
    initTypeDesc(*t, kFields, codes);
    type = Type::of(t);
    vars = reinterpret_cast<Obj*>(t->codes() + kFields);
  }
  ~Core() {
    coreLibrary().destroy();
    LowArena::deallocate(mem_);
  }
  Type type;
  Obj* vars;  // kBatch variables

 private:
  void* mem_;
};

// Per object: New, store it in a variable, set its fields; then Delete each and let each
// variable go (the record returns to the free list).
void BM_ObjectNewDeleteRelease(benchmark::State& state) {
  Core core;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      Obj o = objNew(core.type);
      objStore(ObjRef::of(&core.vars[i]), o);
      uint32_t* f = o->fields.get();
      for (int k = 0; k < kFields; ++k) f[k] = static_cast<uint32_t>(i + k);
    }
    for (int i = 0; i < kBatch; ++i) {
      objDelete(core.vars[i]);
      objRelease(core.vars[i]);
      core.vars[i] = {};
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ObjectNewDeleteRelease);

void BM_ListNewDelete(benchmark::State& state) {
  std::list<Plain*> list;
  std::array<std::list<Plain*>::iterator, kBatch> vars;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      Plain* p = new Plain;
      vars[i] = list.insert(list.end(), p);
      for (int k = 0; k < kFields; ++k) p->fields[k] = i + k;
    }
    for (int i = 0; i < kBatch; ++i) {
      delete *vars[i];
      list.erase(vars[i]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ListNewDelete);

// For Each over 10,000 live objects, summing two fields.
void BM_ObjectForEach(benchmark::State& state) {
  Core core;
  for (int i = 0; i < kWalk; ++i) {
    Obj o = objNew(core.type);
    o->fields.get()[0] = static_cast<uint32_t>(i);
    o->fields.get()[6] = 1;
  }
  ObjRef var = ObjRef::of(&core.vars[0]);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t more = objEachFirst(var, core.type); more; more = objEachNext(var)) {
      const uint32_t* f = (*var)->fields.get();
      sum += static_cast<int32_t>(f[0]) + static_cast<int32_t>(f[6]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kWalk);
}
BENCHMARK(BM_ObjectForEach);

void BM_ListForEach(benchmark::State& state) {
  std::list<Plain*> list;
  for (int i = 0; i < kWalk; ++i) {
    Plain* p = new Plain;
    p->fields[0] = i;
    p->fields[6] = 1;
    list.push_back(p);
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (Plain* p : list) sum += p->fields[0] + p->fields[6];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kWalk);
  for (Plain* p : list) delete p;
}
BENCHMARK(BM_ListForEach);

}  // namespace

namespace {

constexpr int kMany = 1000000;

// For Each over a million objects after half of them were deleted and made again in random
// order, so that list order and memory order differ as in a long-running game; against a
// std::list of a million structs walked in order, and one that went through the same churn.
void BM_ObjectForEachAfterChurn1M(benchmark::State& state) {
  Core core;
  std::vector<Obj> all;
  all.reserve(kMany);
  for (int i = 0; i < kMany; ++i) all.push_back(objNew(core.type));
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < kMany / 2; ++i) {
    size_t k = next() % all.size();
    objDelete(all[k]);
    all[k] = objNew(core.type);
  }
  for (Obj o : all) {
    o->fields.get()[0] = 1;
    o->fields.get()[6] = 2;
  }
  ObjRef var = ObjRef::of(&core.vars[0]);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t more = objEachFirst(var, core.type); more; more = objEachNext(var)) {
      const uint32_t* f = (*var)->fields.get();
      sum += static_cast<int32_t>(f[0]) + static_cast<int32_t>(f[6]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMany);
}
BENCHMARK(BM_ObjectForEachAfterChurn1M)->Unit(benchmark::kMillisecond);

void BM_ListForEach1M(benchmark::State& state) {
  std::list<Plain> list;
  for (int i = 0; i < kMany; ++i) list.push_back(Plain{{1, 0, 0, 0, 0, 0, 2}});
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Plain& p : list) sum += p.fields[0] + p.fields[6];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMany);
}
BENCHMARK(BM_ListForEach1M)->Unit(benchmark::kMillisecond);

// The fair yardstick for the churned walk: a std::list of a million structs that went through
// the same churn (half erased and made again at random, each new one appended at the end, its
// node where the allocator puts it), so that its order too no longer follows memory order.
void BM_ListForEachAfterChurn1M(benchmark::State& state) {
  std::list<Plain> list;
  std::vector<std::list<Plain>::iterator> all;
  all.reserve(kMany);
  for (int i = 0; i < kMany; ++i) all.push_back(list.insert(list.end(), Plain{}));
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < kMany / 2; ++i) {
    size_t k = next() % all.size();
    list.erase(all[k]);
    all[k] = list.insert(list.end(), Plain{});
  }
  for (Plain& p : list) {
    p.fields[0] = 1;
    p.fields[6] = 2;
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Plain& p : list) sum += p.fields[0] + p.fields[6];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMany);
}
BENCHMARK(BM_ListForEachAfterChurn1M)->Unit(benchmark::kMillisecond);

}  // namespace
