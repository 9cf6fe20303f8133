// Virtual cameras and the camera brain: priority selection and ties, blends and their
// timing, falling back when the live camera goes, follow and look-at targets, impulse
// shakes on the main camera, and the real camera's screen conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/ImpulseSource.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

// A power of two, so frame times add up without rounding: 128 frames are exactly 2 s. The blend
// tests rely on this to name the very frame in which a blend ends.
constexpr double kDt = 1.0 / 64.0;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Turning a zero-length vector into a direction divides by zero and gives NaN. This check catches
// that in any of the four components.
bool Finite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A main camera and helpers to put virtual cameras around it.
struct CameraScene {
  // Built before the constructor body runs, which matters because GameObject::Create there already
  // needs a living engine.
  Engine e;
  Camera* main = nullptr;

  CameraScene() {
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    main = go->AddComponent<Camera>();
  }
  CameraBrain& brain() { return CameraBrain::Current(); }
  Transform& cam() { return main->transform(); }

  // The default rotation is the identity, as Quat takes w first. The priority is set once the
  // component exists, so of two cameras with equal priority the one added later is also the later
  // one to be activated.
  VirtualCamera* AddVcam(const std::string& name, int priority, const Vec3& pos,
                         const Quat& rot = Quat(1, 0, 0, 0), float fov = 50) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPositionAndRotation(pos, rot);
    auto* v = go->AddComponent<VirtualCamera>();
    v->priority = priority;
    v->lens.fieldOfView = fov;
    return v;
  }
  void Frames(int n) { e.Run(n, kDt); }
};

// ---------------------------------------------------------------- selection

TEST(CameraBrainSelection, HighestPriorityCameraDrivesTheMainCameraAtOnce) {
  CameraScene s;
  s.AddVcam("Low", 5, {1, 0, 0});
  VirtualCamera* high = s.AddVcam("High", 20, {0, 3, -7}, Euler(20, 30, 0), 35);
  s.AddVcam("Mid", 10, {0, 0, 9});
  s.Frames(1);

  EXPECT_EQ(s.brain().ActiveVirtualCamera(), high);
  EXPECT_TRUE(high->IsLive());
  EXPECT_FALSE(s.brain().IsBlending());  // the first camera of a scene cuts in
  ExpectNear(s.cam().position(), {0, 3, -7});
  // Angle gives degrees, and comparing by angle avoids a false failure when two quaternions differ
  // in sign but mean the same rotation.
  EXPECT_NEAR(Angle(s.cam().rotation(), Euler(20, 30, 0)), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.main->fieldOfView, 35);
  // The count covers the waiting cameras too, not just the live one.
  EXPECT_EQ(s.brain().cameraCount(), 3u);
}

TEST(CameraBrainSelection, TiesGoToTheMostRecentlyActivatedCamera) {
  CameraScene s;
  VirtualCamera* a = s.AddVcam("A", 10, {1, 0, 0});
  VirtualCamera* b = s.AddVcam("B", 10, {2, 0, 0});
  VirtualCamera* c = s.AddVcam("C", 4, {3, 0, 0});
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), b);

  // Off and on again without a frame in between still counts as a new activation, so A overtakes B
  // although both kept priority 10.
  a->SetEnabled(false);
  a->SetEnabled(true);
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), a) << "re-enabled last";

  b->Prioritize();
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), b) << "prioritized";

  // Going from 4 to 10 puts C level with A and B. The change of value counts as an activation,
  // which makes C the latest of the three.
  c->priority = 10;
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), c) << "raised to the shared priority last";

  a->priority = 10;  // unchanged value: not a new activation
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), c);
}

