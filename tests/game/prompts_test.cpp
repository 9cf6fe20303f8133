// The interaction prompts of the shipped content: fading in and out, taps that count only once a
// prompt has faded in and while its spot allows them, spots that come and go, and prompts that float
// over their spot as the main camera sees it. Then the activity spots: opening behind their upgrade
// area, and the floor marker that shows while sailing and pulses while the captain is busy.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/GameSetup.h"
#include "game/activities/BaseArcadeInteraction.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/core/GameManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/VoyageManager.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

using Type = InteractionCanvasManager::InteractionType;

// A spot that lends its action and status to a prompt and counts what the prompt asks of it.
class TestSpot : public Component {
  // Registers the class by name with the engine's component macro, as the test components below do
  // too.
  ENGINE_COMPONENT(TestSpot)

 public:
  bool allowed = true;
  int actions = 0;
  // Mutable because CanAct is const, yet each question has to be counted.
  mutable int statusAsks = 0;
  Ref<InteractionCanvasController> prompt;
  bool hideOnAct = false;
  // Points at a counter owned by the test, which must outlive the spot. It stays readable after
  // the spot is destroyed, when statusAsks no longer is.
  int* asksSeenOutside = nullptr;  // for counting past the spot's own life

  // With hideOnAct set, the action hides its own prompt while that prompt is still in the middle
  // of performing the tap. The count goes up first, so it holds whatever Hide does.
  void Act() {
    ++actions;
    if (hideOnAct && prompt) prompt->Hide();
  }
  bool CanAct() const {
    ++statusAsks;
    if (asksSeenOutside) ++*asksSeenOutside;
    return allowed;
  }
};

// Walks its object along +x at a steady speed, as the captain walks the deck.
class Walker : public Component {
  ENGINE_COMPONENT(Walker)

 public:
  float speed = 4;
  void Update() override {
    // The step scales with the frame time, so at 1/64 s a speed of 4 moves the object 0.0625 units
    // per frame.
    transform().SetPosition(transform().position() + Vec3(speed * Time::deltaTime(), 0, 0));
  }
};

// Counts the three prompt events of one prompt.
struct EventCounts {
  int shown = 0, hidden = 0, performed = 0;
  // The handlers capture this and are not removed again, so the counter must stay at one address
  // for as long as the prompt can raise events. Watch a prompt before the first Show, or that
  // event is missed.
  void Watch(InteractionCanvasController& c) {
    c.InteractionShownEvent.Add([this](InteractionCanvasController&) { ++shown; });
    c.InteractionHiddenEvent.Add([this](InteractionCanvasController&) { ++hidden; });
    c.InteractionPerformedEvent.Add([this](InteractionCanvasController&) { ++performed; });
  }
};

// Tests call Build first, since manager and canvas are null until then. After that they lend a
// TestSpot to a prompt with Show, let frames pass so the fade and the button state catch up, and
// tap through simulated touches.
class PromptTest : public gametest::GameFixture {
 protected:
  // The UI and the camera get the same pixel size, so a point from WorldToScreenPoint can be
  // compared directly with a point on the canvas. The registry is filled here because Build loads
  // the prefab through it.
  PromptTest() {
    ui::EventSystem::Current().SetScreenSize({1080, 1920});
    Camera::SetScreenSize(1080, 1920);
    RegisterEngineComponents(registry);
    RegisterGameComponents(registry);
  }

  // The stage's managers, a screen canvas and the shipped prompts below it.
  void Build() {
    // The game manager is in place before the prompts are instantiated, so it is there when they
    // start and subscribe on their first frame.
    GameObject* managers = GameObject::Create("Managers");
    gameManager = managers->AddComponent<GameManager>();
    canvas = GameObject::Create("Canvas")->AddComponent<ui::Canvas>();
    LoadContext ctx(ContentDir(AppOptions{}), registry);
    // Captures what the loader logs, so a prefab that fails to load puts the last log line into
    // the failure message instead of just a null pointer.
    LogCapture cap;
    GameObject* prefab = LoadPrefab("prefabs/interaction_canvas.json", ctx);
    ASSERT_NE(prefab, nullptr) << (cap.Lines().empty() ? "" : cap.Lines().back());
    // Instantiates a copy below the canvas. The prefab brings its own InteractionCanvasManager,
    // which is why the instance is read only after this line.
    Instantiate(*prefab, &canvas->transform());
    manager = InteractionCanvasManager::instance.Get();
    ASSERT_NE(manager, nullptr);
  }

  // Goes through the manager's own lookup instead of searching the hierarchy, so each test that
  // fetches a prompt also exercises GetInteraction.
  InteractionCanvasController& Prompt(Type type) {
    InteractionCanvasController* c = manager->GetInteraction(type);
    EXPECT_NE(c, nullptr) << EnumName(type);
    return *c;
  }

