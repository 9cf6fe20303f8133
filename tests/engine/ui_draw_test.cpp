// Drawing the UI: rich-text layout, the baked font and the painted sprite sheet, and the per-frame
// 2D list the canvases fill (order, fills, canvas-group alpha, batching by texture).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/draw/Font.h"
#include "engine/ui/draw/ImageMesh.h"
#include "engine/ui/draw/SpritePaint.h"
#include "engine/ui/draw/SpriteRegistry.h"
#include "engine/ui/draw/SpriteSheet.h"
#include "engine/ui/draw/TextLayout.h"
#include "engine/ui/draw/UiRenderer.h"
#include "tests/common/Touch.h"

using namespace engine;
using namespace engine::ui;

namespace {

// One sixty-fourth is a power of two, so a double holds it exactly and repeated steps add no
// rounding error.
constexpr double kFrame = 1.0 / 64.0;

// Packed colours keep red in the lowest byte and alpha in the highest: 0x80FF0000 is pure blue at
// alpha 128. This and the three readers below depend on that order.
uint8_t Alpha(uint32_t rgba) {
  return static_cast<uint8_t>(rgba >> 24);
}
// The cast keeps the low eight bits, so no mask is needed here or in the readers that shift first.
uint8_t Red(uint32_t rgba) {
  return static_cast<uint8_t>(rgba);
}
uint8_t Green(uint32_t rgba) {
  return static_cast<uint8_t>(rgba >> 8);
}
uint8_t Blue(uint32_t rgba) {
  return static_cast<uint8_t>(rgba >> 16);
}

// Starts inside out, so the first point added becomes both min and max. With no points min stays
// above max, which no real extent can match.
struct Bounds {
  Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
  void Add(Vec2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

// The area and extent of the triangles in `list`.
struct Coverage {
  // Sum of the triangles' own areas. Overlapping triangles count twice, so a match with the
  // expected area also shows that the pieces tile without overlap.
  float area = 0;
  Bounds bounds;
  int triangles = 0;
};
Coverage Measure(const DrawList2D& list) {
  Coverage c;
  // Written as i + 2 < size because size() - 2 would wrap round to a huge unsigned value on an
  // empty list.
  for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
    const Vec2 a = list.vertices[list.indices[i]].pos, b = list.vertices[list.indices[i + 1]].pos,
               d = list.vertices[list.indices[i + 2]].pos;
    const Vec2 ab = b - a, ad = d - a;
    // Half the cross product of two edges is the triangle's area; fabs makes the winding
    // irrelevant.
    c.area += std::fabs(ab.x * ad.y - ab.y * ad.x) * 0.5f;
    for (Vec2 p : {a, b, d}) c.bounds.Add(p);
    ++c.triangles;
  }
  return c;
}

// Looks for the default font file in the renderer's default folders, in order. It only tests that
// the file opens, so that the test needing real glyphs can skip on machines without the font.
bool HaveDejaVu() {
  for (const std::string& folder : UiRenderer::DefaultFontFolders())
    if (std::ifstream(folder + "/" + UiRenderer::kDefaultFontFile).good()) return true;
  return false;
}

// The texel at (fx, fy) across sprite `s` of the sheet's image.
std::array<int, 4> Texel(const UiImage& img, const Sprite& s, float fx, float fy) {
  // The fraction is mapped into the sprite's uv range, then scaled to texels and truncated. A
  // sprite spanning u 0.25 to 0.5 of a 512-wide sheet gives texel 192 at fx 0.5. Keep fx and fy
  // below 1: exactly 1 lands on the first texel past the sprite.
  const int x = static_cast<int>((s.uvMin.x + (s.uvMax.x - s.uvMin.x) * fx) * img.width);
  const int y = static_cast<int>((s.uvMin.y + (s.uvMax.y - s.uvMin.y) * fy) * img.height);
  // Rows are stored one after another with four bytes per texel. The cast to size_t comes before
  // the multiplication, so the offset is computed in size_t.
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A sprite of the test's own, registered the way a game registers its icons: a red badge, twice as
// wide as tall, sliced at its corners.
Color PaintBadge(Vec2 p) {
  // Negative distance means inside the box, so the shape is hard-edged: opaque red or fully clear.
  // Half extents of 60 x 28 leave a four-unit clear margin in a 128 x 64 sprite, which the corner
  // check on the painted sheet relies on.
  return paint::RoundBox(p, {60, 28}, 8) < 0 ? Color(1, 0, 0, 1) : Color::Clear();
}
SpriteId Badge() {
  // The registry is shared by the whole process while fixtures come and go, so the function-local
  // static registers once and hands every later caller the same id, whichever test runs first.
  static const SpriteId id = SpriteRegistry::Get().Register("badge", {128, 64}, PaintBadge, {16, 16, 16, 16});
  return id;
}

// Gives each test its own engine and renderer plus a fake texture backend. A test builds canvases
// and elements, calls Frame(), then reads the results from each Text's layout and from the draw
// list. After changing a component, call Frame() again before checking anything.
class UiDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // At this size one canvas unit is one pixel, so tests can compare draw-list positions with the
    // numbers they passed in. Tests about scaling set another size themselves.
    EventSystem::Current().SetScreenSize({1080, 1920});
    // Each texture gets its own handle, so batches can be told apart.
    ui.SetTextureCreator([this](int w, int h, const uint8_t* rgba) {
      // The size is stored before the handle is taken from the count, so handles start at 1 and
      // created[handle - 1] is the size of that texture.
      created.push_back({w, h});
      EXPECT_NE(rgba, nullptr);
      return static_cast<TextureHandle>(created.size());
    });
  }

  // Canvases with equal sortingOrder are possible, as the default is 0 for all; tests that care
  // about order pass distinct values.
  Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
    auto* c = GameObject::Create(name)->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
  }
  // An element of this size whose bottom-left corner sits at `corner` pixels of a 1080 x 1920 canvas.
  template <class T = Image>
  T* MakeAt(const char* name, Component& parent, Vec2 corner, Vec2 size) {
    GameObject* g = GameObject::Create(name, &parent.transform());
    auto* rt = g->AddComponent<RectTransform>();
    // With both anchors and the pivot at the bottom-left, anchoredPosition is simply the offset
    // between the parent's corner and this element's corner, and sizeDelta is the full size.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = corner;
    rt->sizeDelta = size;
    return g->AddComponent<T>();
  }
  // Each call makes a canvas of its own, so a second label in the same test adds to the same draw
  // list but never shares a parent with the first. The default size of 40 is the factor that
  // appears in the line-height expectations.
  Text* MakeText(const char* content, Vec2 size = {800, 400}, int fontSize = 40) {
    Canvas* canvas = MakeCanvas("TextCanvas");
    Text* t = MakeAt<Text>("Label", *canvas, {100, 100}, size);
    t->text = content;
    t->fontSize = fontSize;
    return t;
  }
  void Frame() { engine.Step(kFrame); }
  const DrawList2D& List() { return ui.drawList(); }

  Engine engine;
  // A reference into the engine, so engine must stay declared above it: members are initialised in
  // declaration order.
  UiRenderer& ui = engine.Module<UiRenderer>();
  // Width and height of each texture handed to the backend, in upload order.
  std::vector<std::pair<int, int>> created;
};

