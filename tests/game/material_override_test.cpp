// Material overrides, ambiance and colour boxes: per-renderer property blocks, the
// opaque/transparent switch while fading, property tweens and hit flashes on stepped game
// time, the global sky and fog properties, and the debug signal colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/tween/Tween.h"
#include "game/util/AmbianceManager.h"
#include "game/util/BramoMaterialOverrider.h"
#include "game/util/BramoShaderUtilities.h"
#include "game/util/ColorBoxController.h"
#include "game/util/ColorOverride.h"

using namespace engine;
using game::AmbianceManager;
using game::BramoMaterialOverrider;
using game::BramoShaderUtilities;
using game::ColorBoxController;
using game::ColorOverride;
using Toon = game::BramoShaderUtilities::BramoToonKeywords;
using Pass = game::BramoShaderUtilities::BramoPassKeywords;

namespace {

// A power of two, so repeated steps add up exactly in binary: 0.5 s is 32 steps and 0.25 s is 16.
// The midpoint checks below rely on landing on those times.
constexpr double kDt = 1.0 / 64.0;

// Compares channel by channel with gtest's tolerance of 4 ULPs, so a failure names the channel
// that differs and rounding in a blend does not trip it.
void ExpectColorEq(const Color& actual, const Color& expected) {
  EXPECT_FLOAT_EQ(actual.r, expected.r);
  EXPECT_FLOAT_EQ(actual.g, expected.g);
  EXPECT_FLOAT_EQ(actual.b, expected.b);
  EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// Every float and vector of a material, to prove a setter left it alone.
struct Snapshot {
  // Entries keep the order in which the material lists them, and equality compares that order too.
  // A setter that added, removed or reordered a property would therefore show up, not just one
  // that changed a value.
  std::vector<std::pair<int, float>> floats;
  std::vector<std::pair<int, Vec4>> vectors;
  std::vector<std::pair<int, std::string>> textures;
  // Compared by pointer, so a material moved to another shader counts as changed even when its
  // values are the same.
  const Shader* shader = nullptr;
  explicit Snapshot(const Material& m) : shader(m.shader()) {
    for (const auto& f : m.values().floats()) floats.emplace_back(f.id, f.value);
    for (const auto& v : m.values().vectors()) vectors.emplace_back(v.id, v.value);
    for (const auto& t : m.values().textures()) textures.emplace_back(t.id, t.name);
  }
  bool operator==(const Snapshot& o) const {
    if (shader != o.shader || floats != o.floats || textures != o.textures) return false;
    // Must come before the loop, which indexes both lists with the same i.
    if (vectors.size() != o.vectors.size()) return false;
    for (size_t i = 0; i < vectors.size(); ++i) {
      // Compared exactly, without a tolerance: the claim is that nothing was written, so even a
      // rounding difference counts.
      const Vec4 &a = vectors[i].second, &b = o.vectors[i].second;
      if (vectors[i].first != o.vectors[i].first || a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w)
        return false;
    }
    return true;
  }
};

// Each test gets a fresh engine, then builds a renderer with a known material and adds the
// overrider last. That order matters because the overrider takes its starting values, and the
// material it clones, from the renderer when it is created.
class MaterialOverrideTest : public ::testing::Test {
 protected:
  Engine e;
  const Shader* opaque = nullptr;
  const Shader* transparent = nullptr;

  void SetUp() override {
    opaque = Shader::Find("Shader Graphs/Toon-v4");
    transparent = Shader::Find("Shader Graphs/Toon-v4-Transparent");
    ASSERT_TRUE(opaque && transparent);
    // The tests compare shader pointers taken from Shader::Find with what the overrider uses, so
    // both must name the same two objects. If they do not, the test stops here rather than failing
    // later in a confusing way.
    ASSERT_EQ(BramoShaderUtilities::opaqueShader(), opaque);
    ASSERT_EQ(BramoShaderUtilities::transparentShader(), transparent);
    e.Step(kDt);
  }

  // Sets known values that later tests repeat as literals, such as the tint (0.2, 0.4, 0.6, 1)
  // that the tint tween starts from. Outline thickness is not set here, so the 0.15 expected after
  // creation does not come from this helper.
  Material* HullMaterial(const Shader* shader) {
    Material* m = Material::Create(shader, "Hull");
    m->SetColor(Toon::tint, {0.2f, 0.4f, 0.6f, 1});
    m->SetFloat(Toon::exposure, 1.5f);
    m->SetFloat(Toon::alpha, 1.0f);
    return m;
  }
  MeshRenderer* MakeRenderer(Material* material, const std::string& name = "Captain") {
    auto* r = GameObject::Create(name)->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(material);
    return r;
  }
  // Call this after the material and any property block are in place, since creation reads them.
  static BramoMaterialOverrider* Overrider(Renderer& r) {
    return r.gameObject().AddComponent<BramoMaterialOverrider>();
  }
  // Reads through a fresh local block, so the result is what the renderer holds at that moment and
  // not what the overrider remembers.
  static float BlockFloat(const Renderer& r, int id) {
    MaterialPropertyBlock block;
    r.GetPropertyBlock(block);
    return block.GetFloat(id);
  }
  static Color BlockColor(const Renderer& r, int id) {
    MaterialPropertyBlock block;
    r.GetPropertyBlock(block);
    return block.GetColor(id);
  }
  // The limit is in game seconds, so 2.0 allows 128 steps before a tween that never finishes is
  // reported. The assertion inside returns from this helper alone; the calling test carries on
  // after a failure.
  void StepUntilInactive(TweenHandle h, double limit) {
    for (double t = 0; h.IsActive() && t < limit; t += kDt) e.Step(kDt);
    ASSERT_FALSE(h.IsActive());
  }
};

TEST_F(MaterialOverrideTest, CreationReadsTheSharedValuesAndMakesATransparentClone) {
  Material* hull = HullMaterial(opaque);
  // An unusual queue on the source, so that the clone's kTransparent below proves the queue is set
  // for the new shader and not carried over from the hull.
  hull->SetRenderQueue(render_queue::kGeometry + 5);
  MeshRenderer* r = MakeRenderer(hull);
  // The override is put on the renderer before the overrider exists. Had creation started from an
  // empty block, the first setter would wipe this outline colour.
  MaterialPropertyBlock existing;
  existing.SetColor(Pass::outlineColor, {1, 0, 0, 1});
  r->SetPropertyBlock(existing);

  BramoMaterialOverrider* o = Overrider(*r);
  // The remembered values come from the shared material: alpha 1, exposure 1.5 and the hull tint.
  // Tweens use them as their starting points.
  EXPECT_EQ(o->overriddenRenderer.Get(), r);
  EXPECT_FLOAT_EQ(o->currentAlpha, 1.0f);
  EXPECT_FLOAT_EQ(o->currentExposure, 1.5f);
  ExpectColorEq(o->currentTint, {0.2f, 0.4f, 0.6f, 1});
  EXPECT_FLOAT_EQ(o->currentOutlineThickness, 0.15f);

  EXPECT_EQ(o->opaqueMaterial.Get(), hull);
  ASSERT_TRUE(o->transparentMaterial);
  // The clone keeps the hull's tint and exposure but has its own name, shader and queue, so the
  // switch changes how the renderer is drawn without changing its look.
  const Material& clone = *o->transparentMaterial;
  EXPECT_EQ(clone.name, "Hull_clone");
  EXPECT_EQ(clone.shader(), transparent);
  EXPECT_EQ(clone.renderQueue(), render_queue::kTransparent);
  ExpectColorEq(clone.GetColor(Toon::tint), {0.2f, 0.4f, 0.6f, 1});
  EXPECT_FLOAT_EQ(clone.GetFloat(Toon::exposure), 1.5f);
  EXPECT_EQ(r->sharedMaterial(), hull);  // still opaque until it is faded

  // The block starts from the renderer's overrides and keeps them.
  o->SetExposure(2.0f);
  ExpectColorEq(BlockColor(*r, Pass::outlineColor), {1, 0, 0, 1});
}

TEST_F(MaterialOverrideTest, AnAlreadyTransparentMaterialGetsAnOpaqueCloneAndStaysTransparent) {
  Material* sail = HullMaterial(transparent);
  // Renamed so that the clone's name shows it derives from the source material: "Sail" gives
  // "Sail_clone".
  sail->name = "Sail";
  MeshRenderer* r = MakeRenderer(sail, "Sail");
  BramoMaterialOverrider* o = Overrider(*r);
  EXPECT_EQ(o->transparentMaterial.Get(), sail);
  ASSERT_TRUE(o->opaqueMaterial);
  EXPECT_EQ(o->opaqueMaterial->name, "Sail_clone");
  EXPECT_EQ(o->opaqueMaterial->shader(), opaque);
  EXPECT_EQ(o->opaqueMaterial->renderQueue(), render_queue::kGeometry);
  EXPECT_EQ(r->sharedMaterial(), sail);

  // The material's alpha is already 1, yet the renderer stays transparent until a setter runs.
  // Setting 1 again is enough to move it to the opaque clone, so the switch depends on the value
  // passed and not on a change of value.
  o->SetAlpha(1.0f);
  EXPECT_EQ(r->sharedMaterial(), o->opaqueMaterial.Get());
  // A direct switch brings back the original sail material, without touching alpha.
  o->SwitchShader(BramoMaterialOverrider::ShaderType::Transparent);
  EXPECT_EQ(r->sharedMaterial(), sail);
}

TEST_F(MaterialOverrideTest, FadingSwitchesToTransparentOnTheFirstStepBelowOneAndBackAtOne) {
  Material* hull = HullMaterial(opaque);
  MeshRenderer* r = MakeRenderer(hull);
  BramoMaterialOverrider* o = Overrider(*r);
  Material* clone = o->transparentMaterial.Get();
  // Taken before the fades, so the comparison at the end covers both switches and every step
  // between them.
  const Snapshot before(*hull);

  TweenHandle out = o->AnimateAlpha(0.0f, 1.0f);
  ASSERT_TRUE(out.IsActive());
  EXPECT_EQ(out.Get()->ease(), kDefaultEase);
  EXPECT_EQ(r->sharedMaterial(), hull);  // nothing changes before the tween's first step
  int steps = 0;
  // A one second tween needs about 64 steps; the cap of 200 keeps a tween that never ends from
  // hanging the test.
  while (out.IsActive() && steps < 200) {
    e.Step(kDt);
    ++steps;
    EXPECT_FLOAT_EQ(BlockFloat(*r, Toon::alpha), o->currentAlpha);
    // Checked after every step, so material and alpha must agree within the same frame. A switch
    // one step late would draw a half-faded hull with the opaque shader.
    EXPECT_EQ(r->sharedMaterial(), o->currentAlpha < 1.0f ? clone : hull) << "step " << steps;
    // The very first step has to bring alpha below 1; otherwise the switch on that step would go
    // untested.
    if (steps == 1) {
      EXPECT_LT(o->currentAlpha, 1.0f);
    }
  }
  // Exact comparison: the tween must finish on its end value, not merely close to it. The fade
  // back relies on the same rule, since an alpha of 0.9999 would leave the hull on the transparent
  // clone.
  EXPECT_EQ(o->currentAlpha, 0.0f);
  EXPECT_EQ(r->sharedMaterial(), clone);

  TweenHandle back = o->AnimateAlpha(1.0f, 0.5f);
  // One step into the fade back, alpha has left 0 but is still below 1, so the clone has to stay.
  e.Step(kDt);
  EXPECT_GT(o->currentAlpha, 0.0f);
  EXPECT_EQ(r->sharedMaterial(), clone);
  StepUntilInactive(back, 2.0);
  EXPECT_EQ(o->currentAlpha, 1.0f);
  EXPECT_EQ(r->sharedMaterial(), hull);
  EXPECT_TRUE(Snapshot(*hull) == before);
}

TEST_F(MaterialOverrideTest, SettersWriteThePropertyBlockAndNeverTheSharedMaterial) {
  Material* hull = HullMaterial(opaque);
  MeshRenderer* r = MakeRenderer(hull);
  BramoMaterialOverrider* o = Overrider(*r);
  const Snapshot before(*hull);
  // The clone is watched as well, because the alpha case makes it the renderer's shared material
  // while later setters run.
  const Snapshot cloneBefore(*o->transparentMaterial);

  struct FloatCase {
    const char* what;
    int id;
    std::function<void(float)> set;
    // Left null for pulse, which has no remembered value to compare; the loop skips that check for
    // it.
    std::function<float()> current;  // the remembered value, where there is one
  };
  const std::vector<FloatCase> floats = {
      {"exposure", Toon::exposure, [&](float v) { o->SetExposure(v); }, [&] { return o->currentExposure; }},
      {"outline thickness", Pass::outlineThickness, [&](float v) { o->SetOutlineThickness(v); },
       [&] { return o->currentOutlineThickness; }},
      {"pulse", Toon::pulse, [&](float v) { o->SetPulse(v); }, nullptr},
      {"alpha", Toon::alpha, [&](float v) { o->SetAlpha(v); }, [&] { return o->currentAlpha; }},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.what);
    // 0.625 is exact in binary and differs from the hull's exposure of 1.5 and alpha of 1, so a
    // read that fell through to the material could not pass by accident.
    c.set(0.625f);
    EXPECT_FLOAT_EQ(BlockFloat(*r, c.id), 0.625f);
    // Resolving through the renderer shows that the block's value wins over the material's, which
    // the block alone cannot tell.
    EXPECT_FLOAT_EQ(r->ResolveFloat(c.id), 0.625f);
    if (c.current) {
      EXPECT_FLOAT_EQ(c.current(), 0.625f);
    }
  }

  struct ColorCase {
    const char* what;
    int id;
    std::function<void(const Color&)> set;
  };
  const std::vector<ColorCase> colors = {
      {"tint", Toon::tint, [&](const Color& c) { o->SetTint(c); }},
      {"mask colour", Toon::maskColor, [&](const Color& c) { o->SetMaskColor(c); }},
      {"outline colour", Pass::outlineColor, [&](const Color& c) { o->SetOutlineColor(c); }},
      {"pulse colour", Toon::pulseColor, [&](const Color& c) { o->SetPulseColor(c); }},
  };
  const Color value{0.9f, 0.1f, 0.3f, 0.7f};
  // These run after the alpha case has switched materials, so they also show that block writes
  // still work on the transparent clone.
  for (const ColorCase& c : colors) {
    SCOPED_TRACE(c.what);
    c.set(value);
    ExpectColorEq(BlockColor(*r, c.id), value);
    ExpectColorEq(r->ResolveColor(c.id), value);
  }
  ExpectColorEq(o->currentTint, value);
  // The alpha below 1 moved the renderer onto the clone; neither material took any value.
  EXPECT_EQ(r->sharedMaterial(), o->transparentMaterial.Get());
  // Setters that write the block must not give the renderer a material of its own; SetTexture is
  // the one that does, as the next test shows.
  EXPECT_FALSE(r->hasMaterialInstance());
  EXPECT_TRUE(Snapshot(*hull) == before);
  EXPECT_TRUE(Snapshot(*o->transparentMaterial) == cloneBefore);
}

TEST_F(MaterialOverrideTest, ATextureGoesIntoTheRenderersOwnCopyAndSurvivesTheSwitch) {
  Material* hull = HullMaterial(opaque);
  MeshRenderer* r = MakeRenderer(hull);
  // A second user of the same hull, to catch a texture written into the shared material instead of
  // a private copy.
  MeshRenderer* other = MakeRenderer(hull, "Bandit");
  BramoMaterialOverrider* o = Overrider(*r);
  // Remembered before the change, so the checks do not depend on what the hull's default texture
  // is.
  const std::string sharedTexture = hull->GetTexture(Toon::texture);

  o->SetTexture("planks");
  // Unlike the other setters, this one works through a material instance, so renderMaterial() and
  // sharedMaterial() differ from here on.
  ASSERT_TRUE(r->hasMaterialInstance());
  EXPECT_EQ(r->renderMaterial()->GetTexture(Toon::texture), "planks");
  EXPECT_EQ(hull->GetTexture(Toon::texture), sharedTexture);
  EXPECT_EQ(other->renderMaterial(), hull);

  // The switch replaces the shared material, so the private copy has to be rebuilt or carried
  // over. The renderer must end up with the transparent shader and still show "planks", while the
  // clone keeps the original texture.
  o->SetAlpha(0.5f);
  EXPECT_EQ(r->sharedMaterial(), o->transparentMaterial.Get());
  EXPECT_EQ(r->renderMaterial()->shader(), transparent);
  EXPECT_EQ(r->renderMaterial()->GetTexture(Toon::texture), "planks");
  EXPECT_EQ(o->transparentMaterial->GetTexture(Toon::texture), sharedTexture);

  o->SetTexture("");
  EXPECT_EQ(r->renderMaterial()->GetTexture(Toon::texture), "white");
}

TEST_F(MaterialOverrideTest, FloatTweensRunFromTheCurrentValueThroughTheSetters) {
  MeshRenderer* r = MakeRenderer(HullMaterial(opaque));
  BramoMaterialOverrider* o = Overrider(*r);
  struct Case {
    const char* what;
    int id;
    float start, end;
    // The setter puts the property at its start value and the tween is then created from there, so
    // start reaches the tween only through the overrider's own state, except for pulse.
    std::function<void(float)> set;
    std::function<TweenHandle(float, float)> animate;
  };
  const std::vector<Case> cases = {
      {"exposure", Toon::exposure, 0.5f, 2.5f, [&](float v) { o->SetExposure(v); },
       [&](float to, float d) { return o->AnimateExposure(to, d); }},
      {"outline thickness", Pass::outlineThickness, 0.15f, 0.45f, [&](float v) { o->SetOutlineThickness(v); },
       [&](float to, float d) { return o->AnimateOutlineThickness(to, d); }},
      {"alpha", Toon::alpha, 0.2f, 0.8f, [&](float v) { o->SetAlpha(v); },
       [&](float to, float d) { return o->AnimateAlpha(to, d); }},
      {"pulse", Toon::pulse, 0.25f, 0.75f, [&](float v) { o->SetPulse(v); },
       [&](float, float d) { return o->AnimatePulse(0.25f, 0.75f, d); }},
  };
  // All cases run on one overrider in turn, so each must cope with what the previous ones left
  // behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(c.start);
    TweenHandle h = c.animate(c.end, 1.0f);
    ASSERT_TRUE(h.IsActive());
    // Replaces the default ease before the first step, so that half the time means half the
    // distance: exposure from 0.5 to 2.5 reads 1.5 after 0.5 s.
    h.Get()->SetEase(Ease::Linear);
    e.RunFor(0.5, kDt);
    EXPECT_NEAR(BlockFloat(*r, c.id), (c.start + c.end) / 2, 1e-4f);
    StepUntilInactive(h, 2.0);
    EXPECT_FLOAT_EQ(BlockFloat(*r, c.id), c.end);
  }
}

