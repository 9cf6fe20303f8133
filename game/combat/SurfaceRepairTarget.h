// SurfaceRepairTarget: a spot of deck or hull planking. A hit passes its damage on to the ship's
// hit points and shows the damage decal (the deck or the hull variant) with a pulsing marker where
// the repair is made, until the spot is repaired.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "game/combat/BaseRepairTarget.h"

namespace game {

class SurfaceRepairTarget : public BaseRepairTarget {
  ENGINE_COMPONENT(SurfaceRepairTarget)

 public:
  // The marker grows and shrinks by this much, once a second, while the spot waits.
  static constexpr float kMarkerPulse = 1.25f;
  static constexpr float kMarkerPulseSeconds = 0.5f;

  // Played when the spot is first hit.
  engine::Ref<engine::ParticleSystem> hitEffect;
  // Holds the damage decal and the marker; shown while the spot is exposed.
  engine::Ref<engine::GameObject> meshCradle;
  engine::Ref<engine::GameObject> deckVisual;
  engine::Ref<engine::GameObject> hullVisual;
  // Optional: pulses in the cradle while the spot waits for repair.
  engine::Ref<engine::Transform> marker;

  void Fields(engine::FieldVisitor& v) override {
    TargetFields(v);
    v("hitEffect", hitEffect);
    v("meshCradle", meshCradle);
    v("deckVisual", deckVisual);
    v("hullVisual", hullVisual);
    v("marker", marker);
  }

  void Awake() override;
  void Start() override;

 protected:
  void Expose() override;
  void Break() override {}
  void Repair() override;

 private:
  engine::Vec3 markerScale_{1, 1, 1};
  engine::TweenHandle pulse_;
};

}  // namespace game