using UiDrawText = UiDrawTest;
using UiDrawLayout = UiDrawTest;
using UiDrawImage = UiDrawTest;
using UiDrawList = UiDrawTest;
using UiDrawFont = UiDrawTest;
using UiDrawSprites = UiDrawTest;

// ---------------------------------------------------------------- rich text

TEST_F(UiDrawText, SpriteAndBreakMakeTwoLinesWithTheSpriteAtLineHeight) {
  // The space after the sprite moves the pen but makes no quad, which is why the first line counts
  // three quads and not four.
  Text* t = MakeText("<sprite=\"circle\"> 12<br>Gold");
  Frame();
  ASSERT_TRUE(t->layout);
  const TextLayout& layout = *t->layout;
  ASSERT_EQ(layout.lines().size(), 2u);

  // The empty name selects the default font, the one a Text uses when its font is left unset.
  const Font& font = ui.FontNamed("");
  // Ascent and descent are per unit of font size and descent is a positive distance below the
  // baseline, so their sum times 40 is the height of a line.
  const float lineHeight = (font.ascent() + font.descent()) * 40;
  const TextLine& first = layout.lines()[0];
  const TextLine& second = layout.lines()[1];
  // Quads of all lines share one array; a line refers to its run by first index and count.
  const TextQuad& sprite = layout.quads()[first.firstQuad];
  EXPECT_TRUE(sprite.sprite);
  EXPECT_NEAR(sprite.max.y - sprite.min.y, lineHeight, 1e-3);
  EXPECT_NEAR(sprite.max.x - sprite.min.x, lineHeight, 1e-3);  // the circle is square
  // The sprite fills the line from its descent to its ascent, so its bottom edge lies below the
  // baseline and not on it.
  EXPECT_NEAR(sprite.min.y, first.baseline - font.descent() * 40, 1e-3);
  const Sprite& circle = ui.sprites().Get(SpriteId::Circle);
  EXPECT_EQ(sprite.uvMin, circle.uvMin);
  EXPECT_EQ(sprite.uvMax, circle.uvMax);

  EXPECT_EQ(first.quadCount, 3u);   // circle, '1', '2'
  EXPECT_EQ(second.quadCount, 4u);  // 'G', 'o', 'l', 'd'
  // Quad 0 is the circle, and 1 to 6 are the two digits and four letters.
  for (uint32_t i = 1; i < 7; ++i) EXPECT_FALSE(layout.quads()[i].sprite);
  // The layout's y axis points up, so the later line has the smaller baseline.
  EXPECT_NEAR(first.baseline - second.baseline, lineHeight, 1e-3);

  // The circle is drawn from the sprite sheet, the digits from the font atlas.
  ASSERT_GE(List().batches.size(), 2u);
  EXPECT_EQ(List().batches[0].texture, ui.spriteTexture());
  EXPECT_EQ(List().batches[1].texture, ui.FontTexture(""));
  EXPECT_NE(ui.spriteTexture(), ui.FontTexture(""));
}

TEST_F(UiDrawText, PlainNewlinesAndBreakTagsBothBreak) {
  // Covers four ways to break a line. The closing \r\n must count as one break, and the \r must
  // not leave a quad on the line with 'd'.
  Text* t = MakeText("a\nb<br>c<br/>d\r\n");
  Frame();
  ASSERT_EQ(t->layout->lines().size(), 5u);  // the last, empty line follows the final newline
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t->layout->lines()[static_cast<size_t>(i)].quadCount, 1u);
  EXPECT_EQ(t->layout->lines()[4].quadCount, 0u);
}

TEST_F(UiDrawText, ColourTagsColourTheirGlyphs) {
  Text* t = MakeText("a<color=#FF0000>bc</color>d<color=yellow>e</color><color=#00FF0080>f</color>");
  // Blue is the colour that untagged glyphs fall back to, before a tag opens and again after it
  // closes.
  t->color = Color(0, 0, 1, 1);
  Frame();
  const auto& quads = t->layout->quads();
  ASSERT_EQ(quads.size(), 6u);
  // In the list each glyph is four vertices in order.
  ASSERT_EQ(List().vertices.size(), 24u);
  struct Expect {
    uint8_t r, g, b, a;
  };
  // One row per glyph, a to f. The eight-digit form carries alpha in its last pair: 0x80 is 128.
  // Six-digit and named colours are opaque.
  const Expect expected[] = {{0, 0, 255, 255}, {255, 0, 0, 255},   {255, 0, 0, 255},
                             {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 0, 128}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const uint32_t c = List().vertices[i * 4].color;
    EXPECT_EQ(Red(c), expected[i].r);
    EXPECT_EQ(Green(c), expected[i].g);
    EXPECT_EQ(Blue(c), expected[i].b);
    EXPECT_EQ(Alpha(c), expected[i].a);
  }

  // The Text's own alpha fades tagged runs too.
  t->color = Color(0, 0, 1, 0.5f);
  Frame();
  // Vertex 4 starts the second glyph, the red 'b'. Its opaque tag colour is multiplied by the
  // Text's alpha: 0.5 x 255 is 127.5, rounded to 128, while red stays at 255.
  EXPECT_EQ(Alpha(List().vertices[4].color), 128);
  EXPECT_EQ(Red(List().vertices[4].color), 255);
}

TEST_F(UiDrawText, SizeTagsScaleGlyphsAndTheLine) {
  // The Text is size 40, so the four letters are laid out at 40, 80 (absolute), 20 (half of the
  // Text's size) and 40 again.
  Text* t = MakeText("H<size=80>H</size><size=50%>H</size>H");
  Frame();
  const auto& quads = t->layout->quads();
  ASSERT_EQ(quads.size(), 4u);
  auto height = [&](size_t i) { return quads[i].max.y - quads[i].min.y; };
  // The big glyph comes from the larger bake, so its box differs by a pixel's rounding.
  EXPECT_NEAR(height(1) / height(0), 2.0f, 0.06f);
  EXPECT_NEAR(height(2) / height(0), 0.5f, 0.06f);
  EXPECT_NEAR(height(3), height(0), 1e-3);  // back to the Text's size after </size>
  const Font& font = ui.FontNamed("");
  // The tallest run sets the line's ascent, so one glyph at 80 raises the whole line.
  EXPECT_NEAR(t->layout->lines()[0].ascent, font.ascent() * 80, 1e-3);

  // Advances scale exactly with the size: the pen moves 80 units' worth past the big H, 20 past the small.
  const float sizes[4] = {40, 80, 20, 40};
  float pen[4];
  for (size_t i = 0; i < 4; ++i)
    pen[i] = quads[i].min.x - font.Get(font.BakeFor(sizes[i]), 'H').offMin.x * sizes[i];
  // The advance is read from bake 0 even for the size drawn from the larger bake, so the checks
  // below also require that advances do not depend on the bake.
  const float em = font.Get(0, 'H').advance;
  EXPECT_NEAR(pen[2] - pen[1], em * 80, 1e-3);
  EXPECT_NEAR(pen[3] - pen[2], em * 20, 1e-3);
}

