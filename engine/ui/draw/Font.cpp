/*
 * Bakes the characters of a TrueType face with stb_truetype into one atlas at two sizes, and
 * answers glyph and kerning lookups from the tables built then. Load keeps one font per path, and
 * Builtin fills the same glyph table with plain boxes. Both hand out a font only once its tables
 * are filled, and as const, so lookups need no lock. Glyphs are stored bake after bake, and Slot
 * turns each codepoint into a position inside a bake.
 */
#include "engine/ui/draw/Font.h"

#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace engine::ui {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  // An unreadable file gives an empty vector, which Load takes as failure.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Codepoints with nothing to draw in any face: C0 and C1 controls.
bool IsControl(uint32_t c) {
  return c < 32 || (c >= 127 && c < 160);
}

}  // namespace

uint32_t Font::Slot(uint32_t codepoint) {
  // 'A' (65) gets slot 33, while U+20AC lies past kLast and gets slot 31, that of '?'. Replacing
  // low codepoints first also keeps the unsigned subtraction from wrapping.
  if (codepoint < kFirst || codepoint > kLast || IsControl(codepoint)) codepoint = '?';
  return codepoint - kFirst;
}

const Glyph& Font::Get(int bake, uint32_t codepoint) const {
  return glyphs_[static_cast<size_t>(bake) * kCount + Slot(codepoint)];
}

float Font::Kerning(uint32_t left, uint32_t right) const {
  if (kerning_.empty()) return 0;
  return kerning_[Slot(left) * kCount + Slot(right)] * (1.0f / 1024.0f);
}

// With a small bake of 32 pixels the limit is 40: text at 40 pixels uses bake 0, and anything
// larger uses bake 1.
int Font::BakeFor(float pixelsPerEm) const {
  // The small bake is oversampled, so it holds up a little past its own size.
  return pixelsPerEm <= bakePixels_[0] * 1.25f ? 0 : 1;
}

bool Font::Bake(const std::vector<uint8_t>& ttf) {
  stbtt_fontinfo info;
  const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) return false;

  const float perUnit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  ascent_ = asc * perUnit;
  // stb_truetype gives the descent as a negative number below the baseline; the sign is turned so
  // that descent_ is positive.
  descent_ = -desc * perUnit;
  lineGap_ = gap * perUnit;

  std::vector<stbtt_packedchar> packed(kBakes * kCount);
  std::vector<uint8_t> coverage;
  int width = 0, height = 0;
  // The smallest atlas that holds both sizes.
  for (auto [w, h] : {std::pair{1024, 1024}, std::pair{2048, 1024}, std::pair{2048, 2048}}) {
    // Each try starts from an empty picture, since one that ran out of room may have left glyphs
    // behind.
    coverage.assign(static_cast<size_t>(w) * h, 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, coverage.data(), w, h, 0, 2, nullptr)) return false;
    bool fits = true;
    for (int b = 0; b < kBakes && fits; ++b) {
      stbtt_PackSetOversampling(&pc, b == 0 ? 2 : 1, 1);
      stbtt_pack_range range{};
      // STBTT_POINT_SIZE makes the size mean pixels per em, not ascent to descent. The division by
      // bakePixels_ below relies on this to give offsets in em.
      range.font_size = STBTT_POINT_SIZE(bakePixels_[b]);
      range.first_unicode_codepoint_in_range = static_cast<int>(kFirst);
      range.num_chars = static_cast<int>(kCount);
      range.chardata_for_range = packed.data() + static_cast<size_t>(b) * kCount;
      fits = stbtt_PackFontRanges(&pc, ttf.data(), 0, &range, 1) != 0;
    }
    stbtt_PackEnd(&pc);
    if (fits) {
      width = w;
      height = h;
      break;
    }
  }
  if (width == 0) return false;

  atlas_.width = width;
  atlas_.height = height;
  // Every pixel is white and the coverage goes into alpha, so a glyph's colour can come from its
  // vertices.
  atlas_.rgba.assign(coverage.size() * 4, 255);
  for (size_t i = 0; i < coverage.size(); ++i) atlas_.rgba[i * 4 + 3] = coverage[i];

  // Index 0 is the face's missing glyph. Control codes keep it too, so both kinds are replaced by
  // '?' below.
  std::vector<int> glyphIndex(kCount, 0);
  for (uint32_t s = 0; s < kCount; ++s)
    if (!IsControl(kFirst + s)) glyphIndex[s] = stbtt_FindGlyphIndex(&info, static_cast<int>(kFirst + s));

  const float iw = 1.0f / static_cast<float>(width), ih = 1.0f / static_cast<float>(height);
  glyphs_.assign(kBakes * kCount, Glyph{});
  for (int b = 0; b < kBakes; ++b) {
    const float perPixel = 1.0f / bakePixels_[b];
    for (uint32_t s = 0; s < kCount; ++s) {
      const stbtt_packedchar& p = packed[static_cast<size_t>(b) * kCount + s];
      Glyph& g = glyphs_[static_cast<size_t>(b) * kCount + s];
      g.advance = p.xadvance * perPixel;
      g.visible = p.x1 > p.x0 && p.y1 > p.y0;
      // The packer's y runs down from the baseline and its rows from the atlas top.
      g.offMin = {p.xoff * perPixel, -p.yoff2 * perPixel};
      g.offMax = {p.xoff2 * perPixel, -p.yoff * perPixel};
      // Atlas rows run downwards, so the glyph's bottom edge, at offMin, takes the larger row y1.
      g.uvMin = {p.x0 * iw, p.y1 * ih};
      g.uvMax = {p.x1 * iw, p.y0 * ih};
    }
    const Glyph question = glyphs_[static_cast<size_t>(b) * kCount + ('?' - kFirst)];
    for (uint32_t s = 0; s < kCount; ++s)
      if (glyphIndex[s] == 0) glyphs_[static_cast<size_t>(b) * kCount + s] = question;
  }

  kerning_.assign(kCount * kCount, 0);
  bool anyKerning = false;
  for (uint32_t a = 0; a < kCount; ++a) {
    if (glyphIndex[a] == 0) continue;
    for (uint32_t c = 0; c < kCount; ++c) {
      if (glyphIndex[c] == 0) continue;
      const int k = stbtt_GetGlyphKernAdvance(&info, glyphIndex[a], glyphIndex[c]);
      if (k == 0) continue;
      // In a face of 2048 units per em, a kern of -100 is stored as -50, and Kerning returns
      // -50/1024, about -0.049 em.
      kerning_[a * kCount + c] = static_cast<int16_t>(std::lround(k * perUnit * 1024.0f));
      anyKerning = true;
    }
  }
  // An empty table lets Kerning return at once and frees 224 by 224 zeros.
  if (!anyKerning) kerning_.clear();
  return true;
}