TEST_F(MaterialOverrideTest, AnimateTintInterpolatesFromTheTintAtTheCall) {
  MeshRenderer* r = MakeRenderer(HullMaterial(opaque));
  BramoMaterialOverrider* o = Overrider(*r);
  // Equal to the tint HullMaterial sets, which is what the overrider remembers when the tween is
  // created.
  const Color from{0.2f, 0.4f, 0.6f, 1.0f};
  const Color to{1.0f, 0.0f, 0.2f, 0.5f};
  TweenHandle h = o->AnimateTint(to, 1.0f);
  h.Get()->SetEase(Ease::Linear);
  // A tint set after the call does not move the start of the blend.
  o->SetTint({0, 1, 0, 1});
  // A quarter of the way, the blend from the captured start gives (0.4, 0.3, 0.5, 0.875). Starting
  // from the green set above would give a red of 0.25 instead.
  e.RunFor(0.25, kDt);
  ExpectColorEq(o->currentTint, Lerp(from, to, 0.25f));
  ExpectColorEq(BlockColor(*r, Toon::tint), Lerp(from, to, 0.25f));
  StepUntilInactive(h, 2.0);
  ExpectColorEq(o->currentTint, to);
}

TEST_F(MaterialOverrideTest, TweensEndWithTheirObject) {
  MeshRenderer* r = MakeRenderer(HullMaterial(opaque));
  BramoMaterialOverrider* o = Overrider(*r);
  TweenHandle tint = o->AnimateTint({1, 0, 0, 1}, 1.0f);
  TweenHandle alpha = o->AnimateAlpha(0.0f, 1.0f);
  // Both tweens are a quarter done, with 0.75 s left to run when their object is destroyed. The
  // handles are kept and asked afterwards, so they must remain usable once their tween has gone.
  e.RunFor(0.25, kDt);
  Destroy(&r->gameObject());
  e.Run(3, kDt);
  EXPECT_FALSE(tint.IsActive());
  EXPECT_FALSE(alpha.IsActive());
}