  TestSpot* MakeSpot(const std::string& name, Vec3 position = Vec3(0)) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(position);
    return g->AddComponent<TestSpot>();
  }

  // The screen point at the middle of the prompt's button.
  static Vec2 ButtonCentre(const InteractionCanvasController& c) {
    std::array<Vec3, 4> corners;
    // Corners 0 and 2 lie on one diagonal, so their average is the middle of the button wherever
    // its pivot sits.
    c.button->GetComponent<ui::RectTransform>()->GetWorldCorners(corners);
    return Vec2((corners[0] + corners[2]) * 0.5f);
  }
  // The screen point the prompt's own pivot sits at.
  static Vec2 PivotOnScreen(const InteractionCanvasController& c) {
    Vec2 screen{0, 0};
    // A rect's local origin is its pivot, so converting (0, 0) gives the spot on screen where the
    // prompt is anchored.
    EXPECT_TRUE(c.GetComponent<ui::RectTransform>()->LocalToScreen({0, 0}, screen));
    return screen;
  }
  // A finger down on one frame and up on the next over the middle of the prompt's button, whatever
  // the screen shows there.
  void Tap(const InteractionCanvasController& c, double dt = kDt) {
    // Builds a new finger for each tap so that its frames use the caller's dt. The shared finger
    // below is fixed to kDt and would disturb the fade timing of other frame lengths.
    testtouch::Finger(engine, dt).Tap(ButtonCentre(c));
  }
  static float Alpha(const InteractionCanvasController& c) { return c.canvas->alpha; }

  ComponentRegistry registry;
  GameManager* gameManager = nullptr;
  ui::Canvas* canvas = nullptr;
  InteractionCanvasManager* manager = nullptr;
  testtouch::Finger finger{engine, kDt};  // for a press and a release with the test's doing between
};

// ---------------------------------------------------------------- content

TEST_F(PromptTest, PrefabHoldsOnePromptOfEveryKindEachWithAButtonAndStartsFadedOut) {
  Build();
  // The loop casts 0 to 10 to the enum, so the kinds must stay contiguous from zero. A new kind
  // needs this count raised and a prompt added to the prefab.
  constexpr int kKinds = 11;
  ASSERT_EQ(manager->controllers.size(), static_cast<size_t>(kKinds));
  std::vector<const InteractionCanvasController*> seen;
  for (int i = 0; i < kKinds; ++i) {
    const auto type = static_cast<Type>(i);
    SCOPED_TRACE(EnumName(type));
    InteractionCanvasController& c = Prompt(type);
    EXPECT_EQ(c.interactionType, type);
    EXPECT_EQ(c.name(), EnumName(type));
    // Two kinds resolving to the same controller would pass the size check above, so each pointer
    // is compared with those already seen.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), &c), seen.end()) << "one prompt per kind";
    seen.push_back(&c);
    ASSERT_TRUE(c.canvas && c.button);
    EXPECT_EQ(c.canvas->alpha, 0.0f);
    EXPECT_FALSE(c.canvas->blocksRaycasts);
    EXPECT_FALSE(c.isShown);
    // The true argument includes inactive children, so a label that is switched off in the content
    // is still found.
    const ui::Text* label = c.GetComponentInChildren<ui::Text>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->richText);
    EXPECT_NE(label->text.find("<b>"), std::string::npos);
  }
  // The prompt sets the button's interactable flag in its per-frame update, so the flag is checked
  // only after one frame has run.
  engine.Step(kDt);
  for (int i = 0; i < kKinds; ++i) EXPECT_FALSE(Prompt(static_cast<Type>(i)).button->interactable);
}

TEST_F(PromptTest, ManagerFindsNothingForAKindItDoesNotHold) {
  Build();
  Ref<InteractionCanvasController> dig = &Prompt(Type::Dig);
  // Destruction takes effect at the end of the frame, so a step has to pass before the lookup.
  // Looking up another kind afterwards shows that the gap does not upset the remaining prompts.
  Destroy(&dig->gameObject());
  engine.Step(kDt);
  EXPECT_EQ(manager->GetInteraction(Type::Dig), nullptr);
  EXPECT_NE(manager->GetInteraction(Type::Dive), nullptr);
}

// ---------------------------------------------------------------- fading and taps

struct FadeCase {
  const char* what;
  double dt;
  // The condition solves to n * dt > ln(100) / 15, about 0.307 s. At 1/64 s that is 19.65 frames,
  // so 20; at 1/32 s it is 9.82, so 10. Changing the fade rate or the threshold means working
  // these out again.
  int framesToTouchable;  // first n with 1 - exp(-15 n dt) > 0.99
};

void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << "dt " << c.dt << ", " << c.framesToTouchable << " frames";
}

// Runs the same fade at two frame lengths. An exponential fade should depend on elapsed time and
// not on the number of frames, and a fixed blend per frame would fail one of the cases.
class PromptFadeTest : public PromptTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(PromptFadeTest, ButtonTakesTapsOnlyOnceThePromptHasFadedInPastTheThreshold) {
  Build();
  const FadeCase fade = GetParam();
  InteractionCanvasController& fishing = Prompt(Type::Fishing);
  EventCounts events;
  events.Watch(fishing);
  TestSpot* spot = MakeSpot("FishingSpot");
  fishing.Show(spot, &TestSpot::Act, &TestSpot::CanAct);
  EXPECT_EQ(events.shown, 1);

  // Stops one frame short of the threshold: 19 frames at 1/64 s give 1 - exp(-4.453), about 0.988,
  // and 9 frames at 1/32 s give about 0.985. Both lie between the two bounds checked next.
  engine.Run(fade.framesToTouchable - 1, fade.dt);
  EXPECT_GT(Alpha(fishing), 0.9f);
  EXPECT_LE(Alpha(fishing), InteractionCanvasController::kTouchableAlpha);
  EXPECT_FALSE(fishing.canvas->blocksRaycasts);
  EXPECT_TRUE(fishing.button->interactable) << "the status allows it; only the fade holds the tap back";
  // The press lands while the group still lets raycasts through. The fade crosses the threshold
  // during the tap's own frames, so this also shows that a release over a prompt that has become
  // touchable does not count without a press on it.
  Tap(fishing, fade.dt);
  EXPECT_EQ(spot->actions, 0) << "a press during the fade-in goes through the prompt";
  EXPECT_EQ(events.performed, 0);

