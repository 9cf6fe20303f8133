// The player's ship's hit points in a sea battle: the spots that share them, breaking and repairing,
// the cannon spots, which spots face the enemy (the battle's side, the hull door, spots still broken),
// the crew's waiting list, sinking, docking, the battle's bars, the unit health bar and the doors.
// A small sea of its own: the ship sails into a battle area and stops there as in the game.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/activities/MiddleDoorController.h"
#include "game/combat/BattleHPBarManager.h"
#include "game/combat/CannonRepairTarget.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/HealthBarController.h"
#include "game/combat/PlayerShipHealthManager.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/combat/SurfaceRepairTarget.h"
#include "game/core/GameManager.h"
#include "game/player/BaseUnit.h"
#include "game/player/WalkableAreaManager.h"
#include "game/ship/ShipVisibilityManager.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using game::BaseRepairTarget;
using game::PlayerShipHealthManager;
using game::ShipBattleVoyage;
using game::ShipType;
using game::SurfaceRepairTarget;
using Side = game::ShipBattleVoyage::Side;

namespace gametest {
namespace {

// A unit with hit points and nothing else.
class TestUnit : public game::BaseUnit {
  ENGINE_COMPONENT(TestUnit)
};

// The deck top and the upper visibility limit of the fixture's sloop.
constexpr float kDeck = 0.8f;
// Below the visibility limit of 0.5, so a spot at this height counts as a lower one, while the
// deck at 0.8 lies above the limit.
constexpr float kHullLevel = 0.2f;
constexpr float kUpperLimit = 0.5f;

// A sloop of 100 hit points, a game manager and the health manager, with no spots yet. A test adds
// its spots first and then calls EnterBattle, since the battle's start is when the hit points are
// shared out among the spots that take part.
class ShipHealthTest : public ShipSceneFixture {
 protected:
  ShipHealthTest() {
    BuildShip({ShipType::Sloop});
    sloop = hulls[0];
    sloop->health = 100;
    sloop->upperVisbilityLimit = Point(&sloop->gameObject(), "UpperLimit", {0, kUpperLimit, 0});
    RecordShipEvents();
    GameObject* managers = GameObject::Create("Managers");
    game = managers->AddComponent<game::GameManager>();
    // Set by hand because no stage is launched here; the sinking test relies on it being true
    // beforehand to see it cleared.
    game->isLevelActive = true;
    failed = 0;
    // Counts how often the level fails, so a ship reported sunk twice would show as 2.
    game->LevelFailedEvent.Add([this] { ++failed; });
    health = GameObject::Create("ShipHealth")->AddComponent<PlayerShipHealthManager>();
    // A ratio between 0 and 1 keeps both cannons and surface spots in the draw; the ratio test
    // overrides it.
    health->cannonTargetRatio = 0.3f;
  }

  // A deck or hull spot under the sloop at ship position `at`, with its area, decals and marker.
  SurfaceRepairTarget* Spot(const std::string& name, const Vec3& at) {
    GameObject* go = GameObject::Create(name, &sloop->transform());
    // Built inactive and switched on at the end, so the spot finds its collider, cradle, decals
    // and marker in place when it starts.
    go->SetActive(false);
    go->transform().SetLocalPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, so physics does not pull the spot off the ship it is a child
    // of.
    body->isKinematic = true;
    body->useGravity = false;
    auto* box = go->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {1, 1.8f, 1};
    auto* spot = go->AddComponent<SurfaceRepairTarget>();
    GameObject* cradle = GameObject::Create("Cradle", &go->transform());
    // The cradle is the parent of both decals and the marker, so switching this one object shows
    // or hides them together.
    spot->meshCradle = cradle;
    spot->deckVisual = GameObject::Create("DeckDecal", &cradle->transform());
    spot->hullVisual = GameObject::Create("HullDecal", &cradle->transform());
    spot->marker = &GameObject::Create("Marker", &cradle->transform())->transform();
    go->SetActive(true);
    return spot;
  }
  // Spots lie two units apart along the ship from z = -3: four of them stand at -3, -1, 1 and 3.
  std::vector<SurfaceRepairTarget*> DeckSpots(int n) {
    std::vector<SurfaceRepairTarget*> out;
    for (int i = 0; i < n; ++i)
      out.push_back(Spot("Deck" + std::to_string(i), {0, kDeck, -3.0f + 2.0f * static_cast<float>(i)}));
    return out;
  }