// One flash setup run at one frame length. wholeSteps says whether delay divides evenly into
// steps: 0.1 / 0.05 is 2, while 0.1 at 1/64 s is 6.4 steps.
struct PulseCase {
  double step;
  int count;
  float delay;
  bool wholeSteps;
};
// gtest finds this by argument-dependent lookup and uses it to name the failing case instead of
// dumping raw bytes.
void PrintTo(const PulseCase& c, std::ostream* os) {
  *os << "step " << c.step << ", count " << c.count << ", delay " << c.delay;
}

class MaterialOverridePulseTest : public MaterialOverrideTest,
                                  public ::testing::WithParamInterface<PulseCase> {};

// The flash restarted in mid-run lasts count * 2 * delay from the second call, to the frame.
TEST_P(MaterialOverridePulseTest, ARestartedFlashRunsItsWholeSequenceFromTheSecondCall) {
  const PulseCase c = GetParam();
  MeshRenderer* r = MakeRenderer(HullMaterial(opaque));
  BramoMaterialOverrider* o = Overrider(*r);

  // The first phase starts inside the call, so the pulse reads 1 before any step has run.
  o->TriggerPulse(c.count, c.delay);
  EXPECT_EQ(BlockFloat(*r, Toon::pulse), 1.0f);
  // Phases alternate on and off, so three delays in, the second off phase begins. This needs a
  // count of at least 2; a single flash would already be over after two delays.
  e.RunFor(3 * c.delay, c.step);  // part way, in an off phase
  EXPECT_EQ(BlockFloat(*r, Toon::pulse), 0.0f);

  // Time is measured from the second call. Whatever remained of the first flash must not shorten
  // or lengthen the new one.
  const double start = Time::timeAsDouble();
  o->TriggerPulse(c.count, c.delay);
  EXPECT_TRUE(o->pulseRoutine);
  EXPECT_EQ(BlockFloat(*r, Toon::pulse), 1.0f);
  // Starts at 1 because the call itself has already raised the pulse; the loop sees just the later
  // changes from 0 to 1.
  int rises = 1;
  float last = 1.0f;
  // Stays negative if the routine never ends within the 1000 steps, which then fails the lower
  // bound below.
  double endedAt = -1;
  for (int i = 0; i < 1000 && endedAt < 0; ++i) {
    e.Step(c.step);
    const float now = BlockFloat(*r, Toon::pulse);
    const double t = Time::timeAsDouble() - start;
    if (now == 1.0f && last == 0.0f) ++rises;
    last = now;
    if (!o->pulseRoutine) endedAt = t;
  }
  EXPECT_EQ(rises, c.count);
  EXPECT_EQ(BlockFloat(*r, Toon::pulse), 0.0f);
  const double expected = c.count * 2.0 * c.delay;
  // The small slack covers the float delay being widened to double and the summed step times.
  EXPECT_GE(endedAt, expected - 1e-6);
  // The whole sequence may overrun by less than one step, not each phase by one. With 1/64 s steps
  // and a 0.1 s delay, 0.6 s is 38.4 steps, so it ends on step 39. Rounding each of the six phases
  // up to 7 steps would take 42 and fail.
  EXPECT_LT(endedAt, expected + c.step);
  // When the delay is a whole number of steps no frame is lost on any phase.
  if (c.wholeSteps) {
    EXPECT_NEAR(endedAt, expected, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, MaterialOverridePulseTest,
                         ::testing::Values(PulseCase{0.05, 3, 0.1f, true},
                                           PulseCase{1.0 / 64, 3, 0.1f, false},
                                           PulseCase{0.05, 2, 0.05f, true},
                                           PulseCase{1.0 / 64, 2, 0.05f, false}));

TEST_F(MaterialOverrideTest, PulseTimesEachOnAndOffPhaseAtExactSteps) {
  MeshRenderer* r = MakeRenderer(HullMaterial(opaque));
  BramoMaterialOverrider* o = Overrider(*r);
  // Three flashes of two 0.1 s phases last 0.6 s, which is exactly the 12 steps sampled, two steps
  // to a phase.
  o->TriggerPulse(3, 0.1f);
  std::vector<float> seen;
  for (int i = 0; i < 12; ++i) {
    e.Step(0.05);
    seen.push_back(BlockFloat(*r, Toon::pulse));
  }
  // Samples are taken after each step, so the raise made by the call at time 0 is not in the list
  // and the first on phase shows a single 1. The last off phase shows three zeros because the
  // sample at 0.6 s, where the routine ends, is also 0.
  EXPECT_EQ(seen, (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(o->pulseRoutine);
}

TEST_F(MaterialOverrideTest, DeactivatingMidFlashPutsThePulseOut) {
  MeshRenderer* r = MakeRenderer(HullMaterial(opaque));
  BramoMaterialOverrider* o = Overrider(*r);
  o->TriggerPulse(2, 0.1f);
  e.Step(0.05);
  ASSERT_EQ(BlockFloat(*r, Toon::pulse), 1.0f);
  // The pulse has to be cleared as part of deactivation: the next check runs without a step.
  // Otherwise the object would come back still lit, with no routine left to put it out.
  r->gameObject().SetActive(false);
  EXPECT_EQ(BlockFloat(*r, Toon::pulse), 0.0f);
  EXPECT_FALSE(o->pulseRoutine);
  r->gameObject().SetActive(true);
  e.RunFor(0.5, 0.05);
  EXPECT_EQ(BlockFloat(*r, Toon::pulse), 0.0f);
}

TEST_F(MaterialOverrideTest, WithoutARendererEverythingIsANoOp) {
  auto* o = GameObject::Create("Empty")->AddComponent<BramoMaterialOverrider>();
  EXPECT_FALSE(o->overriddenRenderer);
  EXPECT_FALSE(o->opaqueMaterial);
  // Nothing can be drawn, but the setter still records the value, as the last check shows. The
  // remaining calls simply have to return, and the flash has to get through its steps without a
  // renderer.
  o->SetAlpha(0.5f);
  o->SetTint({1, 0, 0, 1});
  o->SetTexture("planks");
  o->SwitchShader(BramoMaterialOverrider::ShaderType::Transparent);
  o->TriggerPulse(1, 0.05f);
  e.RunFor(0.2, 0.05);
  EXPECT_FLOAT_EQ(o->currentAlpha, 0.5f);
}

// ---------------------------------------------------------------- ambiance

TEST(AmbianceColorSpace, LinearFromGammaFollowsTheSrgbCurveAndKeepsAlpha) {
  struct Case {
    float gamma, linear;
  };
  // The inputs cover both parts of the curve: 0.04 lies just under the sRGB threshold and is
  // divided by 12.92, while 0.5 and 0.8 go through the power segment. The end points 0 and 1 must
  // map to themselves.
  const Case cases[] = {
      {0.0f, 0.0f}, {0.04f, 0.04f / 12.92f}, {0.5f, 0.2140411f}, {0.8f, 0.6038273f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    // Alpha differs from the colour channels, so converting it by mistake would change 0.3 and be
    // noticed.
    const Color l = game::LinearFromGamma({c.gamma, c.gamma, c.gamma, 0.3f});
    EXPECT_NEAR(l.r, c.linear, 1e-6f);
    EXPECT_NEAR(l.g, c.linear, 1e-6f);
    EXPECT_NEAR(l.b, c.linear, 1e-6f);
    EXPECT_FLOAT_EQ(l.a, 0.3f);
  }
}

class AmbianceTest : public ::testing::Test {
 protected:
  // Binds an in-memory store for the length of a test. The destructor body unbinds before the
  // store member is destroyed, so Prefs is never left pointing at a dead store.
  struct BoundStore {
    MemoryStore store;
    BoundStore() { Prefs::Bind(&store); }
    ~BoundStore() { Prefs::Bind(nullptr); }
  } prefs;
  // Declared after prefs on purpose: members are built in order and destroyed in reverse, so the
  // store is bound before the engine starts and until it has shut down.
  Engine e;

  const Color shadow{0.3f, 0.2f, 0.5f, 0.8f};
  const Color horizon{0.9f, 0.7f, 0.5f, 1.0f};
  const Color sky{0.3f, 0.5f, 0.8f, 1.0f};
  const Color fog{0.6f, 0.8f, 0.9f, 1.0f};

  // Fields are set before creation, as a scene would.
  AmbianceManager* MakeManager() {
    GameObject* g = GameObject::Create("Ambiance");
    // Adding the component to an active object would send the defaults at once, as the fresh
    // manager test shows. Keeping it inactive delays that until SetActive(true), when all the
    // fields are in place.
    g->SetActive(false);
    auto* m = g->AddComponent<AmbianceManager>();
    m->shadowColor = shadow;
    m->horizonColor = horizon;
    m->skyColor = sky;
    m->horizonLength = 0.35f;
    m->horizonShift = 2.0f;
    m->fogColor = fog;
    m->linearFogStart = 40.0f;
    m->linearFogDepth = 120.0f;
    m->linearFogBlend = 1.5f;
    m->verticalFogStart = -3.0f;
    m->verticalFogDepth = 8.0f;
    m->verticalFogBlend = 0.5f;
    g->SetActive(true);
    return m;
  }
  // Looks the property up by the name the shaders use, so a renamed global fails here even if the
  // manager is consistent with itself.
  static Color GlobalColor(const char* name) { return Shader::GetGlobalColor(Shader::PropertyToID(name)); }
  static float GlobalFloat(const char* name) { return Shader::GetGlobalFloat(Shader::PropertyToID(name)); }
};

TEST_F(AmbianceTest, CreationSendsTheTwelveGlobalsWithLinearColoursAndTheShiftNegated) {
  AmbianceManager* m = MakeManager();
  EXPECT_EQ(AmbianceManager::instance.Get(), m);
  // The shadow colour is sent as it stands; the horizon, sky and fog colours are converted to
  // linear first.
  ExpectColorEq(GlobalColor("_shadowColor"), shadow);
  ExpectColorEq(GlobalColor("_horizonColor"), game::LinearFromGamma(horizon));
  ExpectColorEq(GlobalColor("_skyColor"), game::LinearFromGamma(sky));
  ExpectColorEq(GlobalColor("_fogColor"), game::LinearFromGamma(fog));
  // A literal result, so this check still fails if LinearFromGamma itself goes wrong, when both
  // sides of the comparisons above would be wrong together.
  EXPECT_NEAR(GlobalColor("_horizonColor").r, 0.7874123f, 1e-6f);  // sRGB 0.9
  EXPECT_FLOAT_EQ(GlobalFloat("_horizonLength"), 0.35f);
  EXPECT_FLOAT_EQ(GlobalFloat("_horizonShift"), -2.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogStart"), 40.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogDepth"), 120.0f);
  // The field is called linearFogBlend but feeds the global named _linearFogPow.
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogPow"), 1.5f);
  EXPECT_FLOAT_EQ(GlobalFloat("_verticalFogStartHeight"), -3.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_verticalFogDepth"), 8.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_verticalFogBlend"), 0.5f);

  // Changing fields is followed by ApplyParams to send them again. The negative shift shows that
  // the sign is flipped and not forced negative: -0.5 arrives as 0.5.
  m->horizonShift = -0.5f;
  m->linearFogStart = 10.0f;
  m->ApplyParams();
  EXPECT_FLOAT_EQ(GlobalFloat("_horizonShift"), 0.5f);
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogStart"), 10.0f);
}

TEST_F(AmbianceTest, AFreshManagerSendsItsFogDefaults) {
  // The object is active, so the values go out as soon as the component is added, with no field
  // set first.
  GameObject::Create("Ambiance")->AddComponent<AmbianceManager>();
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogStart"), 100.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogDepth"), 100.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_linearFogPow"), 1.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_verticalFogStartHeight"), -1.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_verticalFogDepth"), 10.0f);
  EXPECT_FLOAT_EQ(GlobalFloat("_verticalFogBlend"), 1.0f);
}

TEST_F(AmbianceTest, AnOverridePaintsHorizonAndSkyAndDefaultRestoresTheColoursOfCreation) {
  AmbianceManager* m = MakeManager();
  struct Case {
    ColorOverride c;
    Color color;
  };
  const Case cases[] = {{ColorOverride::Green, {0.0f, 177.0f / 255, 64.0f / 255, 1}},
                        {ColorOverride::Blue, {0, 0, 1, 1}},
                        {ColorOverride::Magenta, {1, 0, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    // Overrides follow one another without a Default between them, so the originals must be those
    // kept at creation. Saving the current colours on each override would make Default restore
    // blue instead of the scene's horizon.
    m->SetOverrideColor(c.c);
    // The override replaces the public colour fields as well as the globals, which is why the
    // originals need fields of their own.
    EXPECT_EQ(m->horizonColor, c.color);
    EXPECT_EQ(m->skyColor, c.color);
    ExpectColorEq(GlobalColor("_horizonColor"), game::LinearFromGamma(c.color));
    ExpectColorEq(GlobalColor("_skyColor"), game::LinearFromGamma(c.color));
    // Fog is not part of the override and keeps its own colour throughout.
    ExpectColorEq(GlobalColor("_fogColor"), game::LinearFromGamma(fog));
  }
  m->SetOverrideColor(ColorOverride::Default);
  EXPECT_EQ(m->horizonColor, horizon);
  EXPECT_EQ(m->skyColor, sky);
  EXPECT_EQ(m->originalHorizonColor, horizon);
  EXPECT_EQ(m->originalSkyColor, sky);
  ExpectColorEq(GlobalColor("_horizonColor"), game::LinearFromGamma(horizon));
  ExpectColorEq(GlobalColor("_skyColor"), game::LinearFromGamma(sky));
}

TEST_F(AmbianceTest, ASecondManagerLeavesTheGlobalsOfTheFirst) {
  MakeManager();
  GameObject* g = GameObject::Create("Stray");
  g->SetActive(false);
  auto* stray = g->AddComponent<AmbianceManager>();
  // Values that would be plain to see if sent: the shift global would become -7 and the sky black.
  stray->horizonShift = 7.0f;
  stray->skyColor = {0, 0, 0, 1};
  g->SetActive(true);
  EXPECT_FLOAT_EQ(GlobalFloat("_horizonShift"), -2.0f);
  ExpectColorEq(GlobalColor("_skyColor"), game::LinearFromGamma(sky));
}

// ---------------------------------------------------------------- colour boxes

class ColorBoxTest : public ::testing::Test {
 protected:
  Engine e;
  Material* deck = nullptr;

  void SetUp() override {
    deck = Material::Create(Shader::Find("Shader Graphs/Toon-v4"), "Deck");
    ASSERT_TRUE(deck->shader());
  }
  // Creates a renderer of the wanted type on its own object, sharing the deck material. A null
  // parent leaves it outside the tree under test.
  template <class R>
  R* Child(const std::string& name, Transform* parent) {
    auto* r = GameObject::Create(name, parent)->AddComponent<R>();
    r->SetSharedMaterial(deck);
    return r;
  }
};

TEST_F(ColorBoxTest, CollectsMeshAndSkinnedRenderersBelowItIncludingInactiveOnes) {
  GameObject* ship = GameObject::Create("Ship");
  auto* hull = ship->AddComponent<MeshRenderer>();
  auto* crew = Child<SkinnedMeshRenderer>("Gunner", &ship->transform());
  auto* stored = Child<MeshRenderer>("Spare sail", &ship->transform());
  stored->gameObject().SetActive(false);
  // Active itself but under an inactive parent, so the search has to go on below inactive objects
  // and not just list them.
  auto* deepInactive = Child<MeshRenderer>("Folded flag", &stored->transform());
  Child<LineRenderer>("Rope", &ship->transform());
  Child<MeshRenderer>("Harbor", nullptr);

  // Added last, because the list is gathered when the component is created.
  auto* box = ship->AddComponent<ColorBoxController>();
  std::vector<Renderer*> found;
  for (const auto& ref : box->renderers) found.push_back(ref.Get());
  std::vector<Renderer*> expected{hull, stored, deepInactive, crew};
  // Both lists are sorted by address, since the order of collection is not being tested. The
  // comparison still catches a missing, extra or doubled renderer.
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

TEST_F(ColorBoxTest, OverridesLightEachRenderersOwnMaterialAndDefaultPutsThemOut) {
  GameObject* sea = GameObject::Create("Sea");
  auto* water = Child<MeshRenderer>("Water", &sea->transform());
  auto* hidden = Child<SkinnedMeshRenderer>("Kraken", &sea->transform());
  hidden->gameObject().SetActive(false);
  auto* outside = Child<MeshRenderer>("Island", nullptr);
  auto* box = sea->AddComponent<ColorBoxController>();
  // Shared by all three renderers, so any write to it would also colour the island outside the
  // box.
  const Snapshot before(*deck);

  struct Case {
    ColorOverride c;
    float pulse;
    Color color;
  };
  // Default comes last, after three overrides, so it has to undo a lit state: the pulse returns to
  // 0 and the pulse colour to white.
  const Case cases[] = {{ColorOverride::Magenta, 1, {1, 0, 1, 1}},
                        {ColorOverride::Green, 1, {0.0f, 177.0f / 255, 64.0f / 255, 1}},
                        {ColorOverride::Blue, 1, {0, 0, 1, 1}},
                        {ColorOverride::Default, 0, Color::White()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    box->SetColorOverride(c.c);
    for (Renderer* r : std::vector<Renderer*>{water, hidden}) {
      ASSERT_TRUE(r->hasMaterialInstance());
      EXPECT_FLOAT_EQ(r->renderMaterial()->GetFloat(Toon::pulse), c.pulse);
      ExpectColorEq(r->renderMaterial()->GetColor(Toon::pulseColor), c.color);
      // Colour boxes write to the renderer's material instance, where the overrider uses a
      // property block. A block here would sit on top of those values.
      EXPECT_FALSE(r->HasPropertyBlock());
    }
    EXPECT_FALSE(outside->hasMaterialInstance());
    EXPECT_TRUE(Snapshot(*deck) == before);
  }
}

TEST_F(ColorBoxTest, RenderersDestroyedSinceCreationAreSkipped) {
  GameObject* ship = GameObject::Create("Ship");
  auto* mast = Child<MeshRenderer>("Mast", &ship->transform());
  auto* sail = Child<MeshRenderer>("Sail", &ship->transform());
  auto* box = ship->AddComponent<ColorBoxController>();
  // Destroyed after the box has gathered its list, so the box still has an entry for the mast; the
  // step lets the destruction complete before the override runs.
  Destroy(&mast->gameObject());
  e.Step(kDt);
  box->SetColorOverride(ColorOverride::Blue);
  // The sail comes after the mast among the children, so it being lit shows that a dead entry does
  // not stop the rest from being painted.
  EXPECT_FLOAT_EQ(sail->renderMaterial()->GetFloat(Toon::pulse), 1.0f);
  ExpectColorEq(sail->renderMaterial()->GetColor(Toon::pulseColor), {0, 0, 1, 1});
}

}  // namespace
