// Tweens on the engine's clock stepped at 1/64 s: eases, timing, loops, kills, targets that
// die, time scale, sequences, and the value kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Easing.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"

using namespace engine;

namespace {

// A sixty-fourth has an exact binary form, so adding steps gives exactly 0.25, 0.5 or 1 with no
// rounding. That is what lets the tests compare end values and callback times with EXPECT_EQ.
constexpr double kStep = 1.0 / 64.0;
constexpr float kPi = mathf::kPi;

// Something with a colour and a fill, as UI images and materials have.
class Swatch : public Component {
  ENGINE_COMPONENT(Swatch)
 public:
  // The colour channels differ from one another, so a tween that mixes up or overwrites a channel
  // it should leave alone shows in the result.
  Color color{1, 0.5f, 0.25f, 1};
  float fill = 0;
  int writes = 0;
  Color GetColor() const { return color; }
  void SetColor(const Color& c) {
    color = c;
    ++writes;
  }
  float Fill() const { return fill; }
  void SetFill(float f) {
    fill = f;
    ++writes;
  }
};

// Fixture that gives each test its own engine and advances it by whole frames. Nothing moves until
// Frames or Seconds is called, so a test can set up several tweens and they all begin on the same
// frame.
class TweenTest : public ::testing::Test {
 protected:
  void Frames(int n) { e.Run(n, kStep); }
  // Frames covering `seconds` exactly (the tests use multiples of 1/64 s).
  void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds / kStep))); }
  Transform& NewTransform(const Vec3& at = Vec3(0)) {
    Transform& t = GameObject::Create("T")->transform();
    t.SetPosition(at);
    return t;
  }
  // Built before the test body and destroyed after it, so clock, time scale and tweens are not
  // shared between tests. Locals captured by reference in callbacks die before this member does,
  // so tweens using them must not be stepped after the body ends.
  Engine e;
};

// Compares each axis on its own, so a failure names the axis that is off. For halfway values,
// which carry rounding; end values are mostly compared exactly instead.
void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

// ---------------------------------------------------------------- eases

TEST(TweenEaseTest, CurvesMatchTheirFormulasAtZeroHalfAndOne) {
  const float s = kDefaultOvershoot;
  // The angular factor of the elastic curves, a third of a full turn; the elastic rows below use
  // it to work out their midpoints.
  const float c4 = 2 * kPi / 3;
  struct Case {
    Ease ease;
    // Handed to EaseAt for each row, though among the expected midpoints just the Back rows are
    // written in terms of it.
    float overshoot;
    float half;
  } cases[] = {
      {Ease::Linear, s, 0.5f},
      {Ease::InSine, s, 1 - std::cos(kPi / 4)},
      {Ease::OutSine, s, std::sin(kPi / 4)},
      {Ease::InOutSine, s, 0.5f},
      {Ease::InQuad, s, 0.25f},
      {Ease::OutQuad, s, 0.75f},
      {Ease::InOutQuad, s, 0.5f},
      {Ease::InCubic, s, 0.125f},
      {Ease::OutCubic, s, 0.875f},
      {Ease::InOutCubic, s, 0.5f},
      {Ease::InQuart, s, 0.0625f},
      {Ease::OutQuart, s, 0.9375f},
      {Ease::InOutQuart, s, 0.5f},
      {Ease::InQuint, s, 0.03125f},
      {Ease::OutQuint, s, 0.96875f},
      {Ease::InOutQuint, s, 0.5f},
      {Ease::InExpo, s, std::exp2(-5.0f)},
      {Ease::OutExpo, s, 1 - std::exp2(-5.0f)},
      {Ease::InOutExpo, s, 0.5f},
      {Ease::InCirc, s, 1 - std::sqrt(0.75f)},
      {Ease::OutCirc, s, std::sqrt(0.75f)},
      {Ease::InOutCirc, s, 0.5f},
      {Ease::InBack, s, (s + 1) * 0.125f - s * 0.25f},
      {Ease::OutBack, s, 1 - (s + 1) * 0.125f + s * 0.25f},
      {Ease::OutBack, 2.0f, 1.125f},  // 1 + 3·(-1/8) + 2·(1/4)
      {Ease::InOutBack, s, 0.5f},
      {Ease::InElastic, s, -std::exp2(-5.0f) * std::sin((5 - 10.75f) * c4)},
      {Ease::OutElastic, s, std::exp2(-5.0f) * std::sin((5 - 0.75f) * c4) + 1},
      {Ease::InOutElastic, s, 0.5f},
      {Ease::InBounce, s, 1 - 0.765625f},
      {Ease::OutBounce, s, 0.765625f},  // second arc: 7.5625·(0.5 - 1.5/2.75)² + 0.75
      {Ease::InOutBounce, s, 0.5f},
  };
  // The ends are compared exactly and the middle with a tolerance: a curve that returned 0.9999999
  // at 1 would leave a tween just short of its target.
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.ease));
    EXPECT_EQ(EaseAt(c.ease, 0, c.overshoot), 0.0f);
    EXPECT_NEAR(EaseAt(c.ease, 0.5f, c.overshoot), c.half, 1e-5f);
    EXPECT_EQ(EaseAt(c.ease, 1, c.overshoot), 1.0f);
  }
  // 31 different curves plus the second OutBack row. A new row in the table needs this count
  // raised with it.
  EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), 32u);  // every curve, OutBack twice
}

