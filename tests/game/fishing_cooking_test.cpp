// The fishing spot and the galley stove: their prompts only while the ship sails, a batch of trade
// goods every period while the captain is busy there, the leftover time fishing keeps across bouts
// and cooking's fresh start, the stove paying only while the captain stands at it, the last frame
// before the ship's stop, the rod and the fire, and spots, captains or counters that are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/activities/BaseArcadeInteraction.h"
#include "game/activities/CookingController.h"
#include "game/activities/FishingController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/input/InputManager.h"
#include "game/input/TouchSurface.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/player/PlayerUnit.h"
#include "game/ship/PlayerShipManager.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"
#include "tests/game/TestPrompts.h"

using namespace engine;
using namespace game;

namespace {

using State = PlayerShipManager::ShipMovementState;
using Kind = InteractionCanvasManager::InteractionType;

// The captain's animation triggers, as the spots pull them.
class RecordingAnimator : public Component, public CharacterAnimation {
  // Stands in for the captain's real animations: each trigger a spot pulls is written down instead
  // of played, so a test can ask which ones came and how often.
  ENGINE_COMPONENT(RecordingAnimator)

 public:
  // Kept in the order of the calls, so comparing the whole list also proves that no other trigger
  // was pulled.
  std::vector<std::string> calls;
  void FishingAnimation() override { calls.push_back("Fishing"); }
  void FishReelAnimation() override { calls.push_back("Reel"); }
  void CookingAnimation() override { calls.push_back("Cooking"); }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
};

// Either spot behind one face, so a case can run on both.
struct Spot {
  // The same component as whichever of the two pointers below is set. BuildSpot sets exactly one
  // of them, and Busy and Act choose by `fishing` alone, so a Spot has to come from BuildSpot
  // before either is called.
  BaseArcadeInteraction* base = nullptr;
  FishingController* fishing = nullptr;
  CookingController* cooking = nullptr;
  PlayerCollisionSignaller* signaller = nullptr;
  Kind kind = Kind::Fishing;

  bool Busy() const { return fishing ? fishing->IsFishing() : cooking->IsCooking(); }
  // Starts the spot's action directly, with no prompt and no finger, for the case where nobody is
  // left to tap.
  void Act() const {
    if (fishing) {
      fishing->Fishing();
    } else {
      cooking->Cooking();
    }
  }
};

// The two amounts differ, so a spot that paid the other one's income would fail its case.
constexpr int kFishAmount = 3;
constexpr int kMealAmount = 2;

// Builds a small world in its constructor, new for each test: a ship, a goods counter, the captain
// and two prompts. A test adds its spot with BuildSpot, starts it through StartBout, then counts
// frames against the goods counter. The pointers below don't own what they point to; a test that
// destroys an object must not read its pointer afterwards.
class FishingCookingTest : public gametest::GameFixture {
 protected:
  FishingCookingTest() {
    // 1/64 s is exact in binary floating point, so 128 steps add up to exactly 2 s. The cases rely
    // on this to name the very frame that pays.
    engine.time().fixedDeltaTime = 1.0f / 64.0f;
    input = GameObject::Create("Input")->AddComponent<InputManager>();
    BuildTouchSurface();
    ship = GameObject::Create("PlayerShip")->AddComponent<PlayerShipManager>();
    GameObject* resources = GameObject::Create("Resources");
    // Held inactive until the counter below it exists and has its type, so the manager and its
    // counter come up together, already set up.
    resources->SetActive(false);
    resources->AddComponent<ResourceManager>();
    goods = GameObject::Create("TradeGoods", &resources->transform())->AddComponent<ResourceController>();
    goods->resourceType = ResourceController::ResourceType::TradeGoods;
    resources->SetActive(true);
    upgrades = GameObject::Create("CaptainUpgrades")->AddComponent<CaptainUpgradeController>();
    // The spots' pay comes from these two fields; the expected amounts in the cases are multiples
    // of them.
    upgrades->fishAmount = kFishAmount;
    upgrades->mealAmount = kMealAmount;
    prompts = gametest::BuildPrompts({Kind::Fishing, Kind::Cooking});
    BuildCaptain();
  }

