// Clocks, the seeded generator and transform maths.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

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
  EXPECT_EQ(child->transform().position(), Vec3(2, 0, -400));
  parent->transform().SetPosition({0, 0, 0});  // moving the parent moves the child
  EXPECT_EQ(child->transform().position(), Vec3(2, 0, 0));
  Vec3 p(5, 1, -3);
  EXPECT_NEAR(
      glm::distance(parent->transform().TransformPoint(parent->transform().InverseTransformPoint(p)), p),
      0.0f, 1e-4f);
  EXPECT_EQ(child->transform().lossyScale(), Vec3(2, 2, 2));
  child->transform().SetPosition({4, 0, 0});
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

// Children taken away leave holes that are closed lazily; whatever mix of detaches, destroys, moves
// and additions came before, every read (count, GetChild, sibling index, the list, Find) sees the
// order a plain list would have. Runs of changes without reads in between, from the front, the back
// and the middle, are what the holes have to survive.
TEST(TransformTest, ChildOrderStaysRightThroughManyDetachesMovesAndDestroys) {
  Engine e;
  Transform& parent = GameObject::Create("Parent")->transform();
  Transform& elsewhere = GameObject::Create("Elsewhere")->transform();
  std::vector<Transform*> model;
  int made = 0;
  auto add = [&] {
    Transform* t = &GameObject::Create("c" + std::to_string(made++), &parent)->transform();
    model.push_back(t);
  };
  auto check = [&](const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(parent.childCount(), static_cast<int>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(parent.GetChild(static_cast<int>(i)), model[i]);
      EXPECT_EQ(model[i]->GetSiblingIndex(), static_cast<int>(i));
    }
    EXPECT_EQ(parent.children(), model);
    if (!model.empty()) {
      EXPECT_EQ(parent.Find(model.back()->gameObject().name), model.back());
    }
  };
  for (int i = 0; i < 64; ++i) add();
  check("built");

  std::mt19937 rng(7);
  auto pick = [&] { return static_cast<size_t>(rng() % model.size()); };
  for (int round = 0; round < 300; ++round) {
    const int run = 1 + static_cast<int>(rng() % 6);  // changes before the next read
    for (int k = 0; k < run; ++k) {
      const unsigned op = rng() % 8;
      if (model.size() < 4 || op == 0) {
        add();
      } else if (op == 1) {  // the first child, as a loop emptying the list from the front does
        model.front()->SetParent(&elsewhere);
        model.erase(model.begin());
      } else if (op == 2) {  // the last one
        model.back()->SetParent(&elsewhere);
        model.pop_back();
      } else if (op == 3) {
        const size_t i = pick();
        model[i]->SetParent(&elsewhere);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (op == 4) {  // destroyed at the end of the frame
        const size_t i = pick();
        Destroy(&model[i]->gameObject());
        e.Step(1.0 / 64.0);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (op == 5) {
        const size_t from = pick(), to = pick();
        Transform* t = model[from];
        t->SetSiblingIndex(static_cast<int>(to));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), t);
      } else if (op == 6 && elsewhere.childCount() > 0) {  // one comes back, last
        Transform* t = elsewhere.GetChild(0);
        t->SetParent(&parent);
        model.push_back(t);
      } else {
        add();
      }
    }
    check("round " + std::to_string(round));
  }

  // Everything destroyed in one frame while the parent stays, then the list is used again.
  for (Transform* t : model) Destroy(&t->gameObject());
  e.Step(1.0 / 64.0);
  model.clear();
  check("all destroyed");
  add();
  add();
  check("refilled");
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
