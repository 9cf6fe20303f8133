/*
 * Turns a marked-up string into positioned quads in stages that each read what the one before left
 * behind. Parse makes a flat list of glyphs, sprites and breaks; Measure gives them advances, Wrap
 * cuts the list into spans, MeasureLines sets baselines, and Place aligns the lines and emits
 * quads. Update runs this chain and skips it when nothing it depends on changed. Best fit repeats
 * the middle stages through LayOutAt at other sizes without parsing again, so Place comes last,
 * once the final size is known.
 */
#include "engine/ui/draw/TextLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/ui/draw/Font.h"
#include "engine/ui/draw/SpriteSheet.h"

namespace engine::ui {

void TextLayoutDeleter::operator()(TextLayout* layout) const {
  delete layout;
}

namespace {

// Faux bold draws each glyph twice this far apart (in em) and widens its advance to match.
constexpr float kBoldOffset = 0.035f;
// Faux italic leans glyphs this far right per unit of height above the baseline.
constexpr float kItalicSlant = 0.2f;
constexpr int kTabSpaces = 4;
// Longest text between < and > that is tried as markup; anything longer is shown as written.
constexpr size_t kLongestTag = 64;

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};
constexpr NamedColor kColorNames[] = {
    {"aqua", 0x00FFFF},   {"black", 0x000000},    {"blue", 0x0000FF},    {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},   {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF}, {"gold", 0xFFD700},
    {"green", 0x008000},  {"grey", 0x808080},     {"gray", 0x808080},    {"lightblue", 0xADD8E6},
    {"lime", 0x00FF00},   {"magenta", 0xFF00FF},  {"maroon", 0x800000},  {"navy", 0x000080},
    {"olive", 0x808000},  {"orange", 0xFFA500},   {"purple", 0x800080},  {"red", 0xFF0000},
    {"silver", 0xC0C0C0}, {"teal", 0x008080},     {"white", 0xFFFFFF},   {"yellow", 0xFFFF00},
};

// One codepoint from UTF-8; a byte that does not start a valid sequence stands for itself (Latin-1).
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  // The lead byte tells how many continuation bytes follow. C0, C1 and F5 upwards never start a
  // valid sequence, and 80 to BF are continuation bytes, so these and ASCII take the single-byte
  // path.
  const size_t extra = b0 >= 0xC2 && b0 < 0xE0   ? 1
                       : b0 >= 0xE0 && b0 < 0xF0 ? 2
                       : b0 >= 0xF0 && b0 < 0xF5 ? 3
                                                 : 0;
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return b0;
  }
  // Keeps the lead byte's payload bits: 5, 4 or 3 of them for 1, 2 or 3 extra bytes. For C3 A9
  // that is 3, then 3 << 6 | 0x29 = 0xE9.
  uint32_t cp = b0 & (0x3Fu >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return b0;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  i += extra + 1;
  return cp;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// #RGB, #RGBA, #RRGGBB, #RRGGBBAA or a colour name.
bool ParseColor(std::string_view v, Color& out) {
  v = Unquote(v);
  if (!v.empty() && v[0] == '#') {
    v.remove_prefix(1);
    const bool shortForm = v.size() == 3 || v.size() == 4;
    if (!shortForm && v.size() != 6 && v.size() != 8) return false;
    const size_t digits = shortForm ? 1 : 2;
    // One digit per channel is divided by 15 and two by 255, so #F80 gives green 8 / 15 = 0.53 and
    // #FF8000 gives 128 / 255 = 0.50. Alpha stays 1 unless given.
    float channel[4] = {1, 1, 1, 1};
    for (size_t c = 0; c * digits < v.size(); ++c) {
      int value = 0;
      for (size_t k = 0; k < digits; ++k) {
        int d = HexDigit(v[c * digits + k]);
        if (d < 0) return false;
        value = value * 16 + d;
      }
      channel[c] = shortForm ? value / 15.0f : value / 255.0f;
    }
    out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
  }
  for (const NamedColor& n : kColorNames)
    if (n.name == v) {
      out = {((n.rgb >> 16) & 0xFF) / 255.0f, ((n.rgb >> 8) & 0xFF) / 255.0f, (n.rgb & 0xFF) / 255.0f, 1};
      return true;
    }
  return false;
}

bool ParseNumber(std::string_view v, float& out) {
  v = Unquote(v);
  if (v.empty()) return false;
  auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), out);
  return err == std::errc() && end == v.data() + v.size();
}

bool StartsWith(std::string_view s, std::string_view prefix, std::string_view& rest) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  rest = s.substr(prefix.size());
  return true;
}

}  // namespace

float TextLayout::LineHeight(float size) const {
  return (font_->ascent() + font_->descent()) * size;
}

