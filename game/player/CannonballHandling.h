// CannonballHandling: what the captain needs of the cannons he loads and of the cannonball sources he
// takes balls from and fills. Both sit above him and take these roles on the rigid bodies he touches.
#pragma once

namespace game {

// What the captain needs of a deck cannon to load it. The cannon ship part takes this role when it
// lands (the captain finds it on the rigid body he touches).
class CannonLoading {
 public:
  virtual ~CannonLoading() = default;
  // Its object is shown and its ship part bought.
  virtual bool IsLoadable() const = 0;
  virtual bool IsReadyToShoot() const = 0;
  virtual void Reload() = 0;
};

// What the captain needs of a cannonball source: balls to take, or for a cannon's magazine, room for
// the ones he carries. The ball sources take this role (the captain finds one on the body he touches).
class CannonballSource {
 public:
  virtual ~CannonballSource() = default;
  virtual bool HasBalls() = 0;
  virtual void RemoveBall() = 0;
  // Takes one carried ball; false when this source takes none back or is full.
  virtual bool StoreBall() { return false; }
};

}  // namespace game
