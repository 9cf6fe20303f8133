// The harbor and the sail pad on a small sea: the quay and the bridges of the moored ship's type,
// the pad that needs the captain to step off and on again, boarding that waits for everyone, the
// interstitial asked for only after the first voyage, and sailing on from a battle.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/activities/HelmController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/core/GameManager.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/SailAreaController.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/WorldTransformExtensions.h"
#include "tests/common/Touch.h"
#include "tests/game/ShipSceneFixture.h"
#include "tests/game/TestPrompts.h"

using namespace engine;
using game::ShipType;

namespace gametest {
namespace {

// A pad whose player area, crew and screens are recorded and played by the test.
class RecordingSailArea : public game::SailAreaController {
  ENGINE_COMPONENT(RecordingSailArea)

 public:
  // Hook calls in the order they happen; tests compare the whole list or its last entry, so the
  // texts pushed below must match what the tests expect.
  std::vector<std::string> calls;
  std::vector<Vec3> crew;
  // Mutable because GetCrewPositions is const, yet the boarding test must tell that the crew was
  // not asked too early.
  mutable int crewAsked = 0;
  // Mutable so that the const getter can hand out a non-const pointer; a test raises it to play
  // the end of the victory panel.
  mutable engine::Event<> victoryDone;

 protected:
  void ToggleTriggerEntry(bool state) override { calls.push_back(state ? "entry on" : "entry off"); }
  engine::Event<>* VictoryPanelDoneEvent() const override { return &victoryDone; }
  void StartCrewBoarding() override { calls.push_back("crew boarding"); }
  void GetCrewPositions(std::vector<Vec3>& out) const override {
    ++crewAsked;
    out.insert(out.end(), crew.begin(), crew.end());
  }
  void EndCrewBoarding() override { calls.push_back("crew idle"); }
  void ToggleCrewImage(bool state) override { calls.push_back(state ? "crew image on" : "crew image off"); }
};

// The scene lives in BuildScene rather than in SetUp, so each test picks the ship type and bridges
// and can store keys or create managers before anything starts.
class HarborTest : public ShipSceneFixture {
 protected:
  // The ship and the harbor 30 units ahead; the pad on the deck, its trigger a 2 × 2 box, and its
  // sail button on the screen's canvas.
  void BuildScene(ShipType type, const std::vector<ShipType>& bridgeTypes) {
    BuildShip({type});
    BuildHarbor({6, 0, 30}, bridgeTypes);
    // The pad is a child of the ship, so its position below is relative to the ship.
    GameObject* padGo = GameObject::Create("SailPad", &ship->transform());
    // Kept inactive until sailButton and trigger are filled in; the component first becomes active
    // with both references set.
    padGo->SetActive(false);
    padGo->transform().SetLocalPosition({-1, 0, -3});
    GameObject* triggerGo = GameObject::Create("PadTrigger", &padGo->transform());
    triggerGo->transform().SetLocalScale({2, 1, 2});
    padTrigger = triggerGo->AddComponent<BoxCollider>();
    padTrigger->isTrigger = true;
    GameObject* screen = GameObject::Create("Canvas");
    screen->AddComponent<ui::Canvas>();
    GameObject* buttonGo = GameObject::Create("SailButton", &screen->transform());
    auto* box = buttonGo->AddComponent<ui::RectTransform>();
    box->anchoredPosition = {0, -600};
    box->sizeDelta = {420, 160};
    buttonGo->AddComponent<ui::Image>();
    button = buttonGo->AddComponent<ui::Button>();
    pad = padGo->AddComponent<RecordingSailArea>();
    pad->sailButton = button;
    pad->trigger = padTrigger;
    padGo->SetActive(true);
    RecordShipEvents();
  }

  // The captain: a kinematic capsule, standing at world `at`.
  void BuildCaptain(const Vec3& at) {
    // The captain starts at the active ship's spawn point; these tests want him at `at`.
    if (game::ShipController* active = ship->activeShip.Get())
      if (Transform* spawn = active->playerSpawnPoint.Get()) spawn->SetPosition(at);
    GameObject* go = GameObject::Create("Captain");
    go->transform().SetPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, so he stays exactly where a test places him instead of
    // falling or being pushed.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<CapsuleCollider>()->height = 1.8f;
    captain = go->AddComponent<game::PlayerController>();
  }