// Copies the style in force now into the element, so later closing tags cannot change what was
// already pushed.
void TextLayout::Push(Element::Kind kind, uint32_t code) {
  Element& e = elements_.emplace_back();
  e.kind = kind;
  e.code = code;
  e.baseSize = e.size = sizes_.back();
  e.bold = bold_ > 0 || settings_.style == FontStyle::Bold || settings_.style == FontStyle::BoldItalic;
  e.italic = italic_ > 0 || settings_.style == FontStyle::Italic || settings_.style == FontStyle::BoldItalic;
  e.tinted = !colors_.empty();
  if (e.tinted) e.color = colors_.back();
}

// Applies one tag, given without its brackets. A false return makes Parse show the tag as text, so
// each failing branch returns before it touches the size, colour or depth state.
bool TextLayout::ParseTag(std::string_view tag) {
  std::string_view v;
  if (tag == "br" || tag == "br/" || tag == "br /") {
    Push(Element::kBreak, 0);
  } else if (tag == "b" || tag == "i") {
    ++(tag == "b" ? bold_ : italic_);
  } else if (tag == "/b" || tag == "/i") {
    int& depth = tag == "/b" ? bold_ : italic_;
    if (depth == 0) return false;
    --depth;
  } else if (StartsWith(tag, "color=", v)) {
    Color c;
    if (!ParseColor(v, c)) return false;
    colors_.push_back(c);
  } else if (tag == "/color") {
    if (colors_.empty()) return false;
    colors_.pop_back();
  } else if (StartsWith(tag, "size=", v)) {
    const bool relative = !v.empty() && v.back() == '%';
    if (relative) v.remove_suffix(1);
    float n = 0;
    if (!ParseNumber(v, n) || n <= 0) return false;
    // A percentage multiplies the enclosing size, so it nests: from 40, two nested sizes of 50%
    // give 20 and then 10.
    sizes_.push_back(relative ? sizes_.back() * n / 100 : n);
  } else if (tag == "/size") {
    // The bottom entry is the text's own size and must stay, because Push and relative sizes read
    // back().
    if (sizes_.size() <= 1) return false;
    sizes_.pop_back();
  } else if (StartsWith(tag, "sprite=", v) || StartsWith(tag, "sprite index=", v) ||
             StartsWith(tag, "sprite name=", v)) {
    const std::string_view name = Unquote(v);
    int index = -1;
    size_t n = 0;
    // With a numbered list, a plain number picks from that list alone; out of range it fails
    // rather than falling back to the sheet. Without a list, or for a name, Find decides. Either
    // way the index pushed is one the sheet holds, which lets Measure and Place use Get without a
    // null check.
    if (auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), n);
        !numbered_.empty() && err == std::errc() && end == name.data() + name.size()) {
      if (n < numbered_.size() && sprites_->Get(numbered_[n].index)) index = numbered_[n].index;
    } else {
      index = sprites_->Find(name);
    }
    if (index < 0) return false;
    Push(Element::kSprite, static_cast<uint32_t>(index));
  } else {
    return false;
  }
  return true;
}

void TextLayout::Parse(std::string_view text) {
  elements_.clear();
  sizes_.clear();
  colors_.clear();
  sizes_.push_back(settings_.fontSize);
  bold_ = italic_ = 0;
  for (size_t i = 0; i < text.size();) {
    if (settings_.richText && text[i] == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos && close - i - 1 <= kLongestTag) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        // A second < inside means the first was plain text; refusing it lets the scan go on and
        // find the real tag further along.
        if (tag.find('<') == std::string_view::npos && ParseTag(tag)) {
          i = close + 1;
          continue;
        }
      }
    }
    const uint32_t cp = DecodeUtf8(text, i);
    if (cp == '\n') {
      Push(Element::kBreak, 0);
    } else if (cp == '\t') {
      for (int k = 0; k < kTabSpaces; ++k) Push(Element::kGlyph, ' ');
    } else if (cp != '\r') {
      Push(Element::kGlyph, cp);
    }
  }
}

void TextLayout::Measure() {
  for (size_t i = 0; i < elements_.size(); ++i) {
    Element& e = elements_[i];
    if (e.kind == Element::kBreak) {
      e.advance = 0;
    } else if (e.kind == Element::kSprite) {
      const Sprite* s = sprites_->Get(static_cast<int>(e.code));
      e.advance = s->size.y > 0 ? LineHeight(e.size) * s->size.x / s->size.y : 0;
    } else {
      const int bake = font_->BakeFor(e.size * settings_.pixelsPerUnit);
      e.advance = font_->Get(bake, e.code).advance * e.size + (e.bold ? kBoldOffset * e.size : 0);
      if (i + 1 < elements_.size()) {
        const Element& next = elements_[i + 1];
        if (next.kind == Element::kGlyph && next.size == e.size)
          e.advance += font_->Kerning(e.code, next.code) * e.size;
      }
    }
  }
}

