// The deck cannons, their registry, the ship parts they are and the balls they fire, in a small sea
// with the player's ship, a battle whose fields the test sets, and the clock stepped in 1/64 s frames.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/CannonManager.h"
#include "game/combat/CannonShipPart.h"
#include "game/combat/CannonballController.h"
#include "game/combat/CaptainCannonBall.h"
#include "game/combat/EnemyTarget.h"
#include "game/combat/ShipBattleVoyage.h"
#include "game/core/GameManager.h"
#include "game/economy/DummyShipPart.h"
#include "game/economy/PartArea.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/StackBallSource.h"
#include "game/economy/StorageBallSource.h"
#include "game/util/BramoUtilities.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// An upgrade area as a part sees it: the test raises its level events.
class TestArea : public Component, public PartArea {
  ENGINE_COMPONENT(TestArea)

 public:
  // Both carry the area's level: `loaded` is raised with 0 for a part not yet bought and 1 for one
  // found bought, `upgraded` with the level just reached.
  Event<int> loaded, upgraded;
  Event<int>& AreaLoaded() override { return loaded; }
  Event<int>& AreaUpgraded() override { return upgraded; }
};

// Each test adds its own cannons, sources and battle to the sea made in SetUp. No area raises an
// event by itself, so the moment a part opens is in the test's hands.
class CannonsTest : public gametest::ShipSceneFixture {
 protected:
  void SetUp() override {
    game = GameObject::Create("Game")->AddComponent<GameManager>();
    // Cannons refuse to fire while this is false, so the tests that shoot depend on it.
    game->isLevelActive = true;
    cannons = GameObject::Create("Cannons")->AddComponent<CannonManager>();
    GameObject* hud = GameObject::Create("Resources");
    // Held inactive until the controller hangs beneath it, so that the manager starts with its
    // doubloons already in place.
    hud->SetActive(false);
    doubloons = GameObject::Create("Doubloons", &hud->transform())->AddComponent<ResourceController>();
    hud->AddComponent<ResourceManager>();
    hud->SetActive(true);
    BuildShip({ShipType::Sloop});
    // A first frame lets the ship and managers settle before a test adds parts or counts
    // listeners.
    engine.Step(kDt);
  }

  // A deck cannon at world x `x`, behind an area when `withArea`; loaded when `loaded`.
  CannonShipPart* Cannon(float x, bool withArea, bool loaded = true, TestArea** area = nullptr) {
    GameObject* go = GameObject::Create("Cannon");
    // The part hides its cradle and looks for its area as it is switched on, so the fields and the
    // area child must be in place before then.
    go->SetActive(false);
    // The sign of x decides the side: a cannon at 2 is listed on the right, one at -2 on the left.
    go->transform().SetPosition({x, 1, 0});
    auto* cannon = go->AddComponent<CannonShipPart>();
    cannon->readyToShoot = loaded;
    cannon->meshCradle = &GameObject::Create("Cradle", &go->transform())->transform();
    cannon->shootPoint = Point(go, "Muzzle", {0, 0.5f, 0});
    if (withArea) {
      TestArea* a = GameObject::Create("Area", &go->transform())->AddComponent<TestArea>();
      // Handed back so the test can raise the level events on it.
      if (area) *area = a;
    }
    go->SetActive(true);
    return cannon;
  }

  // A battle on `side` whose enemy offers `target` (none when null).
  ShipBattleVoyage* Battle(ShipBattleVoyage::Side side) {
    GameObject* go = GameObject::Create("Battle");
    auto* battle = go->AddComponent<ShipBattleVoyage>();
    battle->side = side;
    // The ship is put straight into battle without sailing there; a test calls this before it has
    // a cannon fire.
    ship->activeShipBattle = battle;
    ship->movementState = State::ShipBattle;
    return battle;
  }

