// TextLayout: a label's string turned into lines and quads — markup applied, words wrapped in the box,
// lines aligned — kept on the Text and rebuilt only when the string, its settings or its box change.
//
// Best fit shrinks a text that does not fit its box (a line wider than the box, or lines taller than
// it) to the largest whole size that fits, never below the minimum; <size> tags shrink with it.
//
// Markup (when rich text is on): <br>, <color=#RRGGBB[AA]> or a colour name, <size=N> (canvas units)
// or <size=N%> (of the enclosing size), <b>, <i>, <sprite=N> or <sprite="name"> from the sprite sheet
// at the height of the line (with a list of numbered sprites, <sprite=N> is entry N of the list). A
// tag that is not one of these, or closes nothing, is shown as written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Font;
class SpriteSheet;

// One glyph or inline sprite, in the Text's own box space (canvas units, y up).
struct TextQuad {
  Vec2 min{0, 0}, max{0, 0};
  Vec2 uvMin{0, 0}, uvMax{0, 0};  // the uv at min and at max
  // Italic: how far right of its upright place the bottom and the top edge sit.
  float slantBottom = 0, slantTop = 0;
  Color color = Color::White();  // the colour of an enclosing <color> tag
  bool tinted = false;           // false: drawn in the Text's colour (a sprite: in white at its alpha)
  bool sprite = false;           // from the sprite sheet, not the font atlas
};

struct TextLine {
  float baseline = 0;         // y in box space
  float left = 0, width = 0;  // x where the line starts, and its width without trailing blanks
  float ascent = 0, descent = 0;
  uint32_t firstQuad = 0, quadCount = 0;
};

// Everything besides the string that the layout depends on.
struct TextSettings {
  float fontSize = 36;
  FontStyle style = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float lineSpacing = 1;
  bool wrap = true;       // break lines at the box's width
  bool truncate = false;  // drop lines that do not fit the box's height
  bool bestFit = false;   // shrink to fit the box, down to minFontSize at most
  float minFontSize = 10;
  Rect rect;                // the Text's box
  float pixelsPerUnit = 1;  // screen pixels per canvas unit, which picks the baked glyph size
  friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

class TextLayout {
 public:
  // Lays out again only when something it depends on differs from last time; true when it did.
  // Once warm, a new string of no greater size reuses the buffers. `numbered`, when not empty, is
  // what <sprite=N> picks from.
  bool Update(std::string_view text, const TextSettings& settings, const Font& font,
              const SpriteSheet& sprites, std::span<const SpriteId> numbered = {});

  const std::vector<TextQuad>& quads() const { return quads_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  // The size the text takes: its widest line and the height of all its lines.
  Vec2 preferredSize() const { return preferredSize_; }
  // The box the laid-out lines fill, in the Text's box space: from the leftmost line start to the
  // rightmost line end, and from the top of the first line to the bottom of the last.
  Rect bounds() const { return bounds_; }
  // The font size the text was laid out at: the Text's own, or smaller where best fit shrank it.
  float fittedSize() const { return fittedSize_; }
  // How many times it has been laid out.
  int builds() const { return builds_; }

 private:
  struct Element {
    enum Kind : uint8_t { kGlyph, kSprite, kBreak };
    Kind kind = kGlyph;
    bool bold = false, italic = false, tinted = false;
    uint32_t code = 0;   // codepoint or sprite index
    float baseSize = 0;  // as the markup asks, before best fit scales it
    float size = 0;
    float advance = 0;
    Color color;
  };
  struct Span {
    uint32_t begin, end;  // elements of one line
  };

  void Parse(std::string_view text);
  bool ParseTag(std::string_view tag);
  // Lays the parsed text out at `fontSize` (all sizes scaled from the Text's own) into spans and lines.
  void LayOutAt(float fontSize);
  void Measure();
  void Wrap();
  void MeasureLines();
  bool Fits() const;
  void Place();
  bool IsBlank(const Element& e) const {
    return e.kind == Element::kGlyph && (e.code == ' ' || e.code == '\t');
  }
  float LineHeight(float size) const;
  void Push(Element::Kind kind, uint32_t code);

  std::string text_;
  TextSettings settings_;
  const Font* font_ = nullptr;
  const SpriteSheet* sprites_ = nullptr;
  std::vector<SpriteId> numbered_;
  bool valid_ = false;
  int builds_ = 0;

  std::vector<Element> elements_;
  std::vector<Span> spans_;
  std::vector<float> sizes_;
  std::vector<Color> colors_;
  int bold_ = 0, italic_ = 0;

  std::vector<TextQuad> quads_;
  std::vector<TextLine> lines_;
  Vec2 preferredSize_{0, 0};
  Rect bounds_;
  float fittedSize_ = 0;
  // Of every line, truncated ones included: what best fit compares with the box.
  float fullHeight_ = 0, widest_ = 0;
};

}  // namespace engine::ui