TEST(TweenEaseTest, BackOvershootsByItsParameterAndBounceStaysInRange) {
  // The minimum starts at 1 and the maxima at 0, the opposite ends of the range, so the samples
  // themselves decide the result.
  float peakDefault = 0, peak2 = 0, bounceMin = 1, bounceMax = 0;
  // 1001 samples, both ends included. The peak of a curve falls between samples, hence the
  // tolerance on the 1.1 check below.
  for (int i = 0; i <= 1000; ++i) {
    float t = i / 1000.0f;
    peakDefault = std::max(peakDefault, EaseAt(Ease::OutBack, t));
    peak2 = std::max(peak2, EaseAt(Ease::OutBack, t, 2));
    bounceMin = std::min(bounceMin, EaseAt(Ease::OutBounce, t));
    bounceMax = std::max(bounceMax, EaseAt(Ease::OutBounce, t));
  }
  EXPECT_NEAR(peakDefault, 1.1f, 0.002f);  // the default overshoot is the classic 10 %
  // With overshoot 2 the curve is 1 + 3u³ + 2u² where u = t - 1. It peaks at u = -4/9 with 1 +
  // 96/729, about 1.13, above the 1.1 of the default.
  EXPECT_GT(peak2, peakDefault);
  EXPECT_GE(bounceMin, 0.0f);
  EXPECT_LE(bounceMax, 1.0f);
  // Out-of-range input is clamped.
  EXPECT_EQ(EaseAt(Ease::OutQuad, -2), 0.0f);
  // InBack is a cubic that would keep climbing past 1, so input 3 must be cut to 1 before the
  // formula is applied.
  EXPECT_EQ(EaseAt(Ease::InBack, 3), 1.0f);
}

// ---------------------------------------------------------------- timing

TEST_F(TweenTest, MoveEndsExactlyOnTargetAndCompletesOnce) {
  Transform& t = NewTransform({1, 1, 1});
  // Values with no exact float form, and a start other than zero: computing start + (target -
  // start) could miss them by a rounding error, so the exact check at the end means something.
  const Vec3 target{3.1f, -2.7f, 7.3f};
  int completed = 0, killed = 0;
  TweenHandle h = tween::Move(t, target, 1).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  EXPECT_EQ(h.Get()->ease(), Ease::OutQuad);  // the default ease
  Seconds(0.5);
  ExpectVec(t.position(), Vec3(1) + (target - Vec3(1)) * 0.75f);  // OutQuad(0.5) = 0.75
  // 32 + 31 = 63 frames, one short of the full second. The tween must still be alive and not yet
  // on its target; the single frame after this finishes it.
  Frames(31);
  EXPECT_TRUE(h.IsActive());
  EXPECT_NE(t.position(), target);
  EXPECT_EQ(completed, 0);
  Frames(1);
  EXPECT_EQ(t.position(), target);
  EXPECT_EQ(completed, 1);
  // Completion also ends the tween, so OnKill runs once here although nobody called Kill.
  EXPECT_EQ(killed, 1);
  EXPECT_FALSE(h.IsActive());
  // Runs on past the end to show that a finished tween neither calls back again nor writes to the
  // transform.
  Frames(20);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(t.position(), target);
}

TEST_F(TweenTest, DelayWaitsAndReadsTheStartValueWhenItEnds) {
  Transform& t = NewTransform();
  int started = 0;
  // The delay comes before the duration, so the whole takes 1.5 s: 0.5 s of waiting and then 1 s
  // of movement.
  TweenHandle h = tween::MoveX(t, 10, 1).SetDelay(0.5f).SetEase(Ease::Linear).OnStart([&] { ++started; });
  Seconds(0.25);
  EXPECT_EQ(t.position().x, 0.0f);
  t.SetPosition({2, 0, 0});  // moved during the delay: the tween starts from here
  Seconds(0.25);
  // Exactly 0.5 s has passed. OnStart fires as the delay ends, with the position still at the
  // start value just read.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(t.position().x, 2.0f);
  Seconds(0.5);
  // Halfway from the new start: 2 + (10 - 2) · 0.5 = 6. Had the start been read when the tween was
  // created, this would be 5.
  EXPECT_FLOAT_EQ(t.position().x, 6.0f);
  Seconds(0.5);
  EXPECT_EQ(t.position().x, 10.0f);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(started, 1);
}

TEST_F(TweenTest, LoopTypesRepeatReturnOrGoOn) {
  struct Case {
    LoopType type;
    int loops;
    float at1_25;  // x at 1.25 s (loops of 0.5 s, 0 → 10, linear)
    float final;
  } cases[] = {
      {LoopType::Restart, 3, 5, 10},
      {LoopType::Yoyo, 2, 0, 0},  // done at 1 s, back at the start
      {LoopType::Yoyo, 3, 5, 10},
      {LoopType::Incremental, 3, 25, 30},
  };
  for (const Case& c : cases) {
    // Type times ten plus the loop count gives each row its own number, which keeps the two Yoyo
    // rows apart in a failure message.
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.loops);
    Transform& t = NewTransform();
    int steps = 0, completed = 0;
    TweenHandle h = tween::MoveX(t, 10, 0.5f)
                        .SetEase(Ease::Linear)
                        .SetLoops(c.loops, c.type)
                        .OnStepComplete([&] { ++steps; })
                        .OnComplete([&] { ++completed; });
    // The duration covers all loops: 1.5 s for three and 1 s for two.
    EXPECT_FLOAT_EQ(h.Get()->Duration(), 0.5f * c.loops);
    // Halfway through the second loop. Restart is at 5 on its way up again, Yoyo is at 5 on its
    // way back, and Incremental is at 10 + 5 = 15.
    Seconds(0.75);
    EXPECT_FLOAT_EQ(t.position().x, c.type == LoopType::Restart ? 5.0f
                                    : c.type == LoopType::Yoyo  ? 5.0f
                                                                : 15.0f);
    Seconds(0.5);
    // Halfway through a third loop: Incremental has two loops of 10 behind it, so 20 + 5 = 25, and
    // Yoyo is moving forward again. The two-loop Yoyo ended at 1 s and stays at 0.
    EXPECT_FLOAT_EQ(t.position().x, c.at1_25);
    Seconds(0.5);
    EXPECT_EQ(t.position().x, c.final);
    // OnStepComplete counts the last loop too, so it fires once per loop, while OnComplete fires
    // once for the whole tween.
    EXPECT_EQ(steps, c.loops);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive());
  }
}

