// The sea battle on a small sea: the enemy ship set up at each entry, her hit points shared over the
// hull targets facing the player, cannon targets knocked out and back, the cannons of the battle's
// side firing in their periods, the win paid once, a lost level that ends the fight, and the clean-up
// after the ship sails on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/store/KeyValueStore.h"
#include "game/GameSetup.h"
#include "game/combat/BaseRepairTarget.h"
#include "game/combat/CannonRotator.h"
#include "game/combat/CannonballController.h"
#include "game/combat/EnemyCannonController.h"
#include "game/combat/EnemyCaptainController.h"
#include "game/combat/EnemyGunnerController.h"
#include "game/combat/EnemyShipController.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/GameManager.h"
#include "game/core/Role.h"
#include "game/player/AnimatorParameters.h"
#include "game/screens/VictoryCanvasManager.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/WorldTransformExtensions.h"
#include "game/ui/GameCamController.h"
#include "game/util/StandardPoolable.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using game::EnemyCannonController;
using game::EnemyShipController;
using game::EnemyTarget;
using game::ShipBattleVoyage;
using game::ShipType;
using Side = game::ShipBattleVoyage::Side;

// The allocation counters of tests/common/AllocationCounter.h, which another file of this binary
// includes (its operator new may be defined once only); these inline variables are the same ones.
namespace testalloc {
// Defined the same as in that header, since inline variables repeated across files must match.
// Being thread_local, the flag and the count belong to the test's own thread; setting the flag
// there leaves other threads uncounted.
inline thread_local bool counting = false;
inline thread_local int count = 0;
}  // namespace testalloc

namespace gametest {
namespace {

// A spot of the player's ship that records the balls that land on it.
class SpotStandIn : public game::BaseRepairTarget {
  ENGINE_COMPONENT(SpotStandIn)

 public:
  std::vector<float> hits;
  // Only notes the amount and answers false. Nothing here marks the spot as broken, so FireRange
  // can hand out the same spot for shot after shot.
  bool TakeDamage(float damage) override {
    hits.push_back(damage);
    return false;
  }
  void Expose() {}
  void Break() {}
  void Repair() {}
};

// The player's ship as the enemy's cannons see it: one spot, and the game time of every shot
// (each shot asks once whether it hits).
class FireRange : public engine::Component, public game::EnemyFireTargets {
  ENGINE_COMPONENT(FireRange)

 public:
  // Filled in by SetUp after the component has been added, which works because Awake does not read
  // it.
  engine::Ref<SpotStandIn> spot;
  // Mutable because CanHit is const and still has to add an entry. Tests read the size as the
  // number of shots the enemy has fired, and compare sizes to see whether she fired in between.
  mutable std::vector<float> shots;
  void Awake() override {
    game::Role<game::EnemyFireTargets>::Take(*this);
    shots.reserve(4096);  // so the record itself allocates nothing while frames are counted
  }
  game::BaseRepairTarget* RequestIntactTargetForShooting() override { return spot.Get(); }
  // Answers true to each question, so no shot is a planned miss. The push must happen exactly once
  // per call, or the shot counts in the tests drift from the cannons' real shots.
  bool CanHit() const override {
    shots.push_back(engine::Time::time());
    return true;
  }
};

// An animator that counts the bools it is set to true, by name.
class RecordingAnimator : public engine::Component, public game::AnimatorParameters {
  ENGINE_COMPONENT(RecordingAnimator)

 public:
  // Counts calls, not changes: a second true without a false in between adds one more. Tests
  // therefore ask for a lower bound ("at least 2") or for 0.
  int scared = 0;
  int talking = 0;
  void SetBool(std::string_view name, bool value) override {
    if (value && name == "Scared") ++scared;
    if (value && name == "Talking") ++talking;
  }
  void SetFloat(std::string_view, float) override {}
  void SetInteger(std::string_view, int) override {}
  void SetTrigger(std::string_view) override {}
};

// One cannon of a template. The sign of x puts it on a side of the ship: below 0 is port, while 0
// and above count as starboard.
struct CannonSpec {
  float x;
  // Seconds, used as both the lowest and the highest cooldown, so the draw between them has a
  // single outcome and shot times can be predicted.
  float cooldown;
};

// Drives a battle in a fixed order: BuildEnemy makes the templates, BuildBattle lays the area
// ahead of the ship, MeetBattle or MeetAndEngage sails in, and only then do enemy(), Cannons() and
// Targets() find something. They look at the live copy under the battle, not at the template.
// Tests that fight several battles must leave the area and the harbor state before the next one
// can be met.
class BattleTest : public ShipSceneFixture {
 protected:
  void SetUp() override {
    // One hull per type from smallest to largest, so an index into ship->ships also picks the ship
    // type. The first one, the sloop, is the hull in use at the start.
    BuildShip({ShipType::Sloop, ShipType::Schooner, ShipType::Brigantine, ShipType::Galleon});
    RecordShipEvents();
    GameObject* managers = GameObject::Create("Managers");
    game = managers->AddComponent<game::GameManager>();
    victory = managers->AddComponent<game::VictoryCanvasManager>();
    GameObject* spotGo = GameObject::Create("Spot", &ship->transform());
    spotGo->transform().SetLocalPosition({1, 1, 0});
    spot = spotGo->AddComponent<SpotStandIn>();
    range = managers->AddComponent<FireRange>();
    range->spot = spot;
    // Kept as a count of its own because MeetBattle empties `events`, which would lose the wins of
    // earlier rounds.
    ship->ShipBattleWonEvent.Add([this] { ++wins; });
  }

