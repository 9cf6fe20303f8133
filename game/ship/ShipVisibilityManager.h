// ShipVisibilityManager: which deck levels the camera may show. While the captain is aboard and goes
// below the upper or the lower deck limit of the active ship, the objects of that level are told to
// hide (and to show again when he comes up), so that the camera keeps him in view; off the ship he
// changes nothing.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/core/MonoSingleton.h"
#include "game/ship/BaseVisibilityController.h"

namespace game {

class ShipController;

class ShipVisibilityManager : public MonoSingleton<ShipVisibilityManager> {
  ENGINE_COMPONENT(ShipVisibilityManager)

 public:
  using VisibilityLimit = BaseVisibilityController::VisibilityLimit;
  using VisibilityChangedDelegate = engine::Event<bool>;

  // A plane by its unit normal and its distance from the origin along it.
  struct Plane {
    engine::Vec3 normal{0, 1, 0};
    float distance = 0;
    Plane() = default;
    Plane(const engine::Vec3& n, const engine::Vec3& point) : normal(n), distance(-glm::dot(n, point)) {}
    // The point lies on the side the normal points to.
    bool GetSide(const engine::Vec3& p) const { return glm::dot(normal, p) + distance > 0; }
  };

  // The boarding plane stands this far inside the ship's boarding limit.
  static constexpr float kBoardingInset = 2.0f;
  // Below a character's own height plus this, a point counts as on his level.
  static constexpr float kDynamicHeadroom = 0.5f;

  // Heights of the two deck limits; taken from the active ship while the captain is aboard.
  engine::Ref<engine::Transform> upperLimit;
  engine::Ref<engine::Transform> lowerLimit;
  // The captain; found through his controller when not set.
  engine::Ref<engine::Transform> player;
  // The captain's last known side of each plane (true: above).
  bool upperVisibility = false;
  bool lowerVisibility = false;
  // While set, visibility does not change.
  bool block = false;
  Plane upperPlane;
  Plane lowerPlane;
  Plane boardingPlane;
  VisibilityChangedDelegate UpperVisibilityChangedEvent;
  VisibilityChangedDelegate LowerVisibilityChangedEvent;

  void Fields(engine::FieldVisitor& v) override {
    v("upperLimit", upperLimit);
    v("lowerLimit", lowerLimit);
    v("player", player);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;

  bool IsPlayerBoarded() const;
  // True off the ship; aboard, whether the captain is above that limit's plane.
  bool IsVisible(VisibilityLimit limit) const;
  // For moving things such as characters: above the upper plane they follow the upper level;
  // below it they show while they are under the captain's height plus kDynamicHeadroom.
  bool IsDynamicVisible(const engine::Vec3& pos) const;
  VisibilityLimit GetLimit(const engine::Vec3& pos) const;
  void BlockVisibilityChanges(bool state) { block = state; }

 private:
  void ResetLimitPlanes();
  void SetBoardingPlane(const ShipController* ship);
  void OnActiveShipChanged(ShipController& ship);
  engine::Vec3 PlayerPosition() const;
  const engine::Transform* Player() const;
};

}  // namespace game
