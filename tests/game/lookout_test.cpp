// The crow's nest: its prompt only while the ship sails and the captain walks freely, the climb that
// hands over the lookout camera and starts the floating cargo, the way down offered two seconds
// after arrival, the descent forced by the ship's stop or by a nest or view point that goes, the rope
// that follows the captain's hand, and the pointing hands of the lookout screen with their stored
// flag. The last tests climb the shipped sloop's mast and tap a crate through the real camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/activities/CrowNestController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/RopeController.h"
#include "game/activities/ViewPointController.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/input/InputManager.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/ShipController.h"
#include "game/tutorial/BirdViewingHandController.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"
#include "tests/game/StageFixture.h"
#include "tests/game/TestPrompts.h"

using namespace engine;
using namespace game;

namespace {

using State = PlayerShipManager::ShipMovementState;
using Kind = InteractionCanvasManager::InteractionType;

float Gap(const Vec3& a, const Vec3& b) {
  return glm::length(a - b);
}

// The first three go to the captain's handler, so a lookout has known phases: on the rope until
// 1.0 s after the tap, in the arc to the seat until 1.5 s, seated from then on. The stop and
// teardown cases below pick their moments by this, for example 1.2 s to land inside the arc.
constexpr float kClimbSeconds = 1.0f;
constexpr float kArcSeconds = 0.5f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kTouchDuration = 4.0f;

// The active hull, noting every call to show or hide its sails.
class SailRecorder : public ShipController {
  ENGINE_COMPONENT(SailRecorder)

 public:
  std::vector<bool> sails;
  // The base method is not called, so no sail animation runs here. The calls are kept in order,
  // which lets a test read {true, false} as shown on the climb and hidden once he is down.
  float AnimateSailVisibility(bool visible) override {
    sails.push_back(visible);
    return 0;
  }
};

// A ship frame with prompts, a captain, a spawner and one nest whose rope hangs from (0.8, 7, 0):
// the nest's trigger at (0.7, 0, 0), the view point's in the platform around (0, 7, -0.3).
class LookoutTest : public gametest::GameFixture {
 protected:
  LookoutTest() {
    // The frame counts written out in the tests take 64 frames for a second. 1/64 is exact in
    // binary, so adding up steps brings no rounding that could move a deadline by a frame.
    engine.time().fixedDeltaTime = 1.0f / 64.0f;
    input = GameObject::Create("Input")->AddComponent<InputManager>();
    ship = GameObject::Create("PlayerShip")->AddComponent<PlayerShipManager>();
    // The tests write this state directly to sail or stop the ship. It starts as Voyaging because
    // the climb is refused in the other states tried below.
    ship->movementState = State::Voyaging;
    hull = GameObject::Create("Hull", &ship->transform())->AddComponent<SailRecorder>();
    ship->activeShip = hull;
    gametest::BuildPrompts({Kind::Viewing, Kind::Landing});
    BuildCaptain();
    // The template stays inactive, so it is no cargo of its own in the scene. The spawner only
    // holds it as the pattern for what it sends out.
    GameObject* part = GameObject::Create("PartTemplate");
    part->SetActive(false);
    GameObject::Create("Goods", &part->transform())->AddComponent<NestCollectibleGoods>();
    spawner = GameObject::Create("Spawner")->AddComponent<CollectibleSpawner>();
    spawner->mapPrefab = part;
    BuildNest();
    // The captain's agent comes on two frames after he starts.
    engine.Run(3, kDt);
    // Later tests take the agent being enabled as the sign that he walks freely, so it has to hold
    // before the first of them starts. It is an EXPECT because GoogleTest's ASSERT macros return
    // from the function and cannot be used in a constructor.
    EXPECT_TRUE(agent->enabled());
  }

  // The captain is put together while inactive and switched on last, so his components come up
  // with the hand and the travel times already in place.
  void BuildCaptain() {
    GameObject* go = GameObject::Create("Captain");
    go->SetActive(false);
    // Far outside both triggers of the nest. The tests send him back to this same spot whenever he
    // has to leave an area.
    go->transform().SetPosition({0, 0, -20});
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, so between two checks he moves only where a test or the
    // climbing code puts him, and he does not fall while up the mast.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<CapsuleCollider>()->height = 1.8f;
    agent = go->AddComponent<NavMeshAgent>();
    go->AddComponent<AgentMover>();
    go->AddComponent<PlayerController>();
    handler = go->AddComponent<PlayerInteractionHandler>();
    handler->travelTimeToNest = kClimbSeconds;
    handler->ropeLandingTime = kArcSeconds;
    handler->RopeJumpTravelTime = kSlideSeconds;
    // The hand is a child of the captain, so it rises with him on the climb. That is what makes
    // the rope's lower end travel in the rope test.
    hand = &GameObject::Create("Hand", &go->transform())->transform();
    hand->SetLocalPosition({0.3f, 1.2f, 0.2f});
    handler->playerHand = hand;
    go->SetActive(true);
  }

  static Transform* Child(GameObject* parent, const char* name, const Vec3& at) {
    GameObject* go = GameObject::Create(name, &parent->transform());
    go->transform().SetLocalPosition(at);
    return &go->transform();
  }

