// ShipController: one of the ships the player can own — its type, hit points, crew places and the
// named points on its deck that the captain, the crew, the harbor and an enemy ship use.
#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/ship/ShipDoor.h"

namespace game {

class ShipSailVisualController;

// The four ship types, smallest first; the names are part of stored upgrade keys.
enum class ShipType { Sloop = 0, Schooner = 1, Brigantine = 2, Galleon = 3 };

// What a ship needs of a part bought on her deck; the upgrade areas, which sit above the ship, take
// this role on their own objects.
class ShipPart {
 public:
  virtual ~ShipPart() = default;
  // The level bought, 0 while none is.
  virtual int GetLevel() const = 0;
};

class ShipController : public engine::Component {
  ENGINE_COMPONENT(ShipController)

 public:
  // The side of the ship a battle takes place on, as the battle numbers it.
  static constexpr int kLeftSide = 0;
  static constexpr int kRightSide = 1;
  // How long the sails take to fade in or out, and the whole ship to fade with a glow.
  static constexpr float kSailFadeDuration = 0.5f;
  static constexpr float kShipFadeDuration = 2.0f;

  ShipType shipType = ShipType::Sloop;
  float health = 100;
  int crewCapacity = 0;
  engine::Ref<engine::Transform> boardingPoint;
  engine::Ref<engine::Transform> playerSpawnPoint;
  // Brought onto the harbor's mooring point.
  engine::Ref<engine::Transform> harborAnchorPoint;
  engine::Ref<engine::Transform> crewSpawnPointsParent;
  engine::Ref<engine::Transform> upperVisbilityLimit;
  engine::Ref<engine::Transform> lowerVisibilityLimit;
  // The line between quay and deck: whoever stands beyond it is still ashore.
  engine::Ref<engine::Transform> boardingLimit;
  // Where an enemy ship comes alongside on the right; mirrored for the left.
  engine::Ref<engine::Transform> enemyShipApproachPoint;
  // Optional doors below deck: the way into the hull and into the hold.
  engine::Ref<ShipDoor> hullDoor;
  engine::Ref<ShipDoor> holdDoor;
  // The sails and hull look on the same object, found when created.
  engine::Ref<ShipSailVisualController> sailVisual;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("shipType", shipType);
    v("health", health);
    v("crewCapacity", crewCapacity);
    v("boardingPoint", boardingPoint);
    v("playerSpawnPoint", playerSpawnPoint);
    v("harborAnchorPoint", harborAnchorPoint);
    v("crewSpawnPointsParent", crewSpawnPointsParent);
    v("upperVisbilityLimit", upperVisbilityLimit);
    v("lowerVisibilityLimit", lowerVisibilityLimit);
    v("boardingLimit", boardingLimit);
    v("enemyShipApproachPoint", enemyShipApproachPoint);
    v("hullDoor", hullDoor);
    v("holdDoor", holdDoor);
  }

  void Awake() override;

  // World position of the approach point for kRightSide; for kLeftSide the same point mirrored
  // across its parent (world x less twice its local x). The origin without a point.
  engine::Vec3 GetApproachPoint(int side) const;

  // The ship's sails and hull appearance, handed to the sail visual (nothing without one); the
  // fades answer how long the caller has to wait for them.
  virtual float AnimateSailVisibility(bool visible);
  virtual void SetSailVisibility(bool visible);
  virtual void SetStartWithSails(bool startWithSails);
  virtual float ShipFade(bool fadeIn);
  // The short preview shot of the moored ship with its sails shown.
  virtual void ShowHarborSequence();
  virtual engine::VirtualCamera* PreviewCam() const;

  // Doors to the hull and the hold, set and open.
  virtual bool IsHullAvailable() const { return hullDoor && hullDoor->IsOpen(); }
  virtual bool IsHoldAvailable() const { return holdDoor && holdDoor->IsOpen(); }
  // Every ship part aboard (an upgrade area) that is active in the scene has a level bought (true
  // when there is none).
  virtual bool IsShipComplete() const;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::ShipType, "Sloop", "Schooner", "Brigantine", "Galleon");
