// The self-indexed list behind the per-frame registries: constant-time add and swap-remove, no
// entry twice, and a corrupted place caught in development builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/IndexedList.h"

namespace {

struct Item {
  int id = 0;
  size_t place = engine::kUnlisted;
};

// Every listed item's place says where it is, and nothing is listed twice.
void ExpectConsistent(const std::vector<Item*>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->place, i) << "item " << list[i]->id;
    EXPECT_EQ(std::count(list.begin(), list.end(), list[i]), 1) << "item " << list[i]->id;
  }
}

TEST(IndexedList, AddsOnceAndRemovesByItsPlaceInAnyOrder) {
  Item items[5];
  for (int i = 0; i < 5; ++i) items[i].id = i;
  std::vector<Item*> list;
  for (Item& it : items) engine::ListAdd(list, &it, &Item::place);
  engine::ListAdd(list, &items[2], &Item::place);  // an enable hook run twice
  EXPECT_EQ(list.size(), 5u);
  ExpectConsistent(list);

  // First, middle, last, and one not listed any more.
  for (int id : {0, 3, 4, 3}) {
    engine::ListRemove(list, &items[id], &Item::place);
    EXPECT_EQ(items[id].place, engine::kUnlisted);
    EXPECT_EQ(std::find(list.begin(), list.end(), &items[id]), list.end());
    ExpectConsistent(list);
  }
  EXPECT_EQ(list.size(), 2u);

  engine::ListAdd(list, &items[0], &Item::place);
  EXPECT_EQ(list.size(), 3u);
  ExpectConsistent(list);
}

TEST(IndexedList, APlaceThatHoldsAnotherItemStopsADevelopmentBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled away in optimised builds";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Item a{1}, b{2};
  std::vector<Item*> list;
  engine::ListAdd(list, &a, &Item::place);
  engine::ListAdd(list, &b, &Item::place);
  Item copy = a;  // copied with its place: it claims a's slot
  EXPECT_DEATH(engine::ListRemove(list, &copy, &Item::place), "place holds another one");
  EXPECT_DEATH(engine::ListAdd(list, &copy, &Item::place), "place holds another one");
#endif
}

}  // namespace