  // Reads the trigger's live world position, so it must not be called once the pad is destroyed.
  Vec3 PadCentre() const { return padTrigger->transform().position(); }
  // A failed ASSERT in a helper returns from the helper only; the calling test goes on and fails
  // at its own checks.
  void TapSail() { ASSERT_TRUE(finger.TapElement(button->gameObject())); }

  RecordingSailArea* pad = nullptr;
  BoxCollider* padTrigger = nullptr;
  ui::Button* button = nullptr;
  game::PlayerController* captain = nullptr;
  testtouch::Finger finger{engine, kDt};
};

TEST_F(HarborTest, ArrivalPutsOutOnlyTheBridgesOfTheMooredShipsType) {
  BuildScene(ShipType::Galleon, {ShipType::Sloop, ShipType::Galleon, ShipType::Brigantine});
  // Half a second is too short to cover the 30 units to the harbor, so this is the state before
  // mooring. Pieces of the Galleon's own type must be off here as well.
  engine.RunFor(0.5, kDt);
  for (const BridgePiece& p : bridgePieces) {
    EXPECT_FALSE(p.overrider->GetComponent<BoxCollider>()->enabled()) << "no bridge before a ship moors";
    EXPECT_EQ(p.overrider->currentAlpha, 0);
  }
  EXPECT_FALSE(quay->activeSelf());

  // StepUntilEvent gives the number of frames it took; the tests treat a result that is not above
  // 0 as the event not having come within the limit.
  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  EXPECT_TRUE(quay->activeSelf());
  // The quay shows in the frame of the event, while the bridges are given 16 frames to change
  // over.
  engine.RunFor(0.25, kDt);
  for (const BridgePiece& p : bridgePieces) {
    const bool galleon = p.type == ShipType::Galleon;
    EXPECT_EQ(p.overrider->GetComponent<BoxCollider>()->enabled(), galleon) << engine::EnumName(p.type);
    // The alpha is compared exactly, so a fade has to finish on its end value and not merely near
    // it.
    EXPECT_EQ(p.overrider->currentAlpha, galleon ? 1.0f : 0.0f) << engine::EnumName(p.type);
  }

  ship->LeaveHarbor();
  // No frame is stepped since LeaveHarbor: the quay must go within the call itself.
  EXPECT_FALSE(quay->activeSelf());
  engine.RunFor(0.25, kDt);
  for (const BridgePiece& p : bridgePieces) {
    EXPECT_FALSE(p.overrider->GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(p.overrider->currentAlpha, 0);
  }
}

TEST_F(HarborTest, ThePlacedHarborLiesSeventyAheadOfTheShip) {
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  engine.Run(10, kDt);
  world->ResetAnchor();
  // A z far behind the ship shows that placing overwrites it, while the odd x of 6 and y of 1 show
  // that those two are kept.
  harbor->transform().SetLocalPosition({6, 1, -900});
  harbor->PlaceHarborAtFront();
  // Both positions go through the same conversion, so their z values can be compared directly.
  const Vec3 h = game::WorldTransformExtensions::GetWorldLocalPosition(harbor->transform());
  const Vec3 s = game::WorldTransformExtensions::GetWorldLocalPosition(ship->transform());
  EXPECT_FLOAT_EQ(h.z, s.z + 70);
  EXPECT_FLOAT_EQ(h.x, 6);
  EXPECT_FLOAT_EQ(h.y, 1);
}

TEST_F(HarborTest, ACaptainOnThePadGetsTheButtonOnlyAfterSteppingOffAndOn) {
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  engine.Step(kDt);
  BuildCaptain(PadCentre());
  EXPECT_FALSE(button->interactable);
  // Until a ship moors the pad is shrunk to nothing and its trigger is off, so standing on it has
  // no effect.
  EXPECT_EQ(pad->transform().localScale(), Vec3(0));
  EXPECT_FALSE(padTrigger->enabled());

  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  EXPECT_TRUE(button->interactable);
  EXPECT_EQ(pad->calls.back(), "entry off");
  // The pad grows over 0.5 s after 0.1 s.
  engine.RunFor(0.0625, kDt);
  // Four frames of 1/64 s are 0.0625 s, still inside the 0.1 s delay.
  EXPECT_EQ(pad->transform().localScale(), Vec3(0));
  // Brings the total to 0.6875 s, just past the 0.6 s at which the growth ends.
  engine.RunFor(0.625, kDt);
  EXPECT_EQ(pad->transform().localScale(), Vec3(1));

  // Standing on: nothing, however long.
  captain->transform().SetPosition(PadCentre());
  // Two seconds span many polls, so one that wrongly took him for being off the pad would show
  // here.
  engine.RunFor(2.0, kDt);
  EXPECT_FALSE(padTrigger->enabled());
  EXPECT_EQ(pad->calls.back(), "entry off");

  // Off the pad: within one poll and a frame the trigger takes entries again.
  captain->transform().SetPosition(PadCentre() + Vec3(0, 0, -5));
  // The search may run for a whole second; the tighter limit of 9 frames is checked separately, so
  // a slow answer and a missing one fail differently.
  const int frames = StepUntil([this] { return padTrigger->enabled(); }, 64);
  ASSERT_GT(frames, 0);
  EXPECT_LE(frames, 7 + 2);
  EXPECT_EQ(pad->calls.back(), "entry on");
}

TEST_F(HarborTest, BoardingWaitsForTheCaptainThenTheCrewBeforeLeaving) {
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  // The boarding line runs 1.5 units to port of the boarding limit (x 2.5): x 1 is the quay's edge.
  BuildCaptain({5, 0, 0});
  // Against the line at x 1, the first crew member (x 0) is already aboard and the second (x 3) is
  // still ashore.
  pad->crew = {Vec3(0, 0, 1), Vec3(3, 0, 2)};
  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  engine.Run(4, kDt);  // the captain is off the pad: it takes entries a frame later
  ASSERT_EQ(pad->calls.back(), "entry on");
  // Arrival has left its own entries in both logs; clearing them lets the checks below compare
  // complete lists for this departure alone.
  events.clear();
  pad->calls.clear();

  TapSail();
  EXPECT_FALSE(button->interactable);
  // The order is part of the check: the pad stops taking entries before the crew is sent aboard.
  EXPECT_EQ(pad->calls, (std::vector<std::string>{"entry off", "crew boarding", "crew image on"}));
  engine.RunFor(1.0, kDt);
  EXPECT_TRUE(events.empty());
  // The crew's positions are not even fetched while the captain is ashore, although one of them is
  // ashore too.
  EXPECT_EQ(pad->crewAsked, 0) << "the captain is asked about first";

  captain->transform().SetPosition({1.0f, 0, 0});  // on the line is aboard
  engine.RunFor(1.0, kDt);
  EXPECT_TRUE(events.empty()) << "a crew member is still ashore";
  EXPECT_GT(pad->crewAsked, 0);

  // Moves the second crew member from x 3 to x -1, past the line, which leaves nobody to wait for.
  pad->crew[1] = Vec3(-1, 0, 2);
  const int frames = StepUntilEvent("HarborLeft", 64);
  ASSERT_GT(frames, 0);
  // At 64 frames a second 0.2 s is 12.8 frames, so the look falls on the 13th at the latest; 14
  // leaves one to spare.
  EXPECT_LE(frames, 14) << "the next 0.2 s look lets the ship go";
  EXPECT_EQ(events, std::vector<std::string>{"HarborLeft"});
  EXPECT_EQ(ship->movementState, State::Voyaging);
  // The crew is released only at departure, with the image going off first.
  EXPECT_EQ(pad->calls, (std::vector<std::string>{"entry off", "crew boarding", "crew image on",
                                                  "crew image off", "crew idle"}));
  EXPECT_TRUE(CallsOf("ads", "show_interstitial").empty());
}

// One row: the voyage index found in the store and the number of interstitial requests expected.
// Index 0 gives none, while 1 and 4 give one each.
struct InterstitialCase {
  int storedVoyageIndex;
  size_t interstitials;
};

class HarborInterstitialTest : public HarborTest, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(HarborInterstitialTest, SailingAsksForAnInterstitialOnlyAfterTheFirstVoyage) {
  auto* ads = GameObject::Create("Ads")->AddComponent<game::AdsManager>();
  ads->Initialize(nullptr);
  // Past the first interval, so only the voyage index decides.
  engine.RunFor(151.0, 0.25);
  // Stored before the scene is built, so whatever reads the index at start finds the value of this
  // row.
  Prefs::SetInt("vm_voyageIndex", GetParam().storedVoyageIndex);
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  TapSail();
  // Only the request counts here; neither a captain nor crew positions are set up, and departure
  // is not checked.
  EXPECT_EQ(CallsOf("ads", "show_interstitial").size(), GetParam().interstitials);
}

INSTANTIATE_TEST_SUITE_P(HarborVoyageIndex, HarborInterstitialTest,
                         ::testing::Values(InterstitialCase{0, 0}, InterstitialCase{1, 1},
                                           InterstitialCase{4, 1}));

TEST_F(HarborTest, APlunderStopOffersTheButtonOnlyOnceTheShipHasStopped) {
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  BuildSeaArea("Plunder", {0, 0, 12})->AddComponent<game::PlunderVoyage>();
  // Moves the harbor far beyond the island at z 12, so that the island is the first thing the ship
  // meets.
  harbor->transform().SetLocalPosition({6, 0, 400});
  ASSERT_GT(StepUntilEvent("VoyageAreaEntered", 1000), 0);
  EXPECT_FALSE(button->interactable) << "touching the island is not stopping at it";
  // An exact count: the ship takes 97 frames, about 1.5 s, from touching the island to stopping. A
  // change to how it slows down changes this number.
  ASSERT_EQ(StepUntilEvent("PlunderEntered", 200), 97);
  EXPECT_TRUE(button->interactable);
  events.clear();
  TapSail();
  // The general leave event comes before the specific one, and there is no harbor event, since the
  // ship was not moored.
  EXPECT_EQ(events, (std::vector<std::string>{"VoyageAreaLeft", "PlunderLeft"}));
  EXPECT_EQ(ship->movementState, State::Voyaging);
}

TEST_F(HarborTest, AfterAWonBattleTheButtonSailsOnAtOnce) {
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  BuildSeaArea("Battle", {0, 0, 12})->AddComponent<BattleStandIn>();
  harbor->transform().SetLocalPosition({6, 0, 400});
  ASSERT_GT(StepUntilEvent("ShipBattleEntered", 2000), 0);
  EXPECT_FALSE(button->interactable) << "a battle offers the button only once it is won";

  pad->victoryDone.Raise();
  // No frame is stepped after the raise, so the button must answer inside the event itself.
  EXPECT_TRUE(button->interactable);
  events.clear();
  TapSail();
  EXPECT_EQ(events, (std::vector<std::string>{"VoyageAreaLeft", "ShipBattleLeft"}));
  EXPECT_EQ(ship->movementState, State::Voyaging);
  EXPECT_FALSE(button->interactable);
  // This log was not cleared, so it covers the whole scene: leaving a battle skips the boarding
  // that a harbor departure waits for.
  EXPECT_EQ(std::count(pad->calls.begin(), pad->calls.end(), "crew boarding"), 0);
}

TEST_F(HarborTest, APadDestroyedWhileItsTriggerWaitsIsNeverCalled) {
  GameObject* gm = GameObject::Create("GameManager");
  // The pad's wait runs on this object and not on the pad, so it outlives the pad; that is the
  // situation under test.
  gm->AddComponent<game::GameManager>();
  BuildScene(ShipType::Sloop, {ShipType::Sloop});
  BuildCaptain(PadCentre());
  ASSERT_GT(StepUntilEvent("HarborEntered", 2000), 0);
  // Copied now because PadCentre reads the trigger, which is destroyed together with the pad.
  const Vec3 centre = PadCentre();
  Destroy(&pad->gameObject());
  // One frame lets the destruction take effect before the running routines are counted.
  engine.Step(kDt);
  const size_t running = engine.routines().RunningCount();
  ASSERT_GT(running, 0u) << "the game manager still hosts the pad's wait";
  // Stepping off is what the wait was looking for, so a wait that still used the pad would act on
  // it now.
  captain->transform().SetPosition(centre + Vec3(0, 0, -5));
  // Its next look finds the pad gone and ends; nothing touches the freed pad.
  engine.RunFor(0.25, kDt);
  // Exactly one routine fewer: the pad's wait ended and the others were left alone.
  EXPECT_EQ(engine.routines().RunningCount(), running - 1);
}

// A wheel whose captain is played by the test: he holds it from Helming until he is let go.
class RecordingHelm : public game::HelmController {
  ENGINE_COMPONENT(RecordingHelm)

 public:
  // Stands for the captain's own state: set by ActivateHelming, cleared by CancelBehaviours and
  // read back through IsCaptainHelming.
  bool holding = false;
  int letGo = 0;
  Transform* walkedTo = nullptr;

 protected:
  void ActivateHelming(Transform* point) override {
    walkedTo = point;
    holding = true;
  }
  bool IsCaptainHelming() const override { return holding; }
  void CancelBehaviours() override {
    holding = false;
    ++letGo;
  }
  // A fixed angle gives the wheel's rotation a known value to be compared with.
  Quat RudderRotation() const override { return Euler(0, 0, 30); }
};

class HarborHelmTest : public HarborTest {
 protected:
  void BuildHelmScene() {
    voyages = GameObject::Create("Voyages")->AddComponent<game::VoyageManager>();
    prompt = BuildPrompts({game::InteractionCanvasManager::InteractionType::Helm})
                 ->GetInteraction(game::InteractionCanvasManager::InteractionType::Helm);

    BuildShip({ShipType::Sloop});
    RecordShipEvents();
    GameObject* helmGo = GameObject::Create("Helm", &ship->transform());
    helmGo->transform().SetLocalPosition({0, 0, -4});
    auto* area = helmGo->AddComponent<BoxCollider>();
    area->isTrigger = true;
    area->size = {2, 2, 2};
    wheel = &GameObject::Create("Wheel", &helmGo->transform())->transform();
    use = &GameObject::Create("UsePoint", &helmGo->transform())->transform();
    // Unlike the pad, the helm is added to an active object and filled in afterwards; this works
    // as no frame runs in between.
    helm = helmGo->AddComponent<RecordingHelm>();
    helm->HelmRudder = wheel;
    helm->usePoint = use;
    helm->boostCoeff = 2;
    // Eight units to the side, well outside the helm's box, which is 2 units wide.
    BuildCaptain({-8, 0, 0});
  }
  void CaptainAt(const Vec3& p) {
    captain->transform().SetPosition(p);
    // Two frames give the trigger time to notice that he entered or left.
    engine.Run(2, kDt);
  }

  game::VoyageManager* voyages = nullptr;
  game::InteractionCanvasController* prompt = nullptr;
  RecordingHelm* helm = nullptr;
  Transform* wheel = nullptr;
  Transform* use = nullptr;
};

TEST_F(HarborHelmTest, SteeringBoostsTheVoyageUntilTheShipStopsThenTheBoostReturnsANextFrame) {
  BuildHelmScene();
  // At 40 units the battle leaves enough sailing time for the walk to the helm and the steering.
  BuildSeaArea("Battle", {0, 0, 40})->AddComponent<BattleStandIn>();
  engine.Step(kDt);
  // Taken once and used again after the ship has stopped, so the test relies on the helm keeping
  // its world position while the ship sails.
  const Vec3 atHelm = helm->transform().position();

  CaptainAt(atHelm);
  EXPECT_EQ(prompt->lender(), helm) << "the prompt is offered while sailing";
  CaptainAt({-8, 0, 0});
  EXPECT_EQ(prompt->lender(), nullptr);
  CaptainAt(atHelm);
  ASSERT_EQ(prompt->lender(), helm);

  // Capturing starts here, so that only the line logged by this tap is counted.
  LogCapture cap;
  ASSERT_TRUE(finger.TapWhenPressable(prompt->button->gameObject()));
  EXPECT_TRUE(helm->holding);
  EXPECT_EQ(helm->walkedTo, use);
  // The voyage's boost takes the helm's boostCoeff of 2 at the tap; 1 is the value it returns to
  // later.
  EXPECT_EQ(voyages->boost, 2);
  EXPECT_TRUE(windlines->isEmitting());
  EXPECT_EQ(cap.Count("Riding the Ship..."), 1);
  EXPECT_EQ(prompt->lender(), nullptr);
  engine.Step(kDt);
  // The absolute value is needed because q and -q are the same rotation; a dot product of 1 or -1
  // both mean equal.
  EXPECT_GT(std::abs(glm::dot(wheel->rotation(), Euler(0, 0, 30))), 1 - 1e-6f)
      << "the wheel turns with the captain";

  // The ship meets the battle while he steers: he lets go in that frame, the boost goes the next.
  ASSERT_GT(StepUntil([this] { return ship->movementState != State::Voyaging; }, 1000), 0);
  EXPECT_EQ(helm->letGo, 1);
  EXPECT_FALSE(helm->holding);
  // The boost outlasts the steering by one frame: still 2 in the frame of the stop, 1 after the
  // next step.
  EXPECT_EQ(voyages->boost, 2);
  engine.Step(kDt);
  EXPECT_EQ(voyages->boost, 1);
  EXPECT_FALSE(helm->restoreBoost);
  EXPECT_FALSE(windlines->isEmitting());

  // Stopped, the helm offers nothing.
  CaptainAt({-8, 0, 0});
  CaptainAt(atHelm);
  // Standing in the same place offered the prompt before, so it is the stopped ship that withholds
  // it.
  EXPECT_EQ(prompt->lender(), nullptr);
}

}  // namespace
}  // namespace gametest