// Cuts the elements into half-open spans, leaving out the break or blank where a line ends. With a
// width of 10 and advances of 2, "aaa bbb" overflows at the second b: the first span is 0 to 3,
// the next starts at 4, and x is summed again from there. An empty text still yields one empty
// span.
void TextLayout::Wrap() {
  spans_.clear();
  const float maxWidth = settings_.rect.width + 1e-3f;
  uint32_t start = 0;
  float x = 0;
  int64_t lastBlank = -1;
  const auto n = static_cast<uint32_t>(elements_.size());
  for (uint32_t i = 0; i < n; ++i) {
    const Element& e = elements_[i];
    if (e.kind == Element::kBreak) {
      spans_.push_back({start, i});
      start = i + 1;
      x = 0;
      lastBlank = -1;
      continue;
    }
    // Lines break at blanks only: a word wider than the box keeps a line of its own and runs past it,
    // which reads better than a word cut in two.
    if (settings_.wrap && !IsBlank(e) && x + e.advance > maxWidth &&
        lastBlank > static_cast<int64_t>(start)) {
      spans_.push_back({start, static_cast<uint32_t>(lastBlank)});
      start = static_cast<uint32_t>(lastBlank) + 1;
      x = 0;
      for (uint32_t k = start; k < i; ++k) x += elements_[k].advance;
      lastBlank = -1;
    }
    if (IsBlank(e)) lastBlank = i;
    x += e.advance;
  }
  spans_.push_back({start, n});
}

// Scales from baseSize, not size, so repeated trials do not compound: with a font size of 40 tried
// at 20, an element marked 60 becomes 30. The three steps must run in this order, since wrapping
// needs advances and line metrics need spans.
void TextLayout::LayOutAt(float fontSize) {
  fittedSize_ = fontSize;
  const float scale = settings_.fontSize > 0 ? fontSize / settings_.fontSize : 1;
  for (Element& e : elements_) e.size = e.baseSize * scale;
  Measure();
  Wrap();
  MeasureLines();
}

void TextLayout::MeasureLines() {
  lines_.clear();
  // Line metrics, with baselines measured down from the block's top.
  float baseline = 0;
  fullHeight_ = widest_ = 0;
  for (size_t li = 0; li < spans_.size(); ++li) {
    const Span& span = spans_[li];
    TextLine line;
    float maxSize = 0;
    for (uint32_t k = span.begin; k < span.end; ++k) maxSize = std::max(maxSize, elements_[k].size);
    if (maxSize == 0) {
      // An empty line is as tall as the size where it was broken.
      maxSize = span.end < elements_.size() ? elements_[span.end].size
                : span.begin > 0            ? elements_[span.begin - 1].size
                                            : fittedSize_;
    }
    line.ascent = font_->ascent() * maxSize;
    line.descent = font_->descent() * maxSize;
    float x = 0, visible = 0;
    for (uint32_t k = span.begin; k < span.end; ++k) {
      x += elements_[k].advance;
      // Trailing blanks move x but not the visible width, so they do not affect alignment or
      // fitting.
      if (!IsBlank(elements_[k])) visible = x;
    }
    line.width = visible;
    if (li == 0) {
      baseline = -line.ascent;
    } else {
      const TextLine& prev = lines_.back();
      // Baselines run downwards from 0 at the block's top. With ascent 8, descent 2, no line gap
      // and spacing 1, the first is -8 and the second -18, for a height of 20.
      baseline -= settings_.lineSpacing * (prev.descent + line.ascent + font_->lineGap() * maxSize);
    }
    line.baseline = baseline;
    fullHeight_ = -baseline + line.descent;
    widest_ = std::max(widest_, line.width);
    lines_.push_back(line);
  }
}

bool TextLayout::Fits() const {
  constexpr float kSlack = 1e-3f;
  return widest_ <= settings_.rect.width + kSlack && fullHeight_ <= settings_.rect.height + kSlack;
}

