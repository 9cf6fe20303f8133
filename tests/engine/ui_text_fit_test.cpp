// Labels that read at a glance: best fit shrinks a text to its box (never below its minimum), an
// outline is drawn under the glyphs, and a box placed at a screen point stays whole on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/draw/TextLayout.h"
#include "engine/ui/draw/UiRenderer.h"

using namespace engine;
using namespace engine::ui;

namespace {

constexpr double kFrame = 1.0 / 64.0;
constexpr float kSlack = 1e-3f;

uint8_t Alpha(uint32_t rgba) {
  return static_cast<uint8_t>(rgba >> 24);
}

class UiTextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventSystem::Current().SetScreenSize({540, 960});
    canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  }

  // A label of this box on the 1080 x 1920 reference canvas, its bottom-left corner at (100, 100).
  Text* MakeText(const std::string& content, Vec2 box, int fontSize, bool bestFit, int minFontSize = 10) {
    GameObject* g = GameObject::Create("Label", &canvas->transform());
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {100, 100};
    rt->sizeDelta = box;
    Text* t = g->AddComponent<Text>();
    t->text = content;
    t->fontSize = fontSize;
    t->bestFit = bestFit;
    t->minFontSize = minFontSize;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
  }
  // Whether the laid-out lines lie inside the label's box.
  static bool Inside(const Text& t) {
    const Rect box = t.rectTransform()->rect(), b = t.layout->bounds();
    return b.x >= box.x - kSlack && b.y >= box.y - kSlack && b.x + b.width <= box.x + box.width + kSlack &&
           b.y + b.height <= box.y + box.height + kSlack;
  }
  void Frame() { engine.Step(kFrame); }

  Engine engine;
  UiRenderer& ui = engine.Module<UiRenderer>();
  Canvas* canvas = nullptr;
};

// ---------------------------------------------------------------- best fit