TEST(CameraBrainSelection, LosingTheLiveCameraFallsBackToTheNextOne) {
  CameraScene s;
  VirtualCamera* a = s.AddVcam("A", 30, {10, 0, 0});
  VirtualCamera* b = s.AddVcam("B", 20, {20, 0, 0});
  VirtualCamera* c = s.AddVcam("C", 10, {30, 0, 0});
  s.Frames(1);
  ASSERT_EQ(s.brain().ActiveVirtualCamera(), a);

  a->SetEnabled(false);
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), b);
  EXPECT_TRUE(s.brain().IsBlending());
  ExpectNear(s.cam().position(), {10, 0, 0});  // the blend starts where the view was
  // The default blend lasts 2 s, which is 128 frames of 1/64 s, so the view has arrived at B.
  s.Frames(128);
  ExpectNear(s.cam().position(), {20, 0, 0});

  // Switching off the whole object must count as losing the camera, just like disabling the
  // component above.
  b->gameObject().SetActive(false);
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), c);

  Destroy(&c->gameObject());
  s.Frames(2);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), nullptr);
  // The blend from B to C was one frame old when C went. With no camera left to blend to, it has
  // to be dropped and not run on.
  EXPECT_FALSE(s.brain().IsBlending());
  // Whatever pose the broken-off blend left behind is the one that must be held.
  const Vec3 held = s.cam().position();
  s.Frames(10);
  ExpectNear(s.cam().position(), held);  // nothing drives the camera: it stays put

  a->SetEnabled(true);
  s.Frames(1);
  EXPECT_EQ(s.brain().ActiveVirtualCamera(), a);
  EXPECT_FALSE(s.brain().IsBlending()) << "after a gap with no camera the next one cuts in";
  ExpectNear(s.cam().position(), {10, 0, 0});
}

// ---------------------------------------------------------------- blends

