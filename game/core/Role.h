// Role<I>: the one live object that plays role I. A lower folder declares the interface I for what it
// needs of a higher one, without naming it; the higher one implements I and takes the role when it
// wakes. Get() is null before any object took the role and once the one playing it is gone.
#pragma once

#include <type_traits>

#include "engine/core/Object.h"

namespace game {

template <class I>
class Role {
 public:
  static I* Get() { return player_.Alive() ? impl_ : nullptr; }

  // `player` plays the role from now on, in place of any earlier one.
  template <class T>
    requires std::is_base_of_v<I, T> && std::is_base_of_v<engine::Object, T>
  static void Take(T& player) {
    player_.Set(&player);
    impl_ = &player;
  }

 private:
  static inline engine::RefBase player_;
  static inline I* impl_ = nullptr;
};

}  // namespace game