TEST_F(UiDrawText, ALabelsOwnNumberedSpritesAreWhatItsNumberedTagsDraw) {
  Text* t = MakeText("<sprite=0> 5 <sprite=1> <sprite=2>");
  // With a list set, the tag's number is an index into it: 0 draws the star and 1 the heart,
  // whatever places those have on the sheet.
  t->inlineSprites = {SpriteId::Star, SpriteId::Heart};
  Frame();
  const auto& quads = t->layout->quads();
  // The unmatched third tag adds ordinary glyph quads, so the sprite quads are picked out before
  // counting.
  std::vector<const TextQuad*> sprites;
  for (const TextQuad& q : quads)
    if (q.sprite) sprites.push_back(&q);
  ASSERT_EQ(sprites.size(), 2u) << "entry 2 is beyond the list: shown as written";
  EXPECT_EQ(sprites[0]->uvMin, ui.sprites().Get(SpriteId::Star).uvMin);
  EXPECT_EQ(sprites[1]->uvMin, ui.sprites().Get(SpriteId::Heart).uvMin);

  // A changed list lays the label out again; without one the numbers are the sheet's own.
  t->inlineSprites = {SpriteId::Circle};
  Frame();
  EXPECT_EQ(t->layout->quads()[0].uvMin, ui.sprites().Get(SpriteId::Circle).uvMin);
  t->inlineSprites.clear();
  t->text = "<sprite=7>";
  Frame();
  ASSERT_EQ(t->layout->quads().size(), 1u);
  // With the list empty, 7 is an index into the sheet itself. This ties the star to place 7, so
  // putting another sprite ahead of it in the registry would fail here.
  EXPECT_EQ(t->layout->quads()[0].uvMin, ui.sprites().Get(SpriteId::Star).uvMin);
}

TEST_F(UiDrawText, UnknownOrUnbalancedTagsAreShownAsText) {
  // The expected count is of quads. A tag that is not understood contributes each of its
  // characters: "<foo>x" gives five for the tag and one for the letter, six in all.
  struct Case {
    const char* text;
    bool rich;
    size_t visibleGlyphs;
  };
  const Case cases[] = {
      {"<foo>x", true, 6},            // unknown tag
      {"x</color>", true, 9},         // closes nothing
      {"<size=0>x", true, 9},         // not a size
      {"<color=#12>x", true, 12},     // not a colour
      {"<sprite=99>", true, 11},      // no such sprite
      {"<b>x</b>", false, 8},         // markup off
      {"<b>x</b><i>y</i>", true, 3},  // faux bold draws x twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text* t = MakeText(c.text);
    // Must be set before the frame, because the markup is read when the label is laid out.
    t->richText = c.rich;
    Frame();
    EXPECT_EQ(t->layout->quads().size(), c.visibleGlyphs);
    // Only the label is destroyed; its empty canvas stays and draws nothing.
    engine::Destroy(&t->gameObject());
    Frame();
  }
}

TEST_F(UiDrawText, ItalicLeansTheTopRight) {
  Text* t = MakeText("<i>l</i>l");
  Frame();
  const auto& quads = t->layout->quads();
  ASSERT_EQ(quads.size(), 2u);
  // The slants are sideways offsets of the quad's top and bottom edges, so a larger top value
  // means a lean to the right.
  EXPECT_GT(quads[0].slantTop, quads[0].slantBottom);
  EXPECT_EQ(quads[1].slantTop, 0);
  // In pixels: the top-left corner of the leaning glyph sits right of its bottom-left one.
  EXPECT_GT(List().vertices[3].pos.x, List().vertices[0].pos.x);
  // Vertices 4 to 7 are the upright glyph; with no slant its top-left and bottom-left corners
  // share one x.
  EXPECT_FLOAT_EQ(List().vertices[7].pos.x, List().vertices[4].pos.x);
}

// ---------------------------------------------------------------- wrapping and alignment

TEST_F(UiDrawLayout, WrapsWordsAtTheBoxWidth) {
  // Measure one word, then make the box hold two words but not three.
  Text* probe = MakeText("mmm");
  // Wrapping is off for both probes, so the widths measured are those of the whole string and do
  // not depend on the box.
  probe->horizontalOverflow = HorizontalWrapMode::Overflow;
  Frame();
  const float word = probe->layout->lines()[0].width;
  Text* probeSpace = MakeText("mmm mmm");
  probeSpace->horizontalOverflow = HorizontalWrapMode::Overflow;
  Frame();
  const float two = probeSpace->layout->lines()[0].width;
  // Strictly more than two words because the space between them has width.
  ASSERT_GT(two, 2 * word);

  // One unit of slack keeps rounding from pushing the second word down, and is far too little for
  // a third word.
  Text* t = MakeText("mmm mmm mmm", {two + 1, 400});
  Frame();
  const auto& lines = t->layout->lines();
  ASSERT_EQ(lines.size(), 2u);
  // Six letters; the space inside the line has no quad.
  EXPECT_EQ(lines[0].quadCount, 6u);
  EXPECT_EQ(lines[1].quadCount, 3u);
  // The space where the line was broken is not part of its width. If it were counted, centred and
  // right-aligned text would sit off by a space.
  EXPECT_NEAR(lines[0].width, two, 1e-3);
  EXPECT_NEAR(lines[1].width, word, 1e-3);
  // Under the default alignment both lines start at the same left edge although their widths
  // differ.
  for (const TextLine& line : lines) EXPECT_FLOAT_EQ(line.left, t->layout->lines()[0].left);

  // Without wrapping the same text stays on one line past the box.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  Frame();
  ASSERT_EQ(t->layout->lines().size(), 1u);
  EXPECT_GT(t->layout->lines()[0].width, two + 1);
}

TEST_F(UiDrawLayout, AWordWiderThanTheBoxKeepsALineOfItsOwn) {
  // The middle word has 16 letters and cannot fit in 90 units. It is neither split nor joined by
  // its neighbours: the words before and after it each get their own line.
  Text* t = MakeText("ab abcdefghijklmnop cd", {90, 400});
  Frame();
  const auto& lines = t->layout->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].quadCount, 2u);
  EXPECT_EQ(lines[1].quadCount, 16u);
  EXPECT_GT(lines[1].width, 90);
  EXPECT_EQ(lines[2].quadCount, 2u);
}

TEST_F(UiDrawLayout, TruncateDropsLinesBelowTheBox) {
  Text* t = MakeText("one\ntwo\nthree\nfour", {400, 100});
  t->verticalOverflow = VerticalWrapMode::Truncate;
  Frame();
  const Font& font = ui.FontNamed("");
  const float lineHeight = (font.ascent() + font.descent()) * 40;
  // The cast drops the fraction, so only whole lines count: with a line height of 46, a box 100
  // high keeps two lines and the third, which would be cut, is dropped.
  EXPECT_EQ(t->layout->lines().size(), static_cast<size_t>(100 / lineHeight));
  // Changing only the overflow mode must also lay the label out again, or the dropped lines would
  // not return.
  t->verticalOverflow = VerticalWrapMode::Overflow;
  Frame();
  EXPECT_EQ(t->layout->lines().size(), 4u);
}