  // A deck cannon with its spot.
  game::CannonRepairTarget* CannonSpot(float x) {
    // Returns the spot and leaves the cannon itself in `cannon`. A second call would overwrite
    // that member, so a test with two cannons has to keep the first one itself.
    GameObject* go = GameObject::Create("Cannon", &sloop->transform());
    go->transform().SetLocalPosition({x, kDeck, 0});
    cannon = go->AddComponent<game::CannonShipPart>();
    GameObject* spotGo = GameObject::Create("Spot", &go->transform());
    spotGo->SetActive(false);
    spotGo->AddComponent<Rigidbody>()->isKinematic = true;
    auto* spot = spotGo->AddComponent<game::CannonRepairTarget>();
    spotGo->SetActive(true);
    return spot;
  }

  // The hull door: two leaves, an obstacle and, unless `withPad` is false, the pad that sells it.
  game::MiddleDoorController* Door(bool withPad) {
    // Each call makes a new door and hands it to the sloop, so after two calls the ship answers
    // for the later one.
    GameObject* go = GameObject::Create("HullDoor", &sloop->transform());
    go->SetActive(false);
    auto* door = go->AddComponent<game::MiddleDoorController>();
    door->leftDoor = &GameObject::Create("Left", &go->transform())->transform();
    door->rightDoor = &GameObject::Create("Right", &go->transform())->transform();
    door->obstacle = GameObject::Create("Obstacle", &go->transform());
    if (withPad) {
      GameObject* padGo = GameObject::Create("UpgradeArea", &go->transform());
      auto* pad = padGo->AddComponent<game::UpgradeAreaController>();
      // With the ship's type in front this becomes the store key Sloop_HullDoor_currentLevel,
      // which the hull tests fill in to have the door already bought.
      pad->saveName = "HullDoor";
      pad->upgradeCosts = {60};
      pad->visualCradle = &GameObject::Create("Visual", &padGo->transform())->transform();
    }
    go->SetActive(true);
    sloop->hullDoor = door;
    return door;
  }

  // Puts a battle 12 ahead and sails into it; returns once the ship has stopped there.
  ShipBattleVoyage* EnterBattle(Side side, float enemyHealth = 30) {
    GameObject* area = BuildSeaArea("Battle", {0, 0, 0});
    // Switched off while it is moved and given its side and hit points, so the battle is complete
    // before the ship can meet it.
    area->SetActive(false);
    area->transform().SetPosition({0, 0, 12});
    battle = area->AddComponent<ShipBattleVoyage>();
    battle->side = side;
    battle->health = enemyHealth;
    area->SetActive(true);
    // Forgets earlier events, so the wait below ends on this battle's entry and not on one
    // recorded before.
    events.clear();
    EXPECT_GT(StepUntilEvent("ShipBattleEntered", 2000), 0);
    return battle;
  }
  // Sails on from the battle and, on a second call, meets the next one further on.
  void LeaveBattle() {
    // The ship leaves the area and a step passes before the area is destroyed. Afterwards `battle`
    // points at a destroyed object until EnterBattle sets it again.
    ship->LeaveVoyageArea();
    engine.Step(kDt);
    Destroy(&battle->gameObject());
    engine.Step(kDt);
  }

  // Every spot the enemy picks in `draws` requests.
  std::set<BaseRepairTarget*> Shot(int draws = 200) {
    // The picks are random, so the set is gathered over many requests. With a cannon ratio of 0.3,
    // missing the gun in 200 draws has a chance of 0.7^200, as good as none. With no mark left the
    // set holds a null pointer.
    std::set<BaseRepairTarget*> picked;
    for (int i = 0; i < draws; ++i) picked.insert(health->RequestIntactTargetForShooting());
    return picked;
  }