TEST_F(TweenTest, EndlessLoopsNeverCompleteAndStopOnKill) {
  Transform& t = NewTransform();
  int steps = 0, completed = 0, killed = 0;
  TweenHandle h = tween::MoveX(t, 1, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completed; })
                      .OnKill([&] { ++killed; });
  // With no last loop there is no end time, so code that does sums with Duration() has to expect
  // infinity.
  EXPECT_TRUE(std::isinf(h.Get()->Duration()));
  // 10.25 s is 20 full loops and half of the next. After an even number of loops a Yoyo runs
  // forward, so x is halfway up at 0.5.
  Seconds(10.25);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(steps, 20);
  EXPECT_TRUE(h.IsPlaying());
  EXPECT_FLOAT_EQ(t.position().x, 0.5f);
  // A plain Kill leaves the value where it is and runs OnKill but not OnComplete; the checks after
  // another second confirm that nothing moves on.
  h.Kill();
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(killed, 1);
  Seconds(1);
  EXPECT_FLOAT_EQ(t.position().x, 0.5f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(steps, 20);
}

TEST_F(TweenTest, KillWithAndWithoutComplete) {
  struct Case {
    bool complete;
    double after;  // seconds played before the kill (0.5 s of delay, then 1 s of tween)
  } cases[] = {{false, 1.0}, {true, 1.0}, {true, 0.25}};
  for (const Case& c : cases) {
    // The sign carries the flag, so the three rows trace as -1, 1 and 0.25.
    SCOPED_TRACE(c.complete ? c.after : -c.after);
    Transform& t = NewTransform();
    int completed = 0, killed = 0;
    TweenHandle h = tween::Move(t, {4, 0, 0}, 1)
                        .SetDelay(0.5f)
                        .SetEase(Ease::Linear)
                        .OnComplete([&] { ++completed; })
                        .OnKill([&] { ++killed; });
    Seconds(c.after);
    const Vec3 before = t.position();
    // At 1.0 s the tween is half done at x = 2, and at 0.25 s it is still in its delay. Asked to
    // complete, it jumps to the target in both cases, even though in the second it has never
    // started.
    tween::Kill(h, c.complete);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(completed, c.complete ? 1 : 0);
    EXPECT_EQ(t.position(), c.complete ? Vec3(4, 0, 0) : before);
    Seconds(1);
    EXPECT_EQ(t.position(), c.complete ? Vec3(4, 0, 0) : before);
    EXPECT_EQ(killed, 1);
    h.Kill(true);  // a no-op on an ended tween
    EXPECT_EQ(completed, c.complete ? 1 : 0);
  }
}

TEST_F(TweenTest, CompleteOnEndlessLoopsEndsAtTheEndOfTheCurrentLoop) {
  Transform& t = NewTransform();
  int completed = 0;
  TweenHandle h = tween::MoveX(t, 2, 1).SetLoops(-1, LoopType::Incremental).OnComplete([&] { ++completed; });
  // Half a second into the second loop. That loop began at 2 and adds 2, so completing it lands on
  // 4; an endless tween has no overall end to jump to.
  Seconds(1.5);
  h.Complete();
  EXPECT_EQ(t.position().x, 4.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, KillTargetEndsEveryTweenOnItOrOnItsGameObject) {
  Transform& a = NewTransform();
  Transform& b = NewTransform();
  Swatch* sw = b.gameObject().AddComponent<Swatch>();
  TweenHandle moveA = tween::Move(a, {1, 0, 0}, 1);
  TweenHandle scaleA = tween::Scale(a, 2, 1);
  TweenHandle moveB = tween::Move(b, {0, 1, 0}, 1);
  // The target is the component, and getter and setter are given as member functions. Killing by
  // game object must find this tween through the component's owner.
  TweenHandle fillB = tween::FloatTo(sw, &Swatch::Fill, &Swatch::SetFill, 1, 1);
  // A delayed call has no object of its own to animate; the target is set so that it can be found
  // and killed with that object.
  TweenHandle spare = tween::DelayedCall(1, [] {}).SetTarget(&a.gameObject());
  EXPECT_TRUE(tween::IsTweening(&a));
  EXPECT_TRUE(tween::IsTweening(&a.gameObject()));
  Seconds(0.25);

  // Move and Scale on this transform. The match is on the exact target here, so the call attached
  // to the owning game object stays.
  EXPECT_EQ(tween::KillTarget(&a), 2);
  EXPECT_FALSE(moveA.IsActive());
  EXPECT_FALSE(scaleA.IsActive());
  EXPECT_TRUE(spare.IsActive());  // its target is the game object, not the transform
  EXPECT_FALSE(tween::IsTweening(&a));

  // By game object: its transform's tweens, its components' tweens, and those set on it.
  EXPECT_EQ(tween::KillTarget(&b.gameObject(), true), 2);
  // The kill asked for completion, so after a quarter of the second both values jump to their
  // ends.
  EXPECT_EQ(b.position(), Vec3(0, 1, 0));
  EXPECT_EQ(sw->fill, 1.0f);
  EXPECT_FALSE(fillB.IsActive());
  EXPECT_FALSE(moveB.IsActive());
  // The two transform tweens of this object are already gone, which leaves just the delayed call
  // to count.
  EXPECT_EQ(tween::KillTarget(&a.gameObject()), 1);
  EXPECT_FALSE(spare.IsActive());
  EXPECT_EQ(tween::KillTarget(nullptr), 0);
  // 2 + 2 + 1 accounts for all five tweens started above.
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}

TEST_F(TweenTest, KillIdAndKillAll) {
  Transform& t = NewTransform();
  TweenHandle a = tween::MoveX(t, 1, 1).SetId(7);
  TweenHandle b = tween::MoveY(t, 1, 1).SetId(7);
  TweenHandle c = tween::MoveZ(t, 1, 1);
  // One id may be shared by several tweens; the call ends them all and returns how many there
  // were. The tween without this id plays on.
  EXPECT_EQ(tween::KillId(7), 2);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_TRUE(c.IsActive());
  EXPECT_EQ(tween::KillAll(true), 1);
  EXPECT_EQ(t.position().z, 1.0f);
}

TEST_F(TweenTest, DestroyedTargetEndsWithoutCallingBack) {
  Transform& t = NewTransform();
  Swatch* sw = GameObject::Create("Image")->AddComponent<Swatch>();
  int updates = 0, completes = 0, kills = 0;
  TweenHandle move =
      tween::Move(t, {5, 0, 0}, 1).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; }).OnKill([&] {
        ++kills;
      });
  int writes = 0;
  // The getter reads the component but the setter just counts, so any write after the component is
  // gone would show up in the counter. Passing sw as target is what ties the tween to its
  // lifetime.
  TweenHandle fade = tween::AlphaTo(
                         sw, [sw] { return sw->color; }, [&writes](const Color&) { ++writes; }, 0, 1)
                         .OnKill([&] { ++kills; });
  // Due at 0.5 s, but its target is destroyed at 0.25 s, so it must never add to completes.
  TweenHandle call = tween::DelayedCall(0.5f, [&] { ++completes; }).SetTarget(sw);
  Seconds(0.25);
  const int updatesBefore = updates;
  const int writesBefore = writes;
  EXPECT_GT(updatesBefore, 0);
  Destroy(&t.gameObject());
  Destroy(&sw->gameObject());  // the component dies with its game object
  Seconds(1);
  EXPECT_EQ(updates, updatesBefore);
  EXPECT_EQ(writes, writesBefore);
  EXPECT_EQ(completes, 0);
  // A target's death ends its tweens silently, with neither OnComplete nor OnKill. Cleanup placed
  // in OnKill does not run in this case.
  EXPECT_EQ(kills, 0);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(call.IsActive());
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}

