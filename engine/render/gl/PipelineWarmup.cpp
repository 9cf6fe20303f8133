/*
 * Tracks which combinations of program, fixed state, texture kind and target have been drawn, so
 * that missing ones can be drawn ahead of need. Plan builds the recipes, and AddTextureKind widens
 * them by the kinds of texture in existence. NextToWarm then offers a planned pipeline whose key
 * is not yet marked, and NoteDraw and NoteWarmed mark keys in one shared set. NextToWarm marks
 * nothing itself, so without a NoteWarmed or NoteDraw for its result it offers the same pipeline
 * again.
 */
#include "engine/render/gl/PipelineWarmup.h"

#include <algorithm>

#include "engine/render/Shader.h"

namespace engine {
namespace {

static_assert(size_t(ProgramKind::Count) <= 16, "a pipeline key has four bits for the program");

bool IsPowerOfTwo(int n) {
  // Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
  // Zero would pass that test too, hence n > 0.
  return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

const char* ProgramShaderName(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Toon:
    case ProgramKind::Outline:
      return "Shader Graphs/Toon-v4";
    case ProgramKind::ToonTransparent:
      return "Shader Graphs/Toon-v4-Transparent";
    case ProgramKind::Unlit:
      return "Unlit/Color";
    case ProgramKind::Water:
      return "Water";
    case ProgramKind::Particle:
      return "Particles";
    default:
      return nullptr;
  }
}

// Packs three flags into 0 to 7: a repeating, non-nearest 64x64 texture gives 2 + 4 = 6.
uint8_t PipelineWarmup::TextureKind(int width, int height, TextureOptions options) {
  return uint8_t((options.nearest ? 1 : 0) | (options.repeat ? 2 : 0) |
                 (IsPowerOfTwo(width) && IsPowerOfTwo(height) ? 4 : 0));
}

// Each field has its own bits, so distinct pipelines get distinct keys: program 0-3, blend 4-5,
// depth test 6, depth write 7, cull 8-9, scissor 10, texture kind 11-13, target 14. A wider enum
// would spill into its neighbour.
uint16_t PipelineWarmup::Key(const Pipeline& p) {
  const PipelineState& s = p.state;
  return uint16_t(unsigned(p.program) | unsigned(s.blend) << 4 | unsigned(s.depthTest) << 6 |
                  unsigned(s.depthWrite) << 7 | unsigned(s.cull) << 8 | unsigned(s.scissor) << 10 |
                  unsigned(p.textureKind & 7) << 11 | unsigned(p.offscreen) << 14);
}

void PipelineWarmup::Plan(uint32_t sampling) {
  sampling_ = sampling;
  plan_.clear();
  complete_[0] = complete_[1] = false;
  auto add = [this](ProgramKind program, BlendMode blend, bool depthTest, bool depthWrite, CullMode cull,
                    bool scissor = false) {
    PipelineState s;
    s.blend = blend;
    s.depthTest = depthTest;
    s.depthWrite = depthWrite;
    s.cull = cull;
    s.scissor = scissor;
    const Recipe r{program, s};
    // Several shaders can yield the same particle state; a repeated recipe would be counted twice
    // by Pending.
    const bool known = std::any_of(plan_.begin(), plan_.end(), [&r](const Recipe& o) {
      return o.program == r.program && o.state == r.state;
    });
    if (!known) plan_.push_back(r);
  };
  // Meshes draw in their shader's blend and depth write, culling the back (the front when mirrored).
  constexpr ProgramKind kMeshPrograms[] = {ProgramKind::Toon, ProgramKind::ToonTransparent,
                                           ProgramKind::Unlit, ProgramKind::Water};
  for (ProgramKind program : kMeshPrograms) {
    const Shader* shader = Shader::Find(ProgramShaderName(program));
    if (!shader) continue;
    for (CullMode cull : {CullMode::Back, CullMode::Front})
      add(program, shader->blend(), true, shader->zWrite(), cull);
  }
  // The outline shell: opaque, depth written, the other side culled.
  for (CullMode cull : {CullMode::Front, CullMode::Back})
    add(ProgramKind::Outline, BlendMode::Opaque, true, true, cull);
  // Lines and particles take the blend and depth write of whatever shader their material has, and
  // blend without writing depth when they have none.
  add(ProgramKind::Particle, BlendMode::AlphaBlend, true, false, CullMode::None);
  for (ProgramKind program : {ProgramKind::Particle, ProgramKind::Toon, ProgramKind::ToonTransparent,
                              ProgramKind::Unlit, ProgramKind::Water})
    if (const Shader* shader = Shader::Find(ProgramShaderName(program)))
      add(ProgramKind::Particle, shader->blend(), true, shader->zWrite(), CullMode::None);
  // The sky under everything, and the overlay, clipped or not.
  constexpr PipelineState kSky = SkyState();
  add(ProgramKind::Sky, kSky.blend, kSky.depthTest, kSky.depthWrite, kSky.cull);
  for (bool scissor : {false, true})
    add(ProgramKind::Overlay, BlendMode::AlphaBlend, false, false, CullMode::None, scissor);
}

void PipelineWarmup::AddTextureKind(uint8_t kind) {
  if (HasTextureKind(kind)) return;
  kinds_ |= 1u << kind;
  // A new kind adds pipelines for both targets, so a finished search has to start again.
  complete_[0] = complete_[1] = false;
}

bool PipelineWarmup::Mark(const Pipeline& p) {
  const uint16_t key = Key(p);
  if (drawn_.test(key)) return false;
  drawn_.set(key);
  ++prepared_;
  return true;
}

bool PipelineWarmup::NoteDraw(const Pipeline& p) {
  // Only the first sighting counts as cold; a pipeline already warmed returns false here.
  if (!Mark(p)) return false;
  ++coldDraws_;
  return true;
}

void PipelineWarmup::NoteWarmed(const Pipeline& p) {
  if (Mark(p)) ++warmed_;
}

// Every planned pipeline for the target: each recipe with every kind of texture there is when its
// program samples one; `f` returns true to stop.
template <class F>
void PipelineWarmup::ForEachPlanned(bool offscreen, F&& f) const {
  for (const Recipe& r : plan_) {
    const bool samples = (sampling_ >> unsigned(r.program)) & 1u;
    for (int kind = 0; kind < kTextureKinds; ++kind) {
      // A program that samples nothing is planned once, as kind 0; a sampling one yields nothing
      // until a kind is added.
      if (samples ? !HasTextureKind(uint8_t(kind)) : kind != 0) continue;
      if (f(Pipeline{r.program, r.state, uint8_t(kind), offscreen})) return;
    }
  }
}

bool PipelineWarmup::NextToWarm(bool offscreen, Pipeline& out) {
  // Marks are only ever added, so a finished target stays finished until Plan or AddTextureKind
  // resets it.
  if (complete_[offscreen]) return false;
  bool found = false;
  ForEachPlanned(offscreen, [&](const Pipeline& p) {
    if (drawn_.test(Key(p))) return false;
    out = p;
    return found = true;
  });
  complete_[offscreen] = !found;
  return found;
}

int PipelineWarmup::Pending(bool offscreen) const {
  int pending = 0;
  ForEachPlanned(offscreen, [&](const Pipeline& p) {
    pending += drawn_.test(Key(p)) ? 0 : 1;
    // Returning false keeps the walk going, so every planned pipeline is counted.
    return false;
  });
  return pending;
}

}  // namespace engine