  // The box is centred 0.9 above the object, so one 1.8 high stands on the object's origin: 0.9 -
  // 0.9 = 0. The nest's box therefore starts at the deck and the view point's at the platform, 7
  // up, which keeps the two areas apart.
  static void Trigger(GameObject* go, const Vec3& size) {
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* box = go->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->center = {0, 0.9f, 0};
    box->size = size;
    go->AddComponent<PlayerCollisionSignaller>();
  }

  // Everything hangs under the nest's object, which stays inactive until all its references are
  // set. Offsets are local to it, so with the nest at x 0.7 a child at x -0.7 lies at world x 0.
  // Destroying the nest takes the view point, the landing and the camera with it.
  void BuildNest() {
    nestGo = GameObject::Create("CrowNest");
    nestGo->SetActive(false);
    nestGo->transform().SetPosition({0.7f, 0, 0});
    Trigger(nestGo, {0.8f, 1.8f, 0.8f});
    nest = nestGo->AddComponent<CrowNestController>();
    // The rope keeps its points in its own space, turned and shifted against the nest.
    GameObject* ropeGo = GameObject::Create("Rope", &nestGo->transform());
    ropeGo->transform().SetLocalPosition({0.2f, 0.5f, -0.1f});
    ropeGo->transform().SetLocalEulerAngles({0, 30, 0});
    line = ropeGo->AddComponent<LineRenderer>();
    // The two points are stored in the rope's own space, so the tests compare GetWorldPosition
    // instead of the raw values. Point 0 is the top and point 1 the end that follows the hand.
    line->useWorldSpace = false;
    line->positions = {Vec3(0), Vec3(0)};
    rope = ropeGo->AddComponent<RopeController>();
    rope->startPos = Child(nestGo, "Top", {0.1f, 7, 0});
    rope->endPos = Child(nestGo, "Foot", {0, 0.05f, 0.1f});
    // The top of the climb is half a unit lower than the seat, and beside it. The arc after the
    // climb covers the rest, so reaching the seat shows that both parts of the way up have run.
    nest->ViewPoint = Child(nestGo, "ClimbTop", {0.1f, 6.5f, 0});
    // In the world this is (0, 7, -0.45), inside the view point's box, which spans z from -1.15 to
    // 0.55. Being seated therefore keeps him in the area that offers the way down.
    seat = Child(nestGo, "Seat", {-0.7f, 7, -0.45f});
    nest->sittingPos = seat;
    // A child of the nest and not of the view point: it outlives the view point when that goes
    // alone, but not the nest.
    landing = Child(nestGo, "Landing", {0, 0, 1.2f});
    nestCam = GameObject::Create("LookoutCam", &nestGo->transform())->AddComponent<VirtualCamera>();
    // Zero is the resting priority. A climb raises it to kNestCamPriority, and the tests look for
    // zero again once he comes down.
    nestCam->priority = 0;
    nest->nestCam = nestCam;
    viewGo = GameObject::Create("ViewPointSpot", &nestGo->transform());
    viewGo->transform().SetLocalPosition({-0.7f, 7, -0.3f});
    Trigger(viewGo, {1.7f, 1.8f, 1.7f});
    view = viewGo->AddComponent<ViewPointController>();
    view->landingPoint = landing;
    view->sitPoint = seat;
    nestGo->SetActive(true);
    engine.Step(kDt);
  }

  // Left to the tests that need hands, because the controller reads its stored flag as it comes
  // up: a test that wants an earlier catch must write the store first. It can be called again
  // after the old hands are destroyed, which is how a relaunch is played, and so the list of rects
  // is cleared.
  BirdViewingHandController* BuildHands() {
    GameObject* root = GameObject::Create("LookoutHands");
    root->SetActive(false);
    root->AddComponent<ui::Canvas>();
    hands = root->AddComponent<BirdViewingHandController>();
    handRects.clear();
    for (const char* name : {"Left", "Right"}) {
      GameObject* go = GameObject::Create(name, &root->transform());
      // A size other than one shows that the pulse scales the hand's own size. Between 0.9 and 1.2
      // times it runs from 1.8 to 2.4 here, and it must end at 2.
      go->transform().SetLocalScale({2, 2, 2});
      handRects.push_back(go->AddComponent<ui::RectTransform>());
      hands->hands.emplace_back(handRects.back());
    }
    hands->landingInteraction = &Prompt(Kind::Landing);
    hands->climbingInteraction = &Prompt(Kind::Viewing);
    hands->touchDuration = kTouchDuration;
    root->SetActive(true);
    engine.Step(kDt);
    return hands;
  }

  static InteractionCanvasController& Prompt(Kind kind) {
    return *InteractionCanvasManager::instance->GetInteraction(kind);
  }
  // Both halves are needed, because a prompt can stay on screen while its action is refused, as
  // when the ship stops under a captain standing at the rope.
  static bool Offered(Kind kind) { return Prompt(kind).isShown && Prompt(kind).IsActionAllowed(); }