// Shifts the baselines in place from block-relative to box space, so it must run just once after
// each MeasureLines.
void TextLayout::Place() {
  quads_.clear();
  const Rect& r = settings_.rect;

  float blockHeight = 0, widest = 0;
  size_t kept = 0;
  for (; kept < lines_.size(); ++kept) {
    const TextLine& line = lines_[kept];
    const float bottom = -line.baseline + line.descent;
    // Truncation drops everything from the first line whose bottom passes the box. The kept lines
    // are a prefix, so lines_[li] still matches spans_[li].
    if (settings_.truncate && bottom > r.height + 1e-3f) break;
    blockHeight = bottom;
    widest = std::max(widest, line.width);
  }
  lines_.resize(kept);
  preferredSize_ = {widest, blockHeight};

  // The anchor's value counts row by row: 5 is row 1, column 2, the middle right.
  const int column = static_cast<int>(settings_.alignment) % 3;
  const int row = static_cast<int>(settings_.alignment) / 3;
  float top = r.y + r.height;
  if (row == 1) top = r.y + r.height * 0.5f + blockHeight * 0.5f;
  if (row == 2) top = r.y + blockHeight;

  for (size_t li = 0; li < lines_.size(); ++li) {
    TextLine& line = lines_[li];
    const Span& span = spans_[li];
    line.baseline += top;
    line.left = r.x;
    if (column == 1) line.left = r.x + (r.width - line.width) * 0.5f;
    if (column == 2) line.left = r.x + r.width - line.width;
    line.firstQuad = static_cast<uint32_t>(quads_.size());

    float x = line.left;
    for (uint32_t k = span.begin; k < span.end; ++k) {
      const Element& e = elements_[k];
      TextQuad q;
      q.tinted = e.tinted;
      q.color = e.color;
      if (e.kind == Element::kSprite) {
        const Sprite* s = sprites_->Get(static_cast<int>(e.code));
        q.sprite = true;
        q.min = {x, line.baseline - font_->descent() * e.size};
        q.max = {x + e.advance, line.baseline + font_->ascent() * e.size};
        q.uvMin = s->uvMin;
        q.uvMax = s->uvMax;
        quads_.push_back(q);
      } else if (e.kind == Element::kGlyph) {
        const Glyph& g = font_->Get(font_->BakeFor(e.size * settings_.pixelsPerUnit), e.code);
        if (g.visible) {
          q.min = {x + g.offMin.x * e.size, line.baseline + g.offMin.y * e.size};
          q.max = {x + g.offMax.x * e.size, line.baseline + g.offMax.y * e.size};
          q.uvMin = g.uvMin;
          q.uvMax = g.uvMax;
          if (e.italic) {
            // Distances from the baseline lean the edges: with the top 10 above and the bottom 5
            // below, the top moves 2 right and the bottom 1 left.
            q.slantBottom = (q.min.y - line.baseline) * kItalicSlant;
            q.slantTop = (q.max.y - line.baseline) * kItalicSlant;
          }
          quads_.push_back(q);
          if (e.bold) {
            const float dx = kBoldOffset * e.size;
            q.min.x += dx;
            q.max.x += dx;
            quads_.push_back(q);
          }
        }
      }
      x += e.advance;
    }
    line.quadCount = static_cast<uint32_t>(quads_.size()) - line.firstQuad;
  }

  float left = r.x, right = r.x;
  for (size_t li = 0; li < lines_.size(); ++li) {
    const TextLine& line = lines_[li];
    left = li == 0 ? line.left : std::min(left, line.left);
    right = li == 0 ? line.left + line.width : std::max(right, line.left + line.width);
  }
  bounds_ = {left, top - blockHeight, right - left, blockHeight};
}

bool TextLayout::Update(std::string_view text, const TextSettings& settings, const Font& font,
                        const SpriteSheet& sprites, std::span<const SpriteId> numbered) {
  const bool sameNumbered = std::equal(numbered.begin(), numbered.end(), numbered_.begin(), numbered_.end());
  if (valid_ && font_ == &font && sprites_ == &sprites && settings_ == settings && text_ == text &&
      sameNumbered)
    return false;
  if (!sameNumbered) numbered_.assign(numbered.begin(), numbered.end());
  text_.assign(text);
  settings_ = settings;
  font_ = &font;
  sprites_ = &sprites;
  valid_ = true;
  ++builds_;
  Parse(text);
  LayOutAt(settings_.fontSize);
  if (settings_.bestFit && !Fits()) {
    // Whole sizes, largest first that fits; a smaller size never needs more room, so halving works.
    int lo = std::max(1, static_cast<int>(std::ceil(settings_.minFontSize)));
    // Starts below the size that just failed. For 36 with a minimum of 10 the search covers 10 to
    // 35, and best starts at 10 and stays there if nothing fits. With a minimum above the font
    // size the loop does not run, and best is the font size rounded up.
    int hi = static_cast<int>(std::ceil(settings_.fontSize)) - 1;
    int best = std::min(lo, hi + 1);
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      LayOutAt(static_cast<float>(mid));
      if (Fits()) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // The last size tried may not be the best one, and Place reads whatever spans and lines the
    // latest pass left.
    if (fittedSize_ != static_cast<float>(best)) LayOutAt(static_cast<float>(best));
  }
  Place();
  return true;
}

}  // namespace engine::ui
