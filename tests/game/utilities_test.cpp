// Shared maths and fades: decay smoothing, the parabolic arc, random picks and
// shuffles, and the timed tint-alpha fade on stepped game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/core/GameManager.h"
#include "game/util/BramoShaderUtilities.h"
#include "game/util/BramoUtilities.h"

using namespace engine;
using game::BramoUtilities;
using game::GameManager;

namespace {

// A power of two has an exact binary value, so stepped frames add up without rounding: 64 of them
// make exactly one second.
constexpr double kDt = 1.0 / 64.0;

TEST(UtilitiesDecay, ApproachesExponentiallyAndSnapsWhenClose) {
  // The share of the gap closed depends only on speed times time: 5 * 0.1 = 0.5, so 1 - e^-0.5 =
  // 0.3935 of the way from 0 to 10.
  EXPECT_NEAR(BramoUtilities::Decay(0.0f, 10.0f, 5.0f, 0.1f), 10.0f * (1.0f - std::exp(-0.5f)), 1e-5f);
  EXPECT_NEAR(BramoUtilities::Decay(0.0f, 10.0f, 5.0f, 0.1f), 3.935f, 1e-3f);
  // Within the float tolerance the result is `to` itself, bit for bit.
  const float to = 1000.0f;
  // The nearest float below 1000 is about 0.00006 away. With zero time the exponential alone would
  // return `from`, so getting `to` back shows the snap at work.
  const float from = std::nextafter(to, 0.0f);
  EXPECT_EQ(BramoUtilities::Decay(from, to, 5.0f, 0.0f), to);
  EXPECT_EQ(BramoUtilities::Decay(-3.0f, -3.0f, 5.0f, 0.1f), -3.0f);
  // No time: no move; a huge step lands on the target, never beyond it.
  EXPECT_EQ(BramoUtilities::Decay(2.0f, 8.0f, 5.0f, 0.0f), 2.0f);
  // e^-5000 underflows to zero, leaving nothing of the gap.
  EXPECT_EQ(BramoUtilities::Decay(2.0f, 8.0f, 5.0f, 1000.0f), 8.0f);
  // Negative time has to count as no time: put straight into the exponential, it would push the
  // value away from the target, to 8 - 6 * e^5, about -882.
  EXPECT_EQ(BramoUtilities::Decay(2.0f, 8.0f, 5.0f, -1.0f), 2.0f);
}

TEST(UtilitiesDecay, IsFrameRateIndependent) {
  float fine = 0, coarse = 0;
  // Both loops cover one second. The remaining gap shrinks by e^(-3/64) 64 times or by e^(-3/16)
  // 16 times, and both products are e^-3. A plain lerp by speed * dt would drift apart instead, to
  // about 9.54 and 9.64.
  for (int i = 0; i < 64; ++i) fine = BramoUtilities::Decay(fine, 10.0f, 3.0f, 1.0f / 64);
  for (int i = 0; i < 16; ++i) coarse = BramoUtilities::Decay(coarse, 10.0f, 3.0f, 1.0f / 16);
  EXPECT_NEAR(fine, 10.0f * (1.0f - std::exp(-3.0f)), 1e-3f);
  EXPECT_NEAR(fine, coarse, 1e-3f);
}

TEST(UtilitiesDecay, VectorFormWorksPerComponent) {
  // The three components cover a rise, a value already at its target, and a fall through zero: z
  // ends at 1 - 2 * 0.3935, about 0.213.
  const Vec3 r = BramoUtilities::Decay(Vec3(0, 5, 1), Vec3(10, 5, -1), 5.0f, 0.1f);
  EXPECT_NEAR(r.x, 3.9347f, 1e-4f);
  EXPECT_EQ(r.y, 5.0f);
  EXPECT_NEAR(r.z, 1.0f - 2.0f * (1.0f - std::exp(-0.5f)), 1e-5f);
}

TEST(UtilitiesParabolicLerp, RisesHalfTheHeightAtTheMiddleAndMeetsBothEnds) {
  struct Case {
    Vec3 start, end;
    float height, t;
    Vec3 expected;
  };
  // The expected points follow the straight line plus an arc of 2 * height * t * (1 - t) on y. For
  // height 2 at t = 0.25 that is 2 * 2 * 0.1875 = 0.75 on top of the line's 1.5. For height 4 at t
  // = 1.5 it is 8 * 1.5 * -0.5 = -6, while x stays at the end point.
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 4, 0.5f, {5, 2, 0}},
      {{0, 0, 0}, {10, 0, 0}, 4, 1.0f, {10, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, 4, 0.0f, {0, 0, 0}},
      {{0, 1, 0}, {0, 3, 8}, 2, 0.25f, {0, 1.5f + 0.75f, 2}},
      // Past the end the line is clamped but the arc is not: it keeps falling.
      {{0, 0, 0}, {10, 0, 0}, 4, 1.5f, {10, -6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t = " << c.t);
    const Vec3 p = BramoUtilities::ParabolicLerp(c.start, c.end, c.height, c.t);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
  }
}

class UtilitiesRandomTest : public ::testing::Test {
 protected:
  Engine e;
  // The fixed seed makes every run draw the same numbers, so the statistical bounds below either
  // hold each time or fail each time.
  void SetUp() override { Random::InitState(1234); }
};

TEST_F(UtilitiesRandomTest, EmptyListsGiveNothingAndStayEmpty) {
  std::vector<GameObject*> none;
  EXPECT_EQ(BramoUtilities::GetRandom(none), nullptr);
  EXPECT_EQ(BramoUtilities::PopRandom(none), nullptr);
  EXPECT_TRUE(none.empty());
  std::vector<int> ints;
  // An empty list yields the type's zero value, which a caller can't tell from a stored 0. Check
  // for emptiness first where that matters.
  EXPECT_EQ(BramoUtilities::PopRandom(ints), 0);
  EXPECT_TRUE(ints.empty());
}

TEST_F(UtilitiesRandomTest, GetRandomReachesEveryElementAndOnlyThose) {
  const std::vector<std::string> list = {"cask", "net", "rope"};
  std::map<std::string, int> seen;
  for (int i = 0; i < 300; ++i) ++seen[BramoUtilities::GetRandom(list)];
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [item, n] : seen) {
    EXPECT_NE(std::find(list.begin(), list.end(), item), list.end());
    // Each item is expected 100 times with a standard deviation of about 8, so 60 leaves ample
    // room for chance while still catching a neglected element.
    EXPECT_GT(n, 60) << item;
  }
}

TEST_F(UtilitiesRandomTest, PopRandomTakesEachElementOutOnce) {
  std::vector<int> list = {4, 8, 15, 16, 23};
  std::vector<int> popped;
  while (!list.empty()) {
    const size_t before = list.size();
    popped.push_back(BramoUtilities::PopRandom(list));
    EXPECT_EQ(list.size(), before - 1);
    // The values are all different, so finding none left proves that the element returned is also
    // the one removed.
    EXPECT_EQ(std::count(list.begin(), list.end(), popped.back()), 0);
  }
  std::sort(popped.begin(), popped.end());
  EXPECT_EQ(popped, (std::vector<int>{4, 8, 15, 16, 23}));
}

TEST_F(UtilitiesRandomTest, PopRandomRemovesOneOfEqualElements) {
  // Equal elements tell removal by position from removal by value: the latter would empty the
  // list.
  std::vector<int> list = {7, 7, 7};
  EXPECT_EQ(BramoUtilities::PopRandom(list), 7);
  EXPECT_EQ(list, (std::vector<int>{7, 7}));
}

TEST_F(UtilitiesRandomTest, ShuffleOfOneDoesNothingAndDrawsNothing) {
  std::vector<int> one = {42};
  Random::InitState(99);
  BramoUtilities::Shuffle(one);
  // The value drawn after the shuffle must equal the first one from a fresh seed of 99. Had the
  // shuffle drawn anything, the sequence would have moved on and the two would differ.
  const float next = Random::value();
  Random::InitState(99);
  EXPECT_EQ(Random::value(), next);  // no draw was spent on a list of one
  EXPECT_EQ(one, std::vector<int>{42});
  std::vector<int> empty;
  BramoUtilities::Shuffle(empty);
  EXPECT_TRUE(empty.empty());
}

TEST_F(UtilitiesRandomTest, ShuffleIsAnUnbiasedPermutation) {
  // Every ordering of three elements is equally likely (a biased swap scheme is not).
  std::map<std::vector<int>, int> orders;
  constexpr int kTrials = 6000;
  for (int i = 0; i < kTrials; ++i) {
    std::vector<int> v = {0, 1, 2};
    BramoUtilities::Shuffle(v);
    ++orders[v];
  }
  ASSERT_EQ(orders.size(), 6u);
  // The mean is 1000 per order with a standard deviation of about 29, so 150 is roughly five
  // deviations.
  for (const auto& [order, n] : orders) EXPECT_NEAR(n, kTrials / 6, 150);

  std::vector<int> big(50);
  std::iota(big.begin(), big.end(), 0);
  std::vector<int> shuffled = big;
  BramoUtilities::Shuffle(shuffled);
  // Fifty elements come out in their old order with a chance of 1 in 50!, so this can't
  // realistically fail by luck. Sorting afterwards shows that nothing was lost or doubled.
  EXPECT_NE(shuffled, big);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, big);
}