  // Set afresh for each test. The components belong to their GameObjects, so nothing is freed
  // here.
  GameManager* game = nullptr;
  CannonManager* cannons = nullptr;
  ResourceController* doubloons = nullptr;
};

TEST_F(CannonsTest, APartWithoutAnAreaIsFoundBoughtAndSendsNoOpeningEvent) {
  CannonShipPart* cannon = Cannon(2, false);
  // No area will speak for this part, so it is given a frame to open itself; with an area, the
  // raised event alone is enough.
  engine.Step(kDt);
  EXPECT_TRUE(cannon->isActive);
  EXPECT_TRUE(cannon->meshCradle->gameObject().activeSelf());
  EXPECT_EQ(cannons->rightUnmannedCannons.size(), 1u) << "registered by PartLoaded";
  EXPECT_TRUE(NamedEvents("publisher", "event", "canon_ship_part_opened").empty());
}

TEST_F(CannonsTest, ACannonFoundBoughtRegistersQuietlyAndOneBoughtNowOpensOnceWhateverTheLevel) {
  TestArea* loadedArea = nullptr;
  CannonShipPart* found = Cannon(-2, true, true, &loadedArea);
  EXPECT_FALSE(found->meshCradle->gameObject().activeSelf()) << "hidden until its area says";
  // The part reacts inside Raise, so the checks follow without a frame in between.
  loadedArea->loaded.Raise(1);
  EXPECT_TRUE(found->isActive);
  EXPECT_EQ(cannons->leftUnmannedCannons.size(), 1u);
  EXPECT_TRUE(NamedEvents("publisher", "event", "canon_ship_part_opened").empty());

  TestArea* area = nullptr;
  CannonShipPart* bought = Cannon(2, true, true, &area);
  area->loaded.Raise(0);
  EXPECT_FALSE(bought->isActive);
  EXPECT_TRUE(cannons->rightUnmannedCannons.empty());
  // Counted after the load at level 0, so the difference below is what buying adds.
  const size_t dockListeners = ship->HarborEnteredEvent.Count();
  // Three upgrades and a direct Activate ask for the opening four times; only the first may
  // register, subscribe and send the event.
  area->upgraded.Raise(1);
  area->upgraded.Raise(2);
  area->upgraded.Raise(3);
  bought->Activate();
  EXPECT_TRUE(bought->isActive);
  EXPECT_EQ(NamedEvents("publisher", "event", "canon_ship_part_opened").size(), 1u);
  EXPECT_EQ(cannons->rightUnmannedCannons.size(), 1u) << "listed once";
  EXPECT_EQ(ship->HarborEnteredEvent.Count(), dockListeners + 1) << "one docking subscription";
  // Long enough for the pop to finish; a later upgrade that started it again or left it short
  // would show in the scale.
  engine.RunFor(0.6, kDt);
  EXPECT_EQ(bought->meshCradle->localScale(), Vec3(1)) << "popped in once, to full size";
}

TEST_F(CannonsTest, ADummyPartPopsInWhenBoughtAndSimplyShowsWhenFoundBought) {
  for (const bool boughtNow : {true, false}) {
    SCOPED_TRACE(boughtNow ? "bought now" : "found bought");
    GameObject* go = GameObject::Create("Lantern");
    go->SetActive(false);
    auto* part = go->AddComponent<DummyShipPart>();
    part->mesh = &GameObject::Create("Mesh", &go->transform())->transform();
    auto* area = GameObject::Create("Area", &go->transform())->AddComponent<TestArea>();
    go->SetActive(true);
    EXPECT_FALSE(part->mesh->gameObject().activeSelf());
    (boughtNow ? area->upgraded : area->loaded).Raise(1);
    EXPECT_TRUE(part->mesh->gameObject().activeSelf());
    // Read before any frame has run: a bought part starts from nothing, a found one is at full
    // size at once.
    EXPECT_EQ(part->mesh->localScale(), Vec3(boughtNow ? 0 : 1));
    engine.RunFor(0.25, kDt);
    // A quarter of a second in, the pop is still under way; by 0.55 s it has ended at exactly 1.
    if (boughtNow) {
      EXPECT_GT(part->mesh->localScale().x, 0.1f);
      EXPECT_LT(part->mesh->localScale().x, 0.99f);
    }
    engine.RunFor(0.3, kDt);
    EXPECT_EQ(part->mesh->localScale(), Vec3(1));
  }
}

