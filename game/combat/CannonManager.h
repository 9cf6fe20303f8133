// CannonManager: the registry through which the crew finds a free cannon on the battle's side, an
// empty one to reload, and the nearest ball source that holds balls.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/MonoSingleton.h"

namespace game {

class BaseBallSource;
class CannonShipPart;

class CannonManager : public MonoSingleton<CannonManager> {
  ENGINE_COMPONENT(CannonManager)

 public:
  // Opened deck cannons no gunner holds, by side (right: world x > 0).
  std::vector<engine::Ref<CannonShipPart>> leftUnmannedCannons;
  std::vector<engine::Ref<CannonShipPart>> rightUnmannedCannons;
  // Cannons waiting to be reloaded.
  std::vector<engine::Ref<CannonShipPart>> emptyCannons;
  // Opened ball sources, in registration order.
  std::vector<engine::Ref<BaseBallSource>> cannonballSources;
  // Scratch list of RequestBallSource, kept so a request does not allocate.
  std::vector<BaseBallSource*> availableCannonballSources;

  // Follows the ball sources opening and closing.
  void Awake() override;

  // Each cannon is listed once: adding one already listed does nothing.
  void AddUnmannedCannon(CannonShipPart& c);
  void RemoveUnmannedCannon(CannonShipPart& c);
  void AddEmptyCannon(CannonShipPart& c);
  void RemoveEmptyCannon(CannonShipPart& c);
  void AddBallSource(BaseBallSource& s);
  void RemoveBallSource(BaseBallSource& s);
  // A random free cannon of the battle's side, taken off its list; none outside a battle or when
  // that side has none.
  CannonShipPart* RequestUnmannedCannon();
  // A random cannon waiting for a ball, taken off the list; none when nothing waits.
  CannonShipPart* RequestEmptyCannon();
  // The nearest source that holds balls, the earlier registered on equal distances. None when no
  // source holds balls: the caller waits or gives up.
  BaseBallSource* RequestBallSource(const engine::Vec3& position);

 private:
  std::vector<engine::Ref<CannonShipPart>>& SideOf(const CannonShipPart& c);
};

}  // namespace game