  // An enemy ship template (inactive) of `type`: hull targets at the given x (one per entry), cannons
  // at the given x with their own targets, gunners and looks, and the ship's usual points.
  EnemyShipController* BuildEnemy(ShipType type, const std::vector<float>& hullXs,
                                  const std::vector<CannonSpec>& cannons) {
    GameObject* root = GameObject::Create(std::string("Enemy") + EnumName(type));
    // Switched off before the first component is added and never switched on here: the template
    // must not come alive itself, as the battle sails a copy of it.
    root->SetActive(false);
    auto* enemy = root->AddComponent<EnemyShipController>();
    root->AddComponent<game::EnemyTargetController>();
    enemy->shipType = type;
    enemy->cradle = Point(root, "Cradle", {0, 0, 0});
    // Three units to starboard as authored. A Right battle pulls this point in to x 0, a Left one
    // leaves it at 3.
    enemy->approachPoint = Point(root, "ApproachPoint", {3, 0, 0});
    enemy->lowerLimit = Point(root, "LowerLimit", {0, -1, 0});
    enemy->sails = GameObject::Create("Sails", &root->transform());
    GameObject* captain = GameObject::Create("Captain", &root->transform());
    captain->AddComponent<game::EnemyCaptainController>();
    captain->AddComponent<RecordingAnimator>();
    enemy->captain = &captain->transform();
    for (size_t i = 0; i < hullXs.size(); ++i) {
      GameObject* hull = GameObject::Create("Hull" + std::to_string(i), &root->transform());
      // The sign of x decides which side the target belongs to. The index goes into z so that
      // targets with the same x do not lie on top of each other.
      hull->transform().SetLocalPosition({hullXs[i], 0, static_cast<float>(i)});
      auto* target = hull->AddComponent<EnemyTarget>();
      // A child object that the target switches on when it breaks, which is how a test can see the
      // damage being shown.
      target->mesh = GameObject::Create("Damage", &hull->transform());
      target->showMeshOnBreak = true;
    }
    for (size_t i = 0; i < cannons.size(); ++i) {
      GameObject* go = GameObject::Create("Cannon" + std::to_string(i), &root->transform());
      go->transform().SetLocalPosition({cannons[i].x, 0.5f, 2.0f * static_cast<float>(i)});
      auto* cannon = go->AddComponent<EnemyCannonController>();
      // Equal bounds take the chance out of the reload: a cooldown of 1.5 always gives a shot
      // every 1.25 × 1.5 = 1.875 s.
      cannon->minCooldown = cannons[i].cooldown;
      cannon->maxCooldown = cannons[i].cooldown;
      cannon->damage = 4;
      cannon->intactMesh = GameObject::Create("Intact", &go->transform());
      cannon->brokenMesh = GameObject::Create("Broken", &go->transform());
      cannon->shootPoint = Point(go, "ShootPoint", {0, 0.3f, 0});
      cannon->cover = Point(go, "Cover", {0, 0.4f, 0});
      // The barrel's rest position. A shot pushes its x below 1.45, and the firing-rate test
      // watches for that, so a change here must be made there as well.
      cannon->front = Point(go, "Front", {1.45f, 0, 0});
      GameObject* gunner = GameObject::Create("Gunner", &go->transform());
      gunner->AddComponent<RecordingAnimator>();
      cannon->gunner = gunner->AddComponent<game::EnemyGunnerController>();
      GameObject* body = GameObject::Create("Body", &go->transform());
      body->AddComponent<game::CannonRotator>();
      GameObject* target = GameObject::Create("Target", &body->transform());
      // Placed under the rotator's object, so it turns with the barrel. The flag gives it a cannon
      // target's rules: no health of its own, broken by the first hit and back after two seconds.
      target->AddComponent<EnemyTarget>()->isCannonTarget = true;
    }
    return enemy;
  }

  // The battle area 12 units ahead of the ship, with its spawn point and the given templates.
  ShipBattleVoyage* BuildBattle(Side side, float health, const std::vector<EnemyShipController*>& templates,
                                ShipType type = ShipType::Sloop) {
    // 12 units ahead of wherever the sea has carried the ship so far.
    const Vec3 at = world->ToLocalPoint(ship->transform().position()) + Vec3(0, 0, 12);
    // Only x and z follow the ship, y stays at 0. The ship's trigger reaches 6 units ahead and
    // this box 2 units back, so 12 − 6 − 2 = 4 units remain to sail, which is 64 frames at
    // kFrameStep.
    GameObject* area = BuildSeaArea("Battle", {at.x, 0, at.z});
    // BuildSeaArea hands back an active object. It is switched off while the battle is added and
    // filled in, so that the component wakes with its fields set.
    area->SetActive(false);
    auto* b = area->AddComponent<ShipBattleVoyage>();
    b->health = health;
    // A value outside the range of random voyages (1000 to 1499), so a test can tell an authored
    // treasure from a drawn one.
    b->treasure = 250;
    b->side = side;
    b->shipType = type;
    for (EnemyShipController* t : templates) b->enemyShipPrefabs.emplace_back(t);
    b->enemyShipSpawnPoint = Point(area, "Spawn", {0, 0, 0});
    area->SetActive(true);
    // The helpers below follow this pointer, so they speak of the battle built last. An earlier
    // battle is not removed here; a test that wants it gone destroys it first.
    battle = b;
    return b;
  }

  // Sails into the battle; true once the ship has stopped there (ShipBattleEntered).
  bool MeetBattle() {
    // StepUntilEvent looks through the whole list, so a ShipBattleEntered left from an earlier
    // round would count as an arrival on the first frame.
    events.clear();
    // 2000 frames are 31.25 s. A time-out comes back as -1, hence the comparison with 0.
    return StepUntilEvent("ShipBattleEntered", 2000) > 0;
  }
  // Meets the battle and waits until the enemy has come alongside and opened fire.
  bool MeetAndEngage() {
    if (!MeetBattle()) return false;
    // Allows 8 s for the approach. It returns on the frame in which enemyShoot goes up, so a test
    // that starts watching right after it misses no shot.
    return StepUntil([this] { return enemy() && enemy()->enemyShoot; }, 64 * 8) > 0;
  }
  // Null before a battle is built, when the battle has no enemy, and again once she has been
  // destroyed, because the Ref empties itself. Ask again after stepping frames rather than keeping
  // the pointer.
  EnemyShipController* enemy() const { return battle ? battle->activeEnemyShip.Get() : nullptr; }
  std::vector<EnemyCannonController*> Cannons() const {
    std::vector<EnemyCannonController*> out;
    // True takes in inactive objects too, so parts that are switched off are still listed. Tests
    // pair the result by index with the specs given to BuildEnemy.
    if (enemy()) enemy()->gameObject().GetComponentsInChildren(out, true);
    return out;
  }
  std::vector<EnemyTarget*> Targets() const {
    std::vector<EnemyTarget*> out;
    if (enemy()) enemy()->gameObject().GetComponentsInChildren(out, true);
    return out;
  }
  int EnemiesUnderBattle() const {
    std::vector<EnemyShipController*> out;
    battle->gameObject().GetComponentsInChildren(out, true);
    // A destroyed object can still hang in the tree until the frame ends, so those already on
    // their way out are not counted.
    return static_cast<int>(std::count_if(out.begin(), out.end(), [](const EnemyShipController* e) {
      return !e->gameObject().IsDestroying();
    }));
  }
  void RunSeconds(float seconds) { engine.RunFor(seconds, kDt); }