TEST_F(UiTextFitTest, BestFitShrinksToTheLargestSizeThatFitsAndNeverBelowTheMinimum) {
  struct Case {
    const char* what;
    std::string text;
    Vec2 box;
    int fontSize, minFontSize;
    bool shrinks, fits;
  };
  const Case cases[] = {
      {"a short word keeps its size", "SELL", {400, 120}, 46, 20, false, true},
      {"a long label shrinks onto its line", "CLIMB DOWN", {300, 84}, 46, 20, true, true},
      {"a number grows past its box", "1234567", {160, 80}, 64, 24, true, true},
      {"rich text scales its own sizes too",
       "<b>FIRE</b><size=150%>!</size> <color=#FFD34E>NOW</color>",
       {260, 90},
       60,
       20,
       true,
       true},
      {"line breaks keep their lines", "ONE<br>TWO<br>THREE", {400, 120}, 46, 12, true, true},
      {"no room at all stops at the minimum", "A VERY LONG LABEL INDEED", {60, 20}, 46, 18, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text* t = MakeText(c.text, c.box, c.fontSize, true, c.minFontSize);
    Frame();
    ASSERT_TRUE(t->layout);
    const float fitted = t->layout->fittedSize();
    if (c.shrinks) {
      EXPECT_LT(fitted, c.fontSize);
    } else {
      EXPECT_EQ(fitted, c.fontSize);
    }
    EXPECT_GE(fitted, c.minFontSize);
    EXPECT_EQ(fitted, std::round(fitted)) << "whole sizes only";
    EXPECT_EQ(Inside(*t), c.fits);
    if (!c.fits) {
      EXPECT_EQ(fitted, c.minFontSize);
    }

    // The size chosen is the largest that fits: one size up, as plain text, it would not.
    if (c.shrinks && c.fits) {
      Text* bigger = MakeText(c.text, c.box, static_cast<int>(fitted) + 1, false);
      Frame();
      EXPECT_FALSE(Inside(*bigger)) << "at " << fitted + 1;
      bigger->gameObject().SetActive(false);
    }
    // Without best fit the same text keeps its own size, fit or not.
    t->bestFit = false;
    Frame();
    EXPECT_EQ(t->layout->fittedSize(), c.fontSize);
    t->gameObject().SetActive(false);
  }
}

TEST_F(UiTextFitTest, BestFitKeepsTheLinesOfABreakAndTheProportionsOfSizeTags) {
  Text* t = MakeText("GOLD<br><size=80>99</size>", {300, 110}, 40, true, 8);
  Frame();
  ASSERT_EQ(t->layout->lines().size(), 2u);
  const float scale = t->layout->fittedSize() / 40;
  ASSERT_LT(scale, 1);
  // The tagged line is twice the first line's size, shrunk by the same factor.
  const TextLine& first = t->layout->lines()[0];
  const TextLine& second = t->layout->lines()[1];
  EXPECT_NEAR(second.ascent / first.ascent, 2.0f, 1e-3f);
  const Text* plain = MakeText("GOLD", {2000, 400}, 40, false);
  Frame();
  EXPECT_NEAR(first.ascent, plain->layout->lines()[0].ascent * scale, 1e-3f);
  EXPECT_TRUE(Inside(*t));
}

TEST_F(UiTextFitTest, AWrappedTextMayTakeMoreLinesBeforeItShrinks) {
  // Two lines at the full size fit this box; best fit leaves a wrapped text as it is.
  Text* t = MakeText("PORT SIDE", {260, 200}, 46, true, 10);
  Frame();
  EXPECT_EQ(t->layout->lines().size(), 2u);
  EXPECT_EQ(t->layout->fittedSize(), 46);
  EXPECT_TRUE(Inside(*t));
  // Not wrapping, the one long line has to shrink instead.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  Frame();
  EXPECT_EQ(t->layout->lines().size(), 1u);
  EXPECT_LT(t->layout->fittedSize(), 46);
  EXPECT_TRUE(Inside(*t));
}

// ---------------------------------------------------------------- outline

TEST_F(UiTextFitTest, AnOutlineIsDrawnUnderTheGlyphsAllAround) {
  Text* t = MakeText("Day 1<sprite=0>", {600, 120}, 44, false);
  t->color = Color(1, 1, 1, 1);
  Frame();
  const DrawList2D& list = ui.drawList();
  const size_t quads = list.vertices.size() / 4;
  size_t sprites = 0;
  for (const TextQuad& q : t->layout->quads()) sprites += q.sprite ? 1 : 0;
  ASSERT_EQ(quads, t->layout->quads().size());
  ASSERT_EQ(sprites, 1u);
  const std::vector<Vertex2D> plain = list.vertices;

  t->outlineColor = Color(0, 0, 0.5f, 1);
  t->outlineWidth = 4;
  canvas->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Frame();
  EXPECT_EQ(t->layout->builds(), 1) << "the outline is drawn, not laid out";
  const size_t glyphs = quads - sprites;
  ASSERT_EQ(list.vertices.size() / 4, quads + 8 * glyphs) << "eight rims per glyph, none for the sprite";

  // All the rims come first, in the outline's colour at the label's fade; then the text as before.
  const uint32_t rim = PackRGBA8(Color(0, 0, 0.5f, 0.5f));
  for (size_t i = 0; i < 8 * glyphs * 4; ++i) ASSERT_EQ(list.vertices[i].color, rim) << i;
  const size_t after = 8 * glyphs * 4;
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(list.vertices[after + i].pos, plain[i].pos);
    EXPECT_EQ(Alpha(list.vertices[after + i].color), 128);
  }

  // Each glyph's rims sit the outline's width away from it (2 pixels at half the reference screen),
  // once in each of eight directions.
  const float pixels = 4 * canvas->scaleFactor();
  for (size_t g = 0; g < glyphs; ++g) {
    const Vec2 glyph = plain[g * 4].pos;
    int around = 0;
    for (size_t k = 0; k < 8 * glyphs; ++k) {
      const Vec2 d = list.vertices[k * 4].pos - glyph;
      if (std::fabs(glm::length(d) - pixels) < 1e-3f) ++around;
    }
    EXPECT_GE(around, 8) << "glyph " << g;
  }

  t->outlineWidth = 0;
  Frame();
  EXPECT_EQ(list.vertices.size() / 4, quads) << "no width, no outline";
}

// ---------------------------------------------------------------- keeping a box on the screen

class UiKeepOnScreenTest : public UiTextFitTest {
 protected:
  // A box with its pivot at its bottom centre, as the prompts have, under a full-screen parent.
  RectTransform* MakeBox(Vec2 size, RectTransform* parent = nullptr) {
    GameObject* g = GameObject::Create("Box", parent ? &parent->transform() : &canvas->transform());
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = size;
    return rt;
  }
  static Rect Bounds(const RectTransform& r) {
    Rect b;
    EXPECT_TRUE(RectTransformUtility::ScreenBounds(r, b));
    return b;
  }
  static bool Within(const Rect& inner, const Rect& outer, float margin) {
    return inner.x >= outer.x + margin - kSlack && inner.y >= outer.y + margin - kSlack &&
           inner.x + inner.width <= outer.x + outer.width - margin + kSlack &&
           inner.y + inner.height <= outer.y + outer.height - margin + kSlack;
  }
};