TEST_F(TweenTest, DestroyedComponentTargetStopsItsSetterAtOnce) {
  Swatch* sw = GameObject::Create("Image")->AddComponent<Swatch>();
  int writes = 0;
  TweenHandle h = tween::FloatTo(
      sw, [sw] { return sw->fill; }, [&writes](float) { ++writes; }, 1, 1);
  Seconds(0.25);
  // 0.25 s is 16 frames with one write in each.
  EXPECT_EQ(writes, 16);
  // Destroys the component alone; its game object lives on, so the tween has to watch the
  // component itself.
  Destroy(sw);
  Frames(1);  // not even in the frame the component is marked for destroy
  EXPECT_EQ(writes, 16);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
  Transform& scaled = NewTransform();
  Transform& unscaled = NewTransform();
  tween::MoveX(scaled, 1, 1).SetEase(Ease::Linear);
  // SetUpdate(true) puts the tween on the unscaled clock, so it goes on while game time is
  // stopped, as a pause menu would need.
  tween::MoveX(unscaled, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
  Seconds(0.25);
  Time::SetTimeScale(0);
  Seconds(0.5);
  // The scaled tween keeps the 0.25 s it had before the freeze, while the other has played 0.25 +
  // 0.5 = 0.75 s.
  EXPECT_FLOAT_EQ(scaled.position().x, 0.25f);
  EXPECT_FLOAT_EQ(unscaled.position().x, 0.75f);
  Time::SetTimeScale(0.5f);
  Seconds(0.5);
  // Half a second at half speed adds 0.25 to the scaled tween, giving 0.5. The unscaled one passed
  // its full second and rests on its target.
  EXPECT_FLOAT_EQ(scaled.position().x, 0.5f);
  EXPECT_EQ(unscaled.position().x, 1.0f);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweensIncludingThemselves) {
  Transform& t = NewTransform();
  Transform& other = NewTransform();
  TweenHandle victim = tween::MoveY(other, 5, 10);
  int victimKilled = 0;
  victim.Get()->OnKill([&] { ++victimKilled; });
  // Declared ahead of the callbacks because these capture the handles by reference and read them
  // when they run, after the assignments have been made.
  TweenHandle next, self;
  int updates = 0;
  self = tween::MoveX(t, 1, 0.5f).OnComplete([&] {
    // Starts a tween on the same axis while the finishing one is still being handled, so the
    // manager must cope with a new tween appearing during its own update.
    next = tween::MoveX(t, 0, 0.5f).SetEase(Ease::Linear);
    victim.Kill();
    self.Kill();  // already ending: harmless
  });
  // The callback kills the tween that is calling it. One update is counted and no more, although
  // the tween had a full second to play.
  TweenHandle suicidal = tween::MoveZ(t, 1, 1).OnUpdate([&] {
    ++updates;
    suicidal.Kill();
  });
  Seconds(0.5);
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(suicidal.IsActive());
  EXPECT_FALSE(self.IsActive());
  EXPECT_FALSE(victim.IsActive());
  EXPECT_EQ(victimKilled, 1);
  ASSERT_TRUE(next.IsActive());
  Seconds(0.25);
  // Exactly halfway back from 1 to 0 a quarter second later: the new tween did not use up any of
  // the frame in which it was created.
  EXPECT_FLOAT_EQ(t.position().x, 0.5f);
  Seconds(0.25);
  EXPECT_EQ(t.position().x, 0.0f);
  EXPECT_FALSE(next.IsActive());
}

TEST_F(TweenTest, KillAllFromACallbackIsSafe) {
  Transform& t = NewTransform();
  int kills = 0;
  for (int i = 0; i < 5; ++i) tween::MoveX(t, 1, 1).OnKill([&] { ++kills; });
  // The running call is still counted as alive while its own callback executes, hence six rather
  // than five.
  tween::DelayedCall(0.25f, [&] { EXPECT_EQ(tween::KillAll(), 6); });  // the five and this call
  Seconds(0.5);
  // The delayed call has no OnKill of its own, so it does not appear in this count.
  EXPECT_EQ(kills, 5);
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}

// ---------------------------------------------------------------- handles and the pool

TEST_F(TweenTest, HandlesStaySafeWhenTheirSlotIsReused) {
  Transform& t = NewTransform();
  TweenHandle old = tween::MoveX(t, 1, 0.25f);
  Seconds(0.5);
  ASSERT_FALSE(old.IsActive());
  // Taken once the first tween has ended and its slot is free for use again.
  const size_t capacity = TweenManager::Instance().Capacity();
  std::vector<TweenHandle> fresh;
  for (int i = 0; i < 50; ++i) fresh.push_back(tween::MoveY(t, 1, 1));
  EXPECT_EQ(TweenManager::Instance().Capacity(), capacity);  // ended tweens are recycled
  // These three calls go through a handle whose slot may now belong to one of the fresh tweens.
  // They must do nothing, or a stale handle could stop or rewind someone else's tween.
  old.Kill();
  old.Complete();
  old.Restart();
  for (const TweenHandle& h : fresh) EXPECT_TRUE(h.IsActive());
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_FALSE(TweenHandle().IsActive());
}

// Uses a plain TEST with engines in local scopes, since the fixture's engine would outlive the
// handle's check.
TEST(TweenHandleTest, AHandleOutlivingItsEngineReadsAsEnded) {
  TweenHandle h;
  {
    Engine e;
    h = tween::MoveX(GameObject::Create("T")->transform(), 1, 10);
    e.Step(kStep);
    EXPECT_TRUE(h.IsActive());
  }
  EXPECT_FALSE(h.IsActive());
  h.Kill();
  // A second engine may hand out the same slot again, so the old handle must not mistake the new
  // tween for its own.
  Engine again;
  TweenHandle other = tween::MoveX(GameObject::Create("T")->transform(), 1, 10);
  EXPECT_FALSE(h.IsActive());
  EXPECT_TRUE(other.IsActive());
}

TEST_F(TweenTest, PoolDoesNotGrowInSteadyState) {
  std::vector<Transform*> ts;
  for (int i = 0; i < 200; ++i) ts.push_back(&NewTransform());
  // Starts 200 tweens of 0.25 s and runs 0.5 s, so all have ended before the next wave asks for
  // slots.
  auto wave = [&] {
    for (Transform* t : ts) tween::Move(*t, {1, 2, 3}, 0.25f);
    Seconds(0.5);
  };
  wave();
  // Measured after the first wave, which is allowed to grow the pool. The five later waves need
  // the same number and must fit in what is there.
  const size_t capacity = TweenManager::Instance().Capacity();
  for (int i = 0; i < 5; ++i) wave();
  EXPECT_EQ(TweenManager::Instance().Capacity(), capacity);
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}

TEST_F(TweenTest, RestartReplaysATweenKeptAliveWithAutoKillOff) {
  Transform& t = NewTransform();
  int completed = 0;
  // With auto-kill off, completing stops the tween but leaves it alive and its handle valid, which
  // is what makes Restart possible. It then has to be killed by hand, as at the end of this test.
  TweenHandle h =
      tween::MoveX(t, 2, 0.5f).SetEase(Ease::Linear).SetAutoKill(false).OnComplete([&] { ++completed; });
  Seconds(1);
  EXPECT_TRUE(h.IsActive());
  EXPECT_FALSE(h.IsPlaying());
  EXPECT_EQ(t.position().x, 2.0f);
  h.Restart();
  // Restart puts the start value back at once, without waiting for a frame.
  EXPECT_EQ(t.position().x, 0.0f);
  Seconds(0.25);
  EXPECT_FLOAT_EQ(t.position().x, 1.0f);
  h.Pause();
  Seconds(0.5);
  EXPECT_FLOAT_EQ(t.position().x, 1.0f);
  h.Play();
  // The pause cost no play time: 0.25 s had been played before it, so the remaining 0.25 s
  // finishes the run.
  Seconds(0.25);
  EXPECT_EQ(t.position().x, 2.0f);
  // Once for each run of the tween; Restart makes OnComplete due again.
  EXPECT_EQ(completed, 2);
  h.Kill();
  EXPECT_FALSE(h.IsActive());
}

// ---------------------------------------------------------------- values

TEST_F(TweenTest, FromPlaysFromTheGivenValueToTheCurrentOne) {
  Transform& t = NewTransform({1, 1, 1});
  // From swaps the ends: the given value becomes the start and the position held at the time of
  // the call becomes the end.
  TweenHandle h = tween::Move(t, {0, 5, 0}, 1).From();
  EXPECT_EQ(t.position(), Vec3(0, 5, 0));  // at once, before any frame
  Seconds(1);
  EXPECT_EQ(t.position(), Vec3(1, 1, 1));
  EXPECT_FALSE(h.IsActive());

  Transform& s = NewTransform();
  s.SetLocalScale(Vec3(2));
  // The relative form adds to the current value, so the scale jumps to 2 + 3 = 5 and shrinks back
  // to 2.
  tween::Scale(s, 3, 0.5f).From(true);  // from current + 3
  EXPECT_EQ(s.localScale(), Vec3(5));
  Seconds(0.5);
  EXPECT_EQ(s.localScale(), Vec3(2));
}

TEST_F(TweenTest, RelativeOffsetsFromTheStartAndOneAxisLeavesTheOthers) {
  Transform& t = NewTransform({1, 3, -1});
  // Both tweens write the same position, but each leaves the other axes as it finds them: y goes
  // from 3 by 2 to 5, x goes to 4, and z stays at -1.
  tween::MoveY(t, 2, 1).SetRelative();
  tween::MoveX(t, 4, 0.5f);
  Seconds(1);
  EXPECT_EQ(t.position(), Vec3(4, 5, -1));
  // Each loop adds the offset again, so two loops from (4, 5, -1) give (6, 7, 1).
  tween::Move(t, {1, 1, 1}, 0.5f).SetRelative().SetLoops(2, LoopType::Incremental);
  Seconds(1);
  EXPECT_EQ(t.position(), Vec3(6, 7, 1));
}

TEST_F(TweenTest, ValueKindsEndWhereTheyShould) {
  // An offset and scaled parent makes local and world values differ, so a tween that writes in the
  // wrong space cannot pass by luck.
  Transform& parent = NewTransform({10, 0, 0});
  parent.SetLocalScale(Vec3(2));
  struct Case {
    const char* name;
    // Plain function pointers suffice, as the lambdas in the table capture nothing.
    Tween& (*start)(Transform&);
    Vec3 (*read)(const Transform&);
    Vec3 want;
  } cases[] = {
      {"LocalMove",
       [](Transform& t) -> Tween& {
         return tween::LocalMove(t, {1, 2, 3}, 0.5f);
       },
       [](const Transform& t) { return t.localPosition(); },
       {1, 2, 3}},
      {"Move under a parent",
       [](Transform& t) -> Tween& {
         // A world position: with the parent at x = 10 and scale 2 the child's local position ends
         // up as (1, 1, 0).
         return tween::Move(t, {12, 2, 0}, 0.5f);
       },
       [](const Transform& t) { return t.position(); },
       {12, 2, 0}},
      {"LocalMoveZ",
       [](Transform& t) -> Tween& { return tween::LocalMoveZ(t, -4, 0.5f); },
       [](const Transform& t) { return t.localPosition(); },
       {0, 0, -4}},
      {"Scale",
       [](Transform& t) -> Tween& {
         return tween::Scale(t, {1, 2, 3}, 0.5f);
       },
       [](const Transform& t) { return t.localScale(); },
       {1, 2, 3}},
      {"ScaleY",
       [](Transform& t) -> Tween& { return tween::ScaleY(t, 4, 0.5f); },
       [](const Transform& t) { return t.localScale(); },
       {1, 4, 1}},
      {"PunchScale",
       [](Transform& t) -> Tween& { return tween::PunchScale(t, Vec3(0.5f), 0.5f); },
       [](const Transform& t) { return t.localScale(); },
       {1, 1, 1}},
      {"PunchPosition",
       [](Transform& t) -> Tween& {
         // A punch has no target to arrive at; it must come back to the position it started from.
         return tween::PunchPosition(t, {0, 1, 0}, 0.5f, 6, 0.5f);
       },
       [](const Transform& t) { return t.localPosition(); },
       {0, 0, 0}},
      {"LocalRotate",
       [](Transform& t) -> Tween& {
         return tween::LocalRotate(t, {0, 90, 0}, 0.5f);
       },
       [](const Transform& t) { return t.localEulerAngles(); },
       {0, 90, 0}},
      {"LocalJump",
       [](Transform& t) -> Tween& {
         // The height of the hops is gone again at the end, so y is 0 and just the x movement
         // remains.
         return tween::LocalJump(t, {3, 0, 0}, 1, 3, 0.5f);
       },
       [](const Transform& t) { return t.localPosition(); },
       {3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform& t = GameObject::Create("Child", &parent)->transform();
    t.SetLocalPosition(Vec3(0));
    TweenHandle h = c.start(t);
    Seconds(0.25);
    EXPECT_TRUE(h.IsActive());
    Seconds(0.25);
    EXPECT_FALSE(h.IsActive());
    ExpectVec(c.read(t), c.want, 1e-4f);
  }
}

TEST_F(TweenTest, PunchSwingsBothWaysAroundTheStart) {
  Transform& t = NewTransform();
  tween::PunchPosition(t, {0, 1, 0}, 1, 4, 1).SetEase(Ease::Linear);
  float lo = 0, hi = 0;
  // Looks at each frame rather than at chosen moments, because the test is about the extremes of
  // the swing and not about when they occur.
  for (int i = 0; i < 64; ++i) {
    Frames(1);
    lo = std::min(lo, t.position().y);
    hi = std::max(hi, t.position().y);
  }
  EXPECT_GT(hi, 0.5f);
  // A swing that merely went up and back would never pass below the start.
  EXPECT_LT(lo, -0.3f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_EQ(t.position().y, 0.0f);
}

TEST_F(TweenTest, RotationGoesTheShortestWay) {
  Transform& t = NewTransform();
  t.SetRotation(Euler(0, 350, 0));
  // From 350 to 10 degrees is 20 degrees through 0 one way and 340 the other. Blending the raw
  // angles as numbers would take the long way.
  tween::Rotate(t, {0, 10, 0}, 1).SetEase(Ease::Linear);
  float maxFromZero = 0;
  for (int i = 0; i < 64; ++i) {
    Frames(1);
    maxFromZero = std::max(maxFromZero, Angle(t.rotation(), Quat(1, 0, 0, 0)));
    // i counts from 0, so 31 is the 32nd frame, which is half of the second.
    if (i == 31) {
      EXPECT_NEAR(Angle(t.rotation(), Quat(1, 0, 0, 0)), 0, 0.05f);  // through 0 at half time
    }
  }
  EXPECT_LE(maxFromZero, 10.05f);  // never the long way round through 180
  EXPECT_NEAR(t.eulerAngles().y, 10, 1e-3f);

  t.SetRotation(Quat(1, 0, 0, 0));
  tween::RotateQuaternion(t, Euler(0, 0, 90), 0.5f).SetEase(Ease::Linear);
  Seconds(0.25);
  EXPECT_NEAR(Angle(t.rotation(), Euler(0, 0, 45)), 0, 0.05f);
  Seconds(0.25);
  EXPECT_NEAR(Angle(t.rotation(), Euler(0, 0, 90)), 0, 0.01f);
}

TEST_F(TweenTest, FastBeyond360SpinsWholeTurnsInEndlessLoops) {
  Transform& t = NewTransform();
  Transform& fast = NewTransform();
  // This mode keeps the 360 degrees as a real turn instead of reducing it to no rotation, and each
  // Incremental loop adds another turn on top.
  TweenHandle spin = tween::LocalRotate(t, {0, 360, 0}, 1, RotateMode::FastBeyond360)
                         .SetRelative()
                         .SetEase(Ease::Linear)
                         .SetLoops(-1, LoopType::Incremental);
  tween::LocalRotate(fast, {0, 360, 0}, 1).SetRelative();  // the shortest way: no turn at all
  Seconds(0.25);
  EXPECT_NEAR(Angle(t.localRotation(), Euler(0, 90, 0)), 0, 0.05f);
  // As an orientation, 360 degrees is the same as none, so the default mode has nowhere to go.
  EXPECT_NEAR(Angle(fast.localRotation(), Quat(1, 0, 0, 0)), 0, 0.05f);
  Seconds(0.5);
  EXPECT_NEAR(Angle(t.localRotation(), Euler(0, 270, 0)), 0, 0.05f);
  // After 101 loops the angle has grown past 36000 degrees; the check shows that the orientation
  // is still right by then.
  Seconds(100.5);  // 101.25 s: a quarter into a turn again
  EXPECT_NEAR(Angle(t.localRotation(), Euler(0, 90, 0)), 0, 0.05f);
  EXPECT_TRUE(spin.IsActive());
  tween::KillTarget(&t);
  EXPECT_FALSE(spin.IsActive());
}

TEST_F(TweenTest, JumpPeaksAtPowerHeight) {
  Transform& t = NewTransform();
  // Two hops of 0.5 s each with height 2, so the tops come at 0.25 s and 0.75 s, which are frames
  // 16 and 48, and the landing between them at frame 32.
  tween::Jump(t, {4, 0, 2}, 2, 2, 1);
  float peak = 0;
  for (int i = 1; i <= 64; ++i) {
    Frames(1);
    peak = std::max(peak, t.position().y);
    if (i == 16 || i == 48) {
      EXPECT_FLOAT_EQ(t.position().y, 2.0f);  // mid-hop
    }
    if (i == 32) {
      EXPECT_NEAR(t.position().y, 0.0f, 1e-5f);  // touching down between hops
    }
  }
  EXPECT_FLOAT_EQ(peak, 2.0f);
  EXPECT_EQ(t.position(), Vec3(4, 0, 2));
}

TEST_F(TweenTest, GenericFormsTweenColoursAlphasAndNumbers) {
  Swatch* sw = GameObject::Create("Image")->AddComponent<Swatch>();
  tween::AlphaTo(sw, &Swatch::GetColor, &Swatch::SetColor, 0, 1).SetEase(Ease::Linear);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(sw->color.a, 0.5f);
  // Changed while the alpha tween is halfway. It survives to the end because each write starts
  // from the current colour, not from a copy taken at the start.
  sw->color.r = 0.1f;  // the other channels are read live
  Seconds(0.5);
  EXPECT_EQ(sw->color, Color(0.1f, 0.5f, 0.25f, 0));

  tween::ColorTo(
      sw, [sw] { return sw->color; }, [sw](const Color& c) { sw->color = c; }, Color(0, 1, 0, 1), 0.5f);
  Seconds(0.5);
  EXPECT_EQ(sw->color, Color(0, 1, 0, 1));

  float v = 2;
  std::vector<float> seen;
  // No target object is given, so nothing ends this tween if the captured variables go away; they
  // have to outlive it.
  tween::To([&] { return v; }, [&](float x) { v = x; }, 4, 0.5f).SetEase(Ease::Linear).OnUpdate([&] {
    seen.push_back(v);
  });
  Vec2 anchored{0, 0};
  tween::To([&] { return anchored; }, [&](const Vec2& a) { anchored = a; }, Vec2(10, -10), 0.5f);
  float virt = -1;
  // Takes no getter: both ends are given, and the setter receives the values in between.
  tween::Virtual(10, 20, 0.5f, [&](float x) { virt = x; }).SetEase(Ease::Linear);
  Seconds(0.25);
  EXPECT_FLOAT_EQ(v, 3);
  EXPECT_FLOAT_EQ(virt, 15);
  Seconds(0.25);
  EXPECT_EQ(v, 4.0f);
  EXPECT_EQ(anchored, Vec2(10, -10));
  EXPECT_EQ(virt, 20.0f);
  // One OnUpdate for each of the 32 frames in 0.5 s, the finishing frame included.
  EXPECT_EQ(seen.size(), 32u);
}

TEST_F(TweenTest, DelayedCallRunsOnceOnItsClock) {
  int scaled = 0, unscaled = 0;
  tween::DelayedCall(0.5f, [&] { ++scaled; });
  tween::DelayedCall(0.5f, [&] { ++unscaled; }).SetUpdate(true);
  Time::SetTimeScale(0.5f);
  Seconds(0.5);
  // At half speed 0.5 s of real time is 0.25 s of game time, so just the unscaled call is due. The
  // scaled one follows after a full real second.
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(unscaled, 1);
  Seconds(0.5);
  EXPECT_EQ(scaled, 1);
  Seconds(1);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(unscaled, 1);
}

// ---------------------------------------------------------------- sequences

TEST_F(TweenTest, SequenceAppendJoinIntervalAndCallbackTiming) {
  Transform& a = NewTransform();
  Transform& b = NewTransform();
  std::vector<double> calls;
  int completed = 0;
  TweenHandle first = tween::MoveX(a, 1, 0.5f).SetEase(Ease::Linear);
  // Timeline: the first move runs from 0 to 0.5 s with the scale joined at its start, the interval
  // lasts to 0.75 s, the callback sits there, and the last move runs to 1.25 s. InsertCallback
  // takes a time from the start of the sequence and does not lengthen it.
  Sequence seq = tween::NewSequence()
                     .Append(first)
                     .Join(tween::ScaleX(b, 2, 0.25f).SetEase(Ease::Linear))
                     .AppendInterval(0.25f)
                     .AppendCallback([&] { calls.push_back(Time::timeAsDouble()); })
                     .Append(tween::MoveX(a, 0, 0.5f).SetEase(Ease::Linear))
                     .InsertCallback(0.125f, [&] { calls.push_back(Time::timeAsDouble()); })
                     .OnComplete([&] { ++completed; });
  EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);
  EXPECT_TRUE(first.Get()->IsInSequence());
  Seconds(0.25);
  EXPECT_FLOAT_EQ(a.position().x, 0.5f);
  EXPECT_EQ(b.localScale().x, 2.0f);
  Seconds(0.25);
  EXPECT_EQ(a.position().x, 1.0f);
  Seconds(0.25);
  EXPECT_EQ(a.position().x, 1.0f);  // the interval
  ASSERT_EQ(calls.size(), 2u);
  // The inserted callback comes first although it was added last: position in time decides, not
  // the order of the calls.
  EXPECT_EQ(calls[0], 0.125);
  EXPECT_EQ(calls[1], 0.75);
  Seconds(0.25);
  EXPECT_FLOAT_EQ(a.position().x, 0.5f);
  EXPECT_EQ(completed, 0);
  Seconds(0.25);
  EXPECT_EQ(a.position().x, 0.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(seq.IsActive());
  // The sequence owns the playing of its tweens, so when it ends they end with it.
  EXPECT_FALSE(first.IsActive());
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceLoopsRewindOrPlayBack) {
  struct Case {
    LoopType type;
    float at0_625;
    float otherAt0_625;  // a tween of the second half on another object: rewound, or played back
    float final;
  } cases[] = {{LoopType::Restart, 0.5f, 0, 2}, {LoopType::Yoyo, 1.5f, 0.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Transform& t = NewTransform();
    Transform& other = NewTransform();
    int callbacks = 0, steps = 0;
    Sequence seq = tween::NewSequence()
                       .Append(tween::MoveX(t, 1, 0.25f).SetEase(Ease::Linear))
                       .AppendCallback([&] { ++callbacks; })
                       .Append(tween::MoveX(t, 2, 0.25f).SetEase(Ease::Linear))
                       .Join(tween::MoveY(other, 1, 0.25f).SetEase(Ease::Linear))
                       .SetLoops(2, c.type)
                       .OnStepComplete([&] { ++steps; });
    // One pass is 0.5 s, so this is halfway through the second move, from 1 to 2, hence 1.5.
    Seconds(0.375);
    EXPECT_FLOAT_EQ(t.position().x, 1.5f);
    Seconds(0.25);
    // 0.125 s into the second pass. Restart has rewound and is halfway through the first move, at
    // 0.5. Yoyo plays backwards and is at the 0.375 s point again, at 1.5.
    EXPECT_FLOAT_EQ(t.position().x, c.at0_625);
    EXPECT_FLOAT_EQ(other.position().y, c.otherAt0_625);
    Seconds(0.375);
    EXPECT_EQ(t.position().x, c.final);
    // The callback runs once in each pass, and in the Yoyo case also when it is crossed backwards.
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(seq.IsActive());
  }
}

TEST_F(TweenTest, SequenceKillEndsItsTweensAndCompleteRunsTheRest) {
  Transform& t = NewTransform();
  TweenHandle child = tween::MoveX(t, 1, 1);
  Sequence seq = tween::NewSequence().Append(child);
  Seconds(0.25);
  // The child was started on its own handle, but once appended it ends with the sequence and
  // leaves x where it was.
  seq.Kill();
  EXPECT_FALSE(child.IsActive());
  const float x = t.position().x;
  Seconds(1);
  EXPECT_EQ(t.position().x, x);

  int called = 0;
  Sequence done = tween::NewSequence()
                      .Append(tween::MoveY(t, 3, 1))
                      .AppendCallback([&] { ++called; })
                      .Append(tween::MoveZ(t, 2, 1));
  Seconds(0.25);
  // Finishes all that still lies ahead: y and z go to their ends although the z move had not
  // begun, and the callback between them is run, not skipped.
  done.Complete();
  EXPECT_EQ(called, 1);
  EXPECT_EQ(t.position().y, 3.0f);
  EXPECT_EQ(t.position().z, 2.0f);
  EXPECT_FALSE(done.IsActive());
}

TEST_F(TweenTest, SequenceNestsAndSkipsATweenWhoseTargetDied) {
  Transform& a = NewTransform();
  Transform& doomed = NewTransform();
  Sequence inner = tween::NewSequence().Append(tween::MoveX(a, 1, 0.25f)).Append(tween::MoveX(a, 2, 0.25f));
  int completed = 0;
  Sequence outer = tween::NewSequence()
                       .Append(tween::MoveY(doomed, 1, 0.5f))
                       .Join(inner)
                       .Append(tween::MoveZ(a, 1, 0.25f))
                       .OnComplete([&] { ++completed; });
  // The joined inner sequence takes 0.25 + 0.25 = 0.5 s, as long as the move beside it, and the
  // last move adds 0.25 s.
  EXPECT_FLOAT_EQ(outer.Duration(), 0.75f);
  Seconds(0.125);
  Destroy(&doomed.gameObject());
  // The dead tween's time stays in the timeline: the last move still ends at 0.125 + 0.625 = 0.75
  // s, and the outer sequence completes as usual.
  Seconds(0.625);
  EXPECT_EQ(a.position(), Vec3(2, 0, 1));
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, SequenceRefusesItemsOnceItPlays) {
  Transform& t = NewTransform();
  LogCapture cap;
  Sequence seq = tween::NewSequence().Append(tween::MoveX(t, 1, 0.5f));
  Seconds(0.25);
  TweenHandle late = tween::MoveY(t, 1, 0.5f);
  // Items can be added until the sequence has begun to play. After that the call logs and leaves
  // the tween outside, still alive and running by itself.
  seq.Append(late);
  EXPECT_EQ(cap.Count("already playing"), 1);
  EXPECT_FALSE(late.Get()->IsInSequence());
  seq.Append(seq);
  // The refused tween began at 0.25 s and needs 0.5 s, so it ends exactly here, while the sequence
  // ended at 0.5 s.
  Seconds(0.5);
  EXPECT_EQ(t.position(), Vec3(1, 1, 0));  // the refused tween played on its own
}

TEST_F(TweenTest, AliveTweensAreCountedOnTheirTargetAsTheyStartRetargetAndEnd) {
  Transform& a = NewTransform();
  Transform& b = NewTransform();
  tween::Move(a, {1, 0, 0}, 0.5f);
  TweenHandle scale = tween::Scale(a, 2, 2);
  tween::DelayedCall(1, [] {}).SetTarget(&b.gameObject());
  EXPECT_EQ(a.TweenCount(), 2u);
  EXPECT_EQ(b.gameObject().TweenCount(), 1u);
  EXPECT_EQ(b.TweenCount(), 0u) << "counted on the target itself, not on its game object's parts";
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 3);

  scale.Kill();
  EXPECT_EQ(a.TweenCount(), 1u) << "killed";
  Seconds(0.75);
  EXPECT_EQ(a.TweenCount(), 0u) << "completed";
  // The second SetTarget must take the count off the first object before adding it to the other.
  // The 1 left on the game object is the earlier call, which has 0.25 s to go.
  tween::DelayedCall(1, [] {}).SetTarget(&b.gameObject()).SetTarget(&a);
  EXPECT_EQ(b.gameObject().TweenCount(), 1u) << "retargeted away";
  EXPECT_EQ(a.TweenCount(), 1u) << "retargeted here";
  // At 1.75 s in all, the earlier call ended at 1 s and the retargeted one, started at 0.75 s, is
  // due on this very frame.
  Seconds(1.0);
  EXPECT_EQ(a.TweenCount() + b.gameObject().TweenCount(), 0u);
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}