  game::GameManager* game = nullptr;
  game::VictoryCanvasManager* victory = nullptr;
  SpotStandIn* spot = nullptr;
  FireRange* range = nullptr;
  // A plain pointer that does not notice destruction. After destroying the battle's object, do not
  // use it or enemy() until BuildBattle has set it again.
  ShipBattleVoyage* battle = nullptr;
  int wins = 0;
};

// Each valid target gets health × 1.25 / count: 30 × 1.25 / 4 = 9.375, together 37.5. A hull needs
// four hits of 2.5 to break, as three make only 7.5, so the thirteen hits that sink her can break
// three of the four at most.
TEST_F(BattleTest, HullTargetsShareTheHitPointsAndTheEnemySinksPastThemWithHullStillStanding) {
  // Four hull targets on her port side (facing a Right battle) and two on the far side.
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2, -2, -2, -2, 2, 2}, {});
  BuildBattle(Side::Right, 30, {tmpl});
  ASSERT_TRUE(MeetBattle());
  ASSERT_NE(enemy(), nullptr);
  game::EnemyTargetController* list = battle->enemyTargetController.Get();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->validTargets.size(), 4u) << "only the side facing the player";
  for (const Ref<EnemyTarget>& t : list->validTargets) {
    EXPECT_TRUE(t->onLeft);
    EXPECT_FLOAT_EQ(t->currentHealth, 9.375f);
  }

  // Hits of 2.5 through the deck cannon's way in: twelve take her to 0, still afloat.
  for (int i = 0; i < 12; ++i) ship->DealDirectDamageToEnemyShip(2.5f);
  // Twelve hits make exactly 30. She dies below 0, not at 0, so the thirteenth hit decides and
  // leaves the health at -2.5.
  EXPECT_FALSE(battle->dead);
  EXPECT_FLOAT_EQ(battle->health, 0.0f);
  EXPECT_TRUE(ship->IsBattling());
  EXPECT_EQ(wins, 0);
  ship->DealDirectDamageToEnemyShip(2.5f);
  EXPECT_TRUE(battle->dead) << "past 30 in all";
  EXPECT_FALSE(ship->IsBattling());
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(victory->lastTreasure, 250);
  const std::vector<EnemyTarget*> targets = Targets();
  const auto standing = std::count_if(targets.begin(), targets.end(),
                                      [](const EnemyTarget* t) { return t->onLeft && !t->broken; });
  EXPECT_GE(standing, 1) << "the hull targets carry more than her hit points";

  // A dead enemy takes no more and is never won twice.
  victory->lastTreasure = 0;
  // Both ways in are tried, the one through the targets and the one that skips them. The treasure
  // was set back to 0 first, so a second payment would show.
  ship->DealDirectDamageToEnemyShip(50);
  battle->TakeDamageFromPlayer(3, true);
  EXPECT_FLOAT_EQ(battle->health, -2.5f);
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(victory->lastTreasure, 0);

  // She sinks.
  RunSeconds(7.5f);
  // She still exists after sinking because the player has not sailed on; leaving the area is what
  // starts her removal.
  ASSERT_NE(enemy(), nullptr);
  EXPECT_NEAR(enemy()->transform().position().y, ShipBattleVoyage::kSinkDepth, 0.01);
}

// With one hull the share is 30 × 1.25 = 37.5. The skipping hit takes 3 off the ship and nothing
// off the hull. The hit of 40 breaks the hull and is passed on in full, not just the 37.5 it could
// absorb: 27 − 40 = −13.
TEST_F(BattleTest, WithNoTargetLeftOrSkippedThePlayersDamageGoesStraightToTheHitPoints) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2}, {});
  BuildBattle(Side::Right, 30, {tmpl});
  ASSERT_TRUE(MeetBattle());
  EnemyTarget* hull = battle->enemyTargetController->validTargets.at(0).Get();
  battle->TakeDamageFromPlayer(3, true);
  EXPECT_FLOAT_EQ(hull->currentHealth, 37.5f) << "the captain's ball skips the targets";
  EXPECT_FLOAT_EQ(battle->health, 27);
  ship->DealDirectDamageToEnemyShip(40);
  EXPECT_TRUE(hull->broken);
  EXPECT_TRUE(battle->enemyTargetController->validTargets.empty());
  EXPECT_TRUE(hull->mesh->activeSelf()) << "a broken hull shows its damage";
  EXPECT_TRUE(battle->dead);
  EXPECT_EQ(wins, 1);
  // A broken target passes nothing on.
  EXPECT_TRUE(hull->TakeDamage(5));
  EXPECT_FLOAT_EQ(battle->health, -13);
}