  RecordingShip* sloop = nullptr;
  game::GameManager* game = nullptr;
  PlayerShipHealthManager* health = nullptr;
  // The latest battle made by EnterBattle.
  ShipBattleVoyage* battle = nullptr;
  game::CannonShipPart* cannon = nullptr;
  int failed = 0;
};

TEST_F(ShipHealthTest, FourSpotsShareTheHundredHitPointsAndTheThirdHitOfTenBreaksOneAndCostsThirty) {
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(4);
  EnterBattle(Side::Right);
  EXPECT_EQ(health->surfaceRepairables, 4);
  // 100 hit points over four spots make 25 for each.
  for (SurfaceRepairTarget* s : spots) EXPECT_FLOAT_EQ(s->maxHealth, 25);
  SurfaceRepairTarget* hit = spots[1];
  EXPECT_FALSE(hit->meshCradle->activeSelf()) << "no decal before the first hit";
  // The return value tells whether the spot is broken after the hit: 10 and 20 are within its 25,
  // so the first two hits answer false.
  EXPECT_FALSE(hit->TakeDamage(10));
  EXPECT_TRUE(hit->exposed);
  EXPECT_TRUE(hit->meshCradle->activeSelf()) << "the decal and marker show from the first hit";
  EXPECT_TRUE(hit->deckVisual->activeSelf());
  EXPECT_FALSE(hit->hullVisual->activeSelf());
  EXPECT_FALSE(hit->TakeDamage(10));
  EXPECT_TRUE(hit->TakeDamage(10)) << "30 > 25";
  EXPECT_TRUE(hit->broken);
  // The ship loses the full 30 that was dealt, not the 25 the spot could hold, because the damage
  // is passed on hit by hit.
  EXPECT_FLOAT_EQ(health->currentHealth, 70);
  EXPECT_TRUE(hit->TakeDamage(10)) << "a broken spot passes nothing on";
  EXPECT_FLOAT_EQ(health->currentHealth, 70);
  EXPECT_EQ(Shot().count(hit), 0u) << "a broken spot is not shot at";

  hit->RepairPart();
  EXPECT_FLOAT_EQ(health->currentHealth, 100) << "the 30 it soaked come back";
  EXPECT_FALSE(hit->exposed);
  EXPECT_FALSE(hit->broken);
  EXPECT_FALSE(hit->meshCradle->activeSelf());
  EXPECT_EQ(Shot().count(hit), 1u) << "whole again, it is a mark once more";
  hit->RepairPart();
  EXPECT_FLOAT_EQ(health->currentHealth, 100) << "a spot not exposed gives nothing";
}

TEST_F(ShipHealthTest, RepairsGiveBackWhatTheSpotsSoakedButNeverMoreThanTheShipsHitPoints) {
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(4);
  EnterBattle(Side::Right);
  health->invulnerable = true;
  // Each hit of 40 is above a spot's 25 and breaks it. The ship goes 100, 60, 20, and the third
  // hit would take her below zero, so she is held at 1 through the third and fourth.
  for (SurfaceRepairTarget* s : spots) s->TakeDamage(40);
  EXPECT_FLOAT_EQ(health->currentHealth, 1) << "while invulnerable a sinking hit leaves 1";
  EXPECT_FALSE(health->dead);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(health->RequestIntactTargetForShooting(), nullptr) << "every spot broken";
  spots[0]->RepairPart();
  // One spot gives back the 40 it soaked on top of the 1 left, even though the four hits together
  // cost the ship only 99.
  EXPECT_FLOAT_EQ(health->currentHealth, 41);
  spots[1]->RepairPart();
  spots[2]->RepairPart();
  EXPECT_FLOAT_EQ(health->currentHealth, 100) << "41 + 80 is capped at the ship's 100";
}

TEST_F(ShipHealthTest, ACannonHitBreaksTheCannonEveryTimeAndNeverTouchesTheHitPoints) {
  game::CannonRepairTarget* gun = CannonSpot(1.4f);
  int broken = 0;
  // Counts the cannon's own breaking, which has to follow each hit even when the cannon is already
  // broken.
  cannon->BrokenEvent.Add([&broken] { ++broken; });
  EnterBattle(Side::Right);
  ASSERT_EQ(health->RequestIntactTargetForShooting(), gun) << "the only mark";
  for (int hit = 1; hit <= 3; ++hit) {
    EXPECT_TRUE(gun->TakeDamage(10));
    EXPECT_EQ(broken, hit);
  }
  EXPECT_FLOAT_EQ(health->currentHealth, 100);
  EXPECT_FALSE(gun->exposed) << "a cannon spot never waits for the crew";
  // The crew's list stays empty because a cannon spot does not list itself when it is hit.
  EXPECT_EQ(health->RequestTargetForRepairing(), nullptr);
  EXPECT_EQ(health->RequestIntactTargetForShooting(), gun) << "still a mark after every hit";
}

// The two flags say which kind of spot must turn up at least once among the drawn marks.
struct RatioCase {
  float ratio;
  bool cannonsShot;
  bool spotsShot;
};

class CannonRatioTest : public ShipHealthTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(CannonRatioTest, TheRatioDecidesHowOftenTheEnemyGoesForACannon) {
  const RatioCase c = GetParam();
  health->cannonTargetRatio = c.ratio;
  game::CannonRepairTarget* gun = CannonSpot(1.4f);
  SurfaceRepairTarget* deck = DeckSpots(1)[0];
  EnterBattle(Side::Right);
  const std::set<BaseRepairTarget*> picked = Shot();
  // A set holds a spot at most once, so a count of 1 means it was picked at some time and 0 that
  // it was not picked in any draw.
  EXPECT_EQ(picked.count(gun) == 1, c.cannonsShot);
  EXPECT_EQ(picked.count(deck) == 1, c.spotsShot);
}

// At 0 and 1 one kind is left out altogether although it is a valid mark; at 0.3 both must appear.
INSTANTIATE_TEST_SUITE_P(Ratios, CannonRatioTest,
                         ::testing::Values(RatioCase{0.0f, false, true}, RatioCase{0.3f, true, true},
                                           RatioCase{1.0f, true, false}));

// Which spots face the enemy: the upper deck always, a hull spot on the battle's side once the door is open.
struct HullCase {
  // The battle's side as seen from the ship, which decides which of the two hull spots can be hit.
  Side side;
  int storedDoorLevel;  // the door's pad as an earlier launch left it
  bool portSpotShot;
  bool starboardSpotShot;
};

class HullSpotTest : public ShipHealthTest, public ::testing::WithParamInterface<HullCase> {};

TEST_P(HullSpotTest, HullSpotsTakePartOnlyOnTheBattlesSideAndOnlyThroughAnOpenDoor) {
  const HullCase c = GetParam();
  if (c.storedDoorLevel > 0) {
    // Stored before the door is built, because the pad takes its level from the store when it
    // starts. Level 1 with nothing left to pay is a door already bought.
    store.SetInt("Sloop_HullDoor_currentLevel", c.storedDoorLevel);
    store.SetInt("Sloop_HullDoor_resourceNeeded", 0);
  }
  game::MiddleDoorController* door = Door(true);
  SurfaceRepairTarget* deck = DeckSpots(1)[0];
  // Negative x is the ship's left and positive x her right. The spots work out onLeft and onLower
  // from their own position, which the next checks confirm.
  SurfaceRepairTarget* port = Spot("HullPort", {-1.2f, kHullLevel, 1});
  SurfaceRepairTarget* starboard = Spot("HullStarboard", {1.2f, kHullLevel, 1});
  EXPECT_TRUE(port->onLower && port->onLeft);
  EXPECT_TRUE(starboard->onLower && !starboard->onLeft);
  EXPECT_FALSE(deck->onLower);
  EnterBattle(c.side);
  EXPECT_EQ(door->isOpen, c.storedDoorLevel > 0);
  EXPECT_EQ(sloop->IsHullAvailable(), c.storedDoorLevel > 0);
  const std::set<BaseRepairTarget*> picked = Shot();
  EXPECT_EQ(picked.count(deck), 1u) << "the upper deck faces every battle";
  EXPECT_EQ(picked.count(port) == 1, c.portSpotShot);
  EXPECT_EQ(picked.count(starboard) == 1, c.starboardSpotShot);
  // The deck spot is in by itself or with one hull spot, so its share is 100 or 50 hit points.
  const int sharing = 1 + (c.portSpotShot ? 1 : 0) + (c.starboardSpotShot ? 1 : 0);
  EXPECT_EQ(health->surfaceRepairables, sharing);
  EXPECT_FLOAT_EQ(deck->maxHealth, 100.0f / static_cast<float>(sharing));
  // activeSelf is the decal's own flag and ignores its parents, so it tells which decal was chosen
  // even while the cradle around it is hidden.
  EXPECT_TRUE(port->hullVisual->activeSelf()) << "hull spots wear the hull decal";
  EXPECT_FALSE(port->deckVisual->activeSelf());
}

// With the door shut neither hull spot is a mark, whichever side the enemy is on; with it open
// exactly the one on her side is.
INSTANTIATE_TEST_SUITE_P(Sides, HullSpotTest,
                         ::testing::Values(HullCase{Side::Left, 1, true, false},
                                           HullCase{Side::Right, 1, false, true},
                                           HullCase{Side::Left, 0, false, false},
                                           HullCase{Side::Right, 0, false, false}));

TEST_F(ShipHealthTest, ARepairedSpotThatTookNoPartInTheBattleStaysOffTheEnemysList) {
  SurfaceRepairTarget* deck = DeckSpots(1)[0];
  SurfaceRepairTarget* hull = Spot("HullPort", {-1.2f, kHullLevel, 1});  // no door: the hull is shut
  EnterBattle(Side::Left);
  // The hit of 200 below would otherwise sink the ship and end the battle before the repairs.
  health->invulnerable = true;
  ASSERT_EQ(Shot(), (std::set<BaseRepairTarget*>{deck}));
  deck->TakeDamage(200);
  ASSERT_EQ(health->RequestIntactTargetForShooting(), nullptr);
  // A spot damaged some other way and mended now does not join this battle.
  hull->TakeDamage(5);
  hull->RepairPart();
  EXPECT_EQ(health->RequestIntactTargetForShooting(), nullptr);
  deck->RepairPart();
  // The deck spot was a mark when the battle began, so mending it brings it back, and the mended
  // hull spot is still left out.
  EXPECT_EQ(Shot(), (std::set<BaseRepairTarget*>{deck}));
}

TEST_F(ShipHealthTest, TheCrewIsHandedEachWaitingSpotOnceCannonsFirst) {
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(2);
  game::CannonRepairTarget* gun = CannonSpot(1.4f);
  EnterBattle(Side::Right);
  EXPECT_EQ(health->RequestTargetForRepairing(), nullptr) << "nothing waits";
  // Two hits of 5 stay under the spot's 50, so it waits for the crew exposed but not broken, and
  // the second hit must not list it again.
  spots[0]->TakeDamage(5);
  spots[0]->TakeDamage(5);
  // A crew member hands back a spot it did not finish, while it is still listed.
  health->PartExposed(*spots[0]);
  // A hit alone does not list a cannon, so it is handed in directly, and last, to show that its
  // place in front does not come from the order of listing.
  health->PartExposed(*gun);
  EXPECT_EQ(health->RequestTargetForRepairing(), gun) << "cannons first";
  // Each request takes the spot it returns off the list, which is why the next one comes back
  // empty.
  EXPECT_EQ(health->RequestTargetForRepairing(), spots[0]);
  EXPECT_EQ(health->RequestTargetForRepairing(), nullptr) << "listed once, however often handed back";
  EXPECT_TRUE(spots[0]->exposed) << "handing out a spot does not mend it";
}

TEST_F(ShipHealthTest, ASpotStillBrokenFromAnEarlierBattleIsLeftOutOfTheNext) {
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(4);
  EnterBattle(Side::Right);
  // 30 is above the share of 25, so the spot breaks and, with no repair, stays broken into the
  // next battle.
  spots[0]->TakeDamage(30);
  ASSERT_TRUE(spots[0]->broken);
  LeaveBattle();
  EnterBattle(Side::Left);
  // The shares are worked out again for the new battle: three whole spots now hold 100 / 3, about
  // 33.3 each.
  EXPECT_EQ(health->surfaceRepairables, 3);
  EXPECT_FLOAT_EQ(spots[1]->maxHealth, 100.0f / 3);
  EXPECT_EQ(Shot().count(spots[0]), 0u);
  spots[0]->RepairPart();
  EXPECT_EQ(Shot().count(spots[0]), 0u) << "mended during this battle it still took no part in it";
}

TEST_F(ShipHealthTest, DockingRepairsEveryExposedSpotAndRestoresTheirHitPoints) {
  // The harbour lies at z = 60, well beyond the battle at 12, so the ship meets the battle first
  // and docks after leaving it.
  BuildHarbor({6, 0, 60}, {ShipType::Sloop});
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(4);
  EnterBattle(Side::Right);
  spots[0]->TakeDamage(30);
  spots[1]->TakeDamage(10);
  spots[2]->TakeDamage(5);
  // 100 - 30 - 10 - 5 = 55. Only the first spot is broken; the other two are merely exposed, so
  // docking has to mend both kinds.
  ASSERT_FLOAT_EQ(health->currentHealth, 55);
  LeaveBattle();
  // The wait for the harbour must not be answered by an event from earlier in the voyage.
  events.clear();
  ASSERT_GT(StepUntilEvent("HarborEntered", 3000), 0);
  for (SurfaceRepairTarget* s : spots) {
    EXPECT_FALSE(s->exposed) << s->name();
    EXPECT_FALSE(s->broken) << s->name();
    EXPECT_FALSE(s->meshCradle->activeSelf()) << s->name();
  }
  EXPECT_FLOAT_EQ(health->currentHealth, 100);
}

TEST_F(ShipHealthTest, BelowZeroTheShipSinksWithHerDeckFailsTheLevelAndTakesNoMoreDamage) {
  // The walkable area is a separate object and not a child of the ship, so it has to be lowered
  // along with her.
  GameObject* areasGo = GameObject::Create("WalkableAreas");
  areasGo->AddComponent<game::WalkableAreaManager>();
  auto* visibility = GameObject::Create("DeckVisibility")->AddComponent<game::ShipVisibilityManager>();
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(2);
  EnterBattle(Side::Right);
  // Taken before she sinks, so the depth is measured from her own floating height.
  const float shipY = ship->transform().position().y;
  // Two spots hold 50 each. The 60 breaks the first, while the 40 leaves the second whole, so it
  // can still pass the last point on to the ship.
  spots[0]->TakeDamage(60);
  spots[1]->TakeDamage(40);
  EXPECT_FLOAT_EQ(health->currentHealth, 0) << "zero is still afloat";
  EXPECT_FALSE(health->dead);
  EXPECT_EQ(failed, 0);
  // One point takes the ship from 0 to below it, and that is what sinks her: the limit is below
  // zero, not zero itself.
  spots[1]->TakeDamage(1);
  EXPECT_TRUE(health->dead);
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(game->isLevelActive);
  EXPECT_FALSE(game->isLevelSuccessful);
  EXPECT_TRUE(visibility->block);
  // Part of the way through the sinking; together with the 1.6 seconds below it makes 3.1, by when
  // she has come to rest 20 lower.
  engine.RunFor(1.5, kDt);
  EXPECT_LT(ship->transform().position().y, shipY - 1) << "going down";
  engine.RunFor(1.6, kDt);
  EXPECT_NEAR(ship->transform().position().y, shipY - 20, 1e-3);
  EXPECT_NEAR(areasGo->transform().position().y, -20, 1e-3) << "the deck's walkable area goes with her";
  const float sunk = health->currentHealth;
  spots[0]->RepairPart();
  spots[1]->TakeDamage(5);
  health->TakeDamage(5);
  // The first spot returns the 60 it soaked. The hit on the second spot and the one dealt straight
  // to the ship are both ignored once she is dead.
  EXPECT_FLOAT_EQ(health->currentHealth, sunk + 60) << "a repair still gives back, a hit takes nothing";
  EXPECT_EQ(failed, 1);
}

// The battle's bars on a screen canvas: off screen until a battle shows them.
class BattleBarsTest : public ShipHealthTest {
 protected:
  // Builds the bars under an inactive root and switches it on last, when the panel and the three
  // images are already assigned.
  void BuildBars() {
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<ui::Canvas>();
    GameObject* root = GameObject::Create("BattleHPBars", &canvasGo->transform());
    root->SetActive(false);
    root->AddComponent<ui::RectTransform>()->Stretch();
    bars = root->AddComponent<game::BattleHPBarManager>();
    GameObject* cradleGo = GameObject::Create("Cradle", &root->transform());
    panel = cradleGo->AddComponent<ui::RectTransform>();
    panel->anchorMin = panel->anchorMax = {0.5f, 1};
    // With the pivot on the top edge and a height of 150, y = -150 is the shown place, and y = 150
    // puts the panel's lower edge exactly on the top of the screen, out of sight.
    panel->pivot = {0.5f, 1};
    panel->anchoredPosition = {0, -150};
    panel->sizeDelta = {760, 150};
    group = cradleGo->AddComponent<ui::CanvasGroup>();
    // Each image becomes a child of the cradle, so it slides with the panel and fades with the
    // panel's canvas group.
    auto fill = [&](const char* name) {
      GameObject* g = GameObject::Create(name, &cradleGo->transform());
      g->AddComponent<ui::RectTransform>();
      return g->AddComponent<ui::Image>();
    };
    bars->cradle = panel;
    bars->shipHPFillImage = fill("ShipFill");
    bars->enemyHPFillImage = fill("EnemyFill");
    bars->battleImage = fill("Banner");
    root->SetActive(true);
  }
  game::BattleHPBarManager* bars = nullptr;
  ui::RectTransform* panel = nullptr;
  ui::CanvasGroup* group = nullptr;
};

TEST_F(BattleBarsTest, TheBarsSlideInWithTheBannerFollowBothShipsAndStopEmptyAtTheEnemysEnd) {
  BuildBars();
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(2);
  // The panel was laid out at -150 and already stands at 150: switching the bars on reads the
  // shown place and moves the panel away from it.
  EXPECT_FLOAT_EQ(panel->anchoredPosition.y, 150) << "beyond the top edge until shown";
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EnterBattle(Side::Right, 40);
  bars->Show(*battle);
  engine.RunFor(0.6, kDt);
  EXPECT_GT(bars->battleImage->color.a, 0.99f) << "the banner flashes up";
  // 1.1 seconds since the showing, enough for the slide to end exactly on its shown place.
  engine.RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.y, -150);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  // 25 of the ship's 100 leaves 0.75, and the enemy's 10 of 40 gives 0.25. Both bars follow within
  // one step.
  spots[0]->TakeDamage(25);
  battle->health = 10;
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(bars->shipHPFillImage->fillAmount, 0.75f);
  EXPECT_FLOAT_EQ(bars->enemyHPFillImage->fillAmount, 0.25f);
  engine.RunFor(2.0, kDt);
  EXPECT_LT(bars->battleImage->color.a, 0.01f) << "and fades after two seconds";
  battle->health = -6;  // her last hit goes beyond her hit points
  engine.Step(kDt);
  // -6 of 40 would be a negative fill, so the bar is held at 0.
  EXPECT_FLOAT_EQ(bars->enemyHPFillImage->fillAmount, 0);
  // The override gives fractions directly and wins over both ships' hit points; 2.0 is held to a
  // full bar of 1.
  bars->OverrideHPBars(0.5f, 2.0f);
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(bars->shipHPFillImage->fillAmount, 0.5f);
  EXPECT_FLOAT_EQ(bars->enemyHPFillImage->fillAmount, 1);
  bars->Hide();
  engine.RunFor(1.1, kDt);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.y, 150);
  EXPECT_FLOAT_EQ(group->alpha, 0);
}