TEST_F(UiDrawLayout, AlignsLinesInTheBoxByAnchor) {
  const Vec2 box{600, 300};
  Text* t = MakeText("Hi", box);
  Frame();
  // Width and height are measured once under the starting alignment and used for all nine cases,
  // since alignment moves the block without resizing it.
  const float width = t->layout->lines()[0].width;
  const float height = t->layout->preferredSize().y;
  // The layout works in the element's own space. Subtracting the rect's corner makes the checks
  // relative to the box itself.
  const Rect r = t->rectTransform()->rect();
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  struct Case {
    TextAnchor anchor;
    float left;  // from the box's left edge
    float top;   // of the lines' block, from the box's bottom edge
  };
  const float cx = (box.x - width) / 2, rx = box.x - width;
  // Top of a block centred in the box: a block 50 high in a box of 300 runs from 125 to 175, and
  // (300 + 50) / 2 is 175.
  const float my = (box.y + height) / 2;
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, box.y},    {TextAnchor::UpperCenter, cx, box.y},
      {TextAnchor::UpperRight, rx, box.y},  {TextAnchor::MiddleLeft, 0, my},
      {TextAnchor::MiddleCenter, cx, my},   {TextAnchor::MiddleRight, rx, my},
      {TextAnchor::LowerLeft, 0, height},   {TextAnchor::LowerCenter, cx, height},
      {TextAnchor::LowerRight, rx, height},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    t->alignment = c.anchor;
    Frame();
    const TextLine& line = t->layout->lines()[0];
    EXPECT_NEAR(line.left - r.x, c.left, 1e-3);
    // Baseline plus ascent is the top of the first line, and so the top of the whole block.
    EXPECT_NEAR(line.baseline + line.ascent - r.y, c.top, 1e-3);
  }
}

TEST_F(UiDrawLayout, IsRebuiltOnlyWhenTextSizeOrBoxChange) {
  Text* t = MakeText("Gold 120");
  Frame();
  // The second frame changes nothing. builds() counts over the layout's life and stays at 1, while
  // the renderer's stats describe the last frame alone and so fall back to 0.
  Frame();
  ASSERT_TRUE(t->layout);
  EXPECT_EQ(t->layout->builds(), 1);
  EXPECT_EQ(ui.stats().textLayouts, 0);

  t->color = Color(1, 0, 0, 0.5f);  // colour and fades are applied when drawing
  // The same characters in a newly built string: what counts is the content, not where it is
  // stored.
  t->text = std::string("Gold ") + "120";
  Frame();
  EXPECT_EQ(t->layout->builds(), 1);
  EXPECT_EQ(Alpha(List().vertices[0].color), 128);

  // These pointers are kept to detect reallocation. "Gold 125" needs exactly as many quads as
  // "Gold 120", so neither buffer has a reason to grow.
  const TextQuad* buffer = t->layout->quads().data();
  const Vertex2D* vertices = List().vertices.data();
  t->text = "Gold 125";
  Frame();
  EXPECT_EQ(t->layout->builds(), 2);
  EXPECT_EQ(ui.stats().textLayouts, 1);
  // The new digits reuse the buffers the old ones were laid out in.
  EXPECT_EQ(t->layout->quads().data(), buffer);
  EXPECT_EQ(List().vertices.data(), vertices);

  // From here on one input changes per frame, so each must add exactly one build: font size, then
  // box size, then alignment.
  t->fontSize = 50;
  Frame();
  EXPECT_EQ(t->layout->builds(), 3);
  t->rectTransform()->sizeDelta = {500, 400};
  Frame();
  EXPECT_EQ(t->layout->builds(), 4);
  t->alignment = TextAnchor::MiddleCenter;
  Frame();
  EXPECT_EQ(t->layout->builds(), 5);
  // Moving the box keeps its own space, so the layout stands.
  t->rectTransform()->anchoredPosition = {300, 300};
  Frame();
  EXPECT_EQ(t->layout->builds(), 5);
}

// ---------------------------------------------------------------- images and fills

TEST_F(UiDrawImage, MapsBoxesToPixelsWithTheCanvasScale) {
  // Every coordinate is halved: the panel's left edge goes from 100 to 50, its right edge from 500
  // to 250, its bottom from 200 to 100 and its top from 500 to 250.
  EventSystem::Current().SetScreenSize({540, 960});  // half the reference resolution
  Canvas* canvas = MakeCanvas("Hud");
  Image* img = MakeAt("Panel", *canvas, {100, 200}, {400, 300});
  img->color = Color(1, 0.5f, 0, 1);
  Frame();
  ASSERT_EQ(List().vertices.size(), 4u);
  const Coverage c = Measure(List());
  EXPECT_NEAR(c.bounds.min.x, 50, 1e-3);
  EXPECT_NEAR(c.bounds.min.y, 100, 1e-3);
  EXPECT_NEAR(c.bounds.max.x, 250, 1e-3);
  EXPECT_NEAR(c.bounds.max.y, 250, 1e-3);
  EXPECT_EQ(List().vertices[0].color, PackRGBA8(Color(1, 0.5f, 0, 1)));
  // No sprite: the sheet's white square.
  const Sprite& white = ui.sprites().white();
  // Quads start at the bottom-left and go round counter-clockwise, so vertex 0 carries the lowest
  // uv and vertex 2, the top-right, the highest.
  EXPECT_EQ(List().vertices[0].uv, white.uvMin);
  EXPECT_EQ(List().vertices[2].uv, white.uvMax);
  EXPECT_EQ(List().batches[0].texture, ui.spriteTexture());
}

TEST_F(UiDrawImage, DrawnCornersMatchEachElementsOwnLayout) {
  // Two thirds of the reference size, so a scale left out or applied twice shows up as a mismatch.
  EventSystem::Current().SetScreenSize({720, 1280});
  Canvas* canvas = MakeCanvas("Hud");
  // Takes a plain Transform as parent so that an element can also hang below an object without a
  // RectTransform.
  auto make = [](const char* name, Transform& parent, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
    GameObject* g = GameObject::Create(name, &parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return g->AddComponent<Image>();
  };
  // Stretched anchors with a negative sizeDelta: the panel is inset from its anchor box. On a 1080
  // x 1920 canvas its width is 0.8 x 1080 - 20 = 844 and its height 0.6 x 1920 - 40 = 1112.
  Image* panel =
      make("Panel", canvas->transform(), {0.1f, 0.2f}, {0.9f, 0.8f}, {0.3f, 0.7f}, {15, -25}, {-20, -40});
  // A plain object between boxes: the child is placed in the panel's box.
  GameObject* plain = GameObject::Create("Plain", &panel->transform());
  Image* turned = make("Turned", plain->transform(), {1, 0}, {1, 0}, {1, 0}, {-30, 40}, {120, 60});
  // Uneven scale together with rotation means the stretched child below is placed in a skewed
  // frame, which a walk tracking only position and size could not reproduce.
  turned->transform().SetLocalScale({1.5f, 0.5f, 1});
  turned->transform().SetLocalRotation(Euler(0, 0, 30));
  Image* inner = make("Inner", turned->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {4, 2}, {-10, -10});
  Frame();

  ASSERT_EQ(List().vertices.size(), 12u);
  const Image* images[] = {panel, turned, inner};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(images[i]->name());
    std::array<Vec3, 4> corners;  // bottom-left, top-left, top-right, bottom-right
    images[i]->rectTransform()->GetWorldCorners(corners);
    // Converts between two orders: world corners go bottom-left, top-left, top-right,
    // bottom-right, while quad vertices go bottom-left, bottom-right, top-right, top-left. Only
    // entries 1 and 3 swap.
    const size_t quadOrder[4] = {0, 3, 2, 1};
    for (size_t k = 0; k < 4; ++k) {
      const Vec2 drawn = List().vertices[i * 4 + quadOrder[k]].pos;
      EXPECT_NEAR(drawn.x, corners[k].x, 1e-2);
      EXPECT_NEAR(drawn.y, corners[k].y, 1e-2);
    }
  }
}

