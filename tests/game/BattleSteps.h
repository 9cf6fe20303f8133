// The steps a player takes in a sea battle on the shipped stage, each by touch: balls fetched from
// the pile, a deck cannon loaded and fired through its "Shoot" prompt, the swivel cannon's magazine
// filled, the swivel manned and left, the treasure claimed; and a whole fight made of them. Objects
// are found by name, wherever the deck's layout puts them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "game/combat/CannonController.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/economy/StorageBallSource.h"
#include "game/player/PlayerController.h"
#include "game/player/StackController.h"
#include "game/screens/VictoryCanvasManager.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/game/StageFixture.h"

namespace gametest {

// The shipped stage with the steps of a sea battle, for tests that play through the days' battles.
class BattleFixture : public StageFixture {
 protected:
  using StageFixture::StepUntil;
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds && !done(); t += kDt) engine.Step(kDt);
    return done();
  }

  // Sailing: on past the day's islands before its battle, each left on the sail button once the ship
  // has stopped, until she stops for the battle (or `seconds` have gone by).
  void SailPastIslandsToBattle(double seconds = 240) {
    for (double t = 0; t < seconds && state() != State::ShipBattle; t += kDt) {
      engine.Step(kDt);
      if (state() != State::Plundering) continue;
      engine.RunFor(2.0, kDt);
      TapSail();
    }
  }

  static game::ShipBattleVoyage& Battle() { return *game::ShipBattleVoyage::Current(); }
  static bool RightSide() { return Battle().side == game::ShipBattleVoyage::Side::Right; }
  static bool EnemyFiring() {
    const game::EnemyShipController* enemy = Battle().activeEnemyShip.Get();
    return enemy && enemy->enemyShoot;
  }
  static game::StackController& Carried() { return *game::PlayerController::instance->stack; }
  // The bought deck cannon on the battle's side.
  static game::CannonShipPart& DeckGun() {
    return *Ship()
                .Find(RightSide() ? "CannonStarboard" : "CannonPort")
                ->gameObject()
                .GetComponent<game::CannonShipPart>();
  }
  static const engine::Transform& Swivel() {
    return *Ship().Find(RightSide() ? "CaptainCannonStarboard" : "CaptainCannonPort");
  }
  static game::CannonController& SwivelGun() {
    return *Swivel().Find("Gun")->gameObject().GetComponent<game::CannonController>();
  }
  static game::StorageBallSource& Magazine() {
    return *Swivel().Find("Magazine")->gameObject().GetComponent<game::StorageBallSource>();
  }

  // At the harbor: stands on the pad of the deck cannon `gun` ("CannonPort", "CannonStarboard")
  // until it is bought.
  void BuyDeckGun(const std::string& gun) {
    auto& pad =
        *Ship().Find(gun + "/" + gun + "Area")->gameObject().GetComponent<game::UpgradeAreaController>();
    ASSERT_TRUE(WalkTo(pad.transform().position(), 0.3f)) << "to the pad of " << gun;
    ASSERT_TRUE(StepUntil([&] { return pad.GetLevel() == 1; }, 10))
        << gun << " bought by standing on its pad";
    ASSERT_TRUE(Ship().Find(gun)->gameObject().GetComponent<game::CannonShipPart>()->isActive);
  }
  // Walks to `at` until the prompt of `kind` comes up; a captain who was already in the spot's area
  // when the battle began (standing on a cannon's pad) steps away and back in, as a player does.
  void StepInto(const engine::Vec3& at, Kind kind) {
    auto shown = [kind] { return Prompt(kind).isShown; };
    ASSERT_TRUE(WalkToward(at, 0.2f, 20, shown)) << "to the " << engine::EnumName(kind) << " prompt's spot";
    if (StepUntil(shown, 0.5)) return;
    engine::Vec3 away = Ship().Find("BallPile")->position();
    if (glm::length(away - at) < 1.5f) away = Ship().Find("PlayerSpawn")->position();
    ASSERT_TRUE(WalkTo(away, 0.3f)) << "away from the spot";
    ASSERT_TRUE(WalkToward(at, 0.2f, 20, shown));
    ASSERT_TRUE(StepUntil(shown, 0.5)) << engine::EnumName(kind) << " prompt";
  }
  // Walks to the ball pile and stands there until his arms are full.
  void FetchBalls() {
    ASSERT_TRUE(WalkToward(Ship().Find("BallPile")->position(), 0.2f, 20, [] { return Carried().IsFull(); }))
        << "to the ball pile";
    ASSERT_TRUE(StepUntil([] { return Carried().IsFull(); }, 2)) << "balls picked up at the pile";
  }
  // Carries a ball into the deck cannon's area, where it goes in.
  void LoadDeckGun() {
    game::CannonShipPart& gun = DeckGun();
    if (gun.readyToShoot) return;
    ASSERT_FALSE(Carried().IsEmpty()) << "no ball to load";
    ASSERT_TRUE(WalkToward(gun.usePoint->position(), 0.2f, 20, [&] { return gun.readyToShoot; }))
        << "to the cannon";
    ASSERT_TRUE(StepUntil([&] { return gun.readyToShoot; }, 1)) << "loaded";
  }
  // Taps `element` once a press would act and it holds still on screen: a prompt over a deck
  // object shakes with the camera after each shot, and a finger lifted where it no longer is
  // presses nothing.
  void TapWhenSteady(const engine::GameObject& element, double seconds = 6) {
    engine::Vec2 last{-1000, -1000};
    auto steady = [&] {
      engine::Vec2 at{0, 0};
      const bool placed = testtouch::Finger::CentreOf(element, at);
      const bool still = placed && glm::length(at - last) < 2.0f;
      last = at;
      return still && bool(testtouch::Finger::Enabled(element));
    };
    ASSERT_TRUE(StepUntil(steady, seconds)) << testtouch::Finger::Enabled(element).message();
    Tap(element);
  }
  // At the loaded deck cannon, taps "Shoot" `shots` times; every shot lands at once. With balls in
  // his arms he loads it again after each.
  void FireDeckGun(int shots = 1) {
    game::CannonShipPart& gun = DeckGun();
    ASSERT_NO_FATAL_FAILURE(StepInto(gun.usePoint->position(), Kind::Shoot));
    const engine::GameObject& shoot = Prompt(Kind::Shoot).button->gameObject();
    for (int shot = 0; shot < shots && !Battle().dead; ++shot) {
      const float health = Battle().health;
      ASSERT_NO_FATAL_FAILURE(TapWhenSteady(shoot));
      EXPECT_FLOAT_EQ(health - Battle().health, game::CannonShipPart::kPlayerDamage)
          << "shot " << shot << " landed";
    }
  }
  // Stands at the swivel's magazine until every carried ball is in it (or it is full).
  void FillMagazine() {
    game::StorageBallSource& magazine = Magazine();
    auto filled = [&] { return Carried().IsEmpty() || magazine.currentBallCount >= magazine.maxBallCount; };
    ASSERT_TRUE(WalkToward(magazine.transform().position(), 0.2f, 20, filled)) << "to the magazine";
    ASSERT_TRUE(StepUntil(filled, 2)) << "balls into the magazine";
  }
  // Steps into the swivel's area once the enemy fires and takes the gun through "CptCannonEnter".
  void ManSwivel() {
    ASSERT_TRUE(StepUntil([] { return EnemyFiring(); }, 10)) << "the enemy opens fire";
    ASSERT_NO_FATAL_FAILURE(StepInto(Swivel().Find("UsePoint")->position(), Kind::CptCannonEnter));
    ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CptCannonEnter).button->gameObject(), 2));
    ASSERT_TRUE(StepUntil([] { return SwivelGun().inUse; }, 2)) << "manned";
  }
  // On the swivel: a drag on the free screen that swings the barrel onto the nearest intact patch of
  // her hull, a second drag to correct once it has swung, and the gun left to settle. The ball leaves a
  // little below the sight and drops into her hull box.
  void AimSwivel() {
    const game::EnemyTarget* patch = nullptr;
    const engine::Vec3 from = SwivelGun().cannonBarrel->position();
    for (const engine::Ref<game::EnemyTarget>& t : Battle().enemyTargetController->validTargets)
      if (t && !t->isCannonTarget && !t->broken &&
          (!patch ||
           glm::length(t->transform().position() - from) < glm::length(patch->transform().position() - from)))
        patch = t.Get();
    if (!patch) return;
    const engine::Vec3 aim = patch->transform().position();
    const engine::Transform& mount = SwivelGun().transform();
    auto angles = [&](engine::Vec3 d) {
      d = mount.InverseTransformDirection(d);
      return engine::Vec2{glm::degrees(std::atan2(d.x, d.z)),
                          glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)))};
    };
    const float pixelsPerDegree = static_cast<float>(engine::Screen::width()) / SwivelGun().sensitivity;
    for (int pass = 0; pass < 2; ++pass) {
      const engine::Vec2 turn = angles(aim - from) - angles(SwivelGun().cannonBarrel->forward());
      const engine::Vec2 press = JoystickSpot();
      finger.Drag(press, press + turn * pixelsPerDegree, 0.3);
      engine.RunFor(0.6, kDt);
    }
  }
  // Stays on the swivel until its magazine is spent or the enemy sinks.
  void FireSwivelDry(double seconds = 20) {
    StepUntil([] { return Magazine().currentBallCount == 0 || Battle().dead; }, seconds);
    engine.RunFor(0.7, kDt);  // the last ball on its way
  }
  // Taps "CptCannonLeave" and waits until he walks again; once she has sunk the gun puts him off
  // by itself.
  void LeaveSwivel() {
    if (!Battle().dead) {
      ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::CptCannonLeave).button->gameObject(), 2));
    }
    ASSERT_TRUE(StepUntil([] { return !SwivelGun().inUse; }, 2)) << "off the swivel";
    engine.RunFor(0.25, kDt);
  }
  // One round as a player plays it: an armful of balls, the deck cannon (when bought) fired twice
  // (he loads it from his arms after each shot), the rest into the swivel's magazine and fired from it.
  void FightRound() {
    ASSERT_NO_FATAL_FAILURE(FetchBalls());
    if (DeckGun().isActive) {
      ASSERT_NO_FATAL_FAILURE(LoadDeckGun());
      ASSERT_NO_FATAL_FAILURE(FireDeckGun(2));
      if (Battle().dead) return;
    }
    ASSERT_NO_FATAL_FAILURE(FillMagazine());
    ASSERT_NO_FATAL_FAILURE(ManSwivel());
    const float health = Battle().health;
    AimSwivel();  // it fires from the moment he is on it
    FireSwivelDry();
    EXPECT_LT(Battle().health, health) << "the swivel's balls strike her";
    ASSERT_NO_FATAL_FAILURE(LeaveSwivel());
  }
  // Fights rounds until the enemy sinks, for at most `seconds` of game time; the seconds it took.
  double FightToVictory(double seconds = 60) {
    const double start = engine.time().time;
    while (!Battle().dead && engine.time().time - start < seconds && !::testing::Test::HasFatalFailure()) {
      FightRound();
    }
    return engine.time().time - start;
  }

  // The victory panel's plain claim, tapped once it is offered.
  void ClaimPlainly() {
    engine::GameObject& claim = Object("Canvas/Screens/Victory/Panel/Claim");
    ASSERT_TRUE(finger.TapWhenPressable(claim, game::VictoryCanvasManager::kRegularClaimDelay + 1))
        << "CLAIM";
    engine.RunFor(2.0, kDt);  // the coins fly to the counter
  }
  // The battle the ship has stopped for, fought until she sinks (within `seconds`), her treasure
  // claimed plainly, and the sail set again once SET SAIL is offered.
  void WinAndSailOn(double seconds = 60) {
    const double took = FightToVictory(seconds);
    const std::string& name = Battle().gameObject().name;
    ASSERT_TRUE(Battle().dead) << name << " still had " << Battle().health << " hit points after " << took
                               << " s";
    // The fight's numbers, in the test report, for tuning the battles.
    ::testing::Test::RecordProperty(name + "_seconds_to_win", std::to_string(took));
    ::testing::Test::RecordProperty(name + "_ship_health_left",
                                    std::to_string(game::PlayerShipHealthManager::instance->currentHealth));
    ASSERT_NO_FATAL_FAILURE(ClaimPlainly());
    ASSERT_TRUE(finger.StepUntilPressable(Object("Canvas/SailButton"), 2.0)) << "SET SAIL offered again";
    TapSail();
    ASSERT_TRUE(StepUntil(State::Voyaging, 3)) << "under way again";
  }
};

}  // namespace gametest
