// The day of play, which the session and everything below the ship read without naming the voyage
// manager: the manager that plays the DayCounter role answers while it lives; a second one does not
// take the role; without one, the store's count does.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/DayOfPlay.h"
#include "game/core/Role.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

class DayOfPlayTest : public gametest::GameFixture {
 protected:
  VoyageManager* Manager(const char* name) { return GameObject::Create(name)->AddComponent<VoyageManager>(); }
};

TEST_F(DayOfPlayTest, IsTheStoresCountWithoutAVoyageManagerAndTheLiveManagersWhileOneIsAwake) {
  Prefs::SetInt(kCumulativeVoyagesKey, 2);
  EXPECT_EQ(CurrentDay(), 3);
  EXPECT_EQ(Role<DayCounter>::Get(), nullptr);

  VoyageManager* voyages = Manager("Voyages");
  EXPECT_EQ(CurrentDay(), 3) << "the manager read the store's count when it woke";
  voyages->cumulativeVoyages = 6;
  EXPECT_EQ(CurrentDay(), 7) << "the live count, before the store has it";

  Destroy(&voyages->gameObject());
  engine.Step(kDt);
  EXPECT_EQ(Role<DayCounter>::Get(), nullptr) << "the role ends with the manager";
  EXPECT_EQ(CurrentDay(), 3);
}

TEST_F(DayOfPlayTest, ASecondVoyageManagerLeavesTheDayToTheFirstAndALaterOneTakesItOver) {
  VoyageManager* first = Manager("Voyages");
  first->cumulativeVoyages = 4;
  Manager("Copy")->cumulativeVoyages = 9;
  engine.Step(kDt);
  EXPECT_EQ(CurrentDay(), 5) << "the copy removed itself without taking the role";

  Destroy(&first->gameObject());
  engine.Step(kDt);
  VoyageManager* next = Manager("NextStage");
  next->cumulativeVoyages = 1;
  EXPECT_EQ(Role<DayCounter>::Get(), next);
  EXPECT_EQ(CurrentDay(), 2);
}

}  // namespace