// Follows one cannon through being hit, out of action, and back. Times are counted from the hit:
// checks at 1.9 s, 2.1 s and 3.3 s stand on either side of the 2 s return and past the 3 s after
// which the dying gunner is removed.
TEST_F(BattleTest, ACannonTargetBreaksOnItsFirstHitIsBackAfterTwoSecondsAndIsNeverChosenAgain) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2, -2}, {{-1.5f, 1.5f}});
  BuildBattle(Side::Right, 30, {tmpl});
  ASSERT_TRUE(MeetAndEngage());
  EnemyCannonController* cannon = Cannons().at(0);
  EnemyTarget* own = cannon->selfTarget.Get();
  ASSERT_NE(own, nullptr);
  // Two hulls and the cannon's own target, which is in the list until it is first broken.
  ASSERT_EQ(battle->enemyTargetController->validTargets.size(), 3u);
  // With no health, a hit of any size breaks it; 1 is enough below.
  EXPECT_FLOAT_EQ(own->currentHealth, 0);
  // A shot is due every 1.875 s, so 3 s are enough to see the cannon working before it is hit.
  RunSeconds(3);
  ASSERT_FALSE(range->shots.empty()) << "the cannon fires once alongside";
  ASSERT_TRUE(cannon->gunner->gameObject().activeSelf());

  // A gunner's ball lands on it.
  const float before = battle->health;
  EXPECT_TRUE(own->TakeDamage(1));
  EXPECT_FLOAT_EQ(battle->health, before - 1) << "the hit still counts against her";
  EXPECT_TRUE(own->broken);
  EXPECT_FALSE(cannon->intactMesh->activeSelf());
  EXPECT_TRUE(cannon->brokenMesh->activeSelf());
  EXPECT_FALSE(cannon->gunner->gameObject().activeSelf());
  EXPECT_EQ(cannon->rotator->target.Get(), nullptr);
  std::vector<game::EnemyGunnerController*> figures;
  cannon->gameObject().GetComponentsInChildren(figures, true);
  ASSERT_EQ(figures.size(), 2u) << "a dying copy goes over the side";
  // The cannon keeps its own gunner and the other figure is the copy. Comparing with the gunner
  // avoids relying on the order of the list.
  game::EnemyGunnerController* dying = figures[0] == cannon->gunner.Get() ? figures[1] : figures[0];
  EXPECT_TRUE(dying->die);
  // Held by Ref because the figure is destroyed further down. The Ref then reads as empty, where a
  // plain pointer would dangle.
  const Ref<game::EnemyGunnerController> dyingRef(dying);

  const size_t shotsAtHit = range->shots.size();
  RunSeconds(1.9f);
  EXPECT_EQ(range->shots.size(), shotsAtHit) << "knocked out";
  EXPECT_TRUE(own->broken);
  RunSeconds(0.2f);
  EXPECT_FALSE(own->broken) << "back 2 s after the hit";
  EXPECT_TRUE(cannon->intactMesh->activeSelf());
  EXPECT_TRUE(cannon->gunner->gameObject().activeSelf());
  RunSeconds(1.2f);
  EXPECT_GT(range->shots.size(), shotsAtHit) << "and firing again";
  EXPECT_FALSE(dyingRef) << "the dying gunner is gone 3 s after the hit";

  // The target is whole again by now and still must not come up. Asking 200 times catches one that
  // would be handed out only now and then.
  for (int i = 0; i < 200; ++i) EXPECT_NE(battle->enemyTargetController->RequestTarget(), own);
}

// Expected gaps are 1.875 s, 2.5 s and 5 s. The hit points of 1000 merely keep the battle going.
// All three cannons stand at x -1, the side that fires in a Right battle.
TEST_F(BattleTest, EveryEnemyCannonFiresOncePerOneAndAQuarterCooldowns) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2}, {{-1, 1.5f}, {-1, 2.0f}, {-1, 4.0f}});
  BuildBattle(Side::Right, 1000, {tmpl});
  ASSERT_TRUE(MeetAndEngage());
  // Shots per cannon, told apart by the barrel each shot kicks back.
  const std::vector<EnemyCannonController*> cannons = Cannons();
  ASSERT_EQ(cannons.size(), 3u);
  std::vector<std::vector<float>> shots(cannons.size());
  std::vector<bool> open(cannons.size(), false);
  // 16 s, long enough for the slowest cannon to fire three times at 5 s apart, which gives two
  // gaps to measure.
  for (int frame = 0; frame < 64 * 16; ++frame) {
    engine.Step(kDt);
    for (size_t i = 0; i < cannons.size(); ++i) {
      // The front has been pushed back past 1.15 from its rest at 1.45. A recoil lasts several
      // frames, so only the frame in which it begins is recorded; `open` remembers that it is
      // still going on.
      const bool recoiled = cannons[i]->front->localPosition().x < 1.45f - 0.3f;
      if (recoiled && !open[i]) shots[i].push_back(Time::time());
      open[i] = recoiled;
    }
  }
  const float cooldowns[] = {1.5f, 2.0f, 4.0f};
  for (size_t i = 0; i < cannons.size(); ++i) {
    ASSERT_GE(shots[i].size(), 3u) << "cannon " << i;
    for (size_t k = 1; k < shots[i].size(); ++k)
      EXPECT_NEAR(shots[i][k] - shots[i][k - 1], 1.25f * cooldowns[i], 1.5 / 64) << "cannon " << i;
  }
  // Each shot aims at the player's spot and asks whether it hits.
  EXPECT_EQ(range->shots.size(), shots[0].size() + shots[1].size() + shots[2].size());
}

// Counts allocations over a stretch of the fight in which all four cannons are firing, to keep
// battle frames free of them.
TEST_F(BattleTest, SteadyBattleFramesWithEveryCannonFiringAllocateNothing) {
  EnemyShipController* tmpl =
      BuildEnemy(ShipType::Sloop, {-2, -2}, {{-1.5f, 1.5f}, {-1.5f, 1.5f}, {-1.5f, 1.5f}, {-1.5f, 1.5f}});
  BuildBattle(Side::Right, 1000, {tmpl});
  ASSERT_TRUE(MeetAndEngage());
  // Lets each cannon fire before counting starts, so whatever is created on first use, such as
  // pooled balls, is already there.
  RunSeconds(4);
  const size_t before = range->shots.size();
  // The count is cleared before the flag goes up, and the flag goes down before the checks, so
  // that allocations made by the test's own checks stay out of it.
  testalloc::count = 0;
  testalloc::counting = true;
  for (int i = 0; i < 64 * 6; ++i) engine.Step(kDt);
  testalloc::counting = false;
  // In 6 s a cannon with a period of 1.875 s fires at least three times, so four of them make 12.
  // Without this check, silent cannons would pass as well.
  EXPECT_GE(range->shots.size() - before, 12u) << "every cannon fires meanwhile";
  EXPECT_EQ(testalloc::count, 0);
}

