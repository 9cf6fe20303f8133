// ShipOccluder and ShipOccluderFader: the tall parts of a ship (the mast and its yards, the crow's
// nest) that may stand between the camera and the captain. Each occluder says, by boxes in its own
// space, what it covers; the fader on the ship looks every frame along the lines from the camera to
// the captain's feet, middle and head and fades the occluders in the way to see-through, and back
// once the view is clear.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/util/BramoMaterialOverrider.h"

namespace game {

class ShipOccluder : public engine::Component {
  ENGINE_COMPONENT(ShipOccluder)

 public:
  // What it covers, in its own space.
  std::vector<engine::Bounds> boxes;
  // The renderers it fades; when none are set, the overriders on its object and below it,
  // inactive ones too, taken when created.
  std::vector<engine::Ref<BramoMaterialOverrider>> overriders;

  void Fields(engine::FieldVisitor& v) override {
    v("boxes", boxes);
    v("overriders", overriders);
  }

  void Awake() override;

  // Whether one of its boxes, each grown by `radius` on every side, lies across a line from `eye` to
  // one of `targets` (world points) without holding the first of them: what he stands in (the
  // nest's rim round him) hides nothing of him from above.
  bool Hides(const engine::Vec3& eye, std::span<const engine::Vec3> targets, float radius) const;
  bool IsFaded() const { return faded_; }
  // Fades every renderer to `alpha` (faded) or back to opaque over `duration`, dropping a fade
  // still running.
  void SetFaded(bool faded, float alpha, float duration);

 private:
  std::vector<engine::TweenHandle> fades_;
  bool faded_ = false;
};

class ShipOccluderFader : public engine::Component {
  ENGINE_COMPONENT(ShipOccluderFader)

 public:
  // Heights above the captain's feet the camera must see: his feet, his middle and his head.
  static constexpr std::array<float, 3> kSightHeights{0.25f, 1.0f, 1.65f};

  float fadedAlpha = 0.25f;
  float fadeDuration = 0.2f;
  // The captain's girth: an occluder that covers any of it is in the way.
  float captainRadius = 0.3f;
  // The captain; found through his controller when not set.
  engine::Ref<engine::Transform> player;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("fadedAlpha", fadedAlpha);
    v("fadeDuration", fadeDuration);
    v("captainRadius", captainRadius);
    v("player", player);
  }

  void Awake() override;
  void OnDisable() override;
  // After the frame's moves, from where the camera last stood.
  void LateUpdate() override;

  const std::vector<engine::Ref<ShipOccluder>>& Occluders() const { return occluders_; }

 private:
  // The occluders on this ship, inactive ones too, taken when created.
  std::vector<engine::Ref<ShipOccluder>> occluders_;
  engine::Ref<engine::Camera> camera_;
};

}  // namespace game
