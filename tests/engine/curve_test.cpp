/*
 * Checks keyframed curves against values worked out by hand, then their way through content files.
 * The evaluation tests share one sample curve and ask for values at the keys, between them and
 * beyond both ends, in the clamped and the extended form. Editing tests hold the curve to sorted
 * keys with one key per time, which the search for a segment builds on. The last test sends a
 * curve through a prefab file, the JSON writer and a copy of the object, with one Fields method
 * serving both reading and writing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/core/Curve.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/JsonWriter.h"
#include "engine/data/SceneLoader.h"

namespace engine {
namespace {

// Three keys with uneven spacing and tangents that differ on each side of the middle key.
AnimationCurve Sample() {
  // A key is time, value, in-tangent, out-tangent. The middle key arrives with slope 0.5 and
  // leaves with -1, so mixing up the two sides changes the results.
  return AnimationCurve({{0, 1, -1, 2}, {2, 3, 0.5f, -1}, {5, -2, 4, 3}});
}

TEST(CurveEvaluate, PassesThroughEveryKey) {
  const AnimationCurve c = Sample();
  for (const Keyframe& k : c.keys()) {
    EXPECT_FLOAT_EQ(c.Evaluate(k.time), k.value) << "t = " << k.time;
    EXPECT_FLOAT_EQ(c.EvaluateUnclamped(k.time), k.value) << "t = " << k.time;
  }
}

TEST(CurveEvaluate, BetweenKeysFollowsTheHermiteSegment) {
  const AnimationCurve c = Sample();
  // Halfway through a segment the Hermite basis is h00 = h01 = 1/2, h10 = 1/8, h11 = -1/8;
  // a quarter of the way h00 = 27/32, h10 = 9/64, h01 = 5/32, h11 = -3/64.
  struct Case {
    float t;
    float expected;
  };
  // The first row adds up to 0.5 + 0.5 + 1.5 - 0.125 = 2.375. Tangents are slopes per unit of
  // time, so without the factor for the segment's length the results would be off.
  const Case cases[] = {
      // First segment: 0..2, v 1 → 3, out 2, in 0.5 (tangents scaled by the length, 2).
      {1.0f, 0.5f * 1 + 0.125f * 2 * 2 + 0.5f * 3 - 0.125f * 2 * 0.5f},
      {0.5f, 27.0f / 32 * 1 + 9.0f / 64 * 2 * 2 + 5.0f / 32 * 3 - 3.0f / 64 * 2 * 0.5f},
      // Second segment: 2..5, v 3 → -2, out -1, in 4 (length 3).
      {3.5f, 0.5f * 3 + 0.125f * 3 * -1 + 0.5f * -2 - 0.125f * 3 * 4},
      {2.75f, 27.0f / 32 * 3 + 9.0f / 64 * 3 * -1 + 5.0f / 32 * -2 - 3.0f / 64 * 3 * 4},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << "t = " << k.t;
    EXPECT_NEAR(c.EvaluateUnclamped(k.t), k.expected, 1e-5f) << "t = " << k.t;
  }
}

TEST(CurveEvaluate, OutsideTheKeysClampedOrExtended) {
  const AnimationCurve c = Sample();
  struct Case {
    float t;
    float clamped;
    float unclamped;
  };
  // At t = 10 the curve is 5 past its last key, so the extended value is -2 + 5 * 3 = 13 while the
  // clamped one stays at -2.
  const Case cases[] = {
      {-1, 1, 1 + -1 * -1.0f},  // before: along the first key's in-tangent (-1)
      {-4, 1, 1 + -4 * -1.0f},
      {6, -2, -2 + 1 * 3.0f},  // after: along the last key's out-tangent (3)
      {10, -2, -2 + 5 * 3.0f},
  };
  for (const Case& k : cases) {
    EXPECT_FLOAT_EQ(c.Evaluate(k.t), k.clamped) << "t = " << k.t;
    EXPECT_FLOAT_EQ(c.EvaluateUnclamped(k.t), k.unclamped) << "t = " << k.t;
  }
}

TEST(CurveShapes, LinearEaseInOutAndConstant) {
  // From (1, 10) to (3, 20) the slope is 5, so t = 1.5 gives 12.5, and t = 0 gives 5 when extended
  // but 10 when clamped.
  const AnimationCurve line = AnimationCurve::Linear(1, 10, 3, 20);
  EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 12.5f);
  EXPECT_FLOAT_EQ(line.Evaluate(2.5f), 17.5f);
  EXPECT_FLOAT_EQ(line.Evaluate(0), 10);
  EXPECT_FLOAT_EQ(line.EvaluateUnclamped(0), 5) << "a line goes on as a line";
  EXPECT_FLOAT_EQ(line.EvaluateUnclamped(4), 25);

  // Over a length of 2, t = 0.5 is a quarter of the way. Both ends have slope 0, so the extended
  // form stays flat too.
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.15625f);  // smoothstep(1/4) = 3/16 - 2/64
  EXPECT_FLOAT_EQ(ease.Evaluate(1), 0.5f);
  EXPECT_FLOAT_EQ(ease.Evaluate(1.5f), 0.84375f);
  EXPECT_FLOAT_EQ(ease.EvaluateUnclamped(-3), 0) << "flat ends stay flat";
  EXPECT_FLOAT_EQ(ease.EvaluateUnclamped(7), 1);

  const AnimationCurve flat = AnimationCurve::Constant(0, 4, 2.5f);
  for (float t : {-1.0f, 0.0f, 1.3f, 4.0f, 9.0f}) {
    EXPECT_FLOAT_EQ(flat.Evaluate(t), 2.5f);
    EXPECT_FLOAT_EQ(flat.EvaluateUnclamped(t), 2.5f);
  }
}

TEST(CurveEvaluate, EdgeCases) {
  EXPECT_EQ(AnimationCurve().Evaluate(3), 0) << "no keys";
  const AnimationCurve one({{2, 7, 1, -2}});
  EXPECT_FLOAT_EQ(one.Evaluate(0), 7);
  EXPECT_FLOAT_EQ(one.Evaluate(5), 7);
  // A single key has no segment, yet its tangents still count: 7 - 2 * 1 = 5 before it and 7 + 3 *
  // -2 = 1 after it.
  EXPECT_FLOAT_EQ(one.EvaluateUnclamped(0), 7 - 2 * 1.0f);
  EXPECT_FLOAT_EQ(one.EvaluateUnclamped(5), 7 + 3 * -2.0f);
  // An infinite tangent makes the segment a step.
  const float inf = std::numeric_limits<float>::infinity();
  // Put into the Hermite formula, an infinite tangent would give infinity or NaN, so the segment
  // holds 1 until the next key's time is reached.
  const AnimationCurve step({{0, 1, 0, inf}, {1, 5, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1);
  EXPECT_FLOAT_EQ(step.Evaluate(1), 5);
}

TEST(CurveKeys, AddKeyKeepsTimeOrder) {
  AnimationCurve c;
  // The return value is the index the key ended up at: time 0 goes in front of time 2, and time 1
  // between them at index 1.
  EXPECT_EQ(c.AddKey(2, 20), 0);
  EXPECT_EQ(c.AddKey(0, 0), 0);
  EXPECT_EQ(c.AddKey(1, 10), 1);
  EXPECT_EQ(c.AddKey(1, 11), 1) << "a key at an existing time replaces it";
  ASSERT_EQ(c.length(), 3);
  EXPECT_FLOAT_EQ(c[1].value, 11);
  c.RemoveKey(0);
  EXPECT_FLOAT_EQ(c[0].time, 1);
  // An index past the end is ignored, so the two remaining keys stay.
  c.RemoveKey(7);
  EXPECT_EQ(c.length(), 2);
  const AnimationCurve unsorted({{3, 30, 0, 0}, {1, 10, 0, 0}});
  EXPECT_FLOAT_EQ(unsorted[0].time, 1);
}

// A component with a curve field, to read and write it in content form.
class Falloff : public Component {
  ENGINE_COMPONENT(Falloff)

 public:
  AnimationCurve damage;
  void Fields(FieldVisitor& v) override { v("damage", damage); }
};

TEST(CurveFields, ContentWritesKeysAsArrays) {
  Engine e;
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("curve_test_" + std::to_string(::getpid()));
  fs::create_directories(root);
  {
    // The inner block closes the stream, so the text is on disk before LoadPrefab reads it. The
    // keys are written with time 4 ahead of time 0 to show the sorting.
    std::ofstream f(root / "falloff.json");
    f << R"({"objects": [{"name": "Shot", "components": [
          {"type": "Falloff", "damage": {"keys": [[4, 0, -1, 0], [0, 10, 0, -2.5]]}}]}]})";
  }
  ComponentRegistry registry;
  registry.Register<Falloff>();
  LoadContext ctx(root.string(), registry);
  GameObject* prefab = LoadPrefab("falloff.json", ctx);
  // The files can go at once, as the loaded prefab lives in memory. Removing them ahead of the
  // assertion also cleans up when the load failed.
  fs::remove_all(root);
  ASSERT_NE(prefab, nullptr) << (ctx.errors.empty() ? "" : ctx.errors.front());
  const AnimationCurve& curve = prefab->GetComponent<Falloff>()->damage;
  ASSERT_EQ(curve.length(), 2);
  EXPECT_FLOAT_EQ(curve[0].time, 0) << "sorted by time";
  EXPECT_FLOAT_EQ(curve[0].outTangent, -2.5f);
  EXPECT_FLOAT_EQ(curve[1].inTangent, -1);
  // Halfway between the keys: 5 - 1.25 + 0.5 = 4.25.
  EXPECT_FLOAT_EQ(curve.Evaluate(2), 0.5f * 10 + 0.125f * 4 * -2.5f - 0.125f * 4 * -1);

  nlohmann::ordered_json out;
  JsonWriter writer(out);
  prefab->GetComponent<Falloff>()->Fields(writer);
  // The writer gives the keys in sorted order, not in the order of the file.
  EXPECT_EQ(out.dump(), R"({"damage":{"keys":[[0.0,10.0,0.0,-2.5],[4.0,0.0,-1.0,0.0]]}})");

  GameObject* copy = Instantiate(*prefab);
  EXPECT_FLOAT_EQ(copy->GetComponent<Falloff>()->damage.Evaluate(1), curve.Evaluate(1));
}

}  // namespace
}  // namespace engine