std::shared_ptr<const Font> Font::Load(const std::string& path) {
  // Baking takes a moment, so each face is baked once and shared by every engine in the process.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Font>> baked;
  // Held through the bake, so a second thread asking for the same face waits and then finds it in
  // the map.
  std::lock_guard lock(mutex);
  if (auto it = baked.find(path); it != baked.end()) return it->second;

  std::vector<uint8_t> ttf = ReadFile(path);
  // Failures are not stored, so a later call with the same path tries again.
  if (ttf.empty()) return nullptr;
  auto font = std::make_shared<Font>();
  if (!font->Bake(ttf)) return nullptr;
  baked.emplace(path, font);
  return font;
}

std::shared_ptr<const Font> Font::Builtin() {
  static const std::shared_ptr<const Font> box = [] {
    auto font = std::make_shared<Font>();
    font->builtin_ = true;
    font->atlas_.width = font->atlas_.height = 4;
    font->atlas_.rgba.assign(4 * 4 * 4, 255);
    font->glyphs_.assign(kBakes * kCount, Glyph{});
    for (int b = 0; b < kBakes; ++b)
      for (uint32_t s = 0; s < kCount; ++s) {
        const uint32_t c = kFirst + s;
        Glyph& g = font->glyphs_[static_cast<size_t>(b) * kCount + s];
        g.advance = c == ' ' || c == 0xA0 ? 0.3f : 0.6f;
        g.visible = !IsControl(c) && c != ' ' && c != 0xA0;
        // The box covers 0.46 of the 0.6 em advance, which leaves a gap between neighbouring
        // blocks.
        g.offMin = {0.06f, 0};
        g.offMax = {0.52f, 0.7f};
        // Both corners share one point in the middle of the all-white atlas, so the box is filled
        // evenly.
        g.uvMin = g.uvMax = {0.5f, 0.5f};
      }
    return std::shared_ptr<const Font>(font);
  }();
  return box;
}

}  // namespace engine::ui
