// Clocks, the seeded generator and transform maths.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {
// Checks the engine's clock, fixed-step loop, seeded generator, rotation helpers, transform
// hierarchy and object handles through their public calls. Tests that need time or game objects
// declare an Engine first, because Time and GameObject::Create are reached through static calls
// that take no engine argument; the generator and rotation tests run without one. FixedCounter
// counts its own FixedUpdate calls, so a test can read back how many fixed steps ran. Clock steps
// are binary fractions such as 1/64, so sums can be compared exactly instead of within a
// tolerance.
class FixedCounter : public Component {
  ENGINE_COMPONENT(FixedCounter)
 public:
  int fixed = 0;
  void FixedUpdate() override { ++fixed; }
};
}  // namespace

TEST(TimeTest, StepsAddUpExactlyAndTimeScaleScalesGameTimeOnly) {
  Engine e;
  e.Run(64, 1.0 / 64.0);
  EXPECT_EQ(Time::timeAsDouble(), 1.0);
  EXPECT_EQ(Time::frameCount(), 64u);
  Time::SetTimeScale(0.5f);
  // A real step of 0.25 at scale 0.5 adds 0.125 of game time, so the clocks part: 1.125 scaled
  // against 1.25 unscaled.
  e.Step(0.25);
  EXPECT_EQ(Time::timeAsDouble(), 1.125);
  EXPECT_EQ(Time::unscaledTime(), 1.25f);
  EXPECT_EQ(Time::deltaTime(), 0.125f);
  EXPECT_EQ(Time::unscaledDeltaTime(), 0.25f);
}

TEST(TimeTest, FixedStepsFollowTheAccumulatorAndAreClamped) {
  Engine e;
  // The fixed step equals the frame length, so one fixed step is due per frame: 1 + 63 = 64.
  Time::SetFixedDeltaTime(1.0f / 64.0f);
  auto* c = GameObject::Create("C")->AddComponent<FixedCounter>();
  e.Step(1.0 / 64.0);  // Start pass runs before fixed steps: counted from the first frame
  e.Run(63, 1.0 / 64.0);
  EXPECT_EQ(c->fixed, 64);
  e.Step(10.0);  // a long hitch: clamped catch-up, no spiral of death
  // Unclamped, 10 s would owe 640 fixed steps. The 64 already counted are part of the bound.
  EXPECT_LE(c->fixed, 64 + e.time().maxFixedStepsPerFrame);
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
  Rng a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextU32(), b.NextU32());
  Rng r(7);
  std::set<int> ints;
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(2, 5);
    EXPECT_GE(v, 2);
    EXPECT_LT(v, 5);
    ints.insert(v);
    float f = r.Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
    Vec2 c = r.InsideUnitCircle();
    EXPECT_LE(glm::length(c), 1.0001f);
  }
  // The integer range excludes its upper bound, so 2000 draws should give just 2, 3 and 4.
  EXPECT_EQ(ints.size(), 3u);
  // An empty integer range returns its lower bound.
  EXPECT_EQ(r.Range(3, 3), 3);
}

TEST(RandomTest, SequenceIsPinnedAcrossPlatforms) {
  // The generator is our own: replays and saved seeds rely on these exact values everywhere.
  Rng r(1);
  EXPECT_EQ(r.NextU32(), 2442144158u);
  EXPECT_EQ(r.NextU32(), 3238099751u);
  EXPECT_EQ(r.NextU32(), 3819917871u);
  Rng q(1);
  // These fit draw / 2^32 scaled to the range: 2442144158 / 2^32 is about 0.5686, hence 568, and
  // the second draw gives about 0.7539. Each Range call therefore uses up one draw.
  EXPECT_EQ(q.Range(0, 1000), 568);
  EXPECT_FLOAT_EQ(q.Range(0.0f, 1.0f), 0.753928959f);
}

