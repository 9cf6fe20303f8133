// MonoSingleton<T>: a manager component reached through the class-wide `instance`.
// The first one created in a scene keeps the place; a later copy logs a warning,
// switches itself off (so none of its handlers runs on) and loses its whole object.
#pragma once

#include <string>

#include "engine/core/Engine.h"
#include "game/core/Logger.h"

namespace game {

template <class T>
class MonoSingleton : public engine::Component {
 public:
  // Null once the registered object is gone (the liveness test is built into Ref).
  static inline engine::Ref<T> instance;
  // The game needs one: the loader refuses a content file that holds a second.
  static constexpr bool kOnePerFile = true;

  void Awake() override { Register(); }

  // True when this component is not the registered instance, e.g. a duplicate being destroyed.
  bool IsStray() const { return instance.Get() != static_cast<const T*>(this); }

 protected:
  void Register() {
    T* self = static_cast<T*>(this);
    T* current = instance.Get();
    if (current && current != self) {
      Logger::Log("Duplicate singleton found for " + current->name() + ". Destroying this: " + name(),
                  Logger::LogLevel::Warning, &gameObject());
      // Disabled at once so it neither subscribes, starts routines nor updates before it goes.
      SetEnabled(false);
      engine::Destroy(&gameObject());
      return;
    }
    instance = self;
  }
};

}  // namespace game