TEST_F(UiKeepOnScreenTest, APointNearOrBeyondTheEdgeKeepsTheWholeBoxOnScreen) {
  const Rect screen{0, 0, 540, 960};
  RectTransform* box = MakeBox({300, 200});  // 150 x 100 pixels
  struct Case {
    const char* what;
    Vec2 point;
  };
  const Case cases[] = {
      {"middle", {270, 480}},       {"near the right edge", {500, 480}}, {"beyond the left edge", {-80, 300}},
      {"near the top", {270, 930}}, {"beyond the bottom", {270, -200}},  {"past a corner", {700, 1200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RectTransformUtility::PlaceAtScreenPoint(*box, c.point));
    Vec2 pivot;
    ASSERT_TRUE(box->LocalToScreen({0, 0}, pivot));
    EXPECT_NEAR(glm::distance(pivot, c.point), 0, 1e-3f) << "the pivot goes where it is told";
    ASSERT_TRUE(RectTransformUtility::KeepInsideScreen(*box, 8));
    const Rect b = Bounds(*box);
    EXPECT_TRUE(Within(b, screen, 8)) << b.x << ", " << b.y;
    EXPECT_NEAR(b.width, 150, 1e-3f);
    // Moved no further than it had to: against the edge it crossed, otherwise where it was.
    ASSERT_TRUE(box->LocalToScreen({0, 0}, pivot));
    const float wantX = std::clamp(c.point.x, 8 + 75.0f, 540 - 8 - 75.0f);
    const float wantY = std::clamp(c.point.y, 8.0f, 960 - 8 - 100.0f);
    EXPECT_NEAR(pivot.x, wantX, 1e-2f);
    EXPECT_NEAR(pivot.y, wantY, 1e-2f);
  }
}

TEST_F(UiKeepOnScreenTest, ABoxBiggerThanTheScreenIsCentredAndAParentBoxIsASafeArea) {
  RectTransform* wide = MakeBox({1400, 100});  // 700 pixels on a 540 screen
  RectTransformUtility::PlaceAtScreenPoint(*wide, {50, 400});
  RectTransformUtility::KeepInsideScreen(*wide);
  EXPECT_NEAR(Bounds(*wide).center().x, 270, 1e-2f);

  // A parent inset 90 pixels from the top keeps the box below that band, even for a point above it.
  GameObject* areaGo = GameObject::Create("Area", &canvas->transform());
  auto* area = areaGo->AddComponent<RectTransform>();
  area->Stretch();
  area->sizeDelta = {0, -180};
  area->anchoredPosition = {0, -90};
  RectTransform* box = MakeBox({200, 120}, area);
  RectTransformUtility::PlaceAtScreenPoint(*box, {270, 940});
  RectTransformUtility::KeepInsideScreen(*box);
  EXPECT_NEAR(Bounds(*box).y + Bounds(*box).height, 960 - 90, 1e-2f);
}

TEST_F(UiKeepOnScreenTest, ThePivotGoesToThePointWhateverTheAnchorsPivotAndParentBox) {
  // A parent off-centre, scaled and turned, so its box space is neither the canvas's nor the screen's.
  GameObject* parentGo = GameObject::Create("Parent", &canvas->transform());
  auto* parent = parentGo->AddComponent<RectTransform>();
  parent->sizeDelta = {600, 400};
  parent->anchoredPosition = {-120, 200};
  parentGo->transform().SetLocalScale({1.5f, 0.75f, 1});
  parentGo->transform().SetLocalRotation(AngleAxis(30, {0, 0, 1}));
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, point;
  };
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {270, 480}},
      {"bottom-left anchor, top-left pivot", {0, 0}, {0, 0}, {0, 1}, {100, 700}},
      {"stretched, right-middle pivot", {0, 0}, {1, 1}, {1, 0.5f}, {400, 200}},
      {"off the screen", {0.2f, 0.7f}, {0.9f, 0.8f}, {0.25f, 0}, {-50, 1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* box = MakeBox({80, 60}, parent);
    box->anchorMin = c.anchorMin;
    box->anchorMax = c.anchorMax;
    box->pivot = c.pivot;
    box->anchoredPosition = {7, -3};
    Vec2 anchored;
    ASSERT_TRUE(RectTransformUtility::AnchoredPositionAt(*box, c.point, anchored));
    EXPECT_EQ(box->anchoredPosition, Vec2(7, -3)) << "finding the place moves nothing";
    ASSERT_TRUE(RectTransformUtility::PlaceAtScreenPoint(*box, c.point));
    EXPECT_EQ(box->anchoredPosition, anchored);
    Vec2 pivot;
    ASSERT_TRUE(box->LocalToScreen({0, 0}, pivot));
    EXPECT_NEAR(glm::distance(pivot, c.point), 0, 1e-3f);
  }
}

TEST_F(UiKeepOnScreenTest, OffAScreenCanvasNothingMoves) {
  GameObject* loose = GameObject::Create("Loose");
  auto* rt = loose->AddComponent<RectTransform>();
  rt->anchoredPosition = {5, 5};
  EXPECT_FALSE(RectTransformUtility::PlaceAtScreenPoint(*rt, {100, 100}));
  EXPECT_FALSE(RectTransformUtility::KeepInsideScreen(*rt));
  EXPECT_EQ(rt->anchoredPosition, Vec2(5, 5));
}

}  // namespace