  engine.Step(fade.dt);
  EXPECT_EQ(Alpha(fishing), 1.0f) << "snapped once within 0.01";
  EXPECT_TRUE(fishing.canvas->blocksRaycasts);
  Tap(fishing, fade.dt);
  EXPECT_EQ(spot->actions, 1);
  EXPECT_EQ(events.performed, 1);
}

INSTANTIATE_TEST_SUITE_P(PromptFrameTimes, PromptFadeTest,
                         ::testing::Values(FadeCase{"Dt1Over64", 1.0 / 64, 20},
                                           FadeCase{"Dt1Over32", 1.0 / 32, 10}),
                         [](const ::testing::TestParamInfo<FadeCase>& p) {
                           // The text becomes part of the test's name, and gtest accepts only
                           // letters, digits and underscores there, hence spellings such as
                           // Dt1Over64.
                           return std::string(p.param.what);
                         });

TEST_F(PromptTest, HiddenPromptFadesOutAndStopsTakingTapsAtOnce) {
  Build();
  InteractionCanvasController& helm = Prompt(Type::Helm);
  TestSpot* spot = MakeSpot("Helm");
  helm.Show(spot, &TestSpot::Act, &TestSpot::CanAct);
  engine.Run(20, kDt);
  ASSERT_TRUE(helm.canvas->blocksRaycasts);
  const Vec2 at = ButtonCentre(helm);
  // The press lands on a fully shown prompt and Hide comes before the release. Hide drops both
  // callbacks at once, whereas blocksRaycasts and interactable wait for the prompt's next update.
  finger.Down(at);
  helm.Hide();
  EXPECT_EQ(helm.interactionCallback, nullptr);
  EXPECT_EQ(helm.interactionStatus, nullptr);
  finger.Up(at);  // the group still takes the release this frame, but nothing is lent any more
  EXPECT_EQ(spot->actions, 0);
  engine.Step(kDt);
  EXPECT_FALSE(helm.canvas->blocksRaycasts);
  EXPECT_FALSE(helm.button->interactable);
  EXPECT_LT(Alpha(helm), 1.0f);
  // An exponential fade alone would come close to zero without reaching it, so the exact
  // comparison below also checks that the alpha snaps at the lower end.
  engine.Run(40, kDt);
  EXPECT_EQ(Alpha(helm), 0.0f);
}

// ---------------------------------------------------------------- status

TEST_F(PromptTest, ButtonIsInteractableExactlyWhileShownAndTheStatusAllows) {
  Build();
  InteractionCanvasController& cook = Prompt(Type::Cooking);
  TestSpot* spot = MakeSpot("Galley");
  // One row per combination. The expected value equals show && lendStatus && allowed, so a prompt
  // lent without a status keeps its button disabled instead of counting as allowed.
  struct Step {
    const char* what;
    bool show;
    bool lendStatus;
    bool allowed;
    bool interactable;
  };
  const Step steps[] = {
      {"hidden", false, true, true, false},
      {"shown, allowed", true, true, true, true},
      {"shown, refused", true, true, false, false},
      {"shown again, allowed", true, true, true, true},
      {"shown without a status", true, false, true, false},
      {"hidden after being shown", false, true, true, false},
  };
  // The rows share one prompt and run in order, each starting from the state the last one left.
  // That is how a repeated Show and a Hide after being shown are covered, so reordering them
  // changes what is tested.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    spot->allowed = s.allowed;
    if (s.show && s.lendStatus) cook.Show(spot, &TestSpot::Act, &TestSpot::CanAct);
    if (s.show && !s.lendStatus)
      cook.Show(
          spot, [spot] { spot->Act(); }, nullptr);
    if (!s.show) cook.Hide();
    engine.Step(kDt);
    EXPECT_EQ(cook.button->interactable, s.interactable);
  }
}

TEST_F(PromptTest, StatusIsAskedOncePerFrameOnlyWhileShown) {
  Build();
  InteractionCanvasController& dig = Prompt(Type::Dig);
  TestSpot* spot = MakeSpot("Cross");
  engine.Run(3, kDt);
  // Frames run before the spot is lent, so these are idle frames of a prompt that knows no spot.
  EXPECT_EQ(spot->statusAsks, 0);
  dig.Show(spot, &TestSpot::Act, &TestSpot::CanAct);
  engine.Run(5, kDt);
  // Exactly five asks for five frames: Show adds no question of its own on top of the one per
  // frame. A status function may therefore do modest work, but should not rely on being asked more
  // often.
  EXPECT_EQ(spot->statusAsks, 5);
  dig.Hide();
  engine.Run(5, kDt);
  EXPECT_EQ(spot->statusAsks, 5);
}