TEST_F(UiDrawImage, FilledCoversTheirShare) {
  // One fill setting with the share of the box it must cover and the extent of that cover; area
  // alone would not notice a fill growing from the wrong side.
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    bool clockwise;
    float share;    // of the box's area
    Rect expected;  // the covered extent, in box fractions
  };
  // Origins 0 and 1 mean left and right for horizontal fills, bottom and top for vertical ones.
  // The second row covers the last quarter: in a box from x 200, 400 wide, that is 500 to 600.
  // Radial amounts are whole quarter turns because those end at edge midpoints, where the share of
  // area equals the amount even in a box that is not square.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.5f, true, 0.5f, {0, 0, 0.5f, 1}},
      {FillMethod::Horizontal, 1, 0.25f, true, 0.25f, {0.75f, 0, 0.25f, 1}},
      {FillMethod::Vertical, 0, 0.5f, true, 0.5f, {0, 0, 1, 0.5f}},
      {FillMethod::Vertical, 1, 0.5f, true, 0.5f, {0, 0.5f, 1, 0.5f}},
      // From the bottom edge's middle: clockwise (y up) turns towards the left.
      {FillMethod::Radial360, 0, 0.25f, true, 0.25f, {0, 0, 0.5f, 0.5f}},
      {FillMethod::Radial360, 0, 0.25f, false, 0.25f, {0.5f, 0, 0.5f, 0.5f}},
      {FillMethod::Radial360, 2, 0.5f, true, 0.5f, {0.5f, 0, 0.5f, 1}},
      {FillMethod::Radial360, 1, 0.75f, false, 0.75f, {0, 0, 1, 1}},
      {FillMethod::Radial360, 0, 1.0f, true, 1.0f, {0, 0, 1, 1}},
  };
  const Vec2 corner{200, 300}, size{400, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " amount "
                                    << c.amount << " cw " << c.clockwise);
    Canvas* canvas = MakeCanvas("Hud");
    Image* img = MakeAt("Fill", *canvas, corner, size);
    img->type = ImageType::Filled;
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillAmount = c.amount;
    img->fillClockwise = c.clockwise;
    Frame();
    const Coverage cov = Measure(List());
    // One pixel of tolerance on a box of 80000.
    EXPECT_NEAR(cov.area, c.share * size.x * size.y, 1.0f);
    EXPECT_NEAR(cov.bounds.min.x, corner.x + c.expected.x * size.x, 0.01f);
    EXPECT_NEAR(cov.bounds.min.y, corner.y + c.expected.y * size.y, 0.01f);
    EXPECT_NEAR(cov.bounds.max.x, corner.x + (c.expected.x + c.expected.width) * size.x, 0.01f);
    EXPECT_NEAR(cov.bounds.max.y, corner.y + (c.expected.y + c.expected.height) * size.y, 0.01f);
    // Measure adds up everything in the list, so this canvas must be gone, with a frame run,
    // before the next fill is measured.
    engine::Destroy(&canvas->gameObject());
    Frame();
  }
}

TEST_F(UiDrawImage, RadialFillIsAFanFromTheCentre) {
  Canvas* canvas = MakeCanvas("Hud");
  Image* img = MakeAt("Cooldown", *canvas, {0, 0}, {200, 200});
  img->sprite = SpriteId::Circle;
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Radial360;
  img->fillAmount = 0.25f;
  Frame();
  const DrawList2D& list = List();
  // Centre, start, the corner passed at 45 degrees, end: two triangles sharing the centre.
  ASSERT_EQ(list.vertices.size(), 4u);
  ASSERT_EQ(list.indices.size(), 6u);
  // Both triangles begin with the same index, so the centre vertex is stored once: four vertices
  // serve six indices.
  EXPECT_EQ(list.indices[0], list.indices[3]);
  EXPECT_NEAR(list.vertices[list.indices[0]].pos.x, 100, 1e-3);
  EXPECT_NEAR(list.vertices[list.indices[0]].pos.y, 100, 1e-3);
  // The uvs follow the positions across the sprite.
  const Sprite& circle = ui.sprites().Get(SpriteId::Circle);
  EXPECT_NEAR(list.vertices[0].uv.x, (circle.uvMin.x + circle.uvMax.x) / 2, 1e-6);
  EXPECT_NEAR(list.vertices[0].uv.y, (circle.uvMin.y + circle.uvMax.y) / 2, 1e-6);

  img->fillAmount = 0;
  Frame();
  EXPECT_TRUE(List().indices.empty());
  // An empty fill leaves no batch behind either, so the backend is not asked to draw zero indices.
  EXPECT_TRUE(List().batches.empty());
}

TEST_F(UiDrawImage, SlicedKeepsTheirCorners) {
  Canvas* canvas = MakeCanvas("Hud");
  Image* img = MakeAt("Bar", *canvas, {100, 100}, {400, 44});
  img->sprite = SpriteId::Pill;
  img->type = ImageType::Sliced;
  Frame();
  // The pill's 32-unit caps fit across but not up the bar, so they shrink to half its height and the
  // middle row vanishes: six quads.
  ASSERT_EQ(List().vertices.size(), 24u);
  const Coverage cov = Measure(List());
  // The six pieces together cover the bar exactly, with no gap at the seams and no overlap.
  EXPECT_NEAR(cov.area, 400 * 44, 0.5f);
  // Horizontal cap size: the two 32-unit caps need 64 of the 400 available, so they keep their
  // size.
  EXPECT_NEAR(List().vertices[1].pos.x - List().vertices[0].pos.x, 32, 1e-3);
  // Vertical cap size: 32 + 32 exceeds 44, so each is reduced to 22 and the two rows meet in the
  // middle.
  EXPECT_NEAR(List().vertices[3].pos.y - List().vertices[0].pos.y, 22, 1e-3);
  const Sprite& pill = ui.sprites().Get(SpriteId::Pill);
  EXPECT_EQ(List().vertices[0].uv, pill.uvMin);
}

