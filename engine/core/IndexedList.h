// IndexedList: an unordered list of objects that each keep their own place in it, for registries
// walked every frame: adding and removing take constant time (swap-remove) and never search, and
// an object is listed at most once. The place is a size_t member of the object, kUnlisted while it
// is not listed; the owner passes a pointer to that member, so it may stay private to the registry.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Assert.h"

namespace engine {

inline constexpr size_t kUnlisted = static_cast<size_t>(-1);

// Lists `item` unless it is listed already (adding twice is a no-op: enable hooks may repeat).
template <class T>
void ListAdd(std::vector<T*>& list, T* item, size_t T::*place) {
  if (item->*place != kUnlisted) {
    ENGINE_ASSERT(item->*place < list.size() && list[item->*place] == item,
                  "a listed object's place holds another one");
    return;
  }
  item->*place = list.size();
  list.push_back(item);
}

// Takes `item` out; an object not listed is left alone. Order is not kept.
template <class T>
void ListRemove(std::vector<T*>& list, T* item, size_t T::*place) {
  const size_t i = item->*place;
  if (i == kUnlisted) return;
  ENGINE_ASSERT(i < list.size() && list[i] == item, "a listed object's place holds another one");
  if (i >= list.size() || list[i] != item) return;
  list[i] = list.back();
  list[i]->*place = i;
  list.pop_back();
  item->*place = kUnlisted;
}

}  // namespace engine