TEST_F(BattleTest, ABattleMetTwiceInOneLaunchStartsFullBothTimesWithOneEnemyEach) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2, -2}, {{-1.5f, 2}});
  BuildBattle(Side::Right, 20, {tmpl});
  // A second collider on the ship's body meets the volume half a unit after her trigger does, while
  // she is still slowing.
  GameObject* bow = GameObject::Create("Bow", &ship->transform());
  bow->transform().SetLocalPosition({0, 0, 5});
  auto* bowBox = bow->AddComponent<BoxCollider>();
  bowBox->isTrigger = true;
  // Its front edge lies at 5 + 0.5 = 5.5, the big trigger's at 6. The later contact must not set
  // the battle up a second time.
  bowBox->size = {1, 1, 1};
  std::vector<float> healthAtEntry;
  // Health is read inside the entry event, so the list gives both the value at each setup and, by
  // its length, how often a setup took place.
  battle->PlayerEnteredEvent.Add([this, &healthAtEntry] { healthAtEntry.push_back(battle->health); });

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(MeetAndEngage()) << "round " << round;
    RunSeconds(1);
    EXPECT_EQ(EnemiesUnderBattle(), 1) << "round " << round;
    EXPECT_EQ(healthAtEntry.size(), static_cast<size_t>(round + 1)) << "set up once per entry";
    // Two hulls share 20 hit points: 20 / 2 × 1.25 = 12.5. In the second round this shows that the
    // shares were dealt out afresh.
    EXPECT_FLOAT_EQ(battle->enemyTargetController->validTargets.at(0)->currentHealth, 20.0f / 2 * 1.25f);
    ship->DealDirectDamageToEnemyShip(15);
    // 15 + 15 = 30 is past her 20 whichever target took the first hit, since a target passes its
    // hit on and this one skips the targets.
    battle->TakeDamageFromPlayer(15, true);
    ASSERT_TRUE(battle->dead);
    ship->LeaveVoyageArea();
    // Longer than the one second after which a beaten enemy is removed.
    RunSeconds(1.5f);
    EXPECT_EQ(EnemiesUnderBattle(), 0);
    // Home and out again: the segment takes the area off the course and brings it back another day.
    battle->gameObject().SetActive(false);
    ship->LeaveHarbor();
    // Moved while the area is inactive, so the ship does not touch it at the old place when it
    // comes back.
    game::WorldTransformExtensions::PlaceTransformInFrontOfShip(battle->transform());
    battle->gameObject().SetActive(true);
  }
  // The first round ended at 20 − 30 = −10, so a second 20 proves the health is restored on entry.
  EXPECT_EQ(healthAtEntry, (std::vector<float>{20, 20}));
  EXPECT_EQ(wins, 2) << "each meeting is a battle of its own";
}

// The enemy lies with her port side to the player in a Right battle and with her starboard side in
// a Left one. Cannons at x -1.5 fire only in the first, those at 1.5 and at 0 only in the second;
// the one at 0 pins down the boundary.
TEST_F(BattleTest, OnlyTheCannonsOfTheBattlesSideFire) {
  struct Case {
    Side side;
    bool sailsShown;
    // How often the log must say that the ship is brought closer. That happens in the Right battle
    // alone, along with approachX going from 3 to 0 and the sails being hidden.
    int warnings;
    float approachX;
  };
  for (const Case& c : {Case{Side::Right, false, 1, 0.0f}, Case{Side::Left, true, 0, 3.0f}}) {
    SCOPED_TRACE(EnumName(c.side));
    EnemyShipController* tmpl =
        BuildEnemy(ShipType::Sloop, {-2, 2}, {{-1.5f, 2}, {-1.5f, 2}, {1.5f, 2}, {0, 2}});
    LogCapture log;
    BuildBattle(c.side, 1000, {tmpl});
    ASSERT_TRUE(MeetAndEngage());
    EXPECT_EQ(log.Count("Battle is on right side, bringing ship closer..."), c.warnings);
    EXPECT_FLOAT_EQ(enemy()->approachPoint->localPosition().x, c.approachX);
    EXPECT_EQ(enemy()->sails->activeSelf(), c.sailsShown);
    std::vector<bool> fired(4, false);
    const std::vector<EnemyCannonController*> cannons = Cannons();
    // 6 s hold at least two periods of 1.25 × 2 = 2.5 s. A cannon's cover tips when it fires, so
    // an angle above one degree in any frame marks the cannon as having fired.
    for (int frame = 0; frame < 64 * 6; ++frame) {
      engine.Step(kDt);
      for (size_t i = 0; i < cannons.size(); ++i)
        if (cannons[i]->cover->localEulerAngles().z > 1) fired[i] = true;
    }
    const bool right = c.side == Side::Right;
    EXPECT_EQ(fired, (std::vector<bool>{right, right, !right, !right}));
    // The gunners of the silent side stay hidden.
    for (size_t i = 0; i < cannons.size(); ++i)
      EXPECT_EQ(cannons[i]->gunner->gameObject().activeSelf(), fired[i]) << "cannon " << i;
    // Off this battle for the next case.
    ship->DealDirectDamageToEnemyShip(2000);
    // Order matters: leave the area, wait out the enemy's removal, destroy the battle, then leave
    // the harbor state so the ship sails again. The last step lets the destruction take effect
    // before the next battle is built.
    ship->LeaveVoyageArea();
    RunSeconds(1.5f);
    Destroy(&battle->gameObject());
    ship->LeaveHarbor();
    engine.Step(kDt);
  }
}