TEST_F(UiDrawImage, AFilledBarOfABorderedSpriteKeepsItsRoundedEnds) {
  Canvas* canvas = MakeCanvas("Hud");
  Image* img = MakeAt("Progress", *canvas, {100, 100}, {400, 44});
  img->sprite = SpriteId::Pill;
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Horizontal;
  // The fill narrows the box to 200 x 44 before slicing. Cropping the finished bar instead would
  // cut off the cap at the moving end.
  img->fillAmount = 0.5f;
  Frame();
  // Drawn sliced over the filled half: the caps keep their 32 units, nothing is drawn past the half.
  ASSERT_EQ(List().vertices.size(), 24u);
  const Coverage cov = Measure(List());
  EXPECT_NEAR(cov.area, 200 * 44, 0.5f);
  EXPECT_NEAR(cov.bounds.min.x, 100, 1e-3);
  EXPECT_NEAR(cov.bounds.max.x, 300, 1e-3);
  EXPECT_NEAR(List().vertices[1].pos.x - List().vertices[0].pos.x, 32, 1e-3);
  const Sprite& pill = ui.sprites().Get(SpriteId::Pill);
  EXPECT_EQ(List().vertices[0].uv, pill.uvMin) << "the left cap is the sprite's own";

  img->fillOrigin = 1;  // from the right
  Frame();
  // From the right the filled half is 300 to 500, since the bar ends at 100 + 400.
  EXPECT_NEAR(Measure(List()).bounds.min.x, 300, 1e-3);
  EXPECT_NEAR(Measure(List()).bounds.max.x, 500, 1e-3);
  img->fillAmount = 0;
  Frame();
  EXPECT_TRUE(List().indices.empty());
}

// ---------------------------------------------------------------- order, alpha, batching

TEST_F(UiDrawList, CanvasGroupAlphaScalesVertexAlpha) {
  Canvas* canvas = MakeCanvas("Hud");
  Image* panel = MakeAt("Panel", *canvas, {0, 0}, {500, 500});
  panel->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* child = MakeAt("Child", *panel, {10, 10}, {50, 50});
  Text* label = MakeAt<Text>("Label", *panel, {10, 100}, {300, 100});
  label->text = "A";
  // Created after the label but drawn before it: the walk finishes the child's whole subtree
  // before going on to the panel's next child.
  Image* inner = MakeAt("Inner", *child, {0, 0}, {10, 10});
  inner->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* loner = MakeAt("Loner", *child, {20, 0}, {10, 10});
  auto* own = loner->gameObject().AddComponent<CanvasGroup>();
  own->alpha = 0.8f;
  // The loner drops the panel's 0.5 and keeps only its own 0.8: 0.8 x 255 is 204.
  own->ignoreParentGroups = true;
  Frame();

  // Panel, child, inner, loner, then the label: four vertices each.
  ASSERT_EQ(List().vertices.size(), 20u);
  // Expected alphas: one group of 0.5 gives 127.5, rounded to 128. The inner image lies under two
  // such groups, and 0.25 x 255 is 63.75, rounded to 64.
  EXPECT_EQ(Alpha(List().vertices[0].color), 128);
  EXPECT_EQ(Alpha(List().vertices[4].color), 128);
  EXPECT_EQ(Alpha(List().vertices[8].color), 64);
  EXPECT_EQ(Alpha(List().vertices[12].color), 204);
  EXPECT_EQ(Alpha(List().vertices[16].color), 128);
  // The walk agrees with the groups' own rule.
  EXPECT_EQ(Alpha(List().vertices[8].color),
            PackRGBA8(Color(1, 1, 1, CanvasGroup::Resolve(inner->gameObject()).alpha)) >> 24);

  panel->GetComponent<CanvasGroup>()->alpha = 0;
  Frame();
  ASSERT_EQ(List().vertices.size(), 0u);  // nothing under a hidden group, even the loner
}

TEST_F(UiDrawList, OrderFollowsSortingOrderThenHierarchy) {
  // Created in an order that matches neither the sorting order nor its reverse, so drawing by
  // creation order would fail.
  Canvas* top = MakeCanvas("Top", 5);
  Canvas* bottom = MakeCanvas("Bottom", -1);
  Canvas* middle = MakeCanvas("Middle", 0);
  // The red level acts as a name tag for each image: 0.2, 0.4, 0.6 and 1.0 pack to 51, 102, 153
  // and 255.
  auto make = [&](const char* name, Component& parent, float red) {
    Image* i = MakeAt(name, parent, {0, 0}, {10, 10});
    i->color = Color(red, 0, 0, 1);
    return i;
  };
  make("t", *top, 1.0f);
  Image* parent = make("m", *middle, 0.2f);
  make("m-child", *parent, 0.4f);
  make("m-sibling", *middle, 0.6f);
  make("b", *bottom, 0.0f);
  // The inactive object and the disabled component share a red of 0.9, a value missing from the
  // expected list, so drawing either one fails the comparison.
  Image* hidden = make("hidden", *middle, 0.9f);
  hidden->gameObject().SetActive(false);
  Image* disabled = make("disabled", *middle, 0.9f);
  disabled->SetEnabled(false);
  Frame();

  std::vector<int> reds;
  // Each image is one quad of four vertices, so a step of four reads one colour per image, in draw
  // order.
  for (size_t i = 0; i < List().vertices.size(); i += 4) reds.push_back(Red(List().vertices[i].color));
  EXPECT_EQ(reds, (std::vector<int>{0, 51, 102, 153, 255}));
  EXPECT_EQ(ui.stats().canvases, 3);
  // Counts the graphics drawn; the hidden and the disabled one are left out.
  EXPECT_EQ(ui.stats().graphics, 5);
}

TEST_F(UiDrawList, BatchesMergeRunsOfOneTexture) {
  Canvas* canvas = MakeCanvas("Hud");
  // An image without a sprite uses the sheet's white square, so it shares a texture with the star
  // and the ring. Three quads of six indices make 18.
  MakeAt("A", *canvas, {0, 0}, {10, 10});
  MakeAt("B", *canvas, {20, 0}, {10, 10})->sprite = SpriteId::Star;
  MakeAt("C", *canvas, {40, 0}, {10, 10})->sprite = SpriteId::Ring;
  Frame();
  ASSERT_EQ(List().batches.size(), 1u);
  EXPECT_EQ(List().batches[0].indexCount, 18u);

  Text* label = MakeAt<Text>("Label", *canvas, {0, 100}, {300, 100});
  label->text = "ab";
  Text* second = MakeAt<Text>("Second", *canvas, {0, 200}, {300, 100});
  second->text = "cd";
  // Uses the same texture as the first batch but must not join it: merging across the texts would
  // draw this image beneath them.
  MakeAt("D", *canvas, {60, 0}, {10, 10});
  Frame();
  // Three images, two texts, one image: sheet, font, sheet.
  ASSERT_EQ(List().batches.size(), 3u);
  EXPECT_EQ(List().batches[0].texture, ui.spriteTexture());
  EXPECT_EQ(List().batches[1].texture, ui.FontTexture(""));
  EXPECT_EQ(List().batches[2].texture, ui.spriteTexture());
  // Four glyphs from two separate labels, six indices each. The batch starts at 18, after the
  // first three images, and the last one at 18 + 24 = 42.
  EXPECT_EQ(List().batches[1].indexCount, 24u);
  EXPECT_EQ(List().batches[1].firstIndex, 18u);
  EXPECT_EQ(List().batches[2].firstIndex, 42u);
}