  // Sets him down without a walk. The area is entered or left within the two frames stepped here,
  // and tests that count frames have to add them.
  void Place(const Vec3& at) {
    handler->transform().SetPosition(at);
    engine.Step(kDt);
    engine.Step(kDt);
  }
  void EnterNestArea() { Place(nestGo->transform().position() + Vec3{0, 0, 0.1f}); }
  // Into the nest area and up the rope by the prompt.
  void Climb() {
    EnterNestArea();
    ASSERT_TRUE(Offered(Kind::Viewing));
    // Waiting for the button takes frames of its own before the finger lands. Times in the tests
    // run from the return of this call, just after the finger has lifted and the climb has begun.
    TapPrompt(Kind::Viewing);
  }
  // A tap on the prompt's button once it has faded in.
  void TapPrompt(Kind kind) { ASSERT_TRUE(finger.TapWhenPressable(Button(kind))); }
  static const GameObject& Button(Kind kind) { return Prompt(kind).button->gameObject(); }
  void RunFor(double seconds) { engine.RunFor(seconds, kDt); }
  Vec3 CaptainAt() const { return handler->transform().position(); }
  // Counts by each hand's own switch, so the state of the root above them does not enter into it.
  int Shown() const {
    int n = 0;
    for (const ui::RectTransform* r : handRects) n += r->gameObject().activeSelf() ? 1 : 0;
    return n;
  }

  InputManager* input = nullptr;
  PlayerShipManager* ship = nullptr;
  SailRecorder* hull = nullptr;
  PlayerInteractionHandler* handler = nullptr;
  NavMeshAgent* agent = nullptr;
  Transform* hand = nullptr;
  CollectibleSpawner* spawner = nullptr;
  GameObject* nestGo = nullptr;
  CrowNestController* nest = nullptr;
  LineRenderer* line = nullptr;
  RopeController* rope = nullptr;
  Transform* seat = nullptr;
  Transform* landing = nullptr;
  VirtualCamera* nestCam = nullptr;
  GameObject* viewGo = nullptr;
  ViewPointController* view = nullptr;
  // Null until a test calls BuildHands; handRects then holds the same hands in the same order.
  BirdViewingHandController* hands = nullptr;
  std::vector<ui::RectTransform*> handRects;
  testtouch::Finger finger{engine, kDt};
};

// ---------------------------------------------------------------- the prompt

struct PromptCase {
  State state;
  bool agentEnabled;
  bool offered;
};

// GoogleTest finds this by the argument's type and uses it to name the case in a failure, in place
// of the struct's raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << EnumName(c.state) << (c.agentEnabled ? " walking" : " busy");
}

class LookoutPromptTest : public LookoutTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(LookoutPromptTest, TheClimbIsOfferedOnlyWhileSailingAndWalkingFreely) {
  const PromptCase c = GetParam();
  ship->movementState = c.state;
  agent->SetEnabled(c.agentEnabled);
  EnterNestArea();
  EXPECT_EQ(Offered(Kind::Viewing), c.offered);
  // Where the prompt's button is, once it would have faded in.
  const bool pressable = finger.StepUntilPressable(Button(Kind::Viewing), 0.5);
  // Read as "offered implies pressable". The other rows may go either way, since a prompt may be
  // on screen and still refuse.
  EXPECT_TRUE(pressable || !c.offered) << "an offered climb can be pressed";
  // The tap goes to the button's place whether or not it can be pressed, so the refused rows are
  // tested by a real touch and not just by the lack of a prompt.
  ASSERT_TRUE(finger.TapCentreOf(Button(Kind::Viewing)));
  EXPECT_EQ(handler->BirdViewing, c.offered) << "a tap climbs exactly when it is offered";
}

// Only the first row is offered. The second changes nothing but the agent and the other three
// nothing but the ship's state, so each condition is shown to refuse the climb by itself.
INSTANTIATE_TEST_SUITE_P(Lookout, LookoutPromptTest,
                         ::testing::Values(PromptCase{State::Voyaging, true, true},
                                           PromptCase{State::Voyaging, false, false},
                                           PromptCase{State::IdleAtHarbor, true, false},
                                           PromptCase{State::Plundering, true, false},
                                           PromptCase{State::ShipBattle, true, false}));

TEST_F(LookoutTest, AShownClimbIsRefusedOnceTheShipStopsAndHiddenWhenHeWalksOff) {
  EnterNestArea();
  ASSERT_TRUE(Offered(Kind::Viewing));
  ASSERT_TRUE(finger.StepUntilPressable(Button(Kind::Viewing)));
  ship->movementState = State::Plundering;
  // No frame has passed since the state changed, so the permission has to be worked out when asked
  // and not remembered from the moment the prompt was shown.
  EXPECT_FALSE(Prompt(Kind::Viewing).IsActionAllowed());
  ASSERT_TRUE(finger.TapElement(Button(Kind::Viewing))) << "still shown, only refused";
  EXPECT_FALSE(handler->BirdViewing);
  // Sailing again, so that the prompt going away can only be due to his leaving the area.
  ship->movementState = State::Voyaging;
  Place({0, 0, -20});
  EXPECT_FALSE(Prompt(Kind::Viewing).isShown);
}

// ---------------------------------------------------------------- the climb and the way down