  // The full-screen surface a touch of the screen lands on where no prompt is, below the prompts.
  static void BuildTouchSurface() {
    GameObject* canvas = GameObject::Create("TouchCanvas");
    canvas->AddComponent<ui::Canvas>()->sortingOrder = -10;
    GameObject* surface = GameObject::Create("TouchSurface", &canvas->transform());
    surface->AddComponent<ui::RectTransform>()->Stretch();
    // Fully transparent, so the surface is there for touches without showing.
    surface->AddComponent<ui::Image>()->color = Color::Clear();
    surface->AddComponent<TouchSurface>();
  }

  // A kinematic captain away from every spot, with the handler that parks him and his rod.
  void BuildCaptain() {
    captainGo = GameObject::Create("Captain");
    // Inactive while it is put together, so the handler already has its rod when the captain comes
    // to life.
    captainGo->SetActive(false);
    captainGo->transform().SetPosition({0, 0, -20});
    auto* body = captainGo->AddComponent<Rigidbody>();
    // Moved only by the tests setting his position; gravity and pushes would otherwise shift him
    // between the counted frames.
    body->isKinematic = true;
    body->useGravity = false;
    captainGo->AddComponent<CapsuleCollider>()->height = 1.8f;
    animator = captainGo->AddComponent<RecordingAnimator>();
    captainGo->AddComponent<AgentMover>();
    captainGo->AddComponent<PlayerController>();
    handler = captainGo->AddComponent<PlayerInteractionHandler>();
    handRod = GameObject::Create("HandRod", &captainGo->transform());
    // Hidden at first, so a rod seen in his hand later was put there by the bout.
    handRod->SetActive(false);
    handler->fishingRod = handRod;
    captainGo->SetActive(true);
  }

  // A spot at `at` with a 2-unit trigger box, its use point at its middle and, for fishing, the
  // rod lying there, for cooking the stove's fire.
  Spot BuildSpot(Kind kind, float rate, const Vec3& at) {
    Spot s;
    s.kind = kind;
    GameObject* go = GameObject::Create(kind == Kind::Fishing ? "FishingSpot" : "Galley");
    // Activated only after the rate, the use point and the rod or fire are set, so the spot never
    // starts with half its fields.
    go->SetActive(false);
    go->transform().SetPosition(at);
    // Doubles the box's size: a spot at x = 5 reaches from x = 4 to 6 and z = -1 to 1, far from
    // the captain waiting at z = -20.
    go->transform().SetLocalScale({2, 2, 2});
    go->AddComponent<BoxCollider>()->isTrigger = true;
    s.signaller = go->AddComponent<PlayerCollisionSignaller>();
    Transform* point = &GameObject::Create("UsePoint", &go->transform())->transform();
    if (kind == Kind::Fishing) {
      s.fishing = go->AddComponent<FishingController>();
      s.fishing->fishingRate = rate;
      s.fishing->fishingPoint = point;
      s.fishing->fishStick = GameObject::Create("Rod", &go->transform());
      s.base = s.fishing;
    } else {
      s.cooking = go->AddComponent<CookingController>();
      s.cooking->cookingRate = rate;
      s.cooking->playerUsePoint = point;
      fire = GameObject::Create("Fire", &go->transform())->AddComponent<ParticleSystem>();
      // Not lit by itself, so a burning fire in a test is the stove's doing.
      fire->playOnAwake = false;
      s.cooking->fireEffect = fire;
      s.base = s.cooking;
    }
    go->SetActive(true);
    // Gives the new spot one frame before a test moves the captain to it.
    engine.Step(kDt);
    return s;
  }

  // Only the fishing and cooking prompts are built, so those are the only kinds to ask for.
  InteractionCanvasController& Prompt(Kind kind) { return *prompts->GetInteraction(kind); }

