// A whole day on the shipped stage: the ship sails in and moors, the sail button sends it out,
// it stops at each island until the button is tapped again, and it comes home on the next day.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;
using State = PlayerShipManager::ShipMovementState;

namespace {
class SailingDayTest : public gametest::GameFixture {
 protected:
  void SetUp() override {
    Camera::SetScreenSize(540, 960);
    events().SetScreenSize({540, 960});
    ASSERT_TRUE(InstallGame(engine, AppOptions{}));
    engine.RunFor(5.5, kDt);
    ASSERT_TRUE(PlayerShipManager::instance);
    Press({270, 900});  // the first touch starts the session
  }
  ui::EventSystem& events() { return engine.Module<ui::EventSystem>(); }
  void Press(Vec2 at) {
    events().PointerDown(at, 0);
    events().PointerUp(at, 0);
    engine.Step(kDt);
  }
  // The sail button sits bottom-centre: 635 of 1920 reference pixels up, on a 540-wide screen.
  void TapSail() { Press({270, 635.0f * 540.0f / 1080.0f}); }
  State state() const { return PlayerShipManager::instance->movementState; }
  bool StepUntil(State wanted, double seconds) {
    for (double t = 0; t < seconds; t += kDt) {
      if (state() == wanted) return true;
      engine.Step(kDt);
    }
    return state() == wanted;
  }
};
}  // namespace

TEST_F(SailingDayTest, TheShipSailsInMoorsAndSailsADayBackToTheHarbor) {
  int harborArrivals = 0;
  PlayerShipManager::instance->HarborEnteredEvent.Add([&] { ++harborArrivals; });
  for (double t = 0; t < 20 && harborArrivals == 0; t += kDt) engine.Step(kDt);
  ASSERT_EQ(harborArrivals, 1) << "the launch sails the ship into the harbor";
  EXPECT_EQ(state(), State::IdleAtHarbor);
  EXPECT_EQ(VoyageManager::instance->GetDay(), 1);
  harborArrivals = 0;

  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5)) << "the sail button leaves the harbor";
  int stops = 0;
  for (double t = 0; t < 240 && harborArrivals == 0; t += kDt) {
    if (state() == State::Plundering) {
      ++stops;
      engine.RunFor(2.0, kDt);  // the ship slows to a stop before the button is offered
      TapSail();  // sail on from the island
      ASSERT_NE(state(), State::Plundering) << "the sail button leaves the island";
    }
    engine.Step(kDt);
  }
  EXPECT_EQ(harborArrivals, 1) << "every voyage ends at the harbor";
  EXPECT_GE(stops, 1);
  EXPECT_LE(stops, 3);
  EXPECT_EQ(VoyageManager::instance->GetDay(), 2);
  EXPECT_EQ(Prefs::GetInt("vm_cumulativeVoyages", 0), 1);
  EXPECT_TRUE(StepUntil(State::IdleAtHarbor, 20));
}