// Fades need a GameManager to host them, and GameManager's creation writes to the store.
class UtilitiesFadeTest : public ::testing::Test {
 protected:
  // Declared before the engine on purpose: members are built in order and destroyed in reverse, so
  // the store is bound before the engine exists and stays bound until the engine is gone.
  // Unbinding then keeps Prefs from pointing at a dead store in the next test.
  struct BoundStore {
    MemoryStore store;
    BoundStore() { Prefs::Bind(&store); }
    ~BoundStore() { Prefs::Bind(nullptr); }
  } prefs;
  Engine e;
  const Shader* opaque = nullptr;
  const Shader* transparent = nullptr;
  int tint = 0;

  void SetUp() override {
    GameObject::Create("GameManager")->AddComponent<GameManager>();
    opaque = Shader::Find("Toon/Opaque");
    transparent = Shader::Find("Toon/Transparent");
    ASSERT_TRUE(opaque && transparent);
    // The tests compare shader pointers, so the utility has to resolve to the very object found
    // here. A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(game::BramoShaderUtilities::transparentShader(), transparent);
    tint = Shader::PropertyToID("_tint");
    e.Step(kDt);
  }
  MeshRenderer* MakeRenderer(const std::string& name, Material* material) {
    auto* r = GameObject::Create(name)->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(material);
    return r;
  }
  Material* TintedMaterial(const Shader* shader, const Color& c) {
    Material* m = Material::Create(shader, "Hull");
    m->SetColor(tint, c);
    return m;
  }
  // Reads the renderer's property block, because that is where a fade writes its alpha; the
  // material's own tint stays as it was.
  float BlockAlpha(const Renderer& r) const {
    MaterialPropertyBlock block;
    r.GetPropertyBlock(block);
    return block.GetColor(tint).a;
  }
};

