// The live handle sets: random adds and removes against std::set, lookups of zero, stale and
// forged handles, and the "... does not exist" error of checkedHandle.
#include "runtime/handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>

#include "runtime/low_arena.h"

namespace kx {
namespace {

TEST(AddressSet, AgreesWithAnOrderedSetUnderRandomAddsAndRemoves) {
  // Keys from a small range collide often, so long probe runs form and are cut by removals.
  std::mt19937 rng(7);
  AddressSet set;
  std::set<uint32_t> model;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t key = 16 * (1 + rng() % 3000);
    if (rng() % 3 == 0) {
      ASSERT_EQ(set.erase(key), model.erase(key) == 1) << i;
    } else {
      ASSERT_EQ(set.insert(key), model.insert(key).second) << i;
    }
    if (i % 997 == 0) {
      for (uint32_t probe = 16; probe <= 16 * 3000; probe += 16)
        ASSERT_EQ(set.contains(probe), model.count(probe) == 1) << i << " " << probe;
      std::vector<uint32_t> keys = set.keys();
      ASSERT_EQ(std::set<uint32_t>(keys.begin(), keys.end()), model);
    }
    ASSERT_EQ(set.size(), model.size());
  }
}

TEST(AddressSet, ZeroIsNeverPresent) {
  AddressSet set;
  EXPECT_FALSE(set.contains(0));
  EXPECT_FALSE(set.insert(0));
  EXPECT_FALSE(set.contains(0));
  EXPECT_TRUE(set.insert(0x1000));
  EXPECT_FALSE(set.contains(0));
  EXPECT_FALSE(set.erase(0));
  set.clear();
  EXPECT_FALSE(set.contains(0x1000));
  EXPECT_TRUE(set.empty());
}

struct Thing {
  int value = 0;
};

std::optional<std::string> errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KxEx& e) {
    return std::string(e.message);
  }
  return std::nullopt;
}

TEST(HandleSet, OnlyLiveObjectsPassTheCheck) {
  Thing* things[3] = {lowNew<Thing>(), lowNew<Thing>(), lowNew<Thing>()};
  HandleSet<Thing> set;
  for (Thing* t : things) set.add(t);
  set.remove(things[1]);
  EXPECT_EQ(set.find(handleOf(things[0])), things[0]);
  EXPECT_EQ(&checkedHandle(set, handleOf(things[2]), "Thing does not exist"), things[2]);
  const int32_t stale = handleOf(things[1]);
  const int32_t forged = handleOf(things[0]) + 4;
  for (int32_t bad : {stale, forged, 0, -1}) {
    EXPECT_EQ(set.find(bad), nullptr) << bad;
    EXPECT_EQ(errorOf([&] { checkedHandle(set, bad, "Thing does not exist"); }),
              "Thing does not exist")
        << bad;
  }
  EXPECT_FALSE(set.remove(things[1]));  // a second removal changes nothing
  EXPECT_EQ(set.size(), 2u);
  std::vector<Thing*> live = set.objects();
  EXPECT_EQ(std::set<Thing*>(live.begin(), live.end()), (std::set<Thing*>{things[0], things[2]}));
  for (Thing* t : things) lowDelete(t);
}

}  // namespace
}  // namespace kx