TEST(TransformTest, EulerRoundTripAndConventions) {
  struct Case {
    Vec3 euler;
  } cases[] = {{{0, 90, 0}}, {{30, 45, 10}}, {{-20, 200, 5}}, {{89, 10, 0}}};
  for (const Case& c : cases) {
    Quat q = Euler(c.euler);
    Quat back = Euler(EulerAngles(q));
    // q and -q are the same rotation, so the absolute dot product is compared. Angles are not,
    // because one rotation can have several Euler forms.
    EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-4f);
  }
  // +90 about y turns forward (+z) to the right (+x).
  Vec3 f = Euler(0, 90, 0) * kForward;
  EXPECT_NEAR(glm::distance(f, kRight), 0.0f, 1e-5f);
  // +90 about x pitches forward down.
  Vec3 d = Euler(90, 0, 0) * kForward;
  EXPECT_NEAR(glm::distance(d, Vec3(0, -1, 0)), 0.0f, 1e-5f);
}

TEST(TransformTest, LookRotationIsSafeParallelToUpAndForZero) {
  Quat up = LookRotation(kUp, kUp);
  EXPECT_NEAR(glm::distance(up * kForward, kUp), 0.0f, 1e-5f);
  Quat down = LookRotation(-kUp, kUp);
  EXPECT_NEAR(glm::distance(down * kForward, -kUp), 0.0f, 1e-5f);
  // A zero vector has no direction; the expected answer is the identity, written w first.
  Quat zero = LookRotation(Vec3(0), kUp);
  EXPECT_EQ(zero, Quat(1, 0, 0, 0));
  EXPECT_FALSE(std::isnan(up.x) || std::isnan(down.w));
}

TEST(TransformTest, WorldAndLocalConversionsThroughAHierarchy) {
  Engine e;
  auto* parent = GameObject::Create("P");
  parent->transform().SetPosition({0, 0, -400});
  parent->transform().SetLocalScale({2, 2, 2});
  auto* child = GameObject::Create("C", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  // The parent's scale applies before its position: 1 * 2 + 0 = 2 in x.
  EXPECT_EQ(child->transform().position(), Vec3(2, 0, -400));
  parent->transform().SetPosition({0, 0, 0});  // moving the parent moves the child
  EXPECT_EQ(child->transform().position(), Vec3(2, 0, 0));
  Vec3 p(5, 1, -3);
  EXPECT_NEAR(glm::distance(parent->transform().TransformPoint(parent->transform().InverseTransformPoint(p)), p),
              0.0f, 1e-4f);
  EXPECT_EQ(child->transform().lossyScale(), Vec3(2, 2, 2));
  child->transform().SetPosition({4, 0, 0});
  // Setting a world position stores it in parent space: 4 / 2 = 2.
  EXPECT_EQ(child->transform().localPosition(), Vec3(2, 0, 0));
}

TEST(TransformTest, FindSiblingIndexAndCycleRefusal) {
  Engine e;
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b", &a->transform());
  auto* c = GameObject::Create("c", &b->transform());
  auto* b2 = GameObject::Create("b2", &a->transform());
  EXPECT_EQ(a->transform().Find("b/c"), &c->transform());
  EXPECT_EQ(a->transform().Find("b/x"), nullptr);
  EXPECT_EQ(b2->transform().GetSiblingIndex(), 1);
  b2->transform().SetAsFirstSibling();
  EXPECT_EQ(b2->transform().GetSiblingIndex(), 0);
  LogCapture cap;
  a->transform().SetParent(&c->transform());  // would make a cycle: refused
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(cap.Count("cannot become a child"), 1);
  EXPECT_EQ(c->Path(), "a/b/c");
}

TEST(HandleTest, StaleHandlesReadNullAndNeverSeeANewerObject) {
  // Declared outside the engine's scope so the last check can read it after the engine is gone.
  Ref<GameObject> stale;
  {
    Engine e;
    auto* g = GameObject::Create("old");
    stale = g;
    EXPECT_EQ(stale.Get(), g);
    Destroy(g);
    e.Step(1.0 / 64.0);
    EXPECT_FALSE(stale);
    auto* fresh = GameObject::Create("new");  // may reuse the slot
    EXPECT_FALSE(stale);
    EXPECT_NE(stale.Get(), fresh);
  }
  EXPECT_FALSE(stale);
}