TEST_F(PromptTest, TapAsksTheSpotAgainAtTheMomentOfTheTap) {
  Build();
  InteractionCanvasController& shoot = Prompt(Type::Shoot);
  EventCounts events;
  events.Watch(shoot);
  TestSpot* cannon = MakeSpot("Cannon");
  shoot.Show(cannon, &TestSpot::Act, &TestSpot::CanAct);
  engine.Run(20, kDt);
  ASSERT_TRUE(shoot.button->interactable);

  // The cannon stops being ready between the frame that enabled the button and the finger's lift.
  const Vec2 at = ButtonCentre(shoot);
  // The press and release are split so that the answer can change between them. The button still
  // stands enabled from the last frame's answer, so the refusal has to come from asking the spot
  // again when the tap is performed.
  finger.Down(at);
  ASSERT_TRUE(shoot.button->interactable);
  cannon->allowed = false;
  finger.Up(at);
  EXPECT_EQ(cannon->actions, 0);
  EXPECT_EQ(events.performed, 0);
  EXPECT_TRUE(shoot.isShown) << "a refused tap leaves the prompt lent";

  cannon->allowed = true;
  // No new Show is needed. The frame of the press asks the status again and enables the button, so
  // the release a frame later goes through.
  Tap(shoot);
  EXPECT_EQ(cannon->actions, 1);
  EXPECT_EQ(events.performed, 1);
}

TEST_F(PromptTest, ActionThatHidesThePromptStillRaisesPerformedAfterIt) {
  Build();
  InteractionCanvasController& enter = Prompt(Type::CptCannonEnter);
  std::vector<std::string> order;
  // Both handlers write to one list, because counters could not tell which event came first.
  enter.InteractionHiddenEvent.Add([&](InteractionCanvasController&) { order.push_back("hidden"); });
  enter.InteractionPerformedEvent.Add([&](InteractionCanvasController& c) {
    order.push_back("performed");
    EXPECT_EQ(&c, &enter);
  });
  TestSpot* seat = MakeSpot("CaptainCannon");
  seat->prompt = &enter;
  seat->hideOnAct = true;
  enter.Show(seat, &TestSpot::Act, &TestSpot::CanAct);
  engine.Run(20, kDt);
  // The action calls Hide, which clears the stored callback while that callback is still running.
  // The prompt must come through this and then raise the performed event with itself as the
  // argument.
  Tap(enter);
  EXPECT_EQ(seat->actions, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"hidden", "performed"}));
  EXPECT_FALSE(enter.isShown);
  Tap(enter);
  EXPECT_EQ(seat->actions, 1) << "a hidden prompt runs nothing";
}

// ---------------------------------------------------------------- lenders

TEST_F(PromptTest, SecondSpotOfTheSameKindTakesThePromptOverAndEitherLeavingHidesIt) {
  Build();
  InteractionCanvasController& discard = Prompt(Type::CannonballDiscard);
  EventCounts events;
  events.Watch(discard);
  TestSpot* port = MakeSpot("PortRail");
  TestSpot* starboard = MakeSpot("StarboardRail");
  discard.Show(port, &TestSpot::Act, &TestSpot::CanAct);
  // The second Show replaces the first without a Hide between them. It raises a second shown event
  // but no hidden event, hence the counts of 2 and 1 at the end.
  discard.Show(starboard, &TestSpot::Act, &TestSpot::CanAct);
  EXPECT_EQ(discard.lender(), starboard);
  engine.Run(20, kDt);
  Tap(discard);
  EXPECT_EQ(port->actions, 0);
  EXPECT_EQ(starboard->actions, 1);
  // Reset so that the next check covers just the frame that follows.
  port->statusAsks = 0;
  engine.Step(kDt);
  EXPECT_EQ(port->statusAsks, 0) << "the first spot is no longer asked";

  // Hide takes no owner, so the prompt cannot tell which spot is leaving. A call meant for the
  // first spot ends the loan of the second.
  discard.Hide();  // the captain leaves the first spot's area
  EXPECT_FALSE(discard.isShown);
  EXPECT_EQ(discard.lender(), nullptr);
  discard.Hide();
  EXPECT_EQ(events.shown, 2);
  EXPECT_EQ(events.hidden, 1) << "hiding a hidden prompt raises nothing";
}

TEST_F(PromptTest, DestroyedSpotIsNeverAskedAgainAndItsPromptHidesItself) {
  Build();
  InteractionCanvasController& dive = Prompt(Type::Dive);
  EventCounts events;
  events.Watch(dive);
  TestSpot* point = MakeSpot("DivePoint");
  // Lives in the test and not in the spot, so it can still be compared once the spot is gone.
  int asks = 0;
  point->asksSeenOutside = &asks;
  dive.Show(point, &TestSpot::Act, &TestSpot::CanAct);
  engine.Run(20, kDt);
  ASSERT_TRUE(dive.button->interactable);
  const int asked = asks;

  // The reference turns false once its target is destroyed. Asserting that after the step confirms
  // that the spot really went, which gives the unchanged count its meaning.
  Ref<TestSpot> watch = point;
  Destroy(&point->gameObject());  // torn down at the end of this frame, dead to the game already
  engine.Step(kDt);
  ASSERT_FALSE(watch);
  EXPECT_EQ(asks, asked);
  EXPECT_FALSE(dive.isShown);
  EXPECT_EQ(events.hidden, 1);
  EXPECT_FALSE(dive.button->interactable);
  // More frames show that the prompt hid itself once and does not raise the hidden event again
  // each frame while its owner is gone.
  engine.Run(3, kDt);
  EXPECT_EQ(asks, asked);
  EXPECT_EQ(events.hidden, 1);
  EXPECT_EQ(events.performed, 0);
}