// With the randomizer on, the enemy met is the larger of the authored type and the player's own
// ship, and the treasure is drawn on entry in place of the authored 250.
TEST_F(BattleTest, RandomVoyagesNeverMeetASmallerEnemyThanThePlayersShipAndPayATreasureInRange) {
  Prefs::SetInt(game::VoyageManager::randomizerKey, 1);
  std::vector<EnemyShipController*> templates;
  for (ShipType t : {ShipType::Sloop, ShipType::Schooner, ShipType::Brigantine, ShipType::Galleon})
    templates.push_back(BuildEnemy(t, {-2}, {}));
  // The player's ship against battles authored for a sloop and for a brigantine.
  struct Case {
    // Index into ship->ships: 0 is the sloop, 3 the galleon.
    int playerShip;
    ShipType authored;
    ShipType met;
  };
  // Covers equal types, a player's ship above the authored type (twice) and one below it. In the
  // last case a schooner meets a brigantine, so the authored type also sets a lower bound.
  const Case cases[] = {{0, ShipType::Sloop, ShipType::Sloop},
                        {1, ShipType::Sloop, ShipType::Schooner},
                        {3, ShipType::Brigantine, ShipType::Galleon},
                        {1, ShipType::Brigantine, ShipType::Brigantine}};
  std::vector<int> treasures;
  for (const Case& c : cases) {
    // Set directly, without going through an upgrade, as the battle needs only the type of the
    // active ship.
    ship->activeShip = ship->ships[static_cast<size_t>(c.playerShip)];
    for (int repeat = 0; repeat < 5; ++repeat) {
      BuildBattle(Side::Left, 10, templates, c.authored);
      ASSERT_TRUE(MeetBattle());
      ASSERT_NE(enemy(), nullptr);
      EXPECT_EQ(enemy()->shipType, c.met);
      EXPECT_GE(battle->treasure, 1000);
      EXPECT_LT(battle->treasure, 1500);
      treasures.push_back(battle->treasure);
      Destroy(&battle->gameObject());
      ship->LeaveVoyageArea();
      ship->LeaveHarbor();
      engine.Step(kDt);
    }
  }
  // std::unique drops neighbouring duplicates only, so the list is sorted first. More than 5
  // different values among the 20 draws rule out one fixed treasure per case.
  std::sort(treasures.begin(), treasures.end());
  EXPECT_GT(std::unique(treasures.begin(), treasures.end()) - treasures.begin(), 5) << "drawn anew each time";
}

// Brigantine is one step from galleon and two from sloop, so the galleon sails. Two rounds of the
// same battle are needed to show that the message is not repeated.
TEST_F(BattleTest, AMissingTemplateIsSaidOnceAndTheNearestTypeSailsInstead) {
  EnemyShipController* sloop = BuildEnemy(ShipType::Sloop, {-2}, {});
  EnemyShipController* galleon = BuildEnemy(ShipType::Galleon, {-2}, {});
  LogCapture log;
  BuildBattle(Side::Right, 10, {sloop, galleon}, ShipType::Brigantine);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(MeetBattle());
    ASSERT_NE(enemy(), nullptr);
    EXPECT_EQ(enemy()->shipType, ShipType::Galleon);
    ship->DealDirectDamageToEnemyShip(20);
    ship->LeaveVoyageArea();
    RunSeconds(1.5f);
    battle->gameObject().SetActive(false);
    ship->LeaveHarbor();
    game::WorldTransformExtensions::PlaceTransformInFrontOfShip(battle->transform());
    battle->gameObject().SetActive(true);
  }
  EXPECT_EQ(log.Count("no enemy ship template of type Brigantine"), 1);

  // With no templates at all there is no enemy, and the fight is still won on the hit points.
  Destroy(&battle->gameObject());
  engine.Step(kDt);
  BuildBattle(Side::Right, 10, {});
  ASSERT_TRUE(MeetBattle());
  EXPECT_EQ(enemy(), nullptr);
  EXPECT_EQ(log.Count("no enemy ship templates"), 1);
  // The rounds above already added wins, so the check is on the difference.
  const int before = wins;
  ship->DealDirectDamageToEnemyShip(11);
  EXPECT_TRUE(battle->dead);
  EXPECT_EQ(wins, before + 1);
}

// Once the level is lost the battle is frozen at 20 − 5 = 15: hits through the ship, hits that
// skip the targets and hits on the battle itself must all leave it there.
TEST_F(BattleTest, AfterTheLevelIsLostTheBattleTakesNoDamageIsNeverWonAndTheEnemyStops) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2, -2}, {{-1.5f, 1.5f}, {-1, 1.5f}});
  BuildBattle(Side::Right, 20, {tmpl});
  ASSERT_TRUE(MeetAndEngage());
  RunSeconds(2);
  ASSERT_FALSE(range->shots.empty());
  ship->DealDirectDamageToEnemyShip(5);
  ASSERT_FLOAT_EQ(battle->health, 15);

  game->EndGame(false);
  EXPECT_TRUE(battle->failed());
  // Checked without stepping a frame: the loss reaches the enemy during EndGame itself.
  EXPECT_FALSE(enemy()->enemyShoot);
  const size_t shots = range->shots.size();
  ship->DealDirectDamageToEnemyShip(50);
  battle->TakeDamageFromPlayer(50, true);
  battle->TakeDamage(50);
  EXPECT_FLOAT_EQ(battle->health, 15);
  EXPECT_FALSE(battle->dead);
  EXPECT_EQ(wins, 0);
  EXPECT_EQ(victory->lastTreasure, 0);
  // Long enough for five more shots per cannon at 1.875 s each, had they not been stopped.
  RunSeconds(10);
  EXPECT_EQ(range->shots.size(), shots) << "the enemy stops firing";
  for (EnemyCannonController* c : Cannons()) {
    EXPECT_TRUE(c->stopped);
    EXPECT_FALSE(c->gunner->gameObject().activeSelf());
  }
}

// The loss falls between meeting the battle and the end of the approach, so fire must never be
// opened in the first place, rather than be stopped.
TEST_F(BattleTest, ALossDuringTheApproachKeepsTheEnemyFromOpeningFire) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2}, {{-1.5f, 1.5f}});
  BuildBattle(Side::Right, 20, {tmpl});
  ASSERT_TRUE(MeetBattle());
  RunSeconds(1);
  game->EndGame(false);
  // Well past the end of the approach, which the test of her coming alongside allows 6 s from the
  // meeting.
  RunSeconds(8);
  EXPECT_FALSE(enemy()->enemyShoot);
  EXPECT_TRUE(range->shots.empty());
}

