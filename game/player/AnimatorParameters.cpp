/*
 * Finds the component that implements AnimatorParameters and hands out a reference to it, or to
 * one shared do-nothing object, so callers need no null check.
 */
#include "game/player/AnimatorParameters.h"

namespace game {

namespace {

class NoParameters : public AnimatorParameters {
 public:
  void SetBool(std::string_view, bool) override {}
  void SetFloat(std::string_view, float) override {}
  void SetInteger(std::string_view, int) override {}
  void SetTrigger(std::string_view) override {}
};

AnimatorParameters& None() {
  static NoParameters none;
  return none;
}

}  // namespace

void AnimatorParametersLink::Find(const engine::GameObject& object) {
  parameters_ = object.GetComponentInChildren<AnimatorParameters>(true);
  // The interface itself is no component, so the cast supplies one for host_ to track; an
  // implementer that is not a component counts as not found.
  host_ = parameters_ ? dynamic_cast<engine::Component*>(parameters_) : nullptr;
  if (!host_) parameters_ = nullptr;
}

AnimatorParameters& AnimatorParametersLink::Get() const {
  return host_ ? *parameters_ : None();
}

}  // namespace game