TEST_F(CannonsTest, DockingReloadsEveryOpenedCannonAndADestroyedOneStopsListening) {
  // The ship may have other listeners, so the cannons' own subscriptions are counted as a
  // difference from this.
  const size_t before = ship->HarborEnteredEvent.Count();
  CannonShipPart* fired = Cannon(2, false, true);
  // Starts unloaded without ever having fired, so it is not on the empty list. Docking must
  // therefore reach each cannon through its own subscription, not by way of that list.
  CannonShipPart* idle = Cannon(-2, false, false);
  engine.Step(kDt);
  ASSERT_EQ(ship->HarborEnteredEvent.Count(), before + 2);
  Battle(ShipBattleVoyage::Side::Right);
  fired->PlayerShoot();
  EXPECT_FALSE(fired->readyToShoot);
  EXPECT_EQ(cannons->emptyCannons.size(), 1u);
  ship->HarborEnteredEvent.Raise();
  EXPECT_TRUE(fired->readyToShoot);
  EXPECT_TRUE(idle->readyToShoot) << "one nobody fired is loaded too";
  EXPECT_TRUE(cannons->emptyCannons.empty());
  Destroy(&idle->gameObject());
  // Destroy takes effect with the frame, so the subscription is counted only after one: of the two
  // added, one remains.
  engine.Step(kDt);
  EXPECT_EQ(ship->HarborEnteredEvent.Count(), before + 1);
}

TEST_F(CannonsTest, TheCaptainsShotPaysADoubloonAndAnEmptyCannonIsListedOnce) {
  CannonShipPart* cannon = Cannon(2, false, true);
  engine.Step(kDt);
  Battle(ShipBattleVoyage::Side::Right);
  cannon->PlayerShoot();
  // The first shot emptied the gun and paid 1; this one must neither pay again nor list it a
  // second time.
  cannon->PlayerShoot();
  EXPECT_EQ(doubloons->GetResource(), 1) << "an empty cannon fires nothing";
  // The shot has already listed it, so adding it by hand must change nothing.
  cannons->AddEmptyCannon(*cannon);
  EXPECT_EQ(cannons->emptyCannons.size(), 1u);
  // A request takes the cannon off the list, so two gunners are not sent to the same one and the
  // second request gets null.
  EXPECT_EQ(cannons->RequestEmptyCannon(), cannon);
  EXPECT_EQ(cannons->RequestEmptyCannon(), nullptr);
}

TEST_F(CannonsTest, NoCannonFiresWhileTheLevelIsOff) {
  CannonShipPart* cannon = Cannon(2, false, true);
  engine.Step(kDt);
  Battle(ShipBattleVoyage::Side::Right);
  // Switched off with the gun loaded and the battle on, so the level is the one thing holding the
  // shot back.
  game->isLevelActive = false;
  cannon->PlayerShoot();
  EXPECT_TRUE(cannon->readyToShoot);
  EXPECT_EQ(doubloons->GetResource(), 0);
}