TEST_F(BattleTest, TheEnemyShipIsTakenAwayOneSecondAfterTheShipSailsOnFromAWin) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2}, {{-1.5f, 2}});
  BuildBattle(Side::Right, 10, {tmpl});
  ASSERT_TRUE(MeetAndEngage());
  // The Ref tells whether she still exists after the battle has let go of her, which a plain
  // pointer could not.
  const Ref<EnemyShipController> sunk(enemy());
  ship->DealDirectDamageToEnemyShip(11);
  ASSERT_TRUE(battle->dead);
  RunSeconds(3);
  EXPECT_TRUE(sunk) << "she stays while the player is still at the battle";
  ship->LeaveVoyageArea();
  // 0.95 s and then 0.1 s more put one check on each side of the one-second mark, 1.05 s in all.
  RunSeconds(0.95f);
  EXPECT_TRUE(sunk);
  RunSeconds(0.1f);
  EXPECT_FALSE(sunk);
  EXPECT_EQ(battle->activeEnemyShip.Get(), nullptr);
}

TEST_F(BattleTest, TheEnemyComesAlongsideTheShipsApproachPointAndHerCrewKeepTheirLooks) {
  EnemyShipController* tmpl = BuildEnemy(ShipType::Sloop, {-2}, {{-1.5f, 2}});
  BuildBattle(Side::Right, 10, {tmpl});
  Vec3 start(0);
  // The position is taken at entry, before she starts moving. Both places are measured in the
  // world's own frame, so the drift of the sea does not get into the difference.
  battle->PlayerEnteredEvent.Add([this, &start] {
    start = game::WorldTransformExtensions::GetWorldLocalPosition(enemy()->transform()) -
            game::WorldTransformExtensions::GetWorldLocalPosition(battle->transform());
  });
  ASSERT_TRUE(MeetBattle());
  EXPECT_NEAR(start.x, 140, 1e-3) << "she appears far off on the battle's side, astern";
  EXPECT_NEAR(start.z, -100, 1e-3);
  ASSERT_TRUE(StepUntil([this] { return enemy()->enemyShoot; }, 64 * 6) > 0);
  // Her (mirrored, moved-in) approach point lies on the player's ship's.
  const Vec3 goal = hulls[0]->enemyShipApproachPoint->position();
  const Transform& point = *enemy()->approachPoint;
  // Reflects the point across her centreline by taking twice its local x off. In this Right battle
  // the point has been moved in to x 0, so the term is 0 and the point itself is compared.
  const Vec3 mirrored = point.position() - Vec3(2 * point.localPosition().x, 0, 0);
  EXPECT_NEAR(mirrored.x, goal.x, 1e-3);
  EXPECT_NEAR(mirrored.z, goal.z, 1e-3);
  RunSeconds(1);
  // Turning +z by -90 degrees about y gives -x, the direction from an enemy on the right to the
  // player. Both vectors have length 1, so a dot product of 1 means they agree.
  EXPECT_NEAR(glm::dot(enemy()->captain->forward(), Euler(0, -90, 0) * Vec3(0, 0, 1)), 1, 1e-3)
      << "her captain faces the player";

  RunSeconds(12);
  const auto* captainAnim = enemy()->captain->gameObject().GetComponent<RecordingAnimator>();
  EXPECT_GE(captainAnim->talking, 2);
  EXPECT_EQ(captainAnim->scared, 0);
  const auto* gunnerAnim = Cannons().at(0)->gunner->gameObject().GetComponent<RecordingAnimator>();
  EXPECT_GE(gunnerAnim->scared, 2);
}

// Plays one battle per side and checks the camera's offset at entry, while the enemy sinks and
// after the ship leaves. The camera stays the same throughout, so the second round also shows that
// nothing of the first side is left over.
TEST_F(BattleTest, TheGameCameraTurnsOntoTheBattlesSideUntilTheShipSailsOn) {
  GameObject* camGo = GameObject::Create("GameCam");
  // Inactive until its offsets, angles and target are set, so that it wakes with them.
  camGo->SetActive(false);
  auto* cam = camGo->AddComponent<game::GameCamController>();
  cam->offset = {0, 15, -12};
  cam->leftOffset = {12, 17, -13};
  cam->rightOffset = {-12, 17, -13};
  cam->battleAngles = {36, 42, 0};
  cam->target = Point(&ship->gameObject(), "Captain", {0, 1, 0});
  camGo->SetActive(true);
  for (Side side : {Side::Right, Side::Left}) {
    SCOPED_TRACE(EnumName(side));
    BuildBattle(side, 10, {BuildEnemy(ShipType::Sloop, {-2, 2}, {})});
    ASSERT_TRUE(MeetBattle());
    // One frame for the camera to take up the battle's offset.
    engine.Step(kDt);
    EXPECT_EQ(cam->targetOffset, side == Side::Right ? cam->rightOffset : cam->leftOffset);
    ship->DealDirectDamageToEnemyShip(20);
    RunSeconds(3);
    EXPECT_EQ(cam->targetOffset, side == Side::Right ? cam->rightOffset : cam->leftOffset)
        << "she is watched going down";
    // The x part of the view direction. Fully turned to pitch 36 and yaw 42 it is sin 42° × cos
    // 36° ≈ 0.54, and its negative on the left, so 0.3 asks for a clear turn without asking for
    // the exact end.
    const float yaw = glm::dot(camGo->transform().forward(), Vec3(1, 0, 0));
    EXPECT_GT(side == Side::Right ? yaw : -yaw, 0.3f) << "turned toward the enemy's side";
    ship->LeaveVoyageArea();
    engine.Step(kDt);
    EXPECT_EQ(cam->targetOffset, cam->offset);
    RunSeconds(1.5f);
    Destroy(&battle->gameObject());
    ship->LeaveHarbor();
    engine.Step(kDt);
  }
}

// The shipped enemy ships, one per type, each loaded from its own file.
class EnemyShipContentTest : public BattleTest {
 protected:
  // Returns null when the file does not load, after failing the test with the last line logged, so
  // callers check the result before using it. Each call registers the types again and replaces the
  // context.
  EnemyShipController* Load(const std::string& file) {
    RegisterEngineComponents(registry);
    game::RegisterGameComponents(registry);
    RegisterEngineAssets(assets);
    game::RegisterGameAssets(assets);
    ctx = std::make_unique<LoadContext>(game::ContentDir(AppOptions{}), registry, &assets);
    LogCapture cap;
    GameObject* root = LoadPrefab(file, *ctx);
    EXPECT_NE(root, nullptr) << file << ": " << (cap.Lines().empty() ? "" : cap.Lines().back());
    return root ? root->GetComponent<EnemyShipController>() : nullptr;
  }
  // Declared before `ctx`, which is given both registries: members are destroyed in reverse order,
  // so the context goes first.
  ComponentRegistry registry;
  AssetRegistry assets;
  std::unique_ptr<LoadContext> ctx;
};