TEST_F(UiDrawList, ButtonGraphicsShowPressedAndDisabledStates) {
  Canvas* canvas = MakeCanvas("Hud");
  Image* img = MakeAt("Button", *canvas, {0, 0}, {100, 100});
  auto* button = img->gameObject().AddComponent<Button>();
  // The button tints the graphic named here.
  button->targetGraphic = img;
  Frame();
  EXPECT_EQ(List().vertices[0].color, PackRGBA8(Color::White()));

  // A finger held on the button draws it pressed; switched off before the finger lifts, it is drawn
  // disabled.
  testtouch::Finger finger(engine, kFrame);
  finger.Down({50, 50});
  // White under the pressed tint, about 0.78 of 255.
  EXPECT_EQ(Red(List().vertices[0].color), 199);
  button->interactable = false;
  finger.Up({50, 50});
  EXPECT_EQ(Red(List().vertices[0].color), 199);
  // Pressed and disabled share the same red, so the halved alpha is what tells the two states
  // apart.
  EXPECT_EQ(Alpha(List().vertices[0].color), 128);
}

// ---------------------------------------------------------------- fonts and sprites

TEST_F(UiDrawFont, MissingFontLogsOnceAndStillDrawsQuads) {
  // Capturing starts before the first frame because the font is looked up, and its absence logged,
  // during that frame.
  LogCapture cap;
  ui.SetFontFolders({"no-such-font-folder"});
  Text* t = MakeText("Ahoy <color=red>there</color>");
  Frame();
  Frame();
  EXPECT_EQ(cap.Count(UiRenderer::kDefaultFontFile), 1);
  // The total is checked as well as the match: the second frame must not look again and log again,
  // and nothing else may complain.
  EXPECT_EQ(static_cast<int>(cap.Lines().size()), 1);
  EXPECT_TRUE(ui.FontNamed("").builtin());
  // Nine letters, as the space has no quad and the colour tag is still understood. At four
  // vertices each that makes 36 in the list.
  ASSERT_EQ(t->layout->quads().size(), 9u);
  EXPECT_EQ(List().vertices.size(), 36u);
  EXPECT_EQ(t->layout->lines().size(), 1u);

  // A named font that is missing falls back to the default, with its own line.
  Text* other = MakeText("x");
  // The default is missing here as well, so this label ends up with built-in glyphs and still lays
  // out its single letter.
  other->font = "Nonesuch";
  Frame();
  Frame();
  EXPECT_EQ(cap.Count("Nonesuch"), 1);
  EXPECT_EQ(other->layout->quads().size(), 1u);
}

TEST_F(UiDrawFont, DefaultFontBakesLatin1WithKerning) {
  if (!HaveDejaVu()) GTEST_SKIP() << "the DejaVu fonts are not installed";
  LogCapture cap;
  const Font& font = ui.FontNamed("");
  // Finding and baking an installed font must be silent.
  EXPECT_EQ(cap.Lines().size(), 0u);
  ASSERT_FALSE(font.builtin());
  EXPECT_GT(font.ascent(), 0.8f);
  EXPECT_GT(font.descent(), 0.1f);
  EXPECT_LT(font.Kerning('A', 'V'), 0.0f);
  EXPECT_EQ(font.Kerning('l', 'l'), 0.0f);
  // Each bake holds the full character set, so a glyph must be present whichever bake a text size
  // selects.
  for (int bake = 0; bake < Font::kBakes; ++bake) {
    EXPECT_TRUE(font.Get(bake, 0xE9).visible);  // é
    EXPECT_FALSE(font.Get(bake, ' ').visible);
    EXPECT_GT(font.Get(bake, ' ').advance, 0);
    // Outside Latin-1 comes back as '?'.
    EXPECT_EQ(font.Get(bake, 0x4E2D).uvMin, font.Get(bake, '?').uvMin);
  }
  // Small text uses the first bake and large text the second.
  EXPECT_EQ(font.BakeFor(20), 0);
  EXPECT_EQ(font.BakeFor(120), 1);
  // The glyph's box in the atlas is where its coverage is.
  const Glyph& m = font.Get(1, 'M');
  const UiImage& atlas = font.atlas();
  const int cx = static_cast<int>((m.uvMin.x + m.uvMax.x) * 0.5f * atlas.width);
  const int cy = static_cast<int>((m.uvMin.y + m.uvMax.y) * 0.5f * atlas.height);
  int covered = 0;
  // Tests seven texels in a row across the middle of the box, because the exact centre could fall
  // beside a stroke. Offset 3 is the alpha byte, which holds the coverage.
  for (int dx = -3; dx <= 3; ++dx)
    covered +=
        atlas.rgba[(static_cast<size_t>(cy) * atlas.width + static_cast<size_t>(cx + dx)) * 4 + 3] > 128;
  EXPECT_GT(covered, 0);
  // The atlas reached the backend at its own size.
  const TextureHandle handle = ui.FontTexture("");
  ASSERT_GT(handle, 0u);
  EXPECT_EQ(created[handle - 1], (std::pair<int, int>{atlas.width, atlas.height}));

  // Kerning pulls the pair together in a layout.
  TextLayout av, ab;
  TextSettings s;
  s.fontSize = 100;
  s.rect = {0, 0, 1000, 200};
  av.Update("AV", s, font, ui.sprites());
  ab.Update("AB", s, font, ui.sprites());
  // Kerning is stored per unit of font size, like the advances, so it is multiplied by 100 here.
  const float shift = font.Kerning('A', 'V') * 100;
  // Both second letters follow the same 'A', so once each glyph's left offset is removed their
  // pens differ by the kerning alone. This holds as long as the pair 'A', 'B' has no kerning of
  // its own.
  EXPECT_NEAR(av.quads()[1].min.x - font.Get(1, 'V').offMin.x * 100,
              ab.quads()[1].min.x - font.Get(1, 'B').offMin.x * 100 + shift, 1e-3);
}