TEST_F(BattleBarsTest, TheBarsGoWhenTheShipSinks) {
  BuildBars();
  std::vector<SurfaceRepairTarget*> spots = DeckSpots(1);
  EnterBattle(Side::Left);
  bars->Show(*battle);
  engine.RunFor(1.1, kDt);
  // The single spot passes the whole 150 on to a ship of 100, so one hit sinks her.
  spots[0]->TakeDamage(150);
  ASSERT_TRUE(health->dead);
  // The bars count as hidden at once, while the panel still needs about a second to slide out.
  EXPECT_FALSE(bars->IsShown());
  engine.RunFor(1.1, kDt);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.y, 150);
  EXPECT_FLOAT_EQ(group->alpha, 0);
}

TEST_F(ShipHealthTest, ADoorWithoutAPadIsOpenFromTheStartAndALockedOneOpensWhenItsPadIsBought) {
  game::MiddleDoorController* free = Door(false);
  EXPECT_TRUE(free->isOpen);
  EXPECT_FALSE(free->obstacle->activeSelf());
  // Time for the leaves to swing fully open. They turn opposite ways, and the right one's -155
  // degrees reads as 205 because the angle comes back between 0 and 360.
  engine.RunFor(2.1, kDt);
  EXPECT_NEAR(free->leftDoor->localEulerAngles().z, 155, 0.01);
  EXPECT_NEAR(free->rightDoor->localEulerAngles().z, 360 - 155, 0.01);

  // This door takes the first one's place on the sloop, so the hull check below asks about the
  // locked one.
  game::MiddleDoorController* locked = Door(true);
  engine.Step(kDt);
  EXPECT_FALSE(locked->isOpen);
  EXPECT_FALSE(sloop->IsHullAvailable());
  EXPECT_TRUE(locked->obstacle->activeSelf());
  EXPECT_FALSE(sloop->IsHoldAvailable()) << "no hold door on this ship";
}

TEST_F(ShipHealthTest, TheUnitHealthBarFollowsItsUnitsHitPoints) {
  GameObject* unitGo = GameObject::Create("Bandit");
  unitGo->SetActive(false);
  auto* unit = unitGo->AddComponent<TestUnit>();
  // Set while the unit is inactive, so it starts with its full 80 hit points.
  unit->maxHealth = 80;
  GameObject* barGo = GameObject::Create("HealthBar", &unitGo->transform());
  auto* bar = barGo->AddComponent<game::HealthBarController>();
  bar->fillImage = GameObject::Create("Fill", &barGo->transform())->AddComponent<ui::Image>();
  // A deliberately wrong fill, so the full bar checked below must have been written by the
  // controller.
  bar->fillImage->fillAmount = 0.3f;
  unitGo->SetActive(true);
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(bar->fillImage->fillAmount, 1);
  unit->TakeDamage(20, Vec3(0));
  // 60 of 80 is 0.75. No step passes after the hit, so the bar follows the damage itself and does
  // not wait for the next frame.
  EXPECT_FLOAT_EQ(bar->fillImage->fillAmount, 0.75f);
}

}  // namespace
}  // namespace gametest