TEST_F(EnemyShipContentTest, EachShipTypeHasItsOwnArmedCrewedShipWithHitCollidersOnBothSides) {
  const struct {
    const char* file;
    ShipType type;
  } ships[] = {{"prefabs/enemy_sloop.json", ShipType::Sloop},
               {"prefabs/enemy_schooner.json", ShipType::Schooner},
               {"prefabs/enemy_brigantine.json", ShipType::Brigantine},
               {"prefabs/enemy_galleon.json", ShipType::Galleon}};
  // Carries the previous ship's gun count, so the table above has to stay ordered from the
  // smallest ship to the largest.
  size_t lastCannons = 0;
  for (const auto& s : ships) {
    SCOPED_TRACE(s.file);
    EnemyShipController* enemy = Load(s.file);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->shipType, s.type);
    EXPECT_EQ(enemy->transform().position(), Vec3(0)) << "the root at the origin";
    EXPECT_TRUE(enemy->captain && enemy->cradle && enemy->approachPoint && enemy->lowerLimit && enemy->sails);
    EXPECT_NE(enemy->captain->gameObject().GetComponentInChildren<game::EnemyCaptainController>(true),
              nullptr);
    EXPECT_FALSE(enemy->hitFlash.empty()) << "her hull flashes when hit";

    std::vector<EnemyCannonController*> cannons;
    enemy->gameObject().GetComponentsInChildren(cannons, true);
    EXPECT_GT(cannons.size(), lastCannons) << "a larger ship carries more guns";
    lastCannons = cannons.size();
    int port = 0;
    int starboard = 0;
    for (const EnemyCannonController* c : cannons) {
      (c->OnSide(static_cast<int>(Side::Right)) ? port : starboard) += 1;
      EXPECT_GE(c->minCooldown, 1.5f) << c->name();
      EXPECT_GE(c->maxCooldown, c->minCooldown) << c->name();
      EXPECT_GT(c->damage, 0) << c->name();
      EXPECT_TRUE(c->gunner && c->intactMesh && c->brokenMesh && c->shootPoint && c->shootEffect &&
                  c->cover && c->front)
          << c->name();
      ASSERT_NE(c->cannonballPrefab.Get(), nullptr) << c->name();
      EXPECT_NE(c->cannonballPrefab->GetComponent<game::StandardPoolable>(), nullptr) << "balls are pooled";
      // The side is read from the cannon's local x, which is measured from the ship only when the
      // cannon hangs directly under her root.
      EXPECT_EQ(c->transform().parent(), &enemy->transform()) << "a cannon's side is its x on the ship";
    }
    EXPECT_GT(port, 0);
    EXPECT_EQ(port, starboard);

    std::vector<EnemyTarget*> targets;
    enemy->gameObject().GetComponentsInChildren(targets, true);
    int hulls[2] = {0, 0};
    for (const EnemyTarget* t : targets) {
      const Collider* hit = t->GetComponent<Collider>();
      ASSERT_NE(hit, nullptr) << t->name();
      EXPECT_EQ(t->gameObject().layer, 12) << t->name() << " on the hit layer";
      EXPECT_FALSE(hit->isTrigger) << t->name();
      // Cannon targets are checked for their collider alone; the damage meshes and effects below
      // belong to hull targets.
      if (t->isCannonTarget) continue;
      EXPECT_TRUE(t->mesh && t->lowerMesh && t->upperMesh && t->hitEffect && t->showMeshOnBreak) << t->name();
      // Index 0 is port, 1 starboard. World x can stand in for the ship's own x because the root
      // was checked to lie at the origin.
      hulls[t->transform().position().x < 0 ? 0 : 1] += 1;
    }
    EXPECT_GE(hulls[0], 1);
    EXPECT_GE(hulls[1], 1);
    EXPECT_EQ(static_cast<int>(targets.size()), hulls[0] + hulls[1] + static_cast<int>(cannons.size()))
        << "one target per cannon";
  }
}

TEST_F(EnemyShipContentTest, TheShippedSloopFightsARightBattleFromHerPortSideAndSinks) {
  EnemyShipController* sloop = Load("prefabs/enemy_sloop.json");
  ASSERT_NE(sloop, nullptr);
  BuildBattle(Side::Right, 20, {sloop});
  ASSERT_TRUE(MeetAndEngage());
  EXPECT_FALSE(enemy()->sails->activeSelf());
  const std::vector<EnemyCannonController*> cannons = Cannons();
  RunSeconds(12);
  for (const EnemyCannonController* c : cannons)
    EXPECT_EQ(c->gunner->gameObject().activeSelf(), c->transform().localPosition().x < 0) << c->name();
  EXPECT_GE(range->shots.size(), 2u);
  for (const Ref<EnemyTarget>& t : battle->enemyTargetController->validTargets) EXPECT_TRUE(t->onLeft);
  EXPECT_FALSE(battle->enemyTargetController->validTargets.empty());
  // Takes 20 down to 8 and starts a flash. The second spent waiting lets it run out, so a flash
  // seen after the next hit must come from that hit.
  ship->DealDirectDamageToEnemyShip(12);
  game::BramoMaterialOverrider* hull = enemy()->hitFlash.at(0).Get();
  ASSERT_NE(hull, nullptr);
  RunSeconds(1);
  EXPECT_FALSE(hull->IsRoutineRunning(hull->pulseRoutine));
  // 8 − 9 = −1, the hit that sinks her, sent past the targets so that it reaches the hull
  // directly.
  battle->TakeDamageFromPlayer(9, true);
  EXPECT_TRUE(hull->IsRoutineRunning(hull->pulseRoutine)) << "a ball straight into her hull flashes it too";
  EXPECT_TRUE(battle->dead);
  RunSeconds(7.5f);
  EXPECT_LT(enemy()->transform().position().y, -19) << "she goes down";
}

}  // namespace
}  // namespace gametest
