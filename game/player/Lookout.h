// Lookout: what the captain's lookout from the crow's nest needs of the goods above him. The stage's
// spawner (LookoutSpawner, a role) sends floating goods while he is up there; a tap collector
// (LookoutCollector, on the object his interaction handler names) listens while he sits in the nest.
#pragma once

namespace game {

class LookoutSpawner {
 public:
  virtual ~LookoutSpawner() = default;
  // Starts the spawn loop; while it runs, a second start does nothing.
  virtual void StartSpawning() = 0;
  // Ends the loop and clears what it spawned; nothing when it does not run.
  virtual void StopSpawning() = 0;
};

class LookoutCollector {
 public:
  virtual ~LookoutCollector() = default;
  // Switches tap collection on or off; switching to the present state does nothing.
  virtual void ToggleState(bool state) = 0;
};

}  // namespace game
