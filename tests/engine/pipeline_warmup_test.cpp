// The pipeline warm-up's book-keeping, without GL: which pipelines it hands out, once each, per target and
// texture kind; what counts as a cold draw; the texture kinds drivers tell apart.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/render/gl/PipelineWarmup.h"

using namespace engine;

namespace {

constexpr uint32_t kToonAndParticlesSample =
    1u << unsigned(ProgramKind::Toon) | 1u << unsigned(ProgramKind::Particle);

// Everything NextToWarm hands out for a target, each marked warmed as a backend would.
std::vector<Pipeline> WarmAll(PipelineWarmup& w, bool offscreen) {
  std::vector<Pipeline> out;
  Pipeline p;
  while (w.NextToWarm(offscreen, p)) {
    out.push_back(p);
    w.NoteWarmed(p);
    if (out.size() > 1000) break;  // a warm-up that never ends
  }
  return out;
}

PipelineState State(BlendMode blend, bool depthWrite, CullMode cull) {
  PipelineState s;
  s.blend = blend;
  s.depthWrite = depthWrite;
  s.cull = cull;
  return s;
}

}  // namespace

TEST(PipelineWarmup, TextureKindsFollowFilterWrapAndPowerOfTwoSides) {
  struct Case {
    int w, h;
    TextureOptions options;
    uint8_t kind;
  };
  const Case cases[] = {
      {32, 32, {}, 4},                               // linear, clamped, power-of-two
      {1, 1, {.repeat = true, .nearest = true}, 7},  // the white texture
      {30, 32, {}, 0},                               // one side not a power of two
      {64, 48, {.repeat = true}, 2},                 //
      {256, 1024, {.nearest = true}, 5},             //
      {0, 16, {}, 0},                                // no side of length 0 is a power of two
  };
  for (const Case& c : cases)
    EXPECT_EQ(PipelineWarmup::TextureKind(c.w, c.h, c.options), c.kind) << c.w << " x " << c.h;
}

TEST(PipelineWarmup, EachPlannedPipelineIsHandedOutOncePerTextureKindThenNone) {
  PipelineWarmup w;
  w.Plan(kToonAndParticlesSample);
  w.AddTextureKind(7);
  w.AddTextureKind(4);
  const std::vector<Pipeline> warmed = WarmAll(w, false);
  std::set<uint16_t> keys;
  int sampled = 0;
  for (const Pipeline& p : warmed) {
    EXPECT_FALSE(p.offscreen);
    keys.insert(PipelineWarmup::Key(p));
    const bool samples = p.program == ProgramKind::Toon || p.program == ProgramKind::Particle;
    if (samples) {
      ++sampled;
      EXPECT_TRUE(p.textureKind == 7 || p.textureKind == 4);
    } else {
      EXPECT_EQ(p.textureKind, 0);
    }
  }
  EXPECT_EQ(keys.size(), warmed.size()) << "a pipeline was handed out twice";
  EXPECT_EQ(sampled % 2, 0) << "each sampling pipeline comes with both texture kinds";
  EXPECT_EQ(w.warmed(), int(warmed.size()));
  EXPECT_EQ(w.prepared(), int(warmed.size()));
  EXPECT_EQ(w.Pending(false), 0);
  // The plain toon draw, its mirrored twin, the shell, the sky and the overlay are among them.
  for (const Pipeline& p :
       {Pipeline{ProgramKind::Toon, State(BlendMode::Opaque, true, CullMode::Back), 7},
        Pipeline{ProgramKind::Toon, State(BlendMode::Opaque, true, CullMode::Front), 4},
        Pipeline{ProgramKind::Outline, State(BlendMode::Opaque, true, CullMode::Front)},
        Pipeline{ProgramKind::Sky, SkyState()},
        Pipeline{ProgramKind::Water, State(BlendMode::AlphaBlend, false, CullMode::Back)}})
    EXPECT_TRUE(keys.count(PipelineWarmup::Key(p))) << "program " << int(p.program);
  // Drawing them now meets nothing cold.
  for (const Pipeline& p : warmed) EXPECT_FALSE(w.NoteDraw(p));
  EXPECT_EQ(w.coldDraws(), 0);
}

TEST(PipelineWarmup, TheWindowAndTheOffscreenTargetAreWarmedApart) {
  PipelineWarmup w;
  w.Plan(kToonAndParticlesSample);
  w.AddTextureKind(7);
  const size_t window = WarmAll(w, false).size();
  EXPECT_GT(window, 0u);
  EXPECT_EQ(w.Pending(true), int(window));
  EXPECT_EQ(WarmAll(w, true).size(), window);
  EXPECT_EQ(w.prepared(), int(2 * window));
}

TEST(PipelineWarmup, ANewTextureKindReopensOnlyTheSamplingPrograms) {
  PipelineWarmup w;
  w.Plan(kToonAndParticlesSample);
  w.AddTextureKind(7);
  WarmAll(w, false);
  w.AddTextureKind(7);  // a second texture of a kind already there asks for nothing
  EXPECT_EQ(w.Pending(false), 0);
  w.AddTextureKind(2);
  const std::vector<Pipeline> more = WarmAll(w, false);
  ASSERT_FALSE(more.empty());
  for (const Pipeline& p : more) {
    EXPECT_TRUE(p.program == ProgramKind::Toon || p.program == ProgramKind::Particle) << int(p.program);
    EXPECT_EQ(p.textureKind, 2);
  }
  // With its last texture gone a kind is not warmed any more.
  w.RemoveTextureKind(2);
  w.AddTextureKind(0);
  for (const Pipeline& p : WarmAll(w, false)) EXPECT_EQ(p.textureKind, 0);
}

TEST(PipelineWarmup, AnUnwarmedPipelineIsColdOnItsFirstDrawOnly) {
  PipelineWarmup w;
  w.Plan(kToonAndParticlesSample);
  PipelineState additive = State(BlendMode::Additive, false, CullMode::None);
  const Pipeline p{ProgramKind::Particle, additive, 4, false};
  EXPECT_TRUE(w.NoteDraw(p));
  EXPECT_FALSE(w.NoteDraw(p));
  EXPECT_EQ(w.coldDraws(), 1);
  EXPECT_EQ(w.prepared(), 1);
  // The same pipeline into the other target, or with another texture kind, is another pipeline.
  EXPECT_TRUE(w.NoteDraw({ProgramKind::Particle, additive, 4, true}));
  EXPECT_TRUE(w.NoteDraw({ProgramKind::Particle, additive, 7, false}));
  EXPECT_EQ(w.coldDraws(), 3);
}