TEST_F(PromptTest, TapInTheFrameItsSpotIsDestroyedCallsNothing) {
  Build();
  InteractionCanvasController& dive = Prompt(Type::Dive);
  EventCounts events;
  events.Watch(dive);
  // A spot below a parent that goes: its own object is only marked at the end of the frame.
  GameObject* island = GameObject::Create("Island");
  // Destroying the parent does not yet mark this child, so a check of the spot's own object alone
  // would still find it alive. The prompt has to take the ancestors into account.
  GameObject* child = GameObject::Create("DivePoint", &island->transform());
  int actions = 0, asks = 0;
  TestSpot* point = child->AddComponent<TestSpot>();
  // Lambdas over local counters are used here so that a wrong call shows up as a number. The
  // status counts each ask and returns true, so it cannot be the reason the tap is refused.
  dive.Show(
      point, [&] { ++actions; }, [&] { return ++asks > 0; });
  engine.Run(20, kDt);
  ASSERT_TRUE(dive.canvas->blocksRaycasts);
  const Vec2 at = ButtonCentre(dive);
  finger.Down(at);
  const int asked = asks;

  Destroy(island);
  finger.Up(at);  // the release comes in the frame the island is torn down
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(asks, asked);
  EXPECT_EQ(events.performed, 0);
  EXPECT_FALSE(dive.isShown) << "the tap found its spot gone";
  engine.Step(kDt);
  EXPECT_EQ(asks, asked);
}

TEST_F(PromptTest, ShowWithoutALiveOwnerIsRefused) {
  Build();
  InteractionCanvasController& land = Prompt(Type::Landing);
  EventCounts events;
  events.Watch(land);
  int actions = 0;
  LogCapture cap;
  // A null owner is refused outright: one log line, no shown event and nothing stored. The later
  // frames and the tap confirm that the callbacks were not kept.
  land.Show(
      nullptr, [&] { ++actions; }, [] { return true; });
  EXPECT_FALSE(land.isShown);
  EXPECT_EQ(events.shown, 0);
  EXPECT_EQ(cap.Count("without a live owner"), 1);
  engine.Run(20, kDt);
  Tap(land);
  EXPECT_EQ(actions, 0);
}

TEST_F(PromptTest, FailedLevelHidesEveryPrompt) {
  Build();
  engine.Step(kDt);  // the prompts start and subscribe
  std::vector<TestSpot*> spots;
  for (Type type : {Type::Helm, Type::Fishing, Type::Shoot}) {
    spots.push_back(MakeSpot(EnumName(type)));
    Prompt(type).Show(spots.back(), &TestSpot::Act, &TestSpot::CanAct);
  }
  engine.Run(20, kDt);
  // The prompts hide inside this call, since isShown is checked before another frame runs. Their
  // buttons and raycast blocking follow on the next update, hence the step before those checks.
  gameManager->EndGame(false);
  for (Type type : {Type::Helm, Type::Fishing, Type::Shoot})
    EXPECT_FALSE(Prompt(type).isShown) << EnumName(type);
  engine.Step(kDt);
  for (Type type : {Type::Helm, Type::Fishing, Type::Shoot}) {
    EXPECT_FALSE(Prompt(type).button->interactable);
    EXPECT_FALSE(Prompt(type).canvas->blocksRaycasts);
  }
}

TEST_F(PromptTest, WonLevelLeavesPromptsShown) {
  Build();
  // Lets the prompts subscribe first. Without this frame they would stay shown simply because they
  // could not hear the game end, and the test would prove nothing.
  engine.Step(kDt);
  TestSpot* spot = MakeSpot("Helm");
  Prompt(Type::Helm).Show(spot, &TestSpot::Act, &TestSpot::CanAct);
  gameManager->EndGame(true);
  EXPECT_TRUE(Prompt(Type::Helm).isShown);
}

// ---------------------------------------------------------------- following the spot

struct ScreenCase {
  // The second size is half the first in both directions, with the same 9:16 shape. If the camera
  // and the canvas worked from different sizes, positions would be off by a factor of two.
  const char* what;
  int width, height;  // the screen's pixels, which the camera and the UI share
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.what;
}

class PromptFollowTest : public PromptTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PromptFollowTest, PromptFloatsOverItsSpotAsTheMainCameraSeesItThisFrame) {
  const ScreenCase screen = GetParam();
  // Set before Build, so the canvas and the prompts are created for this size instead of the one
  // from the fixture's constructor.
  Screen::SetSize(screen.width, screen.height);
  Build();
  Camera* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
  camera->gameObject().tag = "MainCamera";
  // A game camera that follows the walking captain, moved by the camera brain after the updates.
  GameObject* captain = GameObject::Create("Captain");
  captain->transform().SetPosition({-3, 0, 0});
  captain->AddComponent<Walker>();
  VirtualCamera* follow = GameObject::Create("GameCam")->AddComponent<VirtualCamera>();
  follow->follow = &captain->transform();
  follow->followOffset = {0, 9, -10};
  follow->transform().SetRotation(Euler(35, 0, 0));

  InteractionCanvasController& fishing = Prompt(Type::Fishing);
  TestSpot* spot = MakeSpot("FishingSpot", {-1, 0.5f, 4});
  // The last argument is the transform to float over. It is separate from the owner, so a spot can
  // lend its action without being followed.
  fishing.Show(spot, &TestSpot::Act, &TestSpot::CanAct, &spot->transform());

