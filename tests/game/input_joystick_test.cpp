// Touch input and the floating joystick: scripted fingers go through the engine's finger list and
// the UI onto the touch surface, and the joystick's outputs and visuals are read after each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/input/TouchSurface.h"
#include "game/ui/CameraManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;
using TouchState = InputManager::TouchState;

namespace {

// A phone-shaped screen whose canvas scale is not 1, so pixels and canvas units differ.
constexpr int kWidth = 1080, kHeight = 2340;
// The pixel position (540, 468), matching the screenRestPosition of 0.5 and 0.2 that the rig gives
// the joystick.
const Vec2 kRest{0.5f * kWidth, 0.2f * kHeight};

// One scripted finger event: `frame` counts from the first frame of the script.
struct Touch {
  int frame;
  int id;
  // Screen pixels; Queue turns them into the input module's unit, where both axes are divided by
  // the width.
  Vec2 pixels;
  Finger::Phase phase;
};

// Ended means started and then ended, not an end without a start; see Begin.
enum class Session { NotStarted, Started, Ended };

// The test screen for the camera's process-wide size and this engine's UI, put back afterwards.
class TestScreen {
 public:
  // The initialisers run before the body, so they keep the earlier size before it is replaced.
  TestScreen() : width_(Camera::pixelWidth()), height_(Camera::pixelHeight()) {
    Camera::SetScreenSize(kWidth, kHeight);
    ui::EventSystem::Current().SetScreenSize({kWidth, kHeight});
  }
  // Only the camera's size is put back, as it is static and would otherwise leak into later tests.
  ~TestScreen() { Camera::SetScreenSize(width_, height_); }
  // A copy would restore the old size when it is destroyed, while the original is still in use.
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