  // Steps until the spot notices the captain standing at its middle.
  void WalkIn(const Spot& s) {
    captainGo->transform().SetPosition(s.base->transform().position());
    // Entering the trigger is noticed by a stepped frame, not by the move itself. The loop stops
    // at the first frame that sees him, and four without it fail the check below.
    for (int i = 0; i < 4 && !s.signaller->IsPlayerInside(); ++i) engine.Step(kDt);
    ASSERT_TRUE(s.signaller->IsPlayerInside());
  }
  void WalkOut(const Spot& s) {
    captainGo->transform().SetPosition({0, 0, -20});
    for (int i = 0; i < 4 && s.signaller->IsPlayerInside(); ++i) engine.Step(kDt);
    ASSERT_FALSE(s.signaller->IsPlayerInside());
  }
  // In, and a tap on the prompt the spot shows once it has faded in. The bout starts as the finger
  // lifts, and that frame is already the bout's first.
  void StartBout(const Spot& s) {
    WalkIn(s);
    // The prompt is shared by kind, so its lender is checked first: the tap must reach this spot.
    ASSERT_EQ(Prompt(s.kind).lender(), s.base);
    ASSERT_TRUE(finger.TapWhenPressable(Button(s.kind)));
    ASSERT_TRUE(s.Busy());
  }
  const GameObject& Button(Kind kind) { return Prompt(kind).button->gameObject(); }
  // A tap on the screen's corner, away from the prompts.
  void Touch() { finger.Tap({40, 40}); }
  // Exactly `n` frames of 1/64 s: 64 to the second, 128 to a 2 s period.
  void Frames(int n) { engine.Run(n, kDt); }

