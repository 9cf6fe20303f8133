// PipelineWarmup: which pipelines (a program with its blend, depth, cull and scissor state, the kind of
// texture it samples and the target it draws into) the renderer has drawn, and which of those the frame
// plan can use it has not drawn yet. Drivers build a shader variant the first time a pipeline draws
// (llvmpipe spends tens of milliseconds on each), so the GL backend draws the missing ones one a frame
// while nothing but the splash is on screen, and the first frame of the stage finds them all built.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/render/RenderBackend.h"
#include "engine/render/gl/RenderPlan.h"

namespace engine {

struct Pipeline {
  ProgramKind program = ProgramKind::Toon;
  PipelineState state;
  uint8_t textureKind = 0;  // 0 for a program that samples no texture
  bool offscreen = false;
};

// The registered shader whose property defaults and states a program draws with (the outline shell: the
// toon shader's); null for the sky and the overlay.
const char* ProgramShaderName(ProgramKind kind);

class PipelineWarmup {
 public:
  // What a driver keys a sampler's code on: nearest or linear filtering, repeat or clamp, and whether
  // both sides are powers of two. Textures are all RGBA8.
  static constexpr int kTextureKinds = 8;
  static uint8_t TextureKind(int width, int height, TextureOptions options);
  // A pipeline as one number below 1 << 15: each distinct pipeline its own.
  static uint16_t Key(const Pipeline& p);

  // The pipelines RenderFrame can draw: each program in the states its registered shader gives it
  // (mirrored meshes cull the other side), lines and particles in every shader's blend, the sky, the
  // outline shell and the overlay. `sampling` has bit (1 << program) set for the programs that sample
  // a texture; each of those is warmed with every kind of texture there is.
  void Plan(uint32_t sampling);
  // A kind of texture now exists (its first texture of that kind); the sampling programs need it too.
  void AddTextureKind(uint8_t kind);
  // The last texture of a kind is gone: nothing of that kind is left to warm with.
  void RemoveTextureKind(uint8_t kind) { kinds_ &= ~(1u << kind); }
  bool HasTextureKind(uint8_t kind) const { return (kinds_ >> kind) & 1u; }

  // Records a draw; true when it was the first of its pipeline and no warm-up had drawn it (the driver
  // builds its variant inside the frame).
  bool NoteDraw(const Pipeline& p);
  // Records the warm-up's draw of a pipeline NextToWarm handed out.
  void NoteWarmed(const Pipeline& p);
  // The next planned pipeline not drawn yet for that target; false when there is none left.
  bool NextToWarm(bool offscreen, Pipeline& out);
  // How many planned pipelines are still to be drawn for that target.
  int Pending(bool offscreen) const;

  int prepared() const { return prepared_; }    // distinct pipelines drawn, warm-ups included
  int warmed() const { return warmed_; }        // of those, drawn first by the warm-up
  int coldDraws() const { return coldDraws_; }  // draws that met a pipeline nobody had drawn
  int planned() const { return int(plan_.size()); }

 private:
  struct Recipe {
    ProgramKind program;
    PipelineState state;
  };
  bool Mark(const Pipeline& p);
  template <class F>
  void ForEachPlanned(bool offscreen, F&& f) const;

  std::vector<Recipe> plan_;
  uint32_t sampling_ = 0;
  uint32_t kinds_ = 0;
  bool complete_[2] = {false, false};  // nothing left to warm for the window / offscreen target
  std::bitset<1u << 15> drawn_;        // by Key
  int prepared_ = 0, warmed_ = 0, coldDraws_ = 0;
};

}  // namespace engine
