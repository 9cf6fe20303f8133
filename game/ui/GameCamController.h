// GameCamController: moves the game camera after the captain in the ship-local frame,
// with an offset that eases toward a side view while the ship is in a sea battle, and toward a
// view turned onto the island while she is stopped at one, so the island shows beside the captain.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace game {

class GameCamController : public engine::Component {
  ENGINE_COMPONENT(GameCamController)

 public:
  // Battle sides as the ship battle numbers them.
  static constexpr int kLeftSide = 0;
  static constexpr int kRightSide = 1;
  // Share of the remaining offset gap closed per second (capped at all of it in one frame).
  static constexpr float kOffsetRate = 2.0f;

  // The captain.
  engine::Ref<engine::Transform> target;
  // Ship-local offsets: the normal one and those for a battle on the left and on the right.
  engine::Vec3 offset{0};
  engine::Vec3 leftOffset{0};
  engine::Vec3 rightOffset{0};
  // At an island stop: the offset and the turn (Euler angles, world-local) for an island on the
  // right; an island on the left mirrors both.
  engine::Vec3 plunderOffset{0};
  engine::Vec3 plunderAngles{0};
  // In a battle on the right: the turn (Euler angles, world-local) onto the enemy alongside; a
  // battle on the left mirrors it.
  engine::Vec3 battleAngles{0};
  engine::Vec3 currentOffset{0};
  engine::Vec3 targetOffset{0};
  // The camera's turn in the world-local frame: as placed, and eased toward the island's view.
  engine::Quat baseRotation{1, 0, 0, 0};
  engine::Quat currentRotation{1, 0, 0, 0};

  void Fields(engine::FieldVisitor& v) override {
    v("target", target);
    v("offset", offset);
    v("leftOffset", leftOffset);
    v("rightOffset", rightOffset);
    v("plunderOffset", plunderOffset);
    v("plunderAngles", plunderAngles);
    v("battleAngles", battleAngles);
  }

  void Start() override;
  void LateUpdate() override;

 protected:
  // The side of the sea battle the ship is stopped at (kLeftSide, kRightSide), or none; the
  // side view holds until she sails on, so a won fight is watched to the end.
  virtual std::optional<int> BattleSide() const;
  // The side of the island the ship is stopped at (kLeftSide, kRightSide), or none.
  virtual std::optional<int> IslandSide() const;

 private:
  void OnLevelFailed();
};

}  // namespace game