TEST_F(CannonsTest, AGunnersShotWithoutATargetKeepsTheBallAndOneWithATargetFliesLandsAndPays) {
  CannonShipPart* cannon = Cannon(2, false, true);
  GameObject* prefab = GameObject::Create("Ball");
  // The template stays inactive: it is there to be copied for each shot, not to fly itself.
  prefab->SetActive(false);
  auto* ballTemplate = prefab->AddComponent<CannonballController>();
  ballTemplate->travelTime = 0.5f;
  cannon->cannonballPrefab = ballTemplate;
  engine.Step(kDt);
  Battle(ShipBattleVoyage::Side::Right);
  // No enemyTarget is set yet, so the shot must be given up before the gun is emptied.
  cannon->Shoot(2);
  EXPECT_TRUE(cannon->readyToShoot) << "nothing to aim at: the ball stays in";

  auto* target = GameObject::Create("Target")->AddComponent<EnemyTarget>();
  target->transform().SetPosition({9, 1.5f, 0});
  cannon->enemyTarget = target;
  cannon->Shoot(2);
  EXPECT_FALSE(cannon->readyToShoot);
  EXPECT_EQ(doubloons->GetResource(), 0) << "paid when it lands";
  // Flight takes 0.5 s, so 0.75 s covers the landing with some to spare. The captain's own shot,
  // by contrast, pays at once.
  engine.RunFor(0.75, kDt);
  EXPECT_EQ(doubloons->GetResource(), 1);
}

TEST_F(CannonsTest, ABallFiredDownwardArcsAndOneFiredLevelOrUpwardFliesStraight) {
  struct Case {
    Vec3 from, to;
    float arc;
  };
  // The arc equals the drop: from 4 down to 1 it is 3, while a level or rising shot gets 0.
  for (const Case c :
       {Case{{0, 4, 0}, {8, 1, 0}, 3}, Case{{0, 2, 0}, {8, 2, 0}, 0}, Case{{0, 1, 0}, {8, 3, 0}, 0}}) {
    SCOPED_TRACE(testing::Message() << "from y " << c.from.y << " to y " << c.to.y);
    auto* ball = GameObject::Create("Ball")->AddComponent<CannonballController>();
    ball->travelTime = 1;
    bool landed = false;
    // The callback writes to a local, so the flight must end within this pass: 1.1 s are run for a
    // travel time of 1.
    ball->ShootAt(c.from, c.to, [&] { landed = true; });
    engine.RunFor(0.5, kDt);
    const Vec3 mid = BramoUtilities::ParabolicLerp(c.from, c.to, c.arc, 0.5f);
    EXPECT_NEAR(ball->transform().position().y, mid.y, 0.05f);
    // Checks the height without leaning on ParabolicLerp. From 4 to 1 the straight midpoint is 2.5
    // and half the arc is 1.5, so the ball should be near 4; from 1 to 3 it should be near 2.
    EXPECT_NEAR(ball->transform().position().y - (c.from.y + c.to.y) / 2, c.arc / 2, 0.05f);
    engine.RunFor(0.6, kDt);
    EXPECT_TRUE(landed);
  }
}

TEST_F(CannonsTest, TheNearestSourceWithBallsIsHandedOutTheEarlierOnATieAndNoneWhenNoneHasBalls) {
  auto source = [](const char* name, Vec3 at, bool storage) -> BaseBallSource* {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    if (storage) return go->AddComponent<StorageBallSource>();
    return go->AddComponent<StackBallSource>();
  };
  EXPECT_EQ(cannons->RequestBallSource({0, 0, 0}), nullptr) << "none registered";
  // Nearer than any source added later, so it would win each request from the origin if magazines
  // were handed out.
  BaseBallSource* magazine = source("Magazine", {0, 0, 0.5f}, true);
  engine.Step(kDt);
  EXPECT_EQ(cannons->RequestBallSource({0, 0, 0}), nullptr) << "a magazine is never fetched from";
  // The order matters: East is made before West, and both lie 2 from the origin, so the tie falls
  // to East.
  BaseBallSource* far = source("Far", {5, 0, 0}, false);
  BaseBallSource* east = source("East", {2, 0, 0}, false);
  BaseBallSource* west = source("West", {-2, 0, 0}, false);
  engine.Step(kDt);
  EXPECT_EQ(cannons->cannonballSources.size(), 4u);
  EXPECT_EQ(cannons->RequestBallSource({0, 0, 0}), east) << "a tie goes to the earlier registered";
  // From -1 West is 1 away and East 3; from 6 Far is 1 away and East 4.
  EXPECT_EQ(cannons->RequestBallSource({-1, 0, 0}), west);
  EXPECT_EQ(cannons->RequestBallSource({6, 0, 0}), far);
  // Switching a source off is enough to pass it over, and West at 2 then beats Far at 5.
  east->gameObject().SetActive(false);
  EXPECT_EQ(cannons->RequestBallSource({0, 0, 0}), west);
  (void)magazine;
}

