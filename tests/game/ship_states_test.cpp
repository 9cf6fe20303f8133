// The ship's movement states on a small sea: sailing, the approach and mooring at the harbor,
// stopping at a battle and sailing on, contacts in the wrong state, the stored active ship and
// the swap for the next ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "game/services/Analytics.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/WorldTransformExtensions.h"
#include "tests/game/ShipSceneFixture.h"

using namespace engine;
using game::PlayerShipManager;
using game::ShipType;

namespace gametest {
namespace {

// Shares two openings among the harbor tests: one lays out the sea, the other sails on to the
// mooring and empties the event log, so a test then sees only the events it causes itself.
class ShipStatesTest : public ShipSceneFixture {
 protected:
  // The harbor 30 units ahead of a Sloop; its quay reaches the ship's trigger after 22 units.
  void SailTowardHarbor() {
    // Three ships against two types given to the harbor: the swap test relies on there being a
    // ship after the Schooner to go on to.
    BuildShip({ShipType::Sloop, ShipType::Schooner, ShipType::Brigantine});
    BuildHarbor({6, 0, 30}, {ShipType::Sloop, ShipType::Schooner});
    RecordShipEvents();
  }
  // Sails until the ship moors and raises HarborEnteredEvent.
  void SailIntoHarbor() {
    SailTowardHarbor();
    // A failed ASSERT in a helper returns from the helper only; the calling test would still run
    // on, so the first failure reported is the one to read.
    ASSERT_GT(StepUntil([this] { return !events.empty(); }, 2000), 0);
    ASSERT_EQ(events, std::vector<std::string>{"HarborEntered"});
    events.clear();
  }
};

TEST_F(ShipStatesTest, FirstStartSailsWithWindlinesStoppedAndDriftsBackToTheCourse) {
  BuildShip({ShipType::Sloop});
  // Wind lines and the sideways offset are set before the first frame, so that frame has something
  // to stop and something to correct.
  windlines->Play(true);
  anchor->SetLocalPosition({1, 0, 0});
  engine.Step(kDt);
  EXPECT_EQ(ship->movementState, State::Voyaging);
  EXPECT_FALSE(windlines->isEmitting()) << "entering Voyaging from Voyaging stops the wind lines";
  // Forward by travelSpeed·dt, sideways back by a quarter of that times the drift.
  EXPECT_FLOAT_EQ(anchor->localPosition().z, -kFrameStep);
  EXPECT_FLOAT_EQ(anchor->localPosition().x, 1 - 0.25f * kFrameStep);

  // Ten units off course returns no faster than two would: 0.25 · 2 gives half a frame step, where
  // an uncapped drift would give two and a half.
  anchor->SetLocalPosition({10, 0, 0});
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(anchor->localPosition().x, 10 - 0.25f * kFrameStep * 2) << "the drift counts at most 2";
}

TEST_F(ShipStatesTest, SwayRollFollowsItsWeightAboutTheCourse) {
  BuildShip({ShipType::Sloop});
  // 64 frames are one second. (31/32)^64 is about 0.131, so the weight stands near 0.869: well on
  // its way but not full, which tells a gradual rise from a jump.
  engine.Run(64, kDt);
  // The weight has come 1 - (1 - 1/32)^64 of the way from 0 to 1.
  EXPECT_NEAR(ship->swayCoeff, 1 - std::pow(1 - 1.0f / 32, 64.0f), 1e-5);
  const float expected = std::sin(Time::time() * ship->swaySpeed) * ship->swayAngle * ship->swayCoeff;
  // Makes sure the roll is large enough to measure. Near a zero crossing of the sine, a ship that
  // did not roll at all would pass the comparison below.
  ASSERT_GT(std::abs(expected), 1.0f);
  // A quaternion and its negative are the same rotation, hence the absolute dot product. It is the
  // cosine of half the angle between them, so 1 - 1e-6 allows about 0.16 degrees, far less than
  // the one degree demanded above.
  EXPECT_GT(std::abs(glm::dot(sway->localRotation(), Euler(0, 0, expected))), 1 - 1e-6f)
      << "a roll of that angle about the course only";
}

TEST_F(ShipStatesTest, ArrivesAtTheHarborAndMoorsTwoFramesAfterTheSwayFades) {
  SailTowardHarbor();
  const int contact = StepUntil([this] { return ship->movementState != State::Voyaging; }, 1000);
  ASSERT_GT(contact, 0);
  EXPECT_EQ(ship->movementState, State::EnteringHarbor);
  EXPECT_TRUE(events.empty()) << "the approach raises nothing";
  // The sway is told to fade at first contact, not at the mooring, so both run side by side and
  // the later part of the test has to time them separately.
  EXPECT_EQ(ship->targetSwayCoeff, 0);

  // Each approach frame closes the gap by exactly one step.
  float gap = MooringGap();
  engine.Step(kDt);
  EXPECT_NEAR(gap - MooringGap(), kFrameStep, 1e-4);

  // The frame whose step would overshoot moves the whole rest and moors.
  float before = 0;
  // The condition is looked at after a step. While the approach lasts it stores the gap that is
  // left; on the mooring frame the state has changed, so the stored value stays that of the last
  // approach frame.
  const int moored = StepUntil(
      [&] {
        if (ship->movementState == State::EnteringHarbor) before = MooringGap();
        return ship->movementState == State::IdleAtHarbor;
      },
      1000);
  ASSERT_GT(moored, 0);
  // The rest taken in one move is at most one frame step, so the ship does not visibly jump onto
  // its mooring. The small addition absorbs float rounding.
  EXPECT_LE(before, kFrameStep + 1e-4f);
  EXPECT_LT(MooringGap(), 1e-4);
  EXPECT_EQ(hulls[0]->calls, std::vector<std::string>{"harbor sequence"});
  // If the sway were already below the rest value here, the loop below would note frame 1 as the
  // fade and the two-frame distance would mean nothing.
  ASSERT_GT(ship->swayCoeff, PlayerShipManager::kSwayRestCoeff) << "the sway is still fading";

  int fadedAt = -1, enteredAt = -1;
  // Both marks are taken after the same step and keep the first frame on which they hold. If the
  // sway drops below the limit on frame 50, the event has to show on frame 52.
  for (int frame = 1; frame <= 400 && enteredAt < 0; ++frame) {
    engine.Step(kDt);
    if (fadedAt < 0 && ship->swayCoeff < PlayerShipManager::kSwayRestCoeff) fadedAt = frame;
    if (!events.empty()) enteredAt = frame;
  }
  ASSERT_GT(fadedAt, 0);
  EXPECT_EQ(enteredAt, fadedAt + 2);
  EXPECT_EQ(events, std::vector<std::string>{"HarborEntered"});
  EXPECT_LT(MooringGap(), 1e-5) << "the mooring points coincide";
  EXPECT_EQ(ship->movementState, State::IdleAtHarbor);

  // Moored: the world stands still.
  const Vec3 at = anchor->localPosition();
  // Compared exactly, without a tolerance: a moored ship may not let the world creep by even a
  // rounding error.
  engine.Run(32, kDt);
  EXPECT_EQ(anchor->localPosition(), at);
}

TEST_F(ShipStatesTest, LeavingTheHarborReportsTheDayAndSailsOn) {
  SailIntoHarbor();
  // Two voyages done before leaving make the reported level 3. The value has to be in place before
  // LeaveHarbor, which sends the report without waiting for a frame.
  Prefs::SetInt("vm_cumulativeVoyages", 2);
  // The analytics object only needs to be there; switched off, it does not start the services.
  GameObject* analytics = GameObject::Create("Analytics");
  analytics->AddComponent<game::Analytics>();
  analytics->SetActive(false);
  ship->LeaveHarbor();
  EXPECT_EQ(events, std::vector<std::string>{"HarborLeft"});
  EXPECT_EQ(ship->movementState, State::Voyaging);
  EXPECT_EQ(hulls[0]->calls.back(), "sails out");
  const auto started = CallsOf("publisher", "level_started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].params["level"], 3) << "day = completed voyages + 1";
  const float z = anchor->localPosition().z;
  engine.Step(kDt);
  // The first frame out of the harbor already covers a whole step; sailing on has no run-up,
  // unlike the slow stop at a battle.
  EXPECT_FLOAT_EQ(anchor->localPosition().z, z - kFrameStep);
}

TEST_F(ShipStatesTest, BattleStopsTheShipThenRaisesItsEntryAndIsLeftOnTheSailButton) {
  BuildShip({ShipType::Sloop});
  GameObject* area = BuildSeaArea("Battle", {0, 0, 12});
  auto* battle = area->AddComponent<BattleStandIn>();
  RecordShipEvents();
  // Starts as true, the opposite of what is expected, so the check also fails when the handler is
  // not called.
  bool battleSetAtEntry = true;
  ship->VoyageAreaEnteredEvent.Add([&] { battleSetAtEntry = ship->GetActiveBattle() != nullptr; });

  const int contact = StepUntil([this] { return !events.empty(); }, 1000);
  ASSERT_GT(contact, 0);
  EXPECT_EQ(events, std::vector<std::string>{"VoyageAreaEntered"});
  EXPECT_FALSE(battleSetAtEntry) << "the area event comes before the battle is remembered";
  EXPECT_EQ(ship->movementState, State::ShipBattle);
  EXPECT_EQ(ship->GetActiveBattle(), battle);
  EXPECT_EQ(ship->currentEnemyShip.Get(), battle);
  EXPECT_TRUE(ship->IsBattling());

  // 1.5 s of slowing down (96 frames), the roll stopped at once, then one frame more.
  const float zAtContact = anchor->localPosition().z;
  const int stopped = StepUntil([this] { return events.size() > 1; }, 200);
  // 1.5 s at 64 frames a second are 96 frames, and the entry event follows one frame later.
  EXPECT_EQ(stopped, 97);
  EXPECT_EQ(events.back(), "ShipBattleEntered");
  EXPECT_EQ(ship->swayCoeff, 0);
  // The stop covers travelSpeed · 1.5 s / 2 plus the half step of the first frame, in all
  // 48.5 full steps, of which the contact frame made the first.
  EXPECT_NEAR(zAtContact - anchor->localPosition().z, kFrameStep * 47.5f, 1e-3);
  const float z = anchor->localPosition().z;
  engine.Run(16, kDt);
  EXPECT_EQ(anchor->localPosition().z, z) << "stopped";

  ship->DealDirectDamageToEnemyShip(7);
  ASSERT_EQ(battle->hits.size(), 1u);
  EXPECT_EQ(battle->hits[0], std::make_pair(7.0f, false));

  // IsBattling depends on two things, the ship's state and a battle that is not dead. Here only
  // the second changes, while the state is still ShipBattle.
  battle->dead = true;
  EXPECT_FALSE(ship->IsBattling()) << "a dead battle is over while the ship still lies there";
  ship->ShipBattleFinished();
  EXPECT_EQ(events.back(), "ShipBattleWon");

  events.clear();
  ship->LeaveVoyageArea();
  // The general area event comes before the one for the kind of area; the plunder test expects the
  // same order.
  EXPECT_EQ(events, (std::vector<std::string>{"VoyageAreaLeft", "ShipBattleLeft"}));
  EXPECT_EQ(ship->movementState, State::Voyaging);
  EXPECT_EQ(ship->GetActiveBattle(), battle) << "the last battle is kept";
  // Brings the remembered battle back to life, so that the ship's state is the only thing left
  // that can make IsBattling false.
  battle->dead = false;
  EXPECT_FALSE(ship->IsBattling()) << "not in ShipBattle";

  // A battle destroyed is never called again.
  Destroy(area);
  // The frame lets the destruction take effect. From here on the raw battle pointer dangles and
  // must not be used; the damage call below has to get by without a target.
  engine.Step(kDt);
  EXPECT_EQ(ship->GetActiveBattle(), nullptr);
  ship->DealDirectDamageToEnemyShip(3);
  EXPECT_FALSE(ship->IsBattling());
}

TEST_F(ShipStatesTest, PlunderEntryRaisesTheAreaEventBeforeTheSpotIsSetAndTheStopEventAfter) {
  BuildShip({ShipType::Sloop});
  GameObject* area = BuildSeaArea("Plunder", {0, 0, 12});
  auto* plunder = area->AddComponent<game::PlunderVoyage>();
  RecordShipEvents();
  // Both variables start with the opposite of the expected result: the spot where null is
  // expected, and null where the spot is. A handler that is not called therefore fails the test.
  game::PlunderVoyage* atAreaEvent = plunder;
  game::PlunderVoyage* atStopEvent = nullptr;
  ship->VoyageAreaEnteredEvent.Add([&] { atAreaEvent = ship->GetActivePlunder(); });
  ship->PlunderEnteredEvent.Add([&] { atStopEvent = ship->GetActivePlunder(); });

  ASSERT_GT(StepUntil([this] { return !events.empty(); }, 1000), 0);
  EXPECT_EQ(events, std::vector<std::string>{"VoyageAreaEntered"});
  EXPECT_EQ(atAreaEvent, nullptr);
  // Within the contact frame the area event is raised first and the spot set afterwards. A
  // listener that needs the spot has to wait for PlunderEnteredEvent.
  EXPECT_EQ(ship->GetActivePlunder(), plunder);
  EXPECT_EQ(ship->movementState, State::Plundering);
  EXPECT_FALSE(ship->IsBattling());

  // The same stop as at a battle: 96 frames of slowing down and one more for the event.
  EXPECT_EQ(StepUntil([this] { return events.size() > 1; }, 200), 97);
  EXPECT_EQ(events.back(), "PlunderEntered");
  EXPECT_EQ(atStopEvent, plunder);

  events.clear();
  ship->LeaveVoyageArea();
  EXPECT_EQ(events, (std::vector<std::string>{"VoyageAreaLeft", "PlunderLeft"}));
  EXPECT_EQ(ship->movementState, State::Voyaging);
  // Unlike a battle, which is still remembered after leaving, the plunder spot is forgotten at
  // once.
  EXPECT_EQ(ship->GetActivePlunder(), nullptr);
  const float z = anchor->localPosition().z;
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(anchor->localPosition().z, z - kFrameStep) << "sailing again";
}

TEST_F(ShipStatesTest, ADayFromHarborToHarborRaisesEveryEventInOrder) {
  SailIntoHarbor();
  ship->LeaveHarbor();
  // Each area is laid 70 ahead of the ship once the one before is behind, as the voyage does.
  auto placeAhead = [this](GameObject* area) {
    area->transform().SetLocalPosition({0, 0, 0});
    game::WorldTransformExtensions::PlaceTransformInFrontOfShip(area->transform());
  };
  GameObject* battleArea = BuildSeaArea("Battle", {0, 0, 0});
  auto* battle = battleArea->AddComponent<BattleStandIn>();
  placeAhead(battleArea);
  ASSERT_GT(StepUntilEvent("ShipBattleEntered", 2000), 0);
  battle->dead = true;
  ship->ShipBattleFinished();
  ship->LeaveVoyageArea();

  GameObject* plunderArea = BuildSeaArea("Plunder", {0, 0, 0});
  plunderArea->AddComponent<game::PlunderVoyage>();
  placeAhead(plunderArea);
  ASSERT_GT(StepUntilEvent("PlunderEntered", 2000), 0);
  ship->LeaveVoyageArea();

  world->ResetAnchor();
  harbor->PlaceHarborAtFront();
  // Takes any earlier arrival out of the log but leaves the other events in their order, so the
  // HarborEntered that closes the list below is the new one.
  events.erase(std::remove(events.begin(), events.end(), "HarborEntered"), events.end());
  ASSERT_GT(StepUntilEvent("HarborEntered", 4000), 0);
  // The whole list is compared, so an event raised twice fails the test as surely as a missing or
  // misplaced one.
  EXPECT_EQ(events,
            (std::vector<std::string>{"HarborLeft", "VoyageAreaEntered", "ShipBattleEntered", "ShipBattleWon",
                                      "VoyageAreaLeft", "ShipBattleLeft", "VoyageAreaEntered",
                                      "PlunderEntered", "VoyageAreaLeft", "PlunderLeft", "HarborEntered"}));
  EXPECT_EQ(ship->movementState, State::IdleAtHarbor);
  EXPECT_LT(MooringGap(), 1e-5);
}

TEST_F(ShipStatesTest, ContactsOutsideVoyagingChangeNothing) {
  BuildShip({ShipType::Sloop});
  // A battle, and right behind it a second one, a plunder spot and the harbor: all meet the trigger
  // while the ship is stopping at the first.
  GameObject* first = BuildSeaArea("Battle", {0, 0, 12});
  auto* battle = first->AddComponent<BattleStandIn>();
  BuildSeaArea("SecondBattle", {0, 0, 13})->AddComponent<BattleStandIn>();
  BuildSeaArea("Plunder", {0, 0, 13.5f})->AddComponent<game::PlunderVoyage>();
  BuildHarbor({6, 0, 14}, {ShipType::Sloop});
  // Sea content without any of the three, and a collider without a body.
  BuildSeaArea("Flotsam", {0, 0, 10});
  GameObject* rock = GameObject::Create("Rock", anchor);
  rock->transform().SetLocalPosition({0, 0, 9});
  rock->AddComponent<BoxCollider>();
  RecordShipEvents();

  ASSERT_GT(StepUntil([this] { return ship->movementState != State::Voyaging; }, 1000), 0);
  EXPECT_EQ(ship->movementState, State::ShipBattle);
  EXPECT_EQ(ship->GetActiveBattle(), battle);
  // 120 frames outlast the 97 of the stop, so the log holds the entry event of the first battle
  // and would also show anything the later contacts raised.
  engine.Run(120, kDt);
  EXPECT_EQ(ship->movementState, State::ShipBattle);
  EXPECT_EQ(ship->GetActiveBattle(), battle);
  EXPECT_EQ(events, (std::vector<std::string>{"VoyageAreaEntered", "ShipBattleEntered"}));
}

TEST_F(ShipStatesTest, StoredActiveShipIsClampedIntoTheShipList) {
  struct Case {
    int stored;
    int expected;
  };
  // With three ships the valid indices are 0 to 2. Those are kept, 7 falls back to the last ship
  // and -3 to the first.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{7, 2}, Case{-3, 0}}) {
    SCOPED_TRACE(c.stored);
    // Stored before the ship is built, because the manager takes its active ship from this value
    // when it comes up.
    Prefs::SetInt(PlayerShipManager::activeShipIndexKey, c.stored);
    BuildShip({ShipType::Sloop, ShipType::Schooner, ShipType::Galleon});
    EXPECT_EQ(ship->activeShipIndex, c.expected);
    EXPECT_EQ(ship->activeShip.Get(), hulls[static_cast<size_t>(c.expected)]);
    for (size_t i = 0; i < hulls.size(); ++i)
      EXPECT_EQ(hulls[i]->gameObject().activeSelf(), static_cast<int>(i) == c.expected) << i;
    // Clears away this round's manager and gives the destruction a frame, so that the next round
    // does not start with two of them.
    Destroy(&ship->gameObject());
    engine.Step(kDt);
  }
}

TEST_F(ShipStatesTest, UpgradeStoresTheNewShipAsSoonAsItIsActive) {
  SailIntoHarbor();
  RecordingShip* oldShip = hulls[0];
  RecordingShip* newShip = hulls[1];
  // A Ref instead of a plain pointer, because the camera is destroyed during the swap and the test
  // asks afterwards whether it is gone.
  Ref<VirtualCamera> oldCam = oldShip->cam;
  int changedAt = -1;
  bool storedAtChange = false;
  // Looks at the state at the very moment of the event: index written, new ship on and old ship
  // off. Checking after the frame would not show whether listeners already see all of it.
  ship->ActiveShipChangedEvent.Add([&](game::ShipController& s) {
    changedAt = static_cast<int>(Time::frameCount());
    storedAtChange = Prefs::GetInt(PlayerShipManager::activeShipIndexKey, 0) == 1 && &s == newShip &&
                     s.gameObject().activeSelf() && !oldShip->gameObject().activeSelf();
  });

  ship->UpgradeToNextShip();
  ASSERT_TRUE(ship->IsUpgrading());
  EXPECT_EQ(oldCam->priority, 99);
  EXPECT_EQ(oldCam->transform().parent(), nullptr) << "the old shot outlives the old ship";
  // With every bridge collider off, no crossing is open while the ships change places.
  for (const BridgePiece& p : bridgePieces) EXPECT_FALSE(p.overrider->GetComponent<BoxCollider>()->enabled());

  ship->UpgradeToNextShip();  // a second purchase while the first swap runs does nothing
  // Sails in, 1 s, the old ship's 2 s fade: the new ship is active after 3 s.
  const int frames = StepUntil([&] { return changedAt >= 0; }, 1000);
  EXPECT_EQ(frames, 3 * 64);
  EXPECT_TRUE(storedAtChange);
  EXPECT_FALSE(store.Dirty()) << "the new index reached storage with the frame's save";
  EXPECT_EQ(store.GetInt(PlayerShipManager::activeShipIndexKey, 0), 1);
  EXPECT_EQ(oldCam->priority, 0);
  EXPECT_EQ(newShip->cam->priority, 99);
  EXPECT_EQ(oldShip->calls, (std::vector<std::string>{"harbor sequence", "sails in", "fade out"}));
  EXPECT_EQ(newShip->calls, (std::vector<std::string>{"start with sails", "fade in"}));

  // 2 s fade-in, 1 s, 0.55 s screen fade: then the new ship is brought onto the mooring.
  ASSERT_GT(MooringGap(), 0.4f);
  // 3.55 s are 227.2 frames, not a whole number, so one further step carries the test past the end
  // of the screen fade.
  engine.RunFor(3.55, kDt);
  engine.Step(kDt);
  EXPECT_LT(MooringGap(), 1e-5);
  EXPECT_EQ(newShip->cam->priority, 0);
  EXPECT_EQ(newShip->calls.back(), "sails hidden");
  EXPECT_TRUE(ship->IsUpgrading());

  engine.RunFor(1.0, kDt);
  EXPECT_FALSE(ship->IsUpgrading());
  EXPECT_FALSE(oldCam) << "the old shot is gone with the swap";
  for (const BridgePiece& p : bridgePieces)
    EXPECT_EQ(p.overrider->GetComponent<BoxCollider>()->enabled(), p.type == ShipType::Schooner);
  EXPECT_EQ(ship->activeShipIndex, 1) << "one purchase, one ship further";
  EXPECT_FALSE(hulls[2]->gameObject().activeSelf());

  // The next purchase goes on to the last ship; there it stops.
  ship->UpgradeToNextShip();
  // The whole swap takes 3 s to the change, 3.55 s to the mooring and at most one more, 7.55 s
  // together, so 8 s see it finished.
  engine.RunFor(8.0, kDt);
  EXPECT_EQ(ship->activeShipIndex, 2);
  EXPECT_EQ(Prefs::GetInt(PlayerShipManager::activeShipIndexKey, 0), 2);
  ship->UpgradeToNextShip();
  EXPECT_FALSE(ship->IsUpgrading());
  EXPECT_EQ(ship->activeShipIndex, 2);
}

TEST_F(ShipStatesTest, SingleShipNeverUpgrades) {
  BuildShip({ShipType::Sloop});
  ship->UpgradeToNextShip();
  EXPECT_FALSE(ship->IsUpgrading());
  engine.RunFor(8.0, kDt);
  EXPECT_EQ(ship->activeShip.Get(), hulls[0]);
  EXPECT_TRUE(hulls[0]->calls.empty());
  // Neither starting with a single ship nor the refused purchase may write an index, so the key
  // stays absent.
  EXPECT_FALSE(Prefs::HasKey(PlayerShipManager::activeShipIndexKey));
}

TEST_F(ShipStatesTest, ApproachPointIsMirroredForTheLeftSide) {
  BuildShip({ShipType::Sloop});
  // Standing away from the origin shows that the mirroring is about the ship: 10 + 4 and 10 - 4
  // across, while the 1 unit ahead is the same on both sides.
  ship->transform().SetPosition({10, 0, 5});
  const Vec3 right = hulls[0]->GetApproachPoint(game::ShipController::kRightSide);
  const Vec3 left = hulls[0]->GetApproachPoint(game::ShipController::kLeftSide);
  EXPECT_EQ(right, Vec3(14, 0, 6));
  EXPECT_EQ(left, Vec3(6, 0, 6));
}

TEST_F(ShipStatesTest, IsPlayerShipKnowsTheShipsOwnBody) {
  BuildShip({ShipType::Sloop});
  GameObject* other = BuildSeaArea("Other", {0, 0, 50});
  EXPECT_TRUE(PlayerShipManager::IsPlayerShip(*ship->GetComponent<BoxCollider>()));
  EXPECT_FALSE(PlayerShipManager::IsPlayerShip(*other->GetComponent<BoxCollider>()));
}

// A move the voyage never makes is a bug in its caller: development builds stop at it, naming it.
TEST_F(ShipStatesTest, AMoveOutsideTheVoyagesOrderStopsADevelopmentBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled away in optimised builds";
#else
  // In this style the death check runs in a newly started copy of the test program, not in a bare
  // fork. The ship is built inside the checked statement, so this process has no scene from it and
  // builds its own for the legal moves.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Move {
    State from, to;
  } illegal[] = {{State::Voyaging, State::IdleAtHarbor},
                 {State::EnteringHarbor, State::Voyaging},
                 {State::IdleAtHarbor, State::Plundering},
                 {State::Plundering, State::ShipBattle},
                 {State::ShipBattle, State::EnteringHarbor}};
  for (const Move& m : illegal) {
    EXPECT_DEATH(
        {
          BuildShip({ShipType::Sloop});
          ship->movementState = m.from;
          ship->SetState(m.to);
        },
        "movement state it cannot come from")
        << static_cast<int>(m.from) << " -> " << static_cast<int>(m.to);
  }
  // The day's own moves pass.
  BuildShip({ShipType::Sloop});
  // Voyaging to itself belongs in the list because the first start enters Voyaging from Voyaging.
  const Move legal[] = {
      {State::Voyaging, State::Voyaging},           {State::Voyaging, State::EnteringHarbor},
      {State::EnteringHarbor, State::IdleAtHarbor}, {State::IdleAtHarbor, State::Voyaging},
      {State::Voyaging, State::Plundering},         {State::Plundering, State::Voyaging},
      {State::Voyaging, State::ShipBattle},         {State::ShipBattle, State::Voyaging}};
  for (const Move& m : legal) {
    // The state is written directly to put the ship at the starting point without passing through
    // SetState, so only the move under test is checked.
    ship->movementState = m.from;
    ship->SetState(m.to);
    EXPECT_EQ(ship->movementState, m.to);
  }
#endif
}

}  // namespace
}  // namespace gametest