  InputManager* input = nullptr;
  PlayerShipManager* ship = nullptr;
  ResourceController* goods = nullptr;
  CaptainUpgradeController* upgrades = nullptr;
  InteractionCanvasManager* prompts = nullptr;
  GameObject* captainGo = nullptr;
  RecordingAnimator* animator = nullptr;
  PlayerInteractionHandler* handler = nullptr;
  GameObject* handRod = nullptr;
  ParticleSystem* fire = nullptr;
  // Steps the same engine as Frames does, so frames spent on a tap are game time too.
  testtouch::Finger finger{engine, kDt};
};

// ---------------------------------------------------------------- fishing

TEST_F(FishingCookingTest, FishingPaysTheIncomeAmountEveryPeriodForAsLongAsTheCaptainStays) {
  Spot s = BuildSpot(Kind::Fishing, 2, {5, 0, 0});
  // Opened before the bout starts, so that the line logged at the start is caught.
  LogCapture cap;
  StartBout(s);
  EXPECT_TRUE(handler->fishing);
  EXPECT_TRUE(handRod->activeSelf()) << "the rod in his hand";
  EXPECT_FALSE(s.fishing->fishStick->activeSelf()) << "the one at the spot is taken";
  EXPECT_FALSE(Prompt(Kind::Fishing).isShown);
  EXPECT_TRUE(s.fishing->animateSquare);
  EXPECT_EQ(animator->calls, (std::vector<std::string>{"Fishing"}));
  EXPECT_EQ(cap.Count("Catching Fish..."), 1);

  // With the frame the tap already gave the bout this makes 127, one short of the 128 in 2 s; the
  // next frame pays.
  Frames(126);
  EXPECT_EQ(goods->GetResource(), 0);
  Frames(1);
  EXPECT_EQ(goods->GetResource(), kFishAmount) << "at 2 s";
  // Four more periods of 128 frames: five catches in all, 5 * 3 = 15, with one reel for each.
  Frames(512);
  EXPECT_EQ(goods->GetResource(), 15) << "10 s of fishing at 3 a catch every 2 s";
  EXPECT_EQ(animator->Count("Reel"), 5);

  Touch();
  EXPECT_FALSE(s.fishing->IsFishing());
  EXPECT_FALSE(s.fishing->animateSquare);
  EXPECT_FALSE(handRod->activeSelf());
  // Two whole periods, in which a bout still running would have paid twice.
  Frames(256);
  EXPECT_EQ(goods->GetResource(), 15);
  WalkOut(s);
  EXPECT_TRUE(s.fishing->fishStick->activeSelf()) << "back at the spot once he leaves";
}

// ---------------------------------------------------------------- both spots

struct BoutCase {
  Kind kind;
  int amount;
  int framesToFirstPayOfSecondBout;  // rate 2 s = 128 frames; fishing keeps 1 s of the first bout
};

// Found by googletest through the namespace of BoutCase, so it has to stay beside it; a failing
// case is then reported by its spot's name.
void PrintTo(const BoutCase& c, std::ostream* os) {
  *os << EnumName(c.kind);
}

// Each TEST_P on this class runs once for fishing and once for cooking.
class SpotBoutTest : public FishingCookingTest, public ::testing::WithParamInterface<BoutCase> {};

TEST_P(SpotBoutTest, ABoutCutAfterTwoAndAHalfPeriodsAndStartedAgain) {
  const BoutCase c = GetParam();
  Spot s = BuildSpot(c.kind, 2, {5, 0, 0});
  StartBout(s);
  // 320 frames with the tap's own, or 5 s: two periods paid and 64 frames of a third begun.
  Frames(319);
  EXPECT_EQ(goods->GetResource(), 2 * c.amount);
  Touch();
  EXPECT_FALSE(s.Busy());
  EXPECT_FALSE(handler->fishing || handler->Cooking);
  // Just enough to complete the second that fishing keeps, so a clock still running between bouts
  // would pay here.
  Frames(64);
  EXPECT_EQ(goods->GetResource(), 2 * c.amount) << "nothing between bouts";

  WalkOut(s);
  StartBout(s);
  // Two less, since the tap gave one frame and the paying frame is stepped on its own. Fishing: 62
  // + 1 = 63, and the 64th pays; cooking: 126 + 1 = 127, and the 128th pays.
  Frames(c.framesToFirstPayOfSecondBout - 2);
  EXPECT_EQ(goods->GetResource(), 2 * c.amount);
  Frames(1);
  EXPECT_EQ(goods->GetResource(), 3 * c.amount);
  // The payment restarts the count: 127 frames bring nothing and the 128th pays again.
  Frames(127);
  EXPECT_EQ(goods->GetResource(), 3 * c.amount);
  Frames(1);
  EXPECT_EQ(goods->GetResource(), 4 * c.amount) << "then every full period";
}

TEST_P(SpotBoutTest, TheLastFrameBeforeTheShipsStopStillCounts) {
  const BoutCase c = GetParam();
  Spot s = BuildSpot(c.kind, 2, {5, 0, 0});
  StartBout(s);
  // 127 frames into the bout, so the period's last frame is the one stepped after the ship has
  // moored.
  Frames(126);
  EXPECT_EQ(goods->GetResource(), 0);
  ship->SetState(State::EnteringHarbor);  // moored at once, by the way a voyage moors
  ship->SetState(State::IdleAtHarbor);
  Frames(1);
  EXPECT_EQ(goods->GetResource(), c.amount) << "the frame that ends the bout completes the period";
  EXPECT_FALSE(s.Busy());
  EXPECT_FALSE(handler->fishing || handler->Cooking);
  Frames(256);
  EXPECT_EQ(goods->GetResource(), c.amount);
}

TEST_P(SpotBoutTest, NoPromptAndNoTapWhileTheShipIsNotSailing) {
  const BoutCase c = GetParam();
  Spot s = BuildSpot(c.kind, 2, {5, 0, 0});
  ship->SetState(State::EnteringHarbor);  // moored at once, by the way a voyage moors
  ship->SetState(State::IdleAtHarbor);
  WalkIn(s);
  EXPECT_FALSE(Prompt(c.kind).isShown) << "not shown at the harbor";
  WalkOut(s);

  ship->SetState(State::Voyaging);
  WalkIn(s);
  ASSERT_TRUE(Prompt(c.kind).isShown);
  EXPECT_TRUE(Prompt(c.kind).IsActionAllowed());
  ASSERT_TRUE(finger.StepUntilPressable(Button(c.kind)));
  // The state changes with the prompt already up and pressable, and no frame is stepped before the
  // check: permission has to follow the ship's state at once.
  ship->SetState(State::Plundering);
  EXPECT_FALSE(Prompt(c.kind).IsActionAllowed());
  ASSERT_TRUE(finger.TapCentreOf(Button(c.kind)));
  EXPECT_FALSE(s.Busy());
  // Two periods, enough for a bout begun unseen to show up in the counter.
  Frames(256);
  EXPECT_EQ(goods->GetResource(), 0);
}

TEST_P(SpotBoutTest, APromptLentByASpotThatIsGoneCallsNothing) {
  const BoutCase c = GetParam();
  Spot s = BuildSpot(c.kind, 2, {5, 0, 0});
  WalkIn(s);
  ASSERT_TRUE(Prompt(c.kind).isShown);
  // The finger goes down on the shown prompt; the spot goes before it lifts.
  Vec2 at{0, 0};
  // Two steps: wait until the button can be pressed, then ask for the point, so the finger goes
  // down where the button really is.
  ASSERT_TRUE(finger.StepUntilPressable(Button(c.kind)));
  ASSERT_TRUE(testtouch::Finger::Pressable(Button(c.kind), &at));
  finger.Down(at);
  Destroy(&s.base->gameObject());
  finger.Up(at);
  EXPECT_FALSE(Prompt(c.kind).IsActionAllowed());
  EXPECT_FALSE(handler->fishing || handler->Cooking);
  EXPECT_TRUE(animator->calls.empty());
}

TEST_P(SpotBoutTest, ASpotWithoutItsCaptainOrItsCounterDoesNothing) {
  const BoutCase c = GetParam();
  Spot s = BuildSpot(c.kind, 2, {5, 0, 0});
  StartBout(s);
  // Taken away in the middle of a bout, so the spot meets the missing counter when its periods
  // come due.
  Destroy(&goods->gameObject());
  Frames(256);
  EXPECT_TRUE(s.Busy()) << "no counter: the bout goes on and pays nothing";
  EXPECT_EQ(animator->Count("Reel"), 0) << "no catch pulled in";

  // The handler, animator and hand rod go with him; from here on only the spot may be read.
  Destroy(captainGo);
  Frames(2);
  EXPECT_FALSE(s.Busy()) << "no captain: the bout ends";
  Frames(256);
  // Called directly, since no captain is left to be shown a prompt; the spot has to refuse by
  // itself.
  s.Act();
  EXPECT_FALSE(s.Busy());
  // Nothing is left to compare: the case passes by getting through two more periods with both
  // gone.
  Frames(256);
}

// The third value is what is left of a 128-frame period when the second bout starts: fishing has
// 64 behind it, cooking none.
INSTANTIATE_TEST_SUITE_P(Spots, SpotBoutTest,
                         ::testing::Values(BoutCase{Kind::Fishing, kFishAmount, 64},
                                           BoutCase{Kind::Cooking, kMealAmount, 128}));

// ---------------------------------------------------------------- cooking

TEST_F(FishingCookingTest, TheStovePaysOnlyWhileTheCaptainStaysAtItAndItsFireBurnsWhileCooking) {
  Spot s = BuildSpot(Kind::Cooking, 1, {5, 0, 0});
  LogCapture cap;
  StartBout(s);
  EXPECT_TRUE(handler->Cooking);
  EXPECT_TRUE(s.cooking->isOccuiped);
  EXPECT_TRUE(fire->isEmitting());
  EXPECT_EQ(animator->calls, (std::vector<std::string>{"Cooking"}));
  EXPECT_EQ(cap.Count("Cooking..."), 1);
  EXPECT_FALSE(Prompt(Kind::Cooking).isShown);

  // The rate is 1 s here: the tap's frame and these 62 make 63, and the 64th pays.
  Frames(62);
  EXPECT_EQ(goods->GetResource(), 0);
  Frames(1);
  EXPECT_EQ(goods->GetResource(), kMealAmount) << "at 1 s";
  WalkOut(s);
  EXPECT_FALSE(s.cooking->isOccuiped);
  EXPECT_TRUE(s.cooking->IsCooking()) << "leaving is not a cancel";
  // Four periods long, so a stove that ignored his absence would have paid four more meals.
  Frames(256);
  EXPECT_EQ(goods->GetResource(), kMealAmount) << "nothing while he is away";
  EXPECT_TRUE(fire->isEmitting());

  Touch();
  EXPECT_FALSE(s.cooking->IsCooking());
  // The fire is looked at one frame after the stop, while IsCooking is already false right after
  // the touch.
  Frames(1);
  EXPECT_FALSE(fire->isEmitting()) << "the fire dies down once the captain stops";
}

}  // namespace