 private:
  int width_, height_;
};

ui::RectTransform* Element(const char* name, Transform* parent, Vec2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->sizeDelta = size;
  // The joystick's pictures must not catch presses meant for the touch surface below them.
  go->AddComponent<ui::Image>()->raycastTarget = false;
  return rt;
}

// Gives the pixel position of the element's local origin. If the conversion fails the check is
// reported, but the caller still receives a point.
Vec2 ScreenOf(const ui::RectTransform& rt) {
  Vec2 s{0, 0};
  EXPECT_TRUE(rt.LocalToScreen({0, 0}, s));
  return s;
}

void ExpectNear(Vec2 actual, Vec2 expected, float tol, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
}

void ExpectNear(Vec3 actual, Vec3 expected, float tol, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// A stage's input rig: the session, the input manager, a main camera behind the camera manager,
// and a screen canvas with the full-screen touch surface below the joystick.
class JoystickRig : public gametest::GameFixture {
 protected:
  GameManager* gm = nullptr;
  InputManager* input = nullptr;
  Camera* camera = nullptr;
  TouchSurface* surface = nullptr;
  JoystickManager* joystick = nullptr;
  ui::CanvasGroup* group = nullptr;
  ui::RectTransform* cradle = nullptr;
  ui::RectTransform* stick = nullptr;
  ui::RectTransform* arrow = nullptr;
  int starts = 0, continues = 0, ends = 0;
  InputManager::TouchData lastEnd;
  TouchState stateAtEnd = TouchState::None;
  uint64_t scriptStart = 0;
  // As a member it is built after the base fixture and before the constructor body, so the canvas
  // and the joystick are created with the test size already in force.
  TestScreen screen;

  explicit JoystickRig(bool fadeOutAtRelease = true, Vec3 cameraEuler = {0, 0, 0}) {
    GameObject* managers = GameObject::Create("Managers");
    gm = managers->AddComponent<GameManager>();
    input = managers->AddComponent<InputManager>();
    // The rig listens to the input manager's events itself, so the tests can tell events that were
    // never raised from events the joystick ignored.
    input->TouchStartEvent.Add([this](InputManager::TouchData) { ++starts; });
    input->TouchContinueEvent.Add([this](InputManager::TouchData) { ++continues; });
    input->TouchEndEvent.Add([this](InputManager::TouchData d) {
      ++ends;
      lastEnd = d;
      // Read inside the event because the state moves on: after a release through the surface it
      // is already None when the frame is over.
      stateAtEnd = input->touchState;
    });

    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetRotation(Euler(cameraEuler));
    camera = camObject->AddComponent<Camera>();
    GameObject* rig = GameObject::Create("Cameras");
    // Inactive until mainCam is set, so the camera manager comes up with its camera already known.
    rig->SetActive(false);
    rig->AddComponent<CameraManager>()->mainCam = camera;
    rig->SetActive(true);

    Transform* canvas = &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform();
    GameObject* surfaceObject = GameObject::Create("TouchSurface", canvas);
    surfaceObject->AddComponent<ui::RectTransform>()->Stretch();
    // An invisible image that still catches presses; the surface needs a graphic to be hit but
    // must not be seen.
    surfaceObject->AddComponent<ui::Image>()->color = Color::Clear();
    surface = surfaceObject->AddComponent<TouchSurface>();

    GameObject* root = GameObject::Create("Joystick", canvas);
    // Activated only after all the references and settings below are in place, because the
    // joystick goes to its rest position when it comes up.
    root->SetActive(false);
    root->AddComponent<ui::RectTransform>()->Stretch();
    group = root->AddComponent<ui::CanvasGroup>();
    // The joystick is created after the surface and lies above it; without this its group could
    // stop presses before they reach the surface.
    group->blocksRaycasts = false;
    joystick = root->AddComponent<JoystickManager>();
    cradle = Element("Cradle", &root->transform(), {480, 480});
    // The stick hangs under the cradle, so moving the cradle carries the stick along and a centred
    // stick sits where the cradle is.
    stick = Element("Stick", &cradle->transform(), {200, 200});
    arrow = Element("Direction", &cradle->transform(), {120, 120});
    joystick->cradle = cradle;
    joystick->stick = stick;
    joystick->directionIndicator = arrow;
    joystick->fadeOutAtRelease = fadeOutAtRelease;
    // Fractions of the screen's width and height, not pixels: 0.5 × 1080 = 540 and 0.2 × 2340 =
    // 468.
    joystick->screenRestPosition = {0.5f, 0.2f, 0};
    root->SetActive(true);
    engine.Step(kDt);  // everything starts and subscribes
  }

  // Must come before Queue and RunThrough, since both count from the scriptStart set here.
  void Begin(Session session) {
    if (session != Session::NotStarted) gm->StartGame();
    if (session == Session::Ended) gm->EndGame(false);
    // The next frame to be stepped becomes frame 0 of the script.
    scriptStart = engine.time().frameCount + 1;
  }
  void Queue(const Touch& t) {
    // Both axes are divided by the width, so (300, 900) is queued as about (0.278, 0.833), and y
    // can exceed 1 on this tall screen.
    InputModule::Current().Queue(
        {scriptStart + static_cast<uint64_t>(t.frame), t.id, t.pixels / static_cast<float>(kWidth), t.phase});
  }
  // Steps up to and including the script's frame `frame`.
  void RunThrough(int frame) {
    while (engine.time().frameCount < scriptStart + static_cast<uint64_t>(frame)) engine.Step(kDt);
  }
  // Where the arrow points on screen: its up direction turned by its rotation.
  Vec2 ArrowDirection() const { return Vec2(arrow->transform().rotation() * Vec3(0, 1, 0)); }
};

// ---------------------------------------------------------------- the joystick's cases

struct JoystickCase {
  const char* name;
  // The defaults describe the common case, a started session under an unturned camera with one
  // finger still held, so a row states only where it differs.
  bool fadeOutAtRelease = true;
  Vec3 cameraEuler{0, 0, 0};
  Session session = Session::Started;
  std::vector<Touch> script;
  int checkAt = 0;  // the script frame after which everything below is read

  // Compared in each row, so a row that leaves the two outputs out expects exactly no output.
  Vec2 screenDelta{0, 0};
  Vec3 cameraRelativeDelta{0, 0, 0};
  // An empty optional means the value is not checked, which is different from expecting zero.
  std::optional<Vec2> stickAt = std::nullopt;  // screen pixels
  std::optional<Vec2> cradleAt = std::nullopt;
  std::optional<Vec2> arrowPoints = std::nullopt;
  // Not optional: a row that leaves it out expects the arrow to be hidden.
  bool arrowShown = false;
  std::optional<float> alpha = std::nullopt;
  TouchState state = TouchState::Continue;
  int starts = 1, ends = 0;
};

// Found by gtest through the type's namespace, so a failing row is reported by its name instead of
// as raw bytes.
void PrintTo(const JoystickCase& c, std::ostream* os) {
  *os << c.name;
}

const Vec2 kDown{300, 900};

// The range is a quarter of the width, 0.25 × 1080 = 270 pixels. A drag of 540 is therefore cut to
// length 1 with the stick at 270, and (-36, -48) has length 60 and gives 60 / 270 ≈ 0.22. A drag
// of 0.2 gives 0.0007, under the limit of 0.001. With (135, 270) the length is about 302, so it is
// scaled to (0.447, 0.894); a camera looking straight down has no horizontal forward, and only the
// 0.447 remains in the world direction.
const JoystickCase kJoystickCases[] = {
    {.name = "HalfTheScreenRightIsAFullDeflectionCappedAtAQuarter",
     .script = {{0, 1, kDown, Finger::Began}, {2, 1, kDown + Vec2(540, 0), Finger::Moved}},
     .checkAt = 3,
     .screenDelta = {1, 0},
     .cameraRelativeDelta = {1, 0, 0},
     .stickAt = kDown + Vec2(270, 0),
     .cradleAt = kDown,
     .arrowPoints = Vec2(1, 0),
     .arrowShown = true},
    {.name = "AQuarterOfTheRangeDownLeftKeepsItsDirection",
     .script = {{0, 1, kDown, Finger::Began}, {1, 1, kDown + Vec2(-36, -48), Finger::Moved}},
     .checkAt = 1,
     .screenDelta = {-36.0f / 270, -48.0f / 270},
     .cameraRelativeDelta = {-36.0f / 270, 0, -48.0f / 270},
     .stickAt = kDown + Vec2(-36, -48),
     .arrowPoints = Vec2(-0.6f, -0.8f),
     .arrowShown = true},
    {.name = "BackAtTheStartPointGivesNothing",
     .script = {{0, 1, kDown, Finger::Began},
                {1, 1, kDown + Vec2(10, 0), Finger::Moved},
                {2, 1, kDown, Finger::Moved}},
     .checkAt = 2,
     .arrowShown = true},
    {.name = "ADeflectionWithinTheDeadZoneGivesNothing",
     .script = {{0, 1, kDown, Finger::Began}, {1, 1, kDown + Vec2(0.2f, 0), Finger::Moved}},
     .checkAt = 1,
     .arrowShown = true},
    {.name = "UpFollowsTheCameraTurnedToWorldRight",
     .cameraEuler = {20, 90, 0},
     .script = {{0, 1, kDown, Finger::Began}, {1, 1, kDown + Vec2(0, 270), Finger::Moved}},
     .checkAt = 1,
     .screenDelta = {0, 1},
     .cameraRelativeDelta = {1, 0, 0},
     .arrowPoints = Vec2(0, 1),
     .arrowShown = true},
    {.name = "RightUnderACameraTurnedToWorldRightIsWorldBack",
     .cameraEuler = {35, 90, 0},
     .script = {{0, 1, kDown, Finger::Began}, {1, 1, kDown + Vec2(135, 0), Finger::Moved}},
     .checkAt = 1,
     .screenDelta = {0.5f, 0},
     .cameraRelativeDelta = {0, 0, -0.5f},
     .arrowShown = true},
    {.name = "ACameraLookingStraightDownKeepsOnlyItsRight",
     .cameraEuler = {90, 0, 0},
     .script = {{0, 1, kDown, Finger::Began}, {1, 1, kDown + Vec2(135, 270), Finger::Moved}},
     .checkAt = 1,
     .screenDelta = {135.0f / std::sqrt(135.0f * 135 + 270 * 270),
                     270.0f / std::sqrt(135.0f * 135 + 270 * 270)},
     .cameraRelativeDelta = {135.0f / std::sqrt(135.0f * 135 + 270 * 270), 0, 0},
     .arrowShown = true},
    {.name = "ASecondFingerChangesNothingAndItsLiftDoesNotEndTheTouch",
     .script = {{0, 1, kDown, Finger::Began},
                {1, 1, kDown + Vec2(135, 0), Finger::Moved},
                {2, 2, {800, 1800}, Finger::Began},
                {3, 2, {600, 1500}, Finger::Moved},
                {4, 2, {600, 1500}, Finger::Ended}},
     .checkAt = 6,
     .screenDelta = {0.5f, 0},
     .cameraRelativeDelta = {0.5f, 0, 0},
     .stickAt = kDown + Vec2(135, 0),
     .cradleAt = kDown,
     .arrowShown = true},
    {.name = "TouchingAgainPlacesTheCradleAnewWithTheStickCentred",
     .script = {{0, 1, kDown, Finger::Began},
                {1, 1, kDown + Vec2(200, 100), Finger::Moved},
                {3, 1, kDown + Vec2(200, 100), Finger::Ended},
                {6, 1, {700, 1500}, Finger::Began}},
     .checkAt = 6,
     .stickAt = Vec2(700, 1500),
     .cradleAt = Vec2(700, 1500),
     .arrowShown = true,
     .starts = 2,
     .ends = 1},
    {.name = "TouchingAgainDeflectsFromTheNewTouchDownPoint",
     .script = {{0, 1, kDown, Finger::Began},
                {1, 1, kDown + Vec2(200, 100), Finger::Moved},
                {3, 1, kDown + Vec2(200, 100), Finger::Ended},
                {6, 1, {700, 1500}, Finger::Began},
                {7, 1, {700, 1365}, Finger::Moved}},
     .checkAt = 7,
     .screenDelta = {0, -0.5f},
     .cameraRelativeDelta = {0, 0, -0.5f},
     .stickAt = Vec2(700, 1365),
     .cradleAt = Vec2(700, 1500),
     .arrowPoints = Vec2(0, -1),
     .arrowShown = true,
     .starts = 2,
     .ends = 1},
    {.name = "AFadingJoystickIsGoneAfterRelease",
     .script = {{0, 1, kDown, Finger::Began},
                {1, 1, kDown + Vec2(200, 0), Finger::Moved},
                {40, 1, kDown + Vec2(200, 0), Finger::Ended}},
     .checkAt = 40 + 3 * 64,
     .stickAt = kDown,
     .cradleAt = kDown,
     .alpha = 0,
     .state = TouchState::None,
     .ends = 1},
    {.name = "WithoutFadeItStaysShownAndTheCradleDriftsHomeAfterRelease",
     .fadeOutAtRelease = false,
     .script = {{0, 1, kDown, Finger::Began},
                {1, 1, kDown + Vec2(200, 0), Finger::Moved},
                {40, 1, kDown + Vec2(200, 0), Finger::Ended}},
     .checkAt = 40 + 3 * 64,
     .stickAt = kRest,
     .cradleAt = kRest,
     .alpha = 1,
     .state = TouchState::None,
     .ends = 1},
    {.name = "BeforeTheSessionTouchesAreReportedButTheJoystickStaysStill",
     .session = Session::NotStarted,
     .script = {{0, 1, kDown, Finger::Began}, {2, 1, kDown + Vec2(540, 0), Finger::Moved}},
     .checkAt = 3,
     .stickAt = kRest,
     .cradleAt = kRest,
     .alpha = 0},
    {.name = "AfterTheSessionTouchesAreReportedButTheJoystickStaysStill",
     .fadeOutAtRelease = false,
     .session = Session::Ended,
     .script = {{0, 1, kDown, Finger::Began}, {2, 1, kDown + Vec2(540, 0), Finger::Moved}},
     .checkAt = 3,
     .stickAt = kRest,
     .cradleAt = kRest,
     .alpha = 0},
};

class JoystickCases : public JoystickRig, public ::testing::WithParamInterface<JoystickCase> {
 protected:
  // The row can be read this early because gtest sets the parameter before it constructs the
  // fixture.
  JoystickCases() : JoystickRig(GetParam().fadeOutAtRelease, GetParam().cameraEuler) {}
};

TEST_P(JoystickCases, OutputsAndVisuals) {
  const JoystickCase& c = GetParam();
  Begin(c.session);
  // The whole script is queued up front; each entry carries the frame in which it is to take
  // effect.
  for (const Touch& t : c.script) Queue(t);
  int lastContinues = 0;
  // One frame at a time, so the limits below are checked throughout the script and not just at its
  // end.
  for (int frame = 0; frame <= c.checkAt; ++frame) {
    RunThrough(frame);
    // Whatever the case, the outputs never leave the unit disc and never read NaN.
    ASSERT_LE(glm::length(joystick->screenDelta), 1.0f + 1e-5f) << "frame " << frame;
    ASSERT_LE(glm::length(joystick->cameraRelativeDelta), 1.0f + 1e-5f) << "frame " << frame;
    // If either part is NaN the sum is NaN too, so one check covers both.
    ASSERT_FALSE(std::isnan(joystick->cameraRelativeDelta.x + joystick->cameraRelativeDelta.z));
    if (input->touchState == TouchState::Continue) {
      // The counter must go up by exactly one: a missed event and a doubled one both fail.
      EXPECT_EQ(continues, lastContinues + 1) << "one continue event per held frame, frame " << frame;
      EXPECT_EQ(joystick->cameraRelativeDelta.y, 0.0f) << "a horizontal direction";
    }
    // Updated in frames without a touch as well, so the next held frame is compared with the frame
    // just before it.
    lastContinues = continues;
  }

  ExpectNear(joystick->screenDelta, c.screenDelta, 1e-4f, "screenDelta");
  ExpectNear(joystick->cameraRelativeDelta, c.cameraRelativeDelta, 1e-4f, "cameraRelativeDelta");
  if (c.stickAt) ExpectNear(ScreenOf(*stick), *c.stickAt, 0.05f, "stick");
  if (c.cradleAt) ExpectNear(ScreenOf(*cradle), *c.cradleAt, 0.05f, "cradle");
  EXPECT_EQ(arrow->gameObject().activeSelf(), c.arrowShown);
  if (c.arrowPoints) ExpectNear(ArrowDirection(), *c.arrowPoints, 1e-4f, "arrow");
  if (c.alpha) {
    // Compared exactly: the fade has to arrive at its target, and the canvas group must show the
    // same value that the joystick holds.
    EXPECT_EQ(joystick->currentAlpha, *c.alpha);
    EXPECT_EQ(group->alpha, *c.alpha);
  }
  EXPECT_EQ(input->touchState, c.state) << EnumName(input->touchState);
  EXPECT_EQ(starts, c.starts);
  EXPECT_EQ(ends, c.ends);
  // This also covers the rows with no running session, where the joystick stays still although
  // events are raised.
  EXPECT_GT(continues, 0) << "held frames raise continue events whether the joystick listens or not";
}

INSTANTIATE_TEST_SUITE_P(Joystick, JoystickCases, ::testing::ValuesIn(kJoystickCases),
                         [](const ::testing::TestParamInfo<JoystickCase>& row) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // and made of letters, digits or underscores.
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------- joystick beyond the table

class JoystickTest : public JoystickRig {};
// Starts from the plain game fixture because the prefab brings its own joystick; the rig's
// joystick would compete with it for JoystickManager::instance.
class JoystickContentTest : public gametest::GameFixture {};

// The rig's constructor has already run one frame, so this is the settled state before any touch
// or session.
TEST_F(JoystickTest, JoystickAtCreationIsHiddenAtRestWithNothingOut) {
  EXPECT_FALSE(joystick->isActive);
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_FALSE(arrow->gameObject().activeSelf());
  ExpectNear(ScreenOf(*cradle), kRest, 0.05f, "cradle at rest");
  ExpectNear(joystick->absoluteStickRestPosition, Vec3(kRest, 0), 1e-3f, "rest in pixels");
  EXPECT_EQ(joystick->mainCam.Get(), &camera->transform());
}

TEST_F(JoystickTest, JoystickFirstFrameOfATouchPlacesTheCradleAndFadesInWithNothingOut) {
  Begin(Session::Started);
  EXPECT_EQ(joystick->targetAlpha, 0.0f) << "a fading joystick waits for a touch";
  Queue({0, 1, kDown, Finger::Began});
  // Queued together with the press but due a frame later, so frame 0 still shows a finger that has
  // not moved.
  Queue({1, 1, kDown + Vec2(100, 0), Finger::Moved});
  RunThrough(0);
  EXPECT_EQ(input->touchState, TouchState::Continue) << "the press frame already continues";
  // The first continue event comes in the press frame itself, not one frame later.
  EXPECT_EQ(continues, 1);
  ExpectNear(ScreenOf(*cradle), kDown, 0.05f, "cradle under the finger");
  // The cradle has just been placed under the finger, so there is no distance to measure yet.
  EXPECT_EQ(joystick->screenDelta, Vec2(0));
  EXPECT_EQ(joystick->targetAlpha, 1.0f);
  const float firstAlpha = group->alpha;
  EXPECT_GT(firstAlpha, 0.0f);
  EXPECT_LT(firstAlpha, 1.0f) << "it fades in over frames, it does not pop";
  RunThrough(1);
  EXPECT_GT(group->alpha, firstAlpha);
  // A drag of 100 pixels out of a range of 270 gives about 0.37.
  EXPECT_NEAR(joystick->screenDelta.x, 100.0f / 270, 1e-4f);
}

TEST_F(JoystickTest, JoystickInputCurveReshapesTheLengthOnly) {
  joystick->inputCurve = AnimationCurve({{0, 0, 0, 0}, {1, 1, 2, 2}});  // slow near the centre
  // Taken from the curve instead of written as a number; the test only needs the curve to lie
  // below the straight line at this point.
  const float half = joystick->inputCurve.Evaluate(0.5f);
  ASSERT_LT(half, 0.5f);
  // The input has length 0.5 and direction (0.6, 0, -0.8); the result keeps that direction and
  // takes the curve's value at 0.5 as its length.
  const Vec3 out = joystick->ApplyInputCurve({0.3f, 0, -0.4f});
  ExpectNear(out, Vec3(0.6f, 0, -0.8f) * half, 1e-6f, "same direction, curved length");
  // sqrt(0.0006² + 0.0008²) = 0.001, right at the limit, which still counts as nothing.
  EXPECT_EQ(joystick->ApplyInputCurve({0.0006f, 0, 0.0008f}), Vec3(0)) << "length 0.001 is not above";
  // A zero vector has no direction; it must give zero and not NaN from dividing by its length.
  EXPECT_EQ(joystick->ApplyInputCurve(Vec3(0)), Vec3(0));

  Begin(Session::Started);
  Queue({0, 1, kDown, Finger::Began});
  // 135 of 270 pixels is a deflection of 0.5, the point at which the curve was read above.
  Queue({1, 1, kDown + Vec2(0, 135), Finger::Moved});
  RunThrough(1);
  EXPECT_NEAR(joystick->screenDelta.y, half, 1e-5f);
  EXPECT_NEAR(joystick->cameraRelativeDelta.z, half, 1e-5f);
  ExpectNear(ScreenOf(*stick), kDown + Vec2(0, 135), 0.05f, "the stick shows the raw deflection");
}

TEST_F(JoystickTest, JoystickSessionEndMidTouchZeroesAndFreezesTheOutputs) {
  Begin(Session::Started);
  Queue({0, 1, kDown, Finger::Began});
  Queue({1, 1, kDown + Vec2(270, 0), Finger::Moved});
  // Due after the session has ended; it checks that a finger still moving does not bring the
  // outputs back.
  Queue({3, 1, kDown + Vec2(0, 270), Finger::Moved});
  RunThrough(1);
  ASSERT_NEAR(joystick->screenDelta.x, 1, 1e-5f);
  // Called between two frames, and the outputs are read with no step in between: the joystick must
  // zero them while EndGame runs.
  gm->EndGame(false);
  EXPECT_EQ(joystick->screenDelta, Vec2(0));
  EXPECT_EQ(joystick->cameraRelativeDelta, Vec3(0));
  // Goes one frame past the queued move, so the joystick has had its chance to react to it.
  RunThrough(4);
  EXPECT_EQ(joystick->screenDelta, Vec2(0));
  EXPECT_EQ(joystick->targetAlpha, 0.0f);
}

TEST_F(JoystickContentTest, JoystickPrefabFromContentFollowsADragOnTheTouchSurface) {
  // Set before the prefab is loaded and placed, because the rest position depends on the screen's
  // size.
  TestScreen screen;
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  // The prefab names components by type, so both the engine's and the game's must be registered
  // before it is loaded.
  RegisterGameComponents(registry);
  LoadContext ctx(ContentDir(AppOptions{}), registry);
  // Started before loading, so that a failure can quote the last logged line as its reason.
  LogCapture cap;
  GameObject* prefab = LoadPrefab("prefabs/joystick.json", ctx);
  ASSERT_NE(prefab, nullptr) << (cap.Lines().empty() ? "" : cap.Lines().back());

  GameObject* managers = GameObject::Create("Managers");
  GameManager* gm = managers->AddComponent<GameManager>();
  InputManager* input = managers->AddComponent<InputManager>();
  Transform* canvas = &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform();
  GameObject* surface = GameObject::Create("TouchSurface", canvas);
  surface->AddComponent<ui::RectTransform>()->Stretch();
  surface->AddComponent<ui::Image>()->color = Color::Clear();
  surface->AddComponent<TouchSurface>();
  // The prefab is only the template; the test works on a copy placed under the canvas, after the
  // surface and thus above it.
  GameObject* copy = Instantiate(*prefab, canvas);
  JoystickManager* joystick = copy->GetComponent<JoystickManager>();
  ASSERT_NE(joystick, nullptr);
  // The shared instance has to be the live copy and not the template it was made from.
  ASSERT_EQ(JoystickManager::instance.Get(), joystick);
  ASSERT_TRUE(joystick->cradle && joystick->stick && joystick->directionIndicator);
  // The references must lead to the copy's own elements, with the stick directly under the cradle
  // as its movement requires.
  EXPECT_EQ(joystick->stick->parentRect(), joystick->cradle.Get());
  EXPECT_NEAR(joystick->stickRange, 0.25f, 1e-6f);
  EXPECT_NEAR(joystick->inputCurve.Evaluate(1), 1, 1e-6f);
  EXPECT_NEAR(joystick->inputCurve.Evaluate(0), 0, 1e-6f);
  // The prefab rests at 0.22 of the height, 514.8 pixels, and not at the 0.2 that the rig uses.
  ExpectNear(ScreenOf(*joystick->cradle), {0.5f * kWidth, 0.22f * kHeight}, 0.05f, "cradle at rest");

  // One frame lets the components start and subscribe; a session started before that could pass
  // the joystick unheard.
  engine.Step(kDt);
  gm->StartGame();
  const uint64_t f = engine.time().frameCount + 1;
  const Vec2 down{800, 1400};
  InputModule::Current().Queue({f, 0, down / float(kWidth), Finger::Began});
  // 400 pixels is beyond the 270 of the range, so the stick must stop short of the finger.
  InputModule::Current().Queue({f + 1, 0, (down + Vec2(0, 400)) / float(kWidth), Finger::Moved});
  // Exactly the two frames the events were queued for, f and f + 1.
  engine.Run(2, kDt);
  EXPECT_EQ(input->touchState, TouchState::Continue);
  ExpectNear(ScreenOf(*joystick->cradle), down, 0.05f, "cradle under the finger");
  ExpectNear(ScreenOf(*joystick->stick), down + Vec2(0, 270), 0.05f, "stick at the edge of its range");
  EXPECT_NEAR(joystick->screenDelta.y, 1, 1e-5f);
  EXPECT_TRUE(joystick->directionIndicator->gameObject().activeSelf());
  EXPECT_GT(copy->GetComponent<ui::CanvasGroup>()->alpha, 0.0f);
  // Asked at the point where the cradle now lies, so the ray meets the joystick's pictures first
  // if they block it.
  EXPECT_EQ(ui::EventSystem::Current().Raycast(down)->gameObject().name, "TouchSurface")
      << "the joystick's images let presses through";
}

// ---------------------------------------------------------------- input manager

class InputManagerTest : public JoystickRig {};

TEST_F(InputManagerTest, InputManagerTouchDataIsInScreenWidthsWithTheFrameDeltaSinceLastFrame) {
  std::vector<InputManager::TouchData> seen;
  // Keeps the data of each continue event, so that values of earlier frames can be checked after
  // later ones have run.
  input->TouchContinueEvent.Add([&](InputManager::TouchData d) { seen.push_back(d); });
  // No session is started: the input manager reports touches regardless of it.
  Begin(Session::NotStarted);
  Queue({0, 1, {108, 216}, Finger::Began});
  Queue({1, 1, {216, 216}, Finger::Moved});
  Queue({2, 1, {216, 540}, Finger::Moved});
  Queue({3, 1, {270, 540}, Finger::Ended});
  RunThrough(0);
  // (108, 216) / 1080 = (0.1, 0.2); divided by the height, y would be about 0.09.
  ExpectNear(input->touchData.initialPos, {0.1f, 0.2f, 0}, 1e-6f, "y is divided by the width too");
  RunThrough(2);
  // Frames 0, 1 and 2 each give one event, the press frame included.
  ASSERT_EQ(seen.size(), 3u);
  ExpectNear(seen[1].frameDelta, {0.1f, 0, 0}, 1e-6f, "frame 1");
  ExpectNear(seen[2].currentPos, {0.2f, 0.5f, 0}, 1e-6f, "frame 2");
  // Measured from the touch-down point: (0.2, 0.5) - (0.1, 0.2) = (0.1, 0.3), while the frame
  // delta covers only the last move.
  ExpectNear(seen[2].absoluteDelta, {0.1f, 0.3f, 0}, 1e-6f, "frame 2");
  ExpectNear(seen[2].frameDelta, {0, 0.3f, 0}, 1e-6f, "frame 2");
  RunThrough(3);
  EXPECT_EQ(ends, 1);
  // The finger moves once more as it lifts, to 270 / 1080 = 0.25; that last move must not be lost.
  ExpectNear(lastEnd.currentPos, {0.25f, 0.5f, 0}, 1e-6f, "the end carries the release point");
  EXPECT_EQ(stateAtEnd, TouchState::End);
  EXPECT_FALSE(input->activeFinger.has_value());
  // The release comes with the frame's input; the same frame's update already settles it.
  EXPECT_EQ(input->touchState, TouchState::None) << EnumName(input->touchState);
  RunThrough(4);
  // Neither the release frame nor the one after it raises a continue event.
  EXPECT_EQ(seen.size(), 3u);
  ExpectNear(input->GenerateTouchData().currentPos, Vec3(0), 0, "no finger, no data");
}

TEST_F(InputManagerTest, InputManagerSmoothedFrameDeltaLagsBehindTheFinger) {
  // With smoothing the frame delta is measured from a point that trails the finger, so it fades
  // out over several frames once the finger rests.
  input->frameDeltaSmoothing = 0.25f;
  Begin(Session::NotStarted);
  Queue({0, 1, {0, 0}, Finger::Began});
  Queue({1, 1, {108, 0}, Finger::Moved});
  RunThrough(1);
  ExpectNear(input->touchData.frameDelta, {0.1f, 0, 0}, 1e-6f, "the trailing point has not moved yet");
  // exp(-0.0625) ≈ 0.939 of the gap remains after each frame: with the finger at rest the delta
  // goes 0.1, 0.0939, 0.0882.
  const float kept = std::exp(-4.0f / 64);  // 1 / 0.25 per second over one frame
  RunThrough(2);
  EXPECT_NEAR(input->touchData.frameDelta.x, 0.1f * kept, 1e-6f);
  RunThrough(3);
  EXPECT_NEAR(input->touchData.frameDelta.x, 0.1f * kept * kept, 1e-6f);
}

TEST_F(InputManagerTest, InputManagerPressWithNoFingerDownIsIgnored) {
  Begin(Session::Started);
  // A press the UI was handed directly, with no finger in the engine's list behind it.
  ui::EventSystem::Current().PointerDown({500, 500}, 7);
  // Without a finger in the list there is no position to follow, so the press must leave no trace:
  // no event, no state, no active finger.
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(input->touchState, TouchState::None);
  EXPECT_FALSE(input->activeFinger.has_value());
  engine.Run(3, kDt);
  EXPECT_EQ(continues, 0);
  ui::EventSystem::Current().PointerUp({500, 500}, 7);
  // The release of a press that was ignored is ignored as well, so ends stay paired with starts.
  EXPECT_EQ(ends, 0);

  // A real press afterwards is followed as usual.
  scriptStart = engine.time().frameCount + 1;
  // The script's origin was moved first, because the frames stepped by hand had used up the one
  // set by Begin.
  Queue({0, 1, kDown, Finger::Began});
  RunThrough(0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(input->activeFinger, 1);
}

TEST_F(InputManagerTest, InputManagerPressInTheFrameAnotherFingerLiftsFollowsThePresser) {
  Begin(Session::Started);
  // A finger the surface never took (switched off for its press), lifted as another presses.
  Queue({0, 5, {900, 2000}, Finger::Began});
  // Finger 5 is in the engine's list, but the disabled surface never passes its press on.
  surface->SetEnabled(false);
  RunThrough(0);
  surface->SetEnabled(true);
  // Queued ahead of the press in the same frame, so a manager that took the first finger it found
  // would pick number 5.
  Queue({2, 5, {900, 2000}, Finger::Ended});
  Queue({2, 1, kDown, Finger::Began});
  RunThrough(2);
  EXPECT_EQ(input->activeFinger, 1);
  // Finger 1 went down at about (0.278, 0.833); finger 5 would have given about (0.833, 1.852).
  ExpectNear(input->touchData.initialPos, Vec3(kDown / float(kWidth), 0), 1e-6f,
             "from where the presser went down");
  EXPECT_EQ(input->touchState, TouchState::Continue);
}

TEST_F(InputManagerTest, InputManagerPressWhileAnotherFingerIsHeldFollowsThePresser) {
  Begin(Session::Started);
  // A finger the surface never took stays down, earlier in the list than the one that presses it.
  Queue({0, 5, {900, 2000}, Finger::Began});
  surface->SetEnabled(false);
  RunThrough(0);
  surface->SetEnabled(true);
  Queue({2, 1, kDown, Finger::Began});
  // Only the presser moves. Following finger 5 by mistake would give a drag of zero, so the check
  // below tells the two apart.
  Queue({3, 1, kDown + Vec2(270, 0), Finger::Moved});
  RunThrough(3);
  EXPECT_EQ(input->activeFinger, 1);
  // 270 / 1080 = 0.25 of a screen width, which is also the full range, hence the deflection of 1
  // below.
  ExpectNear(input->touchData.absoluteDelta, {0.25f, 0, 0}, 1e-6f, "the presser's drag");
  EXPECT_NEAR(joystick->screenDelta.x, 1, 1e-5f);
}

TEST_F(InputManagerTest, InputManagerCancelledTouchEndsLikeARelease) {
  Begin(Session::Started);
  Queue({0, 1, kDown, Finger::Began});
  Queue({1, 1, kDown + Vec2(270, 0), Finger::Moved});
  Queue({2, 1, kDown + Vec2(270, 0), Finger::Canceled});
  RunThrough(1);
  ASSERT_NEAR(joystick->screenDelta.x, 1, 1e-5f);
  RunThrough(2);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(stateAtEnd, TouchState::End);
  // A cancelled touch brings no new move, so the end reports the drag as it last stood.
  ExpectNear(lastEnd.absoluteDelta, {0.25f, 0, 0}, 1e-6f, "the end carries the last position");
  // The outputs drop to zero in the frame of the cancel; only the stick's picture takes time to
  // return.
  EXPECT_EQ(joystick->screenDelta, Vec2(0));
  EXPECT_EQ(joystick->cameraRelativeDelta, Vec3(0));
  EXPECT_FALSE(arrow->gameObject().activeSelf());
  // Two more seconds let the stick glide back, and show that the end is not raised a second time.
  RunThrough(2 + 2 * 64);
  EXPECT_EQ(input->touchState, TouchState::None);
  ExpectNear(ScreenOf(*stick), ScreenOf(*cradle), 0.05f, "the stick went home");
  EXPECT_EQ(ends, 1);
}

TEST_F(InputManagerTest, InputManagerReleaseTheSurfaceNeverHeardStillEndsTheTouch) {
  Begin(Session::Started);
  Queue({0, 1, kDown, Finger::Began});
  Queue({1, 1, kDown + Vec2(0, 270), Finger::Moved});
  Queue({2, 1, kDown + Vec2(0, 270), Finger::Ended});
  RunThrough(1);
  ASSERT_NEAR(joystick->cameraRelativeDelta.z, 1, 1e-5f);
  // With the surface off nobody passes the release on; the input manager has to notice it in the
  // finger list by itself.
  surface->SetEnabled(false);  // e.g. a panel switched the surface off mid-touch
  RunThrough(2);
  EXPECT_EQ(ends, 1) << "ended in the finger's last listed frame";
  // Found during the manager's own update, the end stays visible as End after this frame. A
  // release heard through the surface has already settled to None by then.
  EXPECT_EQ(input->touchState, TouchState::End) << EnumName(input->touchState);
  EXPECT_EQ(joystick->cameraRelativeDelta, Vec3(0));
  RunThrough(3);
  EXPECT_EQ(input->touchState, TouchState::None);
}

TEST_F(InputManagerTest, InputManagerFollowedFingerGoneFromTheListEndsTheTouch) {
  Begin(Session::Started);
  Queue({0, 1, kDown, Finger::Began});
  Queue({1, 1, kDown + Vec2(-270, 0), Finger::Moved});
  Queue({2, 1, kDown + Vec2(-270, 0), Finger::Ended});
  RunThrough(1);
  ASSERT_NEAR(joystick->cameraRelativeDelta.x, -1, 1e-5f);
  // Neither the surface nor the manager runs while the finger lifts and leaves the list.
  surface->SetEnabled(false);
  // The manager is off too, so it misses the one frame in which the finger is listed as ended.
  input->SetEnabled(false);
  RunThrough(4);
  // Confirms the premise: the finger has left the list, and its phase can no longer tell that it
  // ended.
  ASSERT_EQ(Input::GetFingerById(1), nullptr);
  EXPECT_EQ(ends, 0);
  input->SetEnabled(true);
  RunThrough(5);
  // The first update after the manager is switched on again finds its finger gone and ends the
  // touch, so the joystick cannot stay deflected.
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(input->touchState, TouchState::End) << EnumName(input->touchState);
  // -270 / 1080 = -0.25, kept from the last update before the manager was switched off.
  ExpectNear(lastEnd.absoluteDelta, {-0.25f, 0, 0}, 1e-6f, "the end carries the last seen position");
  EXPECT_EQ(joystick->cameraRelativeDelta, Vec3(0));
  EXPECT_FALSE(input->activeFinger.has_value());
  RunThrough(6);
  // End lasts a single frame on this path as well.
  EXPECT_EQ(input->touchState, TouchState::None);
}

}  // namespace