TEST(CameraBrainBlend, BlendEndsExactlyAtTheNewCameraAfterItsTime) {
  struct Case {
    const char* name;
    // Runs after both cameras exist and before the first frame, so the rule under test is in place
    // when the change of camera looks up its blend.
    std::function<void(CameraScene&, VirtualCamera& to)> setup;
    CameraBlendStyle style;
    float time;
  };
  const Case cases[] = {
      {"default", [](CameraScene&, VirtualCamera&) {}, CameraBlendStyle::EaseInOut, 2.0f},
      {"camera override",
       [](CameraScene&, VirtualCamera& to) {
         to.overrideBlendIn = true;
         to.blendIn = {CameraBlendStyle::HardOut, 0.5f};
       },
       CameraBlendStyle::HardOut, 0.5f},
      {"custom pair beats the camera override",
       [](CameraScene& s, VirtualCamera& to) {
         to.overrideBlendIn = true;
         to.blendIn = {CameraBlendStyle::HardOut, 0.5f};
         // The entry that names both cameras comes second, yet its linear 1 s blend is the
         // expected one: neither the list order nor the override's HardOut 0.5 s decides.
         s.brain().customBlends = {{"", "To", {CameraBlendStyle::EaseIn, 0.25f}},
                                   {"From", "To", {CameraBlendStyle::Linear, 1.0f}}};
       },
       CameraBlendStyle::Linear, 1.0f},
      {"scene settings",
       [](CameraScene&, VirtualCamera&) {
         auto* settings = GameObject::Create("Brain")->AddComponent<CameraBrainSettings>();
         // Switched off, edited and switched on again, so that the new default blend is already
         // set at the moment the component is enabled.
         settings->SetEnabled(false);
         settings->defaultBlend = {CameraBlendStyle::HardIn, 1.5f};
         settings->SetEnabled(true);
       },
       CameraBlendStyle::HardIn, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraScene s;
    const Vec3 pa{0, 0, 0}, pb{8, 4, -16};
    const Quat ra = Euler(0, 0, 0), rb = Euler(0, 90, 0);
    VirtualCamera* from = s.AddVcam("From", 10, pa, ra, 40);
    VirtualCamera* to = s.AddVcam("To", 5, pb, rb, 60);
    c.setup(s, *to);
    s.Frames(1);
    ASSERT_EQ(s.brain().ActiveVirtualCamera(), from);

    // Raising To from 5 to 20 puts it above From's 10, and this starts the blend in the next
    // frame.
    to->priority = 20;
    s.Frames(1);  // the change: the view has not moved yet
    EXPECT_EQ(s.brain().ActiveVirtualCamera(), to);
    EXPECT_TRUE(s.brain().IsBlending());
    ExpectNear(s.cam().position(), pa);

    // The times give 128, 32, 64 and 96 frames. All of them divide by 4, so a quarter of the
    // frames is exactly a quarter of the time.
    const int frames = static_cast<int>(c.time / kDt);
    s.Frames(frames / 4);
    // The expected weight comes from the same curve function the blend is meant to use. This test
    // therefore covers timing and mixing, while the shape of the curves has its own test below.
    const float w = CameraBlendWeight(c.style, 0.25f);
    ExpectNear(s.cam().position(), pa + (pb - pa) * w);
    // The two rotations are 90 degrees apart around one axis, so a weight of w must have turned
    // the view by w * 90 degrees.
    EXPECT_NEAR(Angle(s.cam().rotation(), ra), w * 90.0f, 0.05f);
    EXPECT_NEAR(s.main->fieldOfView, 40 + 20 * w, 1e-3f);

    // For the 2 s blend this is 128 - 32 - 1 = 95 more frames, 127 since the change.
    s.Frames(frames - frames / 4 - 1);
    EXPECT_TRUE(s.brain().IsBlending()) << "one frame before the end";
    EXPECT_GT(glm::length(s.cam().position() - pb), 1e-5f);
    s.Frames(1);
    EXPECT_FALSE(s.brain().IsBlending());
    // Compared exactly: once the blend is over the pose must be the camera's own, without a
    // rounding remainder from mixing.
    EXPECT_EQ(s.cam().position(), pb);
    EXPECT_NEAR(Angle(s.cam().rotation(), rb), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s.main->fieldOfView, 60);
  }
}

TEST(CameraBrainBlend, CurvesStartAtZeroEndAtOneAndClamp) {
  for (CameraBlendStyle style :
       {CameraBlendStyle::EaseInOut, CameraBlendStyle::EaseIn, CameraBlendStyle::EaseOut,
        CameraBlendStyle::HardIn, CameraBlendStyle::HardOut, CameraBlendStyle::Linear}) {
    SCOPED_TRACE(EnumName(style));
    EXPECT_EQ(CameraBlendWeight(style, 0), 0.0f);
    EXPECT_EQ(CameraBlendWeight(style, 1), 1.0f);
    EXPECT_EQ(CameraBlendWeight(style, -3), 0.0f);
    EXPECT_EQ(CameraBlendWeight(style, 7), 1.0f);
    float last = 0;
    // Strictly rising at 16 points, so a blend neither stops half way nor runs backwards.
    for (int i = 1; i <= 16; ++i) {
      float w = CameraBlendWeight(style, i / 16.0f);
      EXPECT_GT(w, last);
      last = w;
    }
  }
  EXPECT_FLOAT_EQ(CameraBlendWeight(CameraBlendStyle::EaseInOut, 0.5f), 0.5f);
  EXPECT_LT(CameraBlendWeight(CameraBlendStyle::EaseIn, 0.5f), 0.5f);
  EXPECT_GT(CameraBlendWeight(CameraBlendStyle::EaseOut, 0.5f), 0.5f);
}

TEST(CameraBrainBlend, CutSwitchesInOneFrame) {
  CameraScene s;
  // The 2 s are there to show that a cut ignores its time.
  s.brain().defaultBlend = {CameraBlendStyle::Cut, 2.0f};
  s.AddVcam("A", 10, {1, 1, 1});
  VirtualCamera* b = s.AddVcam("B", 5, {-4, 2, 9});
  s.Frames(1);
  b->priority = 11;
  s.Frames(1);
  EXPECT_FALSE(s.brain().IsBlending());
  EXPECT_EQ(s.cam().position(), Vec3(-4, 2, 9));
}

TEST(CameraBrainBlend, BlendRunsOnScaledTimeUnlessToldOtherwise) {
  struct Case {
    bool ignoreTimeScale;
    int framesToFinish;
  };
  for (const Case& c : {Case{false, 256}, Case{true, 128}}) {
    SCOPED_TRACE(c.ignoreTimeScale);
    CameraScene s;
    s.brain().ignoreTimeScale = c.ignoreTimeScale;
    // At half speed a frame adds 1/128 s of game time, so the 2 s blend needs 256 frames. On
    // unscaled time it needs 128.
    Time::SetTimeScale(0.5f);
    s.AddVcam("A", 10, {0, 0, 0});
    VirtualCamera* b = s.AddVcam("B", 5, {4, 0, 0});
    s.Frames(1);
    b->priority = 11;
    // The first of these frames is the change itself, at weight 0, so the blend is one frame short
    // of its end here and finishes in the next one.
    s.Frames(c.framesToFinish);
    EXPECT_TRUE(s.brain().IsBlending());
    s.Frames(1);
    EXPECT_FALSE(s.brain().IsBlending());
    EXPECT_EQ(s.cam().position(), Vec3(4, 0, 0));
  }
}

TEST(CameraBrainBlend, CameraLeftBehindKeepsMovingDuringTheBlend) {
  CameraScene s;
  s.brain().defaultBlend = {CameraBlendStyle::Linear, 1.0f};
  VirtualCamera* a = s.AddVcam("A", 10, {0, 0, 0});
  VirtualCamera* b = s.AddVcam("B", 5, {0, 0, 32});
  s.Frames(1);
  b->priority = 11;
  s.Frames(1);
  // 16 of the blend's 64 frames, with A moved ahead of each one. A ends at x = 16, so the expected
  // view is (12, 0, 8). A blend from a pose frozen at the start would give x = 0.
  for (int i = 1; i <= 16; ++i) {
    a->transform().SetPosition({static_cast<float>(i), 0, 0});
    s.Frames(1);
  }
  // A quarter through: a quarter of the way from where A is now to B.
  ExpectNear(s.cam().position(), Vec3(16, 0, 0) * 0.75f + Vec3(0, 0, 32) * 0.25f);
}

// ---------------------------------------------------------------- targets

TEST(CameraTargets, FollowOffsetAndDampingAreFrameRateIndependent) {
  for (double dt : {1.0 / 64.0, 1.0 / 32.0}) {
    SCOPED_TRACE(dt);
    CameraScene s;
    Transform* target = &GameObject::Create("Target")->transform();
    // A quarter turn around y takes +z to +x, so the local offset (0, 2, -5) becomes (-5, 2, 0) in
    // the world.
    target->SetRotation(Euler(0, 90, 0));
    VirtualCamera* v = s.AddVcam("Follow", 10, {0, 0, 0});
    v->follow = target;
    v->followOffset = {0, 2, -5};
    v->followBinding = FollowBinding::TargetLocal;
    v->followDamping = 1;
    s.e.Step(dt);
    ExpectNear(s.cam().position(), {-5, 2, 0});  // no damping into the first frame
    // The virtual camera writes the followed pose to its own transform as well, not just to the
    // main camera.
    ExpectNear(v->transform().position(), {-5, 2, 0});

    // A jump of 10 along z with a damping time of 1 s: after 1 s, 1 % of the gap is left, which is
    // 0.1. Both frame rates must land there within 1e-3.
    target->SetPosition({0, 0, 10});
    s.e.RunFor(1.0, dt);
    // Damping closes 99 % of the gap in its time.
    ExpectNear(s.cam().position(), {-5, 2, 10 - 0.1f}, 1e-3f);
  }
}

TEST(CameraTargets, ZeroLengthLookDirectionKeepsThePreviousRotation) {
  struct Case {
    const char* name;
    bool followFromAbove;  // follow the target from straight above: the look runs along -up
    // Puts the camera on its target after a few frames of a normal look.
    std::function<void(VirtualCamera&, Transform& target)> collapse;
  };
  const Case cases[] = {
      {"target moves onto the camera", false,
       [](VirtualCamera& v, Transform& t) { t.SetPosition(v.transform().position()); }},
      {"follow offset shrinks to zero", true, [](VirtualCamera& v, Transform&) { v.followOffset = Vec3(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraScene s;
    Transform* target = &GameObject::Create("Target")->transform();
    target->SetPosition({4, 3, 10});  // off every axis, so the look is not the default rotation
    VirtualCamera* v = s.AddVcam("Look", 10, {0, 0, 0});
    // In the second case the camera hangs 5 above the target, at (4, 8, 10), and looks straight
    // down.
    v->lookAt = target;
    if (c.followFromAbove) {
      v->follow = target;
      v->followOffset = {0, 5, 0};
    }
    s.Frames(2);
    const Quat before = s.cam().rotation();
    ASSERT_TRUE(Finite(before));
    // Shows that the look-at did turn the camera. Otherwise an unchanged default rotation would
    // pass the comparison below.
    EXPECT_GT(Angle(before, Quat(1, 0, 0, 0)), 10.0f);
    c.collapse(*v, *target);
    // Several frames, because the kept rotation must also survive being carried from one frame to
    // the next.
    s.Frames(3);
    EXPECT_TRUE(Finite(s.cam().rotation()));
    EXPECT_TRUE(Finite(v->State().rotation));
    EXPECT_NEAR(Angle(s.cam().rotation(), before), 0.0f, 1e-3f);
  }

  // Sitting on the target from the very first frame: the camera's own rotation.
  CameraScene s;
  // The target is left at its default place, the same as the camera's, so there is no earlier look
  // to fall back on.
  Transform* target = &GameObject::Create("Target")->transform();
  VirtualCamera* v = s.AddVcam("OnTarget", 10, {0, 0, 0}, Euler(10, 20, 0));
  v->follow = target;
  v->lookAt = target;
  s.Frames(2);
  EXPECT_TRUE(Finite(s.cam().rotation()));
  EXPECT_NEAR(Angle(s.cam().rotation(), Euler(10, 20, 0)), 0.0f, 1e-3f);
}

// ---------------------------------------------------------------- impulses

class CameraImpulseTest : public ::testing::Test {
 protected:
  // Declared first on purpose: the initialisers of vcam and source create objects in this scene's
  // engine.
  CameraScene s;
  VirtualCamera* vcam = s.AddVcam("Game", 10, {1, 5, -12}, Euler(15, 0, 0));
  ImpulseSource* source = GameObject::Create("Shaker")->AddComponent<ImpulseSource>();

  // Offsets of the main camera from the virtual camera's pose, one per frame.
  std::vector<Vec3> Record(int frames) {
    std::vector<Vec3> out;
    for (int i = 0; i < frames; ++i) {
      s.Frames(1);
      // The virtual camera's State leaves the shake out, so the difference is the shake alone.
      out.push_back(s.cam().position() - vcam->State().position);
    }
    return out;
  }
};

TEST_F(CameraImpulseTest, ShakeDecaysToZeroAndLeavesTheVirtualCameraAlone) {
  // One frame makes the camera live and lets it cut in, so the offsets recorded later start from a
  // settled view.
  s.Frames(1);
  source->GenerateImpulse(1);
  EXPECT_EQ(s.brain().activeImpulseCount(), 1u);
  std::vector<Vec3> offsets = Record(32);  // duration 0.5 s
  float early = 0, late = 0;
  // A shake swings through zero, so a single frame could be small by chance. The largest of frames
  // 0 to 3 is compared with the largest of frames 28 to 31.
  for (size_t i = 0; i < 4; ++i) {
    early = std::max(early, glm::length(offsets[i]));
    late = std::max(late, glm::length(offsets[28 + i]));
  }
  EXPECT_GT(early, 0.1f);
  EXPECT_LT(late, early * 0.1f);
  // Exact equality: a shake that was added to the virtual camera and taken off again could leave a
  // rounding error that builds up with time.
  EXPECT_EQ(vcam->transform().position(), Vec3(1, 5, -12));
  EXPECT_EQ(vcam->State().position, Vec3(1, 5, -12));
  EXPECT_NEAR(Angle(vcam->transform().rotation(), Euler(15, 0, 0)), 0.0f, 1e-4f);

  // The 32 recorded frames make up the 0.5 s. The frame after them drops the impulse and puts the
  // main camera back exactly.
  s.Frames(1);
  EXPECT_EQ(s.brain().activeImpulseCount(), 0u);
  EXPECT_EQ(s.cam().position(), Vec3(1, 5, -12));
  EXPECT_NEAR(Angle(s.cam().rotation(), Euler(15, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(CameraImpulseTest, ShakeIsSeededAndScalesWithForce) {
  s.Frames(1);
  s.brain().SeedImpulses(7);
  source->GenerateImpulse(1);
  std::vector<Vec3> first = Record(10);
  // 10 + 40 frames is longer than the 32 of a shake, so the first one is gone and cannot add to
  // the second.
  s.Frames(40);

  // The same seed again gives the same random shake, so doubling the force must double the offset
  // frame by frame.
  s.brain().SeedImpulses(7);
  source->GenerateImpulse(2);
  std::vector<Vec3> doubled = Record(10);
  for (size_t i = 0; i < first.size(); ++i) ExpectNear(doubled[i], first[i] * 2.0f, 1e-4f);
  s.Frames(40);

  s.brain().SeedImpulses(8);
  source->GenerateImpulse(1);
  std::vector<Vec3> other = Record(10);
  // The differences are summed over ten frames, since two different shakes may still meet in a
  // single one.
  float diff = 0;
  for (size_t i = 0; i < first.size(); ++i) diff += glm::length(other[i] - first[i]);
  EXPECT_GT(diff, 0.1f);
}

TEST_F(CameraImpulseTest, UnheardImpulsesDoNotMoveTheCamera) {
  struct Case {
    const char* name;
    std::function<void(CameraBrain&, ImpulseSource&)> setup;
  };
  const Case cases[] = {
      {"listener gain 0", [](CameraBrain& b, ImpulseSource&) { b.impulseListener.gain = 0; }},
      {"other channel", [](CameraBrain& b, ImpulseSource&) { b.impulseListener.channelMask = 2; }},
      {"listener off", [](CameraBrain& b, ImpulseSource&) { b.impulseListener.enabled = false; }},
      {"source off", [](CameraBrain&, ImpulseSource& src) { src.SetEnabled(false); }},
      {"too far away",
       [](CameraBrain&, ImpulseSource& src) {
         src.dissipationDistance = 5;
         src.transform().SetPosition({100, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(s.brain(), *source);
    s.Frames(1);
    source->GenerateImpulse(1);
    for (const Vec3& o : Record(8)) EXPECT_EQ(o, Vec3(0));
    // The cases share one scene, so the listener and the source are put back, and 40 frames let a
    // leftover impulse run out. The source's position is not restored: a case added after the last
    // one would start with it at x = 100.
    s.brain().impulseListener = ImpulseListener{};
    source->SetEnabled(true);
    source->dissipationDistance = 0;
    s.Frames(40);
  }
}

// ---------------------------------------------------------------- screen conversions

TEST(CameraScreen, WorldToScreenPointAndScreenPointToRayRoundTrip) {
  Engine e;
  Camera::SetScreenSize(540, 960);
  Camera* cam = GameObject::Create("Cam")->AddComponent<Camera>();
  cam->transform().SetPositionAndRotation({3, 12, -20}, Euler(25, -15, 0));
  cam->fieldOfView = 50;
  const Vec3 points[] = {{0, 0, 0}, {5, 1, 10}, {-8, 3, 4}, {2, 20, 30}};
  for (const Vec3& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    // The z of a screen point is the distance along the camera's forward axis, not the straight
    // line to the point. ScreenToWorldPoint needs it to get back to the same place.
    Vec3 screen = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(screen.z, glm::dot(p - cam->transform().position(), cam->transform().forward()), 1e-3f);
    Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
    Vec3 toPoint = p - ray.origin;
    // The dot product is a distance along the ray only because the direction has length 1. A
    // positive value means the point lies in front of the camera.
    float along = glm::dot(toPoint, ray.direction);
    EXPECT_GT(along, 0);
    ExpectNear(ray.GetPoint(along), p, 2e-3f);
    ExpectNear(cam->ScreenToWorldPoint(screen), p, 2e-3f);
  }
  Ray centre = cam->ScreenPointToRay({270, 480});
  ExpectNear(centre.direction, cam->transform().forward(), 1e-4f);

  // The camera's right is the screen's right and its up the screen's top (origin bottom-left).
  const Transform& t = cam->transform();
  const Vec3 ahead = t.position() + t.forward() * 10.0f;
  // The 20 pixels are a loose margin that just fixes the direction of the axes; exact positions
  // are covered by the round trip above.
  EXPECT_GT(cam->WorldToScreenPoint(ahead + t.right() * 2.0f).x, 270 + 20);
  EXPECT_LT(cam->WorldToScreenPoint(ahead - t.right() * 2.0f).x, 270 - 20);
  EXPECT_GT(cam->WorldToScreenPoint(ahead + t.up() * 2.0f).y, 480 + 20);
  EXPECT_NEAR(cam->WorldToScreenPoint(ahead).x, 270, 1e-2f);
}

}  // namespace
