// BaseVisibilityController and its kinds: a deck object that hides while the captain is below its
// deck level (or, reversed, shows only then), told by the ship visibility manager. The object kind
// switches its whole object, the renderer kind only the renderer on it.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"

namespace game {

class BaseVisibilityController : public engine::Component {
 public:
  enum class VisibilityLimit { Upper = 0, Lower = 1 };

  // Shows exactly when an ordinary controller of the same limit hides.
  bool reverse = false;
  // Does nothing at all.
  bool isIgnored = false;
  VisibilityLimit targetVisibilityLimit = VisibilityLimit::Upper;

  void Fields(engine::FieldVisitor& v) override {
    v("reverse", reverse);
    v("isIgnored", isIgnored);
    v("targetVisibilityLimit", targetVisibilityLimit);
  }

  void Start() override;
  void OnDestroy() override;

  virtual void VisibilityChanged(bool visible) = 0;

 private:
  void OnVisibilityChanged(bool visible) { VisibilityChanged(visible != reverse); }
  bool subscribed_ = false;
};

// Activates or deactivates its own object.
class GameObjectVisibilityController : public BaseVisibilityController {
  ENGINE_COMPONENT(GameObjectVisibilityController)

 public:
  void VisibilityChanged(bool visible) override;
};

// Enables or disables the renderer on its object.
class RendererVisibilityController : public BaseVisibilityController {
  ENGINE_COMPONENT(RendererVisibilityController)

 public:
  engine::Ref<engine::Renderer> mr;

  void Awake() override;
  void VisibilityChanged(bool visible) override;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::BaseVisibilityController::VisibilityLimit, "Upper", "Lower");