TEST_F(UtilitiesFadeTest, FadeToTheCurrentAlphaCallsBackAtOnceAndChangesNothing) {
  MeshRenderer* r = MakeRenderer("Sail", TintedMaterial(transparent, {1, 1, 1, 1}));
  int calls = 0;
  // The callback has to run inside the call itself, since no frame is stepped before the count is
  // checked.
  BramoUtilities::Fade(*r, 1.0f, 2.0f, [&](Renderer& done) {
    EXPECT_EQ(&done, r);
    ++calls;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(r->HasPropertyBlock());
  e.Run(4, kDt);
  EXPECT_EQ(calls, 1);
}

TEST_F(UtilitiesFadeTest, FadeFromOneToZeroOverTwoSecondsCallsBackAfterTwoSeconds) {
  MeshRenderer* r = MakeRenderer("Sail", TintedMaterial(transparent, {0.2f, 0.4f, 0.6f, 1}));
  double calledAt = -1;
  const double start = Time::timeAsDouble();
  BramoUtilities::Fade(*r, 0.0f, 2.0f, [&](Renderer&) { calledAt = Time::timeAsDouble(); });
  EXPECT_LT(BlockAlpha(*r), 1.0f);  // the first step is taken in the frame of the call

  e.RunFor(1.0, kDt);
  // The alpha moves 1/128 per frame. With the step taken in the call, 65 steps have run by now,
  // giving 1 - 65/128 = 0.492, within the tolerance of two steps.
  EXPECT_NEAR(BlockAlpha(*r), 0.5f, 1.0f / 64);
  MaterialPropertyBlock block;
  r->GetPropertyBlock(block);
  const Color mid = block.GetColor(tint);
  EXPECT_FLOAT_EQ(mid.r, 0.2f);
  EXPECT_FLOAT_EQ(mid.g, 0.4f);
  EXPECT_FLOAT_EQ(mid.b, 0.6f);
  // The negative start value means the callback has not run yet.
  EXPECT_LT(calledAt, 0);

  e.RunFor(1.25, kDt);
  ASSERT_GE(calledAt, 0);
  EXPECT_NEAR(calledAt - start, 2.0, 2 * kDt);
  EXPECT_EQ(BlockAlpha(*r), 0.0f);
}

TEST_F(UtilitiesFadeTest, AShorterChangeTakesProportionallyLess) {
  MeshRenderer* r = MakeRenderer("Flag", TintedMaterial(transparent, {1, 1, 1, 1}));
  double calledAt = -1;
  const double start = Time::timeAsDouble();
  // The duration is the time for a full change from 0 to 1, so a change of 0.25 at 2 seconds takes
  // 0.25 * 2 = 0.5 seconds.
  BramoUtilities::Fade(*r, 0.75f, 2.0f, [&](Renderer&) { calledAt = Time::timeAsDouble(); });
  e.RunFor(1.0, kDt);
  ASSERT_GE(calledAt, 0);
  EXPECT_NEAR(calledAt - start, 0.5, 2 * kDt);
  EXPECT_FLOAT_EQ(BlockAlpha(*r), 0.75f);
}

TEST_F(UtilitiesFadeTest, ZeroDurationSetsTheEndAlphaAndCallsBackEvenInAFrameWithoutTime) {
  for (float duration : {0.0f, -1.0f}) {
    SCOPED_TRACE(testing::Message() << "duration " << duration);
    MeshRenderer* r = MakeRenderer("Crate", TintedMaterial(transparent, {1, 1, 1, 1}));
    // With zero frame time and zero duration, dividing one by the other would give 0/0, hence the
    // check for NaN below.
    e.Step(0.0);  // no time passes in this frame
    int calls = 0;
    BramoUtilities::Fade(*r, 0.0f, duration, [&](Renderer&) { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(BlockAlpha(*r), 0.0f);
    EXPECT_FALSE(std::isnan(BlockAlpha(*r)));
  }
}

TEST_F(UtilitiesFadeTest, StartsFromThePropertyBlockTintWhenItHasOne) {
  MeshRenderer* r = MakeRenderer("Barrel", TintedMaterial(transparent, {1, 1, 1, 1}));
  MaterialPropertyBlock block;
  // Differs from the material's white in both colour and alpha, so the result shows which of the
  // two the fade started from.
  block.SetColor(tint, {1, 0, 0, 0.5f});
  r->SetPropertyBlock(block);
  double calledAt = -1;
  const double start = Time::timeAsDouble();
  BramoUtilities::Fade(*r, 0.0f, 1.0f, [&](Renderer&) { calledAt = Time::timeAsDouble(); });
  e.RunFor(1.0, kDt);
  ASSERT_GE(calledAt, 0);
  EXPECT_NEAR(calledAt - start, 0.5, 2 * kDt);  // only half the way to go
  r->GetPropertyBlock(block);
  EXPECT_EQ(block.GetColor(tint), Color(1, 0, 0, 0));
}

TEST_F(UtilitiesFadeTest, AnOpaqueRendererGetsItsOwnTransparentCopyOthersKeepTheirMaterial) {
  Material* hull = TintedMaterial(opaque, {0.3f, 0.3f, 0.3f, 1});
  // A second property, unrelated to the fade, shows that the copy takes over the material's other
  // values along with the tint.
  const int shade = Shader::PropertyToID("_shadeColor");
  hull->SetColor(shade, {0.1f, 0.2f, 0.3f, 1});
  MeshRenderer* fading = MakeRenderer("Mast", hull);
  MeshRenderer* other = MakeRenderer("Deck", hull);
  Material* glass = TintedMaterial(transparent, {1, 1, 1, 1});
  MeshRenderer* already = MakeRenderer("Window", glass);

  BramoUtilities::Fade(*fading, 0.0f, 1.0f);
  BramoUtilities::Fade(*already, 0.0f, 1.0f);

  EXPECT_EQ(fading->sharedMaterial(), hull);
  EXPECT_EQ(hull->shader(), opaque);
  Material* own = fading->renderMaterial();
  ASSERT_NE(own, hull);
  EXPECT_EQ(own->shader(), transparent);
  // The copy must take its queue from the new shader; keeping the opaque one would draw it at the
  // wrong point in the frame.
  EXPECT_EQ(own->renderQueue(), transparent->renderQueue());
  EXPECT_EQ(own->GetColor(shade), Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(own->GetColor(tint), Color(0.3f, 0.3f, 0.3f, 1));
  EXPECT_EQ(other->renderMaterial(), hull);
  EXPECT_EQ(already->renderMaterial(), glass);
  EXPECT_FALSE(already->hasMaterialInstance());

  // A second fade on the same renderer reuses its copy.
  const size_t materials = MaterialLibrary::Current().count();
  // No frame has been stepped, so the first fade is still under way when this one starts. An
  // unchanged material count shows that no further copy was made.
  BramoUtilities::Fade(*fading, 1.0f, 1.0f);
  EXPECT_EQ(fading->renderMaterial(), own);
  EXPECT_EQ(MaterialLibrary::Current().count(), materials);
}

// Starts a fade and is gone before it ends.
class FadeStarter : public Component {
  ENGINE_COMPONENT(FadeStarter)

 public:
  Ref<Renderer> target;
  int* calls = nullptr;
  void Start() override {
    // The pointer is captured by value because the callback runs after this component is
    // destroyed; capturing `this` would leave it reading freed memory. The counter itself belongs
    // to the test and outlives the fade.
    BramoUtilities::Fade(*target, 0.0f, 0.5f, [c = calls](Renderer&) { ++*c; });
  }
};

TEST_F(UtilitiesFadeTest, AFadeOutlivesTheComponentThatStartedIt) {
  MeshRenderer* r = MakeRenderer("Sail", TintedMaterial(transparent, {1, 1, 1, 1}));
  int calls = 0;
  GameObject* starterObject = GameObject::Create("Starter");
  // Kept inactive until both fields are set, so that Start can't run with an empty target.
  starterObject->SetActive(false);
  auto* starter = starterObject->AddComponent<FadeStarter>();
  starter->target = r;
  starter->calls = &calls;
  starterObject->SetActive(true);
  // Start runs in this frame and launches the fade; the starter is then destroyed with most of the
  // half second still to go.
  e.Step(kDt);
  engine::Destroy(starterObject);
  e.RunFor(1.0, kDt);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(BlockAlpha(*r), 0.0f);
}

TEST_F(UtilitiesFadeTest, AFadeWhoseRendererIsDestroyedStopsWithoutCallingBack) {
  MeshRenderer* r = MakeRenderer("DoomedSail", TintedMaterial(transparent, {1, 1, 1, 1}));
  int calls = 0;
  BramoUtilities::Fade(*r, 0.0f, 1.0f, [&](Renderer&) { ++calls; });
  e.Step(kDt);
  engine::Destroy(&r->gameObject());
  LogCapture cap;
  // Runs past the one second the fade would have needed, so a late callback would show up in the
  // count.
  e.RunFor(1.5, kDt);
  EXPECT_EQ(calls, 0);
  // Exactly one line naming the object: the fade reports the loss once and ends, rather than
  // logging again in every remaining frame.
  EXPECT_EQ(cap.Count("DoomedSail"), 1);
}

}  // namespace