TEST_F(LookoutTest, TheClimbHandsOverTheLookoutCameraStartsTheCargoAndOffersTheWayDownAfterTwoSeconds) {
  LogCapture log;
  Climb();
  EXPECT_EQ(handler->nestCam.Get(), nestCam);
  EXPECT_TRUE(handler->BirdViewing);
  EXPECT_TRUE(spawner->IsSpawning());
  // A count of exactly one also catches a single tap that starts the climb twice.
  EXPECT_EQ(log.Count(CrowNestController::kClimbLog), 1);
  EXPECT_FALSE(Prompt(Kind::Viewing).isShown);
  EXPECT_EQ(hull->sails, std::vector<bool>{true}) << "the sails show for the lookout";

  // 1.0 s of climb and 0.5 s of arc, with two frames to spare for the steps in which one movement
  // hands over to the next.
  RunFor(kClimbSeconds + kArcSeconds + 2 * kDt);
  EXPECT_EQ(nestCam->priority, PlayerInteractionHandler::kNestCamPriority);
  EXPECT_LT(Gap(CaptainAt(), seat->position()), 0.01f);
  EXPECT_FALSE(Prompt(Kind::Landing).isShown) << "he arrived in the view point's area only just now";

  // He entered the view point's area on the way up; the way down shows two seconds after that.
  for (int i = 0; i < 3 * 64 && !Prompt(Kind::Landing).isShown; ++i) engine.Step(kDt);
  ASSERT_TRUE(Offered(Kind::Landing));
  TapPrompt(Kind::Landing);
  // From here to the log count the checks follow the tap directly, before the slide has had its
  // time: flag, camera, cargo and prompt change at the start of the descent, and only his place
  // and his agent wait for the end.
  EXPECT_FALSE(handler->BirdViewing);
  EXPECT_EQ(nestCam->priority, 0);
  EXPECT_FALSE(spawner->IsSpawning());
  EXPECT_FALSE(Prompt(Kind::Landing).isShown);
  EXPECT_EQ(log.Count(ViewPointController::kDescentLog), 1);
  RunFor(kSlideSeconds + 4 * kDt);
  EXPECT_LT(Gap(CaptainAt(), landing->position()), 0.01f);
  EXPECT_TRUE(agent->enabled()) << "he walks again";
  EXPECT_EQ(hull->sails, (std::vector<bool>{true, false})) << "and hide again once he is down";
}

TEST_F(LookoutTest, TheWayDownShowsExactlyTwoSecondsAfterHeEntersTheViewPointArea) {
  ship->movementState = State::Voyaging;
  // Set by hand without a climb, so the two seconds can be timed from the entry alone, with no arc
  // or rope in between.
  handler->BirdViewing = true;
  Place(viewGo->transform().position());
  // Place steps twice; he entered in the first of those frames.
  for (int i = 0; i < 2 * 64 - 4; ++i) {
    engine.Step(kDt);
    ASSERT_FALSE(Prompt(Kind::Landing).isShown) << "frame " << i;
  }
  // Place's 2 frames and the loop's 124 make 126, still short of the 128 frames in two seconds.
  // Four more reach 130, so the offer has to come within this narrow window.
  RunFor(4 * kDt);
  EXPECT_TRUE(Offered(Kind::Landing));
  // Leaving hides it; a visit shorter than two seconds still ends with the offer.
  Place({0, 0, -20});
  EXPECT_FALSE(Prompt(Kind::Landing).isShown);
  Place(viewGo->transform().position());
  Place({0, 0, -20});
  RunFor(2.0);
  EXPECT_TRUE(Prompt(Kind::Landing).isShown);

  // Two visits a second apart: the first offer taken, the second visit's offer never comes.
  Prompt(Kind::Landing).Hide();
  Place(viewGo->transform().position());
  Place({0, 0, -20});
  RunFor(1.0);
  // The first visit began about 69 frames earlier, so its offer falls due during the second that
  // follows, while this visit's own is still about a second away.
  Place(viewGo->transform().position());
  RunFor(1.0);
  ASSERT_TRUE(Offered(Kind::Landing));
  TapPrompt(Kind::Landing);
  ASSERT_FALSE(handler->BirdViewing);
  // Long enough to pass the moment the second visit's offer falls due. With BirdViewing false by
  // then, that pending offer must end without showing the prompt.
  RunFor(1.5);
  EXPECT_FALSE(Prompt(Kind::Landing).isShown) << "nothing to climb down from";
}

struct StopCase {
  float after;  // seconds after the tap
  State state;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.after << "s " << EnumName(c.state);
}

class LookoutStopTest : public LookoutTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LookoutStopTest, TheShipStoppingBringsTheCaptainDownAtOnce) {
  LogCapture log;
  Climb();
  RunFor(GetParam().after);
  ASSERT_TRUE(handler->BirdViewing);
  ship->movementState = GetParam().state;
  // A single frame is all the stop is given: the flag, camera, cargo and rope must already have
  // followed when the checks below run.
  engine.Step(kDt);
  EXPECT_FALSE(handler->BirdViewing);
  EXPECT_EQ(nestCam->priority, 0);
  EXPECT_FALSE(spawner->IsSpawning());
  EXPECT_FALSE(rope->RopeInUse);
  EXPECT_EQ(log.Count(ViewPointController::kDescentLog), 1);
  RunFor(kSlideSeconds + 4 * kDt);
  EXPECT_LT(Gap(CaptainAt(), landing->position()), 0.01f);
  EXPECT_EQ(nestCam->priority, 0) << "an arc cut short never raises the camera later";
  // Longer than the two-second delay, so an offer still pending from the way up would have shown
  // by now. The ship stays stopped all the while, and the log count below proves that the descent
  // is not begun again frame after frame.
  RunFor(3);
  EXPECT_FALSE(Prompt(Kind::Landing).isShown) << "no way down is offered once he is down";
  EXPECT_EQ(log.Count(ViewPointController::kDescentLog), 1);
}

