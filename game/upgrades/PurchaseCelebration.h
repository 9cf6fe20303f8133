// PurchaseCelebration: the moment an upgrade pad is paid in full. It listens to its area and, for
// each level bought there and then, bursts particles over the spot, pops what was bought (it grows
// past its size and settles) and names it on screen for a moment. A level that was already bought
// when the stage loaded is not celebrated again.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class GameObject;
class ParticleSystem;
}  // namespace engine

namespace engine::ui {
class CanvasGroup;
class Text;
}  // namespace engine::ui

namespace game {

class UpgradeAreaController;

class PurchaseCelebration : public engine::Component {
  ENGINE_COMPONENT(PurchaseCelebration)

 public:
  // The pop: from nothing (or from kPopFrom of its size when it already shows) up past its size
  // by about a quarter, settling there.
  static constexpr float kPopSeconds = 0.6f;
  static constexpr float kPopOvershoot = 3.0f;
  static constexpr float kPopFrom = 0.6f;
  // The name on screen: it fades and swells in, stays, and fades out.
  static constexpr float kTitleInSeconds = 0.25f;
  static constexpr float kTitleHoldSeconds = 1.6f;
  static constexpr float kTitleOutSeconds = 0.45f;
  static constexpr float kTitleSwellFrom = 0.7f;

  // The pad whose purchases are celebrated.
  engine::Ref<UpgradeAreaController> area;
  // What the purchase opens, popped when it is bought.
  engine::Ref<engine::Transform> popTarget;
  // Played once per purchase, with its children.
  engine::Ref<engine::ParticleSystem> burst;
  // A screen canvas holding the name, hidden between celebrations; faded by its canvas group.
  engine::Ref<engine::GameObject> banner;
  // The label that shows `title`.
  engine::Ref<engine::ui::Text> label;
  // The name of what was bought, as the player reads it ("FISHING SPOT").
  std::string title;

  void Fields(engine::FieldVisitor& v) override;
  // Takes the pop target's size as the content set it, before anything has hidden or shown it.
  void Awake() override;
  // Listens to the area once every component is created, so what the area guards has opened
  // before the pop starts.
  void Start() override;
  // The celebration stops with its owner: the target is left at its size, the name hidden.
  void OnDisable() override;

  // One level of the area bought now.
  void OnAreaUpgraded(int level);
  // The celebration runs (the name is on screen or the pop still swinging).
  bool IsCelebrating() const;

 private:
  void Pop();
  engine::Routine ShowTitle();
  void HideBanner();

  engine::Vec3 restScale_{1, 1, 1};
  engine::Ref<engine::ui::CanvasGroup> bannerGroup_;
  engine::TweenHandle popTween_;
  engine::TweenHandle fadeTween_;
  engine::TweenHandle swellTween_;
  engine::RoutineHandle titleRoutine_;
};

}  // namespace game