  // A placeholder for the first frame, which has no earlier position to compare with.
  Vec2 previous{-1, -1};
  for (int frame = 0; frame < 24; ++frame) {
    engine.Step(kDt);
    SCOPED_TRACE(frame);
    // Read after the step, when the camera has its final place for the frame. The spot's image
    // moves by more than one pixel per frame, as checked below, while the tolerance is 0.05. A
    // prompt placed before the camera moved would lag a frame and fail.
    const Vec3 expected = camera->WorldToScreenPoint(spot->transform().position() + fishing.followOffset);
    // A positive z means the spot is in front of the camera; behind it, the projected x and y
    // would have no useful meaning.
    ASSERT_GT(expected.z, 0);
    const Vec2 at = PivotOnScreen(fishing);
    EXPECT_NEAR(at.x, expected.x, 0.05f);
    EXPECT_NEAR(at.y, expected.y, 0.05f);
    if (frame > 0) {
      EXPECT_LT(at.x, previous.x - 1) << "the camera walks right, so the spot slides left";
    }
    previous = at;
  }

  // Fully faded in where it floats, the prompt takes the tap there.
  Tap(fishing);
  EXPECT_EQ(spot->actions, 1);
}

INSTANTIATE_TEST_SUITE_P(PromptScreens, PromptFollowTest,
                         ::testing::Values(ScreenCase{"FullHd", 1080, 1920},
                                           ScreenCase{"PortraitWindow", 540, 960}),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) {
                           return std::string(p.param.what);
                         });

TEST_F(PromptTest, PromptShownWithoutASpotToFollowRestsWhereTheContentPutsIt) {
  Build();
  Camera* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
  camera->transform().SetPositionAndRotation({0, 8, -10}, Euler(30, 0, 0));
  InteractionCanvasController& helm = Prompt(Type::Helm);
  engine.Step(kDt);
  // Recorded before any Show, so this is the position the content gives the prompt.
  const Vec2 home = PivotOnScreen(helm);

  TestSpot* wheel = MakeSpot("Wheel", {3, 1, 2});
  helm.Show(wheel, &TestSpot::Act, &TestSpot::CanAct, &wheel->transform());
  engine.Step(kDt);
  EXPECT_GT(glm::length(PivotOnScreen(helm) - home), 10.0f) << "floats over the wheel";

  TestSpot* other = MakeSpot("SecondWheel");
  // Replaces the loan without a follow target and without a Hide between. The old target must be
  // dropped, and the prompt must return to its original place instead of staying where it last
  // floated.
  helm.Show(other, &TestSpot::Act, &TestSpot::CanAct);
  engine.Step(kDt);
  EXPECT_NEAR(glm::length(PivotOnScreen(helm) - home), 0.0f, 1e-3f);
}

TEST_F(PromptTest, FadingOutPromptStaysOverItsSpotAndAGoneSpotLeavesItWhereItWas) {
  Build();
  Camera* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
  camera->transform().SetPositionAndRotation({0, 8, -10}, Euler(30, 0, 0));
  InteractionCanvasController& view = Prompt(Type::Viewing);
  TestSpot* nest = MakeSpot("CrowsNest", {-2, 2, 3});
  view.Show(nest, &TestSpot::Act, &TestSpot::CanAct, &nest->transform());
  engine.Run(20, kDt);
  view.Hide();
  // Moved after Hide, so the check fails if hiding also ends the following. A prompt that stopped
  // at that moment would visibly come away from its spot while fading.
  nest->transform().SetPosition({-1, 2, 3});
  engine.Step(kDt);
  const Vec3 expected = camera->WorldToScreenPoint(nest->transform().position() + view.followOffset);
  EXPECT_NEAR(glm::length(PivotOnScreen(view) - Vec2(expected)), 0.0f, 0.05f);
  EXPECT_GT(Alpha(view), 0.0f);

  // Taken before the spot goes. With no target left, the prompt keeps this position and does not
  // jump back to its resting place during the fade.
  const Vec2 last = PivotOnScreen(view);
  Destroy(&nest->gameObject());
  engine.Run(3, kDt);
  EXPECT_NEAR(glm::length(PivotOnScreen(view) - last), 0.0f, 1e-3f);
}

}  // namespace

// ---------------------------------------------------------------- arcade activity spots

namespace {

// What an upgrade area tells the spot it guards.
class TestArea : public Component {
  ENGINE_COMPONENT(TestArea)

 public:
  // Both events carry the level. Loaded reports the state the stage starts with, upgraded a
  // purchase made during play; the spot opens on either but reports just the second.
  Event<int> AreaLoadedEvent;
  Event<int> AreaUpgradedEvent;
};

// Two kinds of spot: the opening report carries the runtime class's own name.
class LookoutSpotController : public BaseArcadeInteraction {
  ENGINE_COMPONENT(LookoutSpotController)

 public:
  void Awake() override {
    // The guard is set before the base Awake, because an unguarded spot opens there. In the other
    // order the spot would open first and then be closed again.
    if (TestArea* area = GetComponentInChildren<TestArea>(true))
      GuardWithArea(*area, area->AreaLoadedEvent, area->AreaUpgradedEvent);
    BaseArcadeInteraction::Awake();
  }
};

// Adds nothing but its own class name, and inherits the Awake that finds the area.
class GalleySpotController : public LookoutSpotController {
  ENGINE_COMPONENT(GalleySpotController)
};

class ArcadeInteractionTest : public gametest::GameFixture {
 protected:
  // Sizes other than one, so a test can tell a restored content scale from a default scale. The
  // marker's flat y of 0.5 does the same for the pulse.
  static constexpr Vec3 kCradleScale{1.5f, 1.5f, 1.5f};
  static constexpr Vec3 kSquareScale{1, 0.5f, 1};