// One moment for each phase: on the rope, in the arc, seated with the offer still pending, and
// seated with the way down on offer. The states vary along with them, since leaving Voyaging is
// what matters and not where the ship goes.
INSTANTIATE_TEST_SUITE_P(Lookout, LookoutStopTest,
                         ::testing::Values(StopCase{0.5f, State::Plundering},
                                           StopCase{1.2f, State::ShipBattle},
                                           StopCase{2.0f, State::Plundering},
                                           StopCase{4.0f, State::EnteringHarbor}));

// ---------------------------------------------------------------- spots that go

struct GoneCase {
  bool wholeNest;  // else the view point alone
  float after;     // seconds after the tap
};

void PrintTo(const GoneCase& c, std::ostream* os) {
  *os << (c.wholeNest ? "nest" : "view point") << " after " << c.after << "s";
}

class LookoutGoneTest : public LookoutTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(LookoutGoneTest, ANestOrViewPointThatGoesMidLookoutBringsTheCaptainDown) {
  const GoneCase c = GetParam();
  Climb();
  RunFor(c.after);
  ASSERT_TRUE(handler->BirdViewing);
  // Copied before the teardown, because the landing is the nest's child and the pointer is not to
  // be read once the nest is gone.
  const Vec3 landingAt = landing->position();
  Destroy(c.wholeNest ? nestGo : viewGo);
  engine.Step(kDt);
  engine.Step(kDt);
  EXPECT_FALSE(handler->BirdViewing);
  EXPECT_FALSE(spawner->IsSpawning());
  RunFor(kSlideSeconds + 4 * kDt);
  // The slide has to reach the landing even when the landing went with the nest, so it must work
  // from a position and not from the Transform.
  EXPECT_LT(Gap(CaptainAt(), landingAt), 0.01f) << "down on the deck, not up the mast";
  EXPECT_TRUE(agent->enabled());
  EXPECT_FALSE(Prompt(Kind::Landing).isShown);
  RunFor(3);
  EXPECT_FALSE(Prompt(Kind::Landing).isShown) << "a pending offer of a spot that is gone never shows";
}

// At 0.5 s he is on the rope, at 1.75 s seated with the offer still pending, and at 4 s the way
// down is on offer. The view point is tried at all three, because the pending offer is its own.
INSTANTIATE_TEST_SUITE_P(Lookout, LookoutGoneTest,
                         ::testing::Values(GoneCase{true, 0.5f}, GoneCase{true, 4.0f}, GoneCase{false, 0.5f},
                                           GoneCase{false, 1.75f}, GoneCase{false, 4.0f}));

TEST_F(LookoutTest, PromptsLentByASpotThatIsGoneNeverCallIt) {
  EnterNestArea();
  ASSERT_TRUE(Offered(Kind::Viewing));
  // The finger goes down on the shown prompt and lifts in the frame the nest is torn down.
  Vec2 at{0, 0};
  ASSERT_TRUE(finger.StepUntilPressable(Button(Kind::Viewing)));
  // Fills `at` with the screen point of the button. The same point is used for pressing and
  // lifting, so nothing but the teardown in between can spoil the tap.
  ASSERT_TRUE(testtouch::Finger::Pressable(Button(Kind::Viewing), &at));
  finger.Down(at);
  Destroy(nestGo);
  finger.Up(at);
  EXPECT_FALSE(Prompt(Kind::Viewing).isShown);
  EXPECT_FALSE(handler->BirdViewing);

  // The view point on its own, lent the way down, then gone: its prompt neither acts nor lingers.
  GameObject* spot = GameObject::Create("LoneViewPoint");
  spot->SetActive(false);
  Trigger(spot, {2, 2, 2});
  auto* lone = spot->AddComponent<ViewPointController>();
  lone->landingPoint = Child(spot, "Landing", {0, 0, 3});
  spot->SetActive(true);
  engine.Step(kDt);
  handler->BirdViewing = true;
  // The offer's routine is started by hand after BirdViewing is set, so its two seconds count from
  // here and not from a trigger.
  lone->StartRoutine(lone->ActivateInteraction());
  RunFor(2.0 + kDt);
  ASSERT_TRUE(Offered(Kind::Landing));
  ASSERT_TRUE(finger.StepUntilPressable(Button(Kind::Landing)));
  ASSERT_TRUE(testtouch::Finger::Pressable(Button(Kind::Landing), &at));
  // Capturing starts only now, so the one descent counted below comes from the teardown. Had the
  // lifted finger still reached the spot, there would be a second.
  LogCapture log;
  finger.Down(at);
  Destroy(spot);
  finger.Up(at);
  EXPECT_EQ(log.Count(ViewPointController::kDescentLog), 1) << "the captain it held is brought down once";
  EXPECT_FALSE(Prompt(Kind::Landing).isShown);
  // A fresh tap where the button was. The count staying at one shows that the prompt no longer
  // holds the lost spot's action.
  ASSERT_TRUE(finger.TapCentreOf(Button(Kind::Landing)));
  EXPECT_EQ(log.Count(ViewPointController::kDescentLog), 1);
}

