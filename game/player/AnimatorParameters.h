// AnimatorParameters: the named parameters of a figure's animator (bools, floats, integers,
// triggers). The character animation work implements it on the figure's object; a figure without
// one keeps still, and every call on the link below then does nothing.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class AnimatorParameters {
 public:
  virtual ~AnimatorParameters() = default;
  // `name` is one of the callers' constants, read for the call only.
  virtual void SetBool(std::string_view name, bool value) = 0;
  virtual void SetFloat(std::string_view name, float value) = 0;
  virtual void SetInteger(std::string_view name, int value) = 0;
  virtual void SetTrigger(std::string_view name) = 0;
};

// The AnimatorParameters found on an object or below it, held no longer than the component that
// provides it; reads as one that does nothing when there is none.
class AnimatorParametersLink {
 public:
  // Looks on `object` and its descendants, inactive ones included.
  void Find(const engine::GameObject& object);
  AnimatorParameters& Get() const;
  AnimatorParameters* operator->() const { return &Get(); }
  bool found() const { return static_cast<bool>(host_); }

 private:
  engine::Ref<engine::Component> host_;
  AnimatorParameters* parameters_ = nullptr;
};

}  // namespace game