  ArcadeInteractionTest() { ship = GameObject::Create("Ship")->AddComponent<PlayerShipManager>(); }

  // A spot with its cradle and marker, optionally behind an area; created as a scene creates it.
  template <class Spot = LookoutSpotController>
  Spot* MakeSpot(bool withArea, const std::string& name = "Spot") {
    GameObject* g = GameObject::Create(name);
    // Keeps the object inactive so that Awake waits until the children, the area and both
    // references are set. SetActive(true) below then runs Awake on a complete spot.
    g->SetActive(false);
    GameObject* cradle = GameObject::Create("Cradle", &g->transform());
    cradle->transform().SetLocalScale(kCradleScale);
    GameObject* marker = GameObject::Create("Square", &g->transform());
    marker->transform().SetLocalScale(kSquareScale);
    // Holds the area made last. A test that makes two guarded spots must save the first pointer
    // before the second call.
    if (withArea) area = GameObject::Create("UpgradeArea", &g->transform())->AddComponent<TestArea>();
    Spot* spot = g->AddComponent<Spot>();
    spot->hideCradle = cradle;
    spot->square = marker;
    g->SetActive(true);
    return spot;
  }

  size_t OpeningReports(const std::string& name) const {
    return NamedEvents("publisher", "event", name).size();
  }

  PlayerShipManager* ship = nullptr;
  TestArea* area = nullptr;
};

}  // namespace

TEST_F(ArcadeInteractionTest, SpotWithoutAnAreaOpensAtOnceGrowingItsCradleAndReportsNothing) {
  LookoutSpotController* spot = MakeSpot(false);
  EXPECT_TRUE(spot->isActive);
  ASSERT_TRUE(spot->hideCradle->activeSelf());
  EXPECT_EQ(spot->hideCradle->transform().localScale(), Vec3(0));
  EXPECT_EQ(spot->squareLocalScale, kSquareScale);
  // Eight frames of 1/32 s are 0.25 s of a 0.5 s opening. Both lengths are exact in binary, so the
  // sixteenth frame ends the growth without rounding error.
  engine.Run(8, 1.0 / 32);  // half the opening
  const float half = spot->hideCradle->transform().localScale().x;
  EXPECT_GT(half, 0.1f);
  EXPECT_LT(half, kCradleScale.x - 0.1f);
  engine.Run(8, 1.0 / 32);
  EXPECT_NEAR(glm::length(spot->hideCradle->transform().localScale() - kCradleScale), 0, 1e-5f);
  EXPECT_EQ(OpeningReports("LookoutSpotController_opened"), 0u);
}

// The five cases cross the way the level arrives with its value. Opening depends on the level
// being above zero; reporting also needs the event to be an upgrade.
struct AreaCase {
  const char* what;
  bool upgraded;  // bought now, else loaded with the stage
  int level;
  bool opens;
};

class ArcadeInteractionAreaTest : public ArcadeInteractionTest,
                                  public ::testing::WithParamInterface<AreaCase> {};

void PrintTo(const AreaCase& c, std::ostream* os) {
  *os << c.what;
}