// ---------------------------------------------------------------- the rope

TEST_F(LookoutTest, TheRopeFollowsTheHandForTheTravelTimeThenHangsAtRest) {
  // World points match although the rope's object is turned by 30 degrees and shifted. World
  // positions written straight into its local points would fail here.
  EXPECT_LT(Gap(line->GetWorldPosition(0), rope->startPos->position()), 1e-4f);
  EXPECT_LT(Gap(line->GetWorldPosition(1), rope->endPos->position()), 1e-4f);
  Climb();
  ASSERT_TRUE(rope->RopeInUse);
  // The rope reads the hand in Update, before the frame's climb tween moves it. The climb starts as
  // the finger lifts, so that frame has followed the hand once already.
  const int follows = static_cast<int>(std::lround(kSlideSeconds * 64));
  // 0.5 s at 64 frames a second is 32 follows. One was spent as the finger lifted, so the loop
  // checks the other 31.
  for (int i = 1; i < follows; ++i) {
    const Vec3 handBefore = hand->position();
    engine.Step(kDt);
    ASSERT_LT(Gap(line->GetWorldPosition(1), handBefore), 1e-4f) << "frame " << i;
  }
  const Vec3 held = line->GetWorldPosition(1);
  // Makes the next check mean something: with the hand close to the rope's foot, an end that stays
  // and an end that drops back would look the same.
  ASSERT_GT(Gap(held, rope->endPos->position()), 1.0f) << "the hand is well up the rope";
  engine.Step(kDt);
  EXPECT_FALSE(rope->RopeInUse);
  EXPECT_LT(Gap(line->GetWorldPosition(1), held), 1e-4f) << "the frame it lets go the end stays";
  // The drop to the resting place comes one frame after RopeInUse goes false, so the flag and the
  // rope's shape do not change together.
  engine.Step(kDt);
  EXPECT_LT(Gap(line->GetWorldPosition(1), rope->endPos->position()), 1e-4f);
  EXPECT_LT(Gap(line->GetWorldPosition(0), rope->startPos->position()), 1e-4f) << "the top never moves";

  // The way down follows the hand afresh for the full time.
  RunFor(3);
  ASSERT_TRUE(Offered(Kind::Landing));
  rope->SetRopePositionToHand();
  RunFor(0.25);
  // Let go after 0.25 s of the 0.5 s. If the timer kept that quarter second, the next follow would
  // last only 0.25 s; starting at zero gives it the full time.
  rope->SetRopeDefaultPosition();
  engine.Step(kDt);
  EXPECT_LT(Gap(line->GetWorldPosition(1), rope->endPos->position()), 1e-4f);
  rope->SetRopePositionToHand();
  EXPECT_FLOAT_EQ(rope->ropeTimer, 0.0f) << "a follow cut short does not shorten the next";
}

// ---------------------------------------------------------------- the pointing hands

TEST_F(LookoutTest, TheFirstLookoutShowsTheHandsThreeSecondsAfterTheClimbUntilGoodsAreCollected) {
  BuildHands();
  EXPECT_EQ(hands->TutorialTouch, 0);
  EXPECT_EQ(Shown(), 0);
  Climb();
  RunFor(3.0 - 2 * kDt);
  EXPECT_EQ(Shown(), 0);
  // One frame past three seconds: the first hand is out, and the second, a tenth of a second
  // behind, is not.
  RunFor(3 * kDt);
  EXPECT_EQ(Shown(), 1) << "the first hand at three seconds";
  RunFor(0.1);
  EXPECT_EQ(Shown(), 2) << "the next a tenth later";
  // They pulse between 0.9 and 1.2 times their size.
  float low = 10, high = 0;
  // Two seconds of frames to catch both ends of the pulse. Dividing by the hand's own size of 2
  // gives the factor that the bounds are written in.
  for (int i = 0; i < 128; ++i) {
    engine.Step(kDt);
    const float s = handRects[0]->transform().localScale().x / 2;
    low = std::min(low, s);
    high = std::max(high, s);
  }
  EXPECT_NEAR(low, 0.9f, 0.02f);
  EXPECT_NEAR(high, 1.2f, 0.02f);

  GameObject* crate = GameObject::Create("Crate");
  crate->AddComponent<NestCollectibleGoods>();
  engine.Step(kDt);
  // Collected by a direct call, with no frame before the checks. Hiding, the flag, the stored
  // value and the size must all be settled within it.
  crate->GetComponent<NestCollectibleGoods>()->Collect();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(hands->TutorialTouch, 1);
  EXPECT_EQ(Prefs::GetInt(BirdViewingHandController::kTouchKey), 1);
  EXPECT_FLOAT_EQ(handRects[0]->transform().localScale().x, 2.0f) << "back to its own size";

  // Still up there: the reminder comes after touchDuration without collecting, once.
  RunFor(kTouchDuration - 0.25);
  EXPECT_EQ(Shown(), 0);
  // 3.75 s without a catch showed nothing; this makes it 4.25 s, past the four of touchDuration.
  // Both hands are out by now.
  RunFor(0.5);
  EXPECT_EQ(Shown(), 2);
  crate = GameObject::Create("Crate2");
  crate->AddComponent<NestCollectibleGoods>()->Collect();
  EXPECT_EQ(Shown(), 0);
  RunFor(kTouchDuration - 0.25);
  EXPECT_EQ(Shown(), 0) << "a collection restarts the count";

  // The way down hides them and stops the count.
  ASSERT_TRUE(Offered(Kind::Landing));
  TapPrompt(Kind::Landing);
  // Time enough for two more reminders, had the count gone on after the descent.
  RunFor(kTouchDuration * 2);
  EXPECT_EQ(Shown(), 0);
  EXPECT_FALSE(hands->isActive);
}