TEST_F(UiDrawSprites, SheetNamesAndPaintsItsSprites) {
  const SpriteSheet& sheet = ui.sprites();
  EXPECT_EQ(sheet.Find("white"), SpriteId::White.index);
  EXPECT_EQ(sheet.Find("circle"), SpriteId::Circle.index);
  EXPECT_EQ(sheet.Find("glow"), SpriteId::Glow.index);
  // A name made of digits is read as an index, which is what lets numbered tags work; an index
  // past the end gives -1, like an unknown name.
  EXPECT_EQ(sheet.Find("4"), 4);
  EXPECT_EQ(sheet.Find("nope"), -1);
  EXPECT_EQ(sheet.Find("99999"), -1);
  // Looking up by plain index returns a pointer, null past the end. Looking up by SpriteId returns
  // a reference and falls back to white, as checked further down.
  EXPECT_EQ(sheet.Get(sheet.count()), nullptr);
  EXPECT_EQ(sheet.count(), SpriteRegistry::Get().count());
  // Sheet and registry keep the same order, so a SpriteId's index is valid in both.
  for (int i = 0; i < sheet.count(); ++i) EXPECT_EQ(sheet.Get(i)->name, SpriteRegistry::Get().Names()[i]);

  const UiImage& img = sheet.image();
  // White everywhere; a ring's middle is empty; the arrow points up.
  EXPECT_EQ(Texel(img, sheet.white(), 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(Texel(img, sheet.Get(SpriteId::Ring), 0.5f, 0.5f)[3], 0);
  EXPECT_EQ(Texel(img, sheet.Get(SpriteId::Ring), 0.5f, 0.05f)[3], 255);
  EXPECT_EQ(Texel(img, sheet.Get(SpriteId::Arrow), 0.5f, 0.9f)[3], 255);
  EXPECT_EQ(Texel(img, sheet.Get(SpriteId::Arrow), 0.1f, 0.2f)[3], 0);
  EXPECT_EQ(Texel(img, sheet.Get(SpriteId::Star), 0.5f, 0.5f)[3], 255);
  EXPECT_EQ(Texel(img, sheet.Get(SpriteId::Star), 0.02f, 0.98f)[3], 0);
  // The pill is twice as wide as tall and sliced at its caps.
  EXPECT_EQ(sheet.Get(SpriteId::Pill).size, Vec2(128, 64));
  EXPECT_EQ(sheet.Get(SpriteId::Pill).border, Vec4(32, 32, 32, 32));
  EXPECT_EQ(&sheet.Get(SpriteId{60000}), &sheet.white()) << "an id the sheet lacks draws white";

  // An image draws its sprite; a name nothing registered warns once, where it is looked up, and
  // draws white.
  LogCapture cap;
  Canvas* canvas = MakeCanvas("Hud");
  MakeAt("Ring", *canvas, {0, 0}, {64, 64})->sprite = SpriteId::Named("ring");
  MakeAt("Odd", *canvas, {0, 0}, {64, 64})->sprite = SpriteId::Named("kraken");
  Frame();
  Frame();
  // Two frames were drawn, yet there is one line: drawing does not repeat the warning.
  EXPECT_EQ(cap.Count("kraken"), 1);
  EXPECT_EQ(List().vertices[0].uv, sheet.Get(SpriteId::Ring).uvMin);
  // Vertices 4 to 7 belong to the second image, the one with the unknown name.
  EXPECT_EQ(List().vertices[4].uv, sheet.white().uvMin);
}

TEST_F(UiDrawSprites, ASpriteRegisteredAfterTheSheetWasPaintedIsDrawnFromTheNextFrame) {
  Canvas* canvas = MakeCanvas("Hud");
  // This frame gets the sheet painted and uploaded before the badge is asked for, which sets up
  // the late registration.
  Frame();
  const size_t textures = created.size();
  SpriteId already;
  // Must be read before Badge() is called. Another test in the same process may have registered
  // the badge already; then the first sheet contained it and no second upload is due.
  const bool late = !SpriteRegistry::Get().Find("badge", &already);
  const SpriteId badge = Badge();
  Image* image = MakeAt("Badge", *canvas, {0, 0}, {128, 64});
  image->sprite = badge;
  Frame();
  const SpriteSheet& sheet = ui.sprites();
  // The sheet has caught up with the registry within a single frame.
  ASSERT_EQ(sheet.count(), SpriteRegistry::Get().count());
  const Sprite& sprite = sheet.Get(badge);
  EXPECT_EQ(sprite.name, "badge");
  EXPECT_EQ(sprite.size, Vec2(128, 64));
  EXPECT_EQ(sprite.border, Vec4(16, 16, 16, 16));
  EXPECT_EQ(Texel(sheet.image(), sprite, 0.5f, 0.5f), (std::array<int, 4>{255, 0, 0, 255}));
  // One hundredth across and up is texel (1, 0), inside the clear margin around the painted box.
  EXPECT_EQ(Texel(sheet.image(), sprite, 0.01f, 0.01f)[3], 0);
  EXPECT_EQ(List().vertices[0].uv, sprite.uvMin);
  EXPECT_EQ(List().batches[0].texture, ui.spriteTexture());
  if (late) {
    EXPECT_EQ(created.size(), textures + 1) << "the sheet painted again is uploaded again";
  }
  EXPECT_EQ(sheet.Find("badge"), badge.index) << "rich text names it too";
}

TEST(SpriteRegistryTest, ANameIsTakenOnceAndBadRegistrationsAreRefusedWithOneLineEach) {
  SpriteRegistry& r = SpriteRegistry::Get();
  // Called before the capture starts, so a line from the first registration could not be mistaken
  // for one caused by the repeat.
  const SpriteId badge = Badge();
  LogCapture cap;
  EXPECT_EQ(r.Register("badge", {128, 64}, PaintBadge, {16, 16, 16, 16}), badge)
      << "the same again is harmless";
  EXPECT_TRUE(cap.Lines().empty());
  const int count = r.count();
  struct Case {
    const char* what;
    const char* name;
    Vec2 size;
    SpritePainter paint;
    SpriteId expected;
    const char* line;
  };
  // Two kinds of outcome: a taken name returns the id that already holds it, while an unusable
  // registration returns White, so a caller always gets an id it can draw with.
  const Case cases[] = {
      {"a taken name, another picture",
       "badge",
       {64, 64},
       PaintBadge,
       badge,
       "Sprite 'badge' is registered twice"},
      {"an engine sprite's name",
       "circle",
       {128, 128},
       PaintBadge,
       SpriteId::Circle,
       "Sprite 'circle' is registered twice"},
      {"too big for a cell", "poster", {256, 128}, PaintBadge, SpriteId::White, "Sprite 'poster' is refused"},
      {"no painter", "blank", {32, 32}, nullptr, SpriteId::White, "Sprite 'blank' is refused"},
      {"no name", "", {32, 32}, PaintBadge, SpriteId::White, "Sprite '' is refused"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so the count of one line belongs to that registration alone.
    LogCapture one;
    EXPECT_EQ(r.Register(c.name, c.size, c.paint), c.expected) << c.what;
    ASSERT_EQ(one.Lines().size(), 1u) << c.what;
    EXPECT_EQ(one.Count(c.line), 1) << c.what;
  }
  EXPECT_EQ(r.count(), count) << "nothing refused was added";
  EXPECT_EQ(r.Recipe(badge.index)->size, Vec2(128, 64)) << "the first registration stays";
}

TEST_F(UiDrawList, WithoutABackendEveryTextureIsPlainWhite) {
  // A second engine whose renderer is never given a texture creator, unlike the fixture's.
  Engine other;
  // Set again now that the second engine exists, so that the size applies to whichever event
  // system is current at this point.
  EventSystem::Current().SetScreenSize({1080, 1920});
  UiRenderer& bare = other.Module<UiRenderer>();
  auto* canvas = GameObject::Create("Hud")->AddComponent<Canvas>();
  GameObject* g = GameObject::Create("Label", &canvas->transform());
  g->AddComponent<RectTransform>()->sizeDelta = {400, 100};
  g->AddComponent<Text>()->text = "<sprite=0>x";
  other.Step(kFrame);
  // The sprite and the glyph would normally come from two textures and form two batches. Here both
  // have no texture, so they merge into one batch of two quads, 12 indices.
  ASSERT_EQ(bare.drawList().batches.size(), 1u);
  EXPECT_EQ(bare.drawList().batches[0].texture, kNoTexture);
  EXPECT_EQ(bare.drawList().batches[0].indexCount, 12u);
}

}  // namespace