TEST_P(ArcadeInteractionAreaTest, GuardedSpotOpensForALevelAboveZeroAndReportsOnlyABuy) {
  const AreaCase c = GetParam();
  // Six completed voyages make the current day seven, which is the level expected in the report
  // below.
  store.SetInt(VoyageManager::cumulativeVoyagesKey, 6);  // the seventh day
  LookoutSpotController* spot = MakeSpot(true);
  EXPECT_FALSE(spot->isActive);
  EXPECT_FALSE(spot->hideCradle->activeSelf());
  engine.Step(kDt);
  // Capturing starts after the spot has been set up, so just the lines caused by the event are
  // counted.
  LogCapture cap;
  (c.upgraded ? area->AreaUpgradedEvent : area->AreaLoadedEvent).Raise(c.level);
  EXPECT_EQ(spot->isActive, c.opens);
  EXPECT_EQ(spot->hideCradle->activeSelf(), c.opens);
  engine.Run(16, 1.0 / 32);
  if (c.opens) {
    EXPECT_NEAR(glm::length(spot->hideCradle->transform().localScale() - kCradleScale), 0, 1e-5f);
  }
  const bool reports = c.opens && c.upgraded;
  const auto calls = NamedEvents("publisher", "event", "LookoutSpotController_opened");
  // Has to be an ASSERT, because the first call is indexed below and must exist by then.
  ASSERT_EQ(calls.size(), reports ? 1u : 0u);
  EXPECT_EQ(cap.Count("LookoutSpotController"), reports ? 1 : 0);
  if (reports) {
    EXPECT_EQ(calls[0].params["level"], 7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ArcadeInteractionLevels, ArcadeInteractionAreaTest,
    ::testing::Values(AreaCase{"LoadedClosed", false, 0, false}, AreaCase{"LoadedBought", false, 1, true},
                      AreaCase{"UpgradedToNothing", true, 0, false}, AreaCase{"Bought", true, 1, true},
                      AreaCase{"BoughtSecondLevel", true, 2, true}),
    [](const ::testing::TestParamInfo<AreaCase>& p) { return std::string(p.param.what); });

TEST_F(ArcadeInteractionTest, OpeningReportIsNamedAfterEachSpotsOwnClass) {
  LookoutSpotController* lookout = MakeSpot(true, "Lookout");
  // Saved because the next MakeSpot overwrites area with the galley's.
  TestArea* lookoutArea = area;
  GalleySpotController* galley = MakeSpot<GalleySpotController>(true, "Galley");
  lookoutArea->AreaUpgradedEvent.Raise(1);
  area->AreaUpgradedEvent.Raise(1);
  EXPECT_TRUE(lookout->isActive && galley->isActive);
  EXPECT_EQ(OpeningReports("LookoutSpotController_opened"), 1u);
  EXPECT_EQ(OpeningReports("GalleySpotController_opened"), 1u);
  // The name comes from the object's runtime class; one taken in the base class would show up
  // here.
  EXPECT_EQ(OpeningReports("BaseArcadeInteraction_opened"), 0u);
}

TEST_F(ArcadeInteractionTest, MarkerIsShownOnlyWhileTheShipSails) {
  using State = PlayerShipManager::ShipMovementState;
  LookoutSpotController* spot = MakeSpot(false);
  // Voyaging stands at both ends, so the marker is seen to come back after being hidden and is
  // showing when the ship is destroyed below.
  for (State state : {State::Voyaging, State::EnteringHarbor, State::IdleAtHarbor, State::Plundering,
                      State::ShipBattle, State::Voyaging}) {
    SCOPED_TRACE(EnumName(state));
    ship->movementState = state;
    engine.Step(kDt);
    EXPECT_EQ(spot->square->activeSelf(), state == State::Voyaging);
  }
  Destroy(&ship->gameObject());
  engine.Run(2, kDt);
  EXPECT_FALSE(spot->square->activeSelf()) << "no ship, no sailing";
}

TEST_F(ArcadeInteractionTest, BusyMarkerPulsesAroundFullSizeAndCancelPutsItBack) {
  LookoutSpotController* spot = MakeSpot(false);
  ship->movementState = PlayerShipManager::ShipMovementState::Voyaging;
  spot->animateSquare = true;
  // Start values outside the pulse's range, so the first frame replaces both.
  float low = 10, high = -10;
  for (int frame = 0; frame < 256; ++frame) {  // four seconds
    engine.Step(kDt);
    const Vec3 s = spot->square->transform().localScale();
    ASSERT_GE(s.x, 0.8f);
    ASSERT_LE(s.x, 1.2f);
    ASSERT_EQ(s.x, s.z);
    low = std::min(low, s.x);
    high = std::max(high, s.x);
  }
  EXPECT_GT(high - low, 0.15f) << "it visibly pulses";
  // The pulse is around full size and not around the content's scale, so y comes out near 1
  // although the marker's own y is 0.5.
  EXPECT_NEAR(spot->square->transform().localScale().y, 1, 1e-3f);

  spot->OnCancel();
  EXPECT_FALSE(spot->animateSquare);
  // Cancelling clears the flag at once, but the scale goes back on the next update.
  engine.Step(kDt);
  EXPECT_EQ(spot->square->transform().localScale(), kSquareScale);
}

TEST_F(ArcadeInteractionTest, SpotPutBehindAnAreaAfterOpeningClosesUntilTheAreaOpensIt) {
  LookoutSpotController* spot = MakeSpot(false);
  // Four frames of 1/32 s are a quarter of the opening, so the cradle is between zero and its full
  // size when the guard arrives.
  engine.Run(4, 1.0 / 32);  // part-way through growing
  TestArea* late = GameObject::Create("LateArea", &spot->transform())->AddComponent<TestArea>();
  spot->GuardWithArea(*late, late->AreaLoadedEvent, late->AreaUpgradedEvent);
  EXPECT_FALSE(spot->isActive);
  EXPECT_FALSE(spot->hideCradle->activeSelf());
  // Long enough for the interrupted growth to have finished had it kept running while the spot was
  // closed.
  engine.Run(16, 1.0 / 32);
  late->AreaLoadedEvent.Raise(1);
  EXPECT_TRUE(spot->hideCradle->activeSelf());
  engine.Run(16, 1.0 / 32);
  EXPECT_NEAR(glm::length(spot->hideCradle->transform().localScale() - kCradleScale), 0, 1e-5f)
      << "grows to the content's size, not to where the first opening had got";
}

TEST_F(ArcadeInteractionTest, DestroyedSpotNoLongerHearsItsArea) {
  LookoutSpotController* spot = MakeSpot(true);
  // On an object of its own, since the area made by MakeSpot is a child of the spot and is
  // destroyed with it. This one is still there to raise its event.
  TestArea* kept = GameObject::Create("KeptArea")->AddComponent<TestArea>();
  spot->GuardWithArea(*kept, kept->AreaLoadedEvent, kept->AreaUpgradedEvent);
  Destroy(&spot->gameObject());
  engine.Step(kDt);
  kept->AreaUpgradedEvent.Raise(1);
  EXPECT_EQ(OpeningReports("LookoutSpotController_opened"), 0u);
  // Zero handlers left means the destroyed spot is no longer registered, not merely that its
  // handler did nothing.
  EXPECT_EQ(kept->AreaUpgradedEvent.Count(), 0u);
}