TEST_F(LookoutTest, LaterLookoutsShowTheHandsOnlyAfterTheIdleTimeAndTheFlagSurvivesARelaunch) {
  // Written before the hands are built, since they take the flag over as they come up. This plays
  // the part of a catch in an earlier launch.
  store.SetInt(BirdViewingHandController::kTouchKey, 1);
  BuildHands();
  EXPECT_EQ(hands->TutorialTouch, 1);
  Climb();
  EXPECT_TRUE(hands->isActive);
  // Past the tutorial's three seconds but short of the reminder's four, so hands seen here could
  // only be the tutorial's.
  RunFor(3.5);
  EXPECT_EQ(Shown(), 0) << "no tutorial hands once goods were collected in an earlier launch";
  // Brings the time since the climb to 3.5 + 0.75 = 4.25 s, just past the reminder.
  RunFor(kTouchDuration - 3.5 + 0.25);
  EXPECT_EQ(Shown(), 2) << "the reminder";
  RunFor(kTouchDuration * 2);
  EXPECT_EQ(Shown(), 2) << "it stays, and starts no second time";
  EXPECT_TRUE(hands->handFlag);

  // The ship stops: the hands go with the captain.
  ship->movementState = State::Plundering;
  RunFor(0.25);
  EXPECT_FALSE(handler->BirdViewing);
  EXPECT_EQ(Shown(), 0);
  EXPECT_FALSE(hands->isActive);
}

TEST_F(LookoutTest, UntilTheFirstCatchEveryClimbShowsTheTutorialHandsAndTheFlagIsStored) {
  BuildHands();
  Climb();
  RunFor(1.0);
  // Stopped before the way down was ever offered, so its prompt never hides.
  ship->movementState = State::Plundering;
  // This ends four seconds after the climb. The tutorial hands were due at three, so the stop must
  // have called them off although no prompt was hidden to announce the descent.
  RunFor(3.0);
  EXPECT_FALSE(handler->BirdViewing);
  EXPECT_EQ(Shown(), 0) << "not on deck";
  ship->movementState = State::Voyaging;
  // He has to leave the nest's area first, so that the Climb below enters it afresh and is offered
  // the prompt again.
  Place({0, 0, -20});
  Climb();
  // The hands are due at 3.0 and 3.1 s, so both are out by 3.2 s.
  RunFor(3.0 + 0.2);
  EXPECT_EQ(Shown(), 2) << "the tutorial comes with the next climb";
  // Down by the prompt without a catch: the next climb still shows the tutorial.
  RunFor(1.0);
  ASSERT_TRUE(Offered(Kind::Landing));
  TapPrompt(Kind::Landing);
  RunFor(1.0);
  EXPECT_EQ(Shown(), 0);
  Place({0, 0, -20});
  Climb();
  RunFor(3.0 - 2 * kDt);
  EXPECT_EQ(Shown(), 0);
  RunFor(0.2);
  EXPECT_EQ(Shown(), 2);

  GameObject* crate = GameObject::Create("Crate");
  crate->AddComponent<NestCollectibleGoods>()->Collect();
  engine.Step(kDt);
  // A relaunch with the same store: the next scene's hands read the flag.
  Destroy(&hands->gameObject());
  engine.Step(kDt);
  // Built anew on the same store, so the flag can only have come from what the catch stored. The
  // lookout itself is not stored, hence the inactive controller.
  BuildHands();
  EXPECT_EQ(hands->TutorialTouch, 1);
  EXPECT_EQ(hands->isActive, false);
}

// ---------------------------------------------------------------- the shipped stage