TEST_F(CannonsTest, ASwivelGunBallBouncesOffTheRestAndBurstsOnTheEnemysHitLayerForThreePointsAndADoubloon) {
  // The ball knows the enemy's hull by the layer's name, so the name must be given to a layer
  // before one is fired.
  Physics::SetLayerName(12, CaptainCannonBall::kHitLayerName);
  auto* battle = GameObject::Create("Battle")->AddComponent<gametest::BattleStandIn>();
  ship->activeShipBattle = battle;
  ship->movementState = State::ShipBattle;
  // A plank of the player's own rigging (default layer) first, the enemy's hull behind it.
  auto wall = [](const char* name, float x, int layer) {
    GameObject* go = GameObject::Create(name);
    go->layer = layer;
    go->transform().SetPosition({x, 2, 0});
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, so the wall neither falls nor gives way when struck.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<BoxCollider>()->size = {0.5f, 6, 6};
    return go;
  };
  struct Case {
    int layer;
    bool bursts;
  };
  for (const Case c : {Case{0, false}, Case{12, true}}) {
    SCOPED_TRACE(testing::Message() << "wall on layer " << c.layer);
    GameObject* target = wall("Wall", 4, c.layer);
    GameObject* go = GameObject::Create("Ball");
    go->SetActive(false);
    go->transform().SetPosition({0, 2, 0});
    go->transform().SetRotation(Euler(0, 90, 0));  // forward along +x
    // Without gravity the ball keeps to y 2 and meets the middle of the wall, whose near face is
    // at x 3.75.
    go->AddComponent<Rigidbody>()->useGravity = false;
    go->AddComponent<SphereCollider>()->radius = 0.15f;
    auto* ball = go->AddComponent<CaptainCannonBall>();
    ball->horizontalPower = 500;
    // Switched on last, so the ball sets off with its position, heading and power already set.
    go->SetActive(true);
    // Turns false once the object is destroyed, so it can be asked after the burst, when `go` may
    // no longer be used.
    const Ref<GameObject> alive(go);
    // The purse and the battle's record of hits carry over from one case to the next, so both are
    // compared with their values before the shot.
    const int before = doubloons->GetResource();
    const size_t hits = battle->hits.size();
    engine.RunFor(1.0, kDt);
    EXPECT_EQ(doubloons->GetResource() - before, c.bursts ? 1 : 0);
    ASSERT_EQ(battle->hits.size() - hits, c.bursts ? 1u : 0u);
    if (c.bursts) {
      EXPECT_EQ(battle->hits.back(), std::make_pair(CaptainCannonBall::kDamage, true));
      EXPECT_FALSE(alive) << "gone once it burst";
    } else {
      ASSERT_TRUE(alive);
      EXPECT_LT(go->GetComponent<Rigidbody>()->velocity().x, 0) << "bounced back off the plank";
      // With the second already flown, this takes the ball past its lifetime.
      engine.RunFor(CaptainCannonBall::kLifetime, kDt);
      EXPECT_FALSE(alive) << "gone after its time";
    }
    // Both walls stand at x 4, so the first must be gone, a frame included, before the second ball
    // flies, or it would stop that ball short of the hull.
    Destroy(target);
    engine.Step(kDt);
  }
}

}  // namespace
