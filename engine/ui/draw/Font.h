// Font: the Latin-1 glyphs of one TrueType face baked into an RGBA atlas at a small and a large
// size, with the metrics and kerning the text layout needs; or a built-in box font when no face loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

// An RGBA8 picture kept on the CPU so it can be handed to the render backend (again after a context loss).
// Row 0 is the first row given to the backend, so v = row / height.
struct UiImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// One glyph at one baked size. Offsets are in em (1 = the font size), from the pen on the baseline, y up.
struct Glyph {
  Vec2 offMin{0, 0}, offMax{0, 0};
  Vec2 uvMin{0, 0}, uvMax{0, 0};  // the uv at offMin and at offMax
  float advance = 0;              // em
  bool visible = false;           // false for blanks, which only move the pen
};

class Font {
 public:
  static constexpr uint32_t kFirst = 32;
  static constexpr uint32_t kLast = 255;
  static constexpr int kBakes = 2;

  // The face in the TrueType file at `path`, baked once per process and shared; null when the file
  // cannot be read or is not a font (the caller logs and falls back).
  static std::shared_ptr<const Font> Load(const std::string& path);
  // Boxes for every visible character, drawn from a white atlas: text stays readable as blocks.
  static std::shared_ptr<const Font> Builtin();

  bool builtin() const { return builtin_; }
  // In em, above and below the baseline (both positive), and the extra gap between lines.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float lineGap() const { return lineGap_; }
  // The bake whose pixel size suits glyphs drawn `pixelsPerEm` pixels tall.
  int BakeFor(float pixelsPerEm) const;
  float bakePixels(int bake) const { return bakePixels_[bake]; }
  // Characters outside Latin-1, or not in the face, come back as '?'.
  const Glyph& Get(int bake, uint32_t codepoint) const;
  // Pen adjustment between two characters, in em.
  float Kerning(uint32_t left, uint32_t right) const;
  const UiImage& atlas() const { return atlas_; }

 private:
  static constexpr uint32_t kCount = kLast - kFirst + 1;
  static uint32_t Slot(uint32_t codepoint);
  bool Bake(const std::vector<uint8_t>& ttf);

  bool builtin_ = false;
  float ascent_ = 0.8f, descent_ = 0.2f, lineGap_ = 0;
  float bakePixels_[kBakes] = {32, 88};
  std::vector<Glyph> glyphs_;     // kBakes * kCount
  std::vector<int16_t> kerning_;  // kCount * kCount, in 1/1024 em
  UiImage atlas_;
};

}  // namespace engine::ui