class LookoutStageTest : public gametest::StageFixture {
 protected:
  void SetUp() override { Launch(); }
  // A finger down and up again at `pixels`, as the touch screen reports it.
  void TapScreen(Vec2 pixels) {
    // Both axes are divided by the width, so touches are measured in screen widths: the middle of
    // the 540 by 960 screen, (270, 480), becomes (0.5, 0.89).
    const Vec2 at = pixels / 540.0f;
    // Stamped for the coming frame, the one the Step below runs. The lift is queued only after
    // that step, so press and release fall in two separate frames.
    InputModule::Current().Queue({engine.time().frameCount + 1, 7, at, Finger::Began});
    engine.Step(kDt);
    InputModule::Current().Queue({engine.time().frameCount + 1, 7, at, Finger::Ended});
    engine.Step(kDt);
  }
  using StageFixture::StepUntil;
  // The condition is tried before each step and once more at the end: one that already holds costs
  // no frame, and one met in the last frame still counts.
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds && !done(); t += kDt) engine.Step(kDt);
    return done();
  }
  // The depth is tested first because a point behind the camera can also project to coordinates
  // inside the screen.
  static bool OnScreen(const Vec3& screen) {
    return screen.z > 0 && screen.x >= 0 && screen.x <= 540 && screen.y >= 0 && screen.y <= 960;
  }
};

TEST_F(LookoutStageTest, FromTheSloopsNestTheCargoIsSeenAndTappedAndTheIslandBringsTheCaptainDown) {
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 10));
  engine.RunFor(0.5, kDt);

  const Transform* nestSpot = Ship().Find("CrowNest");
  ASSERT_NE(nestSpot, nullptr);
  PlaceCaptain(nestSpot->position());
  engine.RunFor(0.25, kDt);
  ASSERT_TRUE(Prompt(Kind::Viewing).isShown);
  ASSERT_TRUE(Prompt(Kind::Viewing).IsActionAllowed());
  PlayerInteractionHandler& handler = *PlayerInteractionHandler::instance;
  ASSERT_TRUE(finger.TapWhenPressable(Prompt(Kind::Viewing).button->gameObject()));
  ASSERT_TRUE(handler.BirdViewing);

  // Seated, with the lookout camera live and the cargo floating out there in view.
  ASSERT_TRUE(StepUntil([&] { return Prompt(Kind::Landing).isShown; }, 6));
  const VirtualCamera* cam = handler.nestCam.Get();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->priority, PlayerInteractionHandler::kNestCamPriority);
  EXPECT_GT(handler.transform().position().y, 7.0f) << "up in the nest";
  engine.RunFor(1.0, kDt);
  const Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);
  // Corners of a strip of water 140 wide and 20 deep ahead of the ship. If all four are on screen,
  // so is the strip between them.
  for (const Vec3& p : {Vec3{70, 0, 70}, Vec3{-70, 0, 70}, Vec3{70, 0, 50}, Vec3{-70, 0, 50}})
    EXPECT_TRUE(OnScreen(main->WorldToScreenPoint(p))) << p.x << ", " << p.z;
  ASSERT_TRUE(CollectibleSpawner::instance->IsSpawning());
  NestCollectibleGoods* crate = nullptr;
  ASSERT_TRUE(StepUntil(
      [&] {
        crate = CollectibleSpawner::instance->GetComponentInChildren<NestCollectibleGoods>();
        return crate != nullptr;
      },
      5));
  engine.RunFor(0.75, kDt);  // risen and still afloat
  // Aimed slightly above the crate's origin. No frame is stepped between this measurement and the
  // tap, so the crate cannot drift away from the point.
  const Vec3 screen = main->WorldToScreenPoint(crate->transform().position() + Vec3{0, 0.3f, 0});
  ASSERT_TRUE(OnScreen(screen)) << screen.x << ", " << screen.y;

  // The first lookout points the way with the hands on the stage's canvas, until the first catch.
  ASSERT_TRUE(BirdViewingHandController::instance);
  const BirdViewingHandController& hands = *BirdViewingHandController::instance;
  ASSERT_EQ(hands.hands.size(), 2u);
  EXPECT_TRUE(hands.hands[0]->gameObject().activeInHierarchy());
  ResourceController* goods =
      ResourceManager::instance->GetController(ResourceController::ResourceType::TradeGoods);
  const int before = goods->GetResource();
  TapScreen({screen.x, screen.y});
  EXPECT_TRUE(crate->isCollected);
  // The crate is marked as collected right after the tap; the goods are given a second to arrive
  // before they are counted.
  engine.RunFor(1.0, kDt);
  EXPECT_GT(goods->GetResource(), before) << "the tapped crate pays trade goods";
  EXPECT_EQ(Prefs::GetInt(BirdViewingHandController::kTouchKey), 1);
  EXPECT_FALSE(hands.hands[0]->gameObject().activeSelf());

  // The next island stops the ship: down he comes.
  ASSERT_TRUE(StepUntil([&] { return state() != State::Voyaging; }, 60));
  // One more frame, since the loop above ends as soon as the ship's state changes and the
  // captain's side may only see it in the next step.
  engine.Step(kDt);
  EXPECT_FALSE(handler.BirdViewing);
  engine.RunFor(2.0, kDt);
  EXPECT_NEAR(handler.transform().position().y, 0.8f, 0.1f) << "back on deck";
  // Compared with the lookout priority and not with zero, because the stage sets its own resting
  // value for this camera.
  EXPECT_LT(cam->priority, PlayerInteractionHandler::kNestCamPriority);
  EXPECT_FALSE(CollectibleSpawner::instance->IsSpawning());
}

}  // namespace
