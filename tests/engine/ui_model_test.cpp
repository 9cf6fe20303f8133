// The UI data model: rect layout against anchors and pivots, canvas scaling,
// canvas groups, raycasts for the topmost element and pointer event delivery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The tolerance absorbs float rounding, because the boxes come out of products of anchors, pivots
// and scale factors.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.width, w, 1e-3);
  EXPECT_NEAR(r.height, h, 1e-3);
}

void ExpectVec(Vec2 v, float x, float y) {
  EXPECT_NEAR(v.x, x, 1e-3);
  EXPECT_NEAR(v.y, y, 1e-3);
}

// Writes every pointer event it receives into a shared journal as "<object>.<event>".
class PointerProbe : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
  ENGINE_COMPONENT(PointerProbe)
 public:
  // Not owned. The tests point it at the fixture's journal, and while it is null the events still
  // update lastHit but are written nowhere.
  std::vector<std::string>* journal = nullptr;
  // Overwritten by every event, so after a full tap it holds the hit of the click, and after a
  // release over empty space it is null.
  GameObject* lastHit = nullptr;
  void Note(const char* what, const PointerEventData& d) {
    lastHit = d.hit;
    if (journal) journal->push_back(name() + "." + what);
  }
  void OnPointerDown(const PointerEventData& d) override { Note("down", d); }
  void OnPointerUp(const PointerEventData& d) override { Note("up", d); }
  void OnPointerClick(const PointerEventData& d) override { Note("click", d); }
};

// gtest builds a new fixture for each test, so every test starts with its own Engine and an empty
// journal. The members are constructed before SetUp runs, which means the engine already exists
// when SetUp reaches for the current event system.
class UiModelTest : public ::testing::Test {
 protected:
  void SetUp() override { EventSystem::Current().SetScreenSize({1080, 1920}); }

  // A screen canvas at the reference resolution: one canvas unit is one pixel, origin at the centre.
  Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
    // The canvas needs no explicit RectTransform here: the tests fetch one from it straight after
    // this call.
    auto* c = GameObject::Create(name)->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
  }
  // An element of the given size with its centre at `centre` screen pixels, on a 1080 x 1920 canvas.
  template <class T = Image>
  T* MakeAt(const char* name, Component& parent, Vec2 centre, Vec2 size) {
    // The anchors sit at the parent's bottom-left corner, so `centre` is measured from there.
    // Directly under a full-size canvas that equals screen pixels, but under another element it is
    // an offset: {50, 50} inside a 200 x 200 box centred at (200, 960) lands at (100 + 50, 860 +
    // 50) = (150, 910).
    GameObject* g = GameObject::Create(name, &parent.transform());
    // The box must be added before the graphic. A graphic brings its own RectTransform when it
    // finds none, and adding another afterwards is reported as a duplicate.
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    return g->AddComponent<T>();
  }
  // Turns the hit graphic into its object, so that tests can compare objects whatever the
  // graphic's type; null means nothing was hit.
  GameObject* HitAt(Vec2 p) {
    Graphic* g = EventSystem::Current().Raycast(p);
    return g ? &g->gameObject() : nullptr;
  }
  // Press and release share the point and the pointer id, which is what a click needs: a release
  // elsewhere or under another id would not complete this press.
  void Tap(Vec2 p, int id = 0) {
    EventSystem::Current().PointerDown(p, id);
    EventSystem::Current().PointerUp(p, id);
  }

  Engine engine;
  std::vector<std::string> journal;
};

// ---------------------------------------------------------------- layout

TEST_F(UiModelTest, RectFromAnchorsPivotsAndSize) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Measured from the pivot, so x is -pivot.x * width and y is -pivot.y * height.
    Rect rect;    // in its own space
    Vec2 centre;  // of the box, in screen pixels
  };
  // Parent: a 400 x 200 box whose pivot is at its bottom-left corner, placed at screen (100, 100).
  const Case cases[] = {
      {"point anchor, centred pivot",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 50},
       {-50, -25, 100, 50},
       {300, 200}},
      {"point anchor top-right, pivot top-right",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -10},
       {100, 50},
       {-100, -50, 100, 50},
       {440, 265}},
      {"point anchor bottom-left, pivot bottom-left",
       {0, 0},
       {0, 0},
       {0, 0},
       {20, 30},
       {60, 40},
       {0, 0, 60, 40},
       {150, 150}},
      {"full stretch with 10 px margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -20},
       {-190, -90, 380, 180},
       {300, 200}},
      {"horizontal stretch at the top, pivot top",
       {0, 1},
       {1, 1},
       {0.5f, 1},
       {0, 0},
       {0, 40},
       {-200, -40, 400, 40},
       {300, 280}},
      {"stretch over the left half, pivot left",
       {0, 0},
       {0.5f, 1},
       {0, 0.5f},
       {5, 0},
       {0, 0},
       {0, -100, 200, 200},
       {205, 200}},
  };
  Canvas* canvas = MakeCanvas("canvas");
  auto* parent = MakeAt("panel", *canvas, {0, 0}, {400, 200});
  RectTransform* prt = parent->rectTransform();
  // Moving the pivot to the corner changes what anchoredPosition places: it now puts the
  // bottom-left corner, not the centre, at (100, 100). The panel therefore covers (100, 100) to
  // (500, 300) on screen, and the expected centres build on that.
  prt->pivot = {0, 0};
  prt->anchoredPosition = {100, 100};
  ExpectRect(prt->rect(), 0, 0, 400, 200);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The position and size given here are placeholders, as every layout field is overwritten
    // below. The children pile up under the same panel, which is harmless because a box is laid
    // out against its parent and not its siblings.
    auto* child = MakeAt("child", *parent, {0, 0}, {0, 0});
    RectTransform* rt = child->rectTransform();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    // The size is the anchor span times the parent size, plus sizeDelta. For the full stretch that
    // is 400 - 20 = 380 by 200 - 20 = 180, and the centred pivot puts the origin at (-190, -90).
    ExpectRect(rt->rect(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    Vec2 centre;
    ASSERT_TRUE(rt->LocalToScreen(rt->rect().center(), centre));
    // For the top-right case the anchor is the panel corner at (500, 300). The offset of -10 puts
    // the pivot at (490, 290), and the centre lies half a size back from it, at (440, 265). With
    // stretched anchors the pivot also picks the reference point inside the span: the left-half
    // case starts at (100, 200), moves 5 right, and has its centre 100 further on, at (205, 200).
    ExpectVec(centre, c.centre.x, c.centre.y);
  }
}

// A box's place follows the tree as it changes: a new parent box, a canvas added or taken away, the
// parent box removed, however often the layout was asked for before.
TEST_F(UiModelTest, ABoxFollowsTheTreeWhenItsParentsOrCanvasChange) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* left = MakeAt("left", *canvas, {200, 960}, {200, 200});
  auto* right = MakeAt("right", *canvas, {800, 960}, {200, 200});
  auto* child = MakeAt("child", *left, {50, 50}, {20, 20});
  auto centre = [&] {
    Vec2 at;
    // Local (0, 0) is the pivot, which is the centre for these boxes. This has to be an EXPECT,
    // since gtest's ASSERT macros return without a value and cannot be used in a lambda that
    // returns one.
    EXPECT_TRUE(child->rectTransform()->LocalToScreen({0, 0}, at));
    return at;
  };
  ExpectVec(centre(), 150, 910);  // the left box's corner at (100, 860), plus (50, 50)
  // Asks again with nothing changed, so the moves below start from a layout that has already been
  // computed.
  ExpectVec(centre(), 150, 910);

  // Passing false keeps the local layout values instead of the place on screen, so the child jumps
  // to the same offset in the new box: corner (700, 860) plus (50, 50).
  child->transform().SetParent(&right->transform(), false);
  ExpectVec(centre(), 750, 910);

  // Its own canvas makes it a root canvas of its own once it has no parent box.
  child->transform().SetParent(nullptr, false);
  EXPECT_EQ(child->rectTransform()->ComputeLayout().canvas, nullptr);
  auto* own = child->gameObject().AddComponent<Canvas>();
  EXPECT_EQ(child->rectTransform()->ComputeLayout().canvas, own);
  Destroy(own);
  // The removal is checked after a frame step, so the test does not depend on Destroy acting at
  // once. The step of 1/64 is exact in binary.
  engine.Step(1.0 / 64);
  EXPECT_EQ(child->rectTransform()->ComputeLayout().canvas, nullptr);

  // A box whose parent loses its rect is laid out against the next box up.
  child->transform().SetParent(&right->transform(), false);
  ExpectVec(centre(), 750, 910);
  // This object gets no RectTransform, so putting it between the canvas and the right box must not
  // move anything: the box search passes over it.
  GameObject* plain = GameObject::Create("plain", &canvas->transform());
  right->transform().SetParent(&plain->transform(), false);
  ExpectVec(centre(), 750, 910);
  // Both objects above the child now lack a box, so the search has to climb past two levels to
  // reach the canvas.
  Destroy(right->rectTransform());
  engine.Step(1.0 / 64);
  // Without this check the comparison below could also succeed with null on both sides.
  ASSERT_NE(canvas->GetComponent<RectTransform>(), nullptr);
  EXPECT_EQ(child->rectTransform()->parentRect(), canvas->GetComponent<RectTransform>());
}

TEST_F(UiModelTest, RootCanvasBoxIsTheScaledScreen) {
  Canvas* canvas = MakeCanvas("canvas");
  // The root box has a centred pivot, so its local space runs from -540 to 540 and from -960 to
  // 960, while its world corners are in screen pixels with the origin at the bottom left.
  ExpectRect(canvas->GetComponent<RectTransform>()->rect(), -540, -960, 1080, 1920);
  auto* full = MakeAt("full", *canvas, {0, 0}, {0, 0});
  full->rectTransform()->Stretch();
  ExpectRect(full->rectTransform()->rect(), -540, -960, 1080, 1920);
  std::array<Vec3, 4> corners;
  full->rectTransform()->GetWorldCorners(corners);
  // The corners run clockwise from the bottom left: bottom left, top left, top right, bottom
  // right.
  EXPECT_EQ(corners[0], Vec3(0, 0, 0));
  EXPECT_EQ(corners[1], Vec3(0, 1920, 0));
  EXPECT_EQ(corners[2], Vec3(1080, 1920, 0));
  EXPECT_EQ(corners[3], Vec3(1080, 0, 0));
}

TEST_F(UiModelTest, CanvasScalingAgainstTheReferenceResolution) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
    Vec2 canvasSize;
  };
  const Case cases[] = {
      {{540, 960}, 0.5f, 0.5f, {1080, 1920}},
      {{540, 960}, 0, 0.5f, {1080, 1920}},
      {{2160, 3840}, 1, 2, {1080, 1920}},
      {{1080, 1080}, 0, 1, {1080, 1080}},        // match width: the height shrinks
      {{1080, 1080}, 1, 0.5625f, {1920, 1920}},  // match height: the width grows
      {{1080, 1080}, 0.5f, 0.75f, {1440, 1440}},
  };
  Canvas* canvas = MakeCanvas("canvas");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
    EventSystem::Current().SetScreenSize(c.screen);
    canvas->matchWidthOrHeight = c.match;
    // The scale is the width ratio at match 0 and the height ratio at match 1, with their
    // geometric mean at 0.5. For 1080 x 1080 against 1080 x 1920 the ratios are 1 and 0.5625, so
    // the middle is sqrt(0.5625) = 0.75. The canvas size is the screen divided by the scale: 1080
    // / 0.75 = 1440.
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5);
    ExpectVec(canvas->size(), c.canvasSize.x, c.canvasSize.y);
  }
  // A new reference on the same screen: sqrt(1080 / 540 * 1080 / 960) at match 0.5.
  canvas->referenceResolution = {540, 960};
  EXPECT_NEAR(canvas->scaleFactor(), 1.5f, 1e-5);
  ExpectVec(canvas->size(), 720, 720);
  // In this mode the factor is the constant itself, whatever the screen, the reference resolution
  // or the match.
  canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  canvas->constantScale = 2;
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
}

TEST_F(UiModelTest, HalfSizeWindowKeepsTheLayoutInCanvasUnits) {
  EventSystem::Current().SetScreenSize({540, 960});
  Canvas* canvas = MakeCanvas("canvas");
  auto* bar = MakeAt("bar", *canvas, {540, 1820}, {800, 100});
  // The box stays in canvas units; the scale of 0.5 shows up when a point is converted to the
  // screen, where (540, 1820) becomes (270, 910).
  ExpectRect(bar->rectTransform()->rect(), -400, -50, 800, 100);
  Vec2 centre;
  ASSERT_TRUE(bar->rectTransform()->LocalToScreen({0, 0}, centre));
  ExpectVec(centre, 270, 910);
  // The bar is 800 units wide, so 400 pixels here, and reaches 200 pixels either side of its
  // centre. The two probes fall 5 pixels inside and 5 pixels outside that edge.
  EXPECT_EQ(HitAt({270 + 195, 910}), &bar->gameObject());
  EXPECT_EQ(HitAt({270 + 205, 910}), nullptr);
}

TEST_F(UiModelTest, ScreenPointToLocalPointInRectangle) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* img = MakeAt("map", *canvas, {300, 400}, {200, 100});
  img->rectTransform()->pivot = {0, 0};  // local origin at the bottom-left corner, now at (300, 400)
  Vec2 local;
  ASSERT_TRUE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*img->rectTransform(), {350, 420}, local));
  ExpectVec(local, 50, 20);
  // With its corner at (300, 400) the box covers x from 300 to 500 and y from 400 to 500, so these
  // points lie just inside the top-right corner and just past the right edge.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*img->rectTransform(), {499, 499}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*img->rectTransform(), {501, 450}));

  // A world-space canvas has no direct mapping from screen pixels, so the conversion reports
  // failure through its return value, which callers have to check before using the output.
  canvas->renderMode = CanvasRenderMode::WorldSpace;
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*img->rectTransform(), {350, 420}, local));
}

TEST_F(UiModelTest, TransformScaleAndTurnShapeTheHitArea) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* img = MakeAt("badge", *canvas, {500, 500}, {100, 20});
  // The box is 100 x 20, so it reaches only 10 above its centre, and this point is 25 above.
  EXPECT_FALSE(img->ContainsScreenPoint({500, 525}));
  // Scaling works about the pivot and makes the hit area 200 x 40: x from 400 to 600, y from 480
  // to 520. The layout size itself is not changed.
  img->transform().SetLocalScale({2, 2, 1});
  EXPECT_TRUE(img->ContainsScreenPoint({590, 515}));
  EXPECT_FALSE(img->ContainsScreenPoint({610, 500}));
  // The scale is reset first so that the next checks see the rotation alone.
  img->transform().SetLocalScale({1, 1, 1});
  img->transform().SetLocalEulerAngles({0, 0, 90});  // now 20 wide, 100 tall
  EXPECT_TRUE(img->ContainsScreenPoint({500, 545}));
  EXPECT_FALSE(img->ContainsScreenPoint({540, 500}));
  // A zero scale flattens the box to no width and cannot be inverted to map a screen point back,
  // so even the exact centre must miss.
  img->transform().SetLocalScale({0, 1, 1});
  EXPECT_FALSE(img->ContainsScreenPoint({500, 500}));
}

TEST_F(UiModelTest, WorldCanvasCornersAreWorldPositions) {
  Canvas* canvas = MakeCanvas("label");
  canvas->renderMode = CanvasRenderMode::WorldSpace;
  // The world canvas is sized by its own sizeDelta here. At a scale of 0.01 the 200 x 100 box
  // becomes 2 x 1 world units, centred at (0, 10, 0), so it spans x from -1 to 1 and y from 9.5 to
  // 10.5.
  canvas->GetComponent<RectTransform>()->sizeDelta = {200, 100};
  canvas->transform().SetPosition({0, 10, 0});
  canvas->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  auto* rt = canvas->GetComponent<RectTransform>();
  std::array<Vec3, 4> corners;
  rt->GetWorldCorners(corners);
  EXPECT_NEAR(corners[0].x, -1, 1e-5);
  EXPECT_NEAR(corners[0].y, 9.5f, 1e-5);
  EXPECT_NEAR(corners[2].x, 1, 1e-5);
  EXPECT_NEAR(corners[2].y, 10.5f, 1e-5);
}

// ---------------------------------------------------------------- canvas groups

TEST_F(UiModelTest, CanvasGroupsCombineUpTheHierarchy) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* outer = MakeAt("outer", *canvas, {500, 500}, {400, 400});
  auto* inner = MakeAt("inner", *outer, {100, 100}, {50, 50});
  auto* leaf = MakeAt("leaf", *inner, {10, 10}, {5, 5});
  leaf->color.a = 0.8f;
  auto* g1 = outer->gameObject().AddComponent<CanvasGroup>();
  auto* g2 = inner->gameObject().AddComponent<CanvasGroup>();
  g1->alpha = 0.5f;
  g2->alpha = 0.5f;
  g1->interactable = false;
  GroupState s = CanvasGroup::Resolve(leaf->gameObject());
  // Alphas multiply along the parents, 0.5 * 0.5 = 0.25, and one group that is not interactable is
  // enough to switch off the whole subtree.
  EXPECT_FLOAT_EQ(s.alpha, 0.25f);
  EXPECT_FALSE(s.interactable);
  EXPECT_TRUE(s.blocksRaycasts);
  // The graphic's own alpha is multiplied in last: 0.8 * 0.25 = 0.2.
  EXPECT_FLOAT_EQ(leaf->effectiveColor().a, 0.2f);

  // The walk stops at the inner group, so neither the outer alpha nor its interactable = false
  // reaches the leaf.
  g2->ignoreParentGroups = true;
  s = CanvasGroup::Resolve(leaf->gameObject());
  EXPECT_FLOAT_EQ(s.alpha, 0.5f);
  EXPECT_TRUE(s.interactable);

  // A disabled group drops out together with its ignoreParentGroups flag, so the outer group
  // applies again. The alpha is 0.5 either way, now from the outer group; the interactable check
  // is what tells the two cases apart.
  g2->SetEnabled(false);
  EXPECT_FLOAT_EQ(CanvasGroup::Resolve(leaf->gameObject()).alpha, 0.5f);
  EXPECT_FALSE(CanvasGroup::Resolve(leaf->gameObject()).interactable);
  // Groups act downwards only: the canvas lies above both and stays at full alpha.
  EXPECT_FLOAT_EQ(CanvasGroup::Resolve(canvas->gameObject()).alpha, 1);
}

// ---------------------------------------------------------------- raycasts

TEST_F(UiModelTest, RaycastPicksTheTopmostOfOverlappingElements) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* back = MakeAt("back", *canvas, {500, 500}, {300, 300});
  auto* front = MakeAt("front", *canvas, {550, 550}, {300, 300});
  // The boxes cover 350 to 650 and 400 to 700 on both axes, so (600, 600) lies in both and (360,
  // 360) only in the back one.
  EXPECT_EQ(HitAt({600, 600}), &front->gameObject());
  EXPECT_EQ(HitAt({360, 360}), &back->gameObject());  // only the back one is there
  EXPECT_EQ(HitAt({10, 10}), nullptr);

  // Sibling order is drawing order, so the first sibling lies at the bottom.
  front->transform().SetAsFirstSibling();
  EXPECT_EQ(HitAt({600, 600}), &back->gameObject());

  // A child draws over its parent, and a later branch over every child of an earlier one.
  auto* child = MakeAt("child", *back, {0, 0}, {0, 0});
  child->rectTransform()->Stretch();
  EXPECT_EQ(HitAt({600, 600}), &child->gameObject());
  front->transform().SetAsLastSibling();
  EXPECT_EQ(HitAt({600, 600}), &front->gameObject());

  std::vector<Graphic*> all;
  EventSystem::Current().RaycastAll({600, 600}, all);
  ASSERT_EQ(all.size(), 3u);
  // The list runs from the topmost element down, so its first entry is the one a single raycast
  // returns.
  EXPECT_EQ(all[0], front);
  EXPECT_EQ(all[1], child);
  EXPECT_EQ(all[2], back);
}

TEST_F(UiModelTest, HigherSortingOrderWinsAcrossCanvases) {
  Canvas* popup = MakeCanvas("popup", 10);
  Canvas* hud = MakeCanvas("hud", 0);
  auto* dialog = MakeAt("dialog", *popup, {540, 960}, {600, 600});
  auto* hudButton = MakeAt("hudButton", *hud, {540, 960}, {200, 200});
  EXPECT_EQ(HitAt({540, 960}), &dialog->gameObject());
  // The order is read at raycast time, so a change takes effect without rebuilding or
  // re-registering anything.
  hud->sortingOrder = 20;
  EXPECT_EQ(HitAt({540, 960}), &hudButton->gameObject());
  hud->sortingOrder = 10;  // a tie: the later canvas is on top
  EXPECT_EQ(HitAt({540, 960}), &hudButton->gameObject());
  hud->SetEnabled(false);
  EXPECT_EQ(HitAt({540, 960}), &dialog->gameObject());
}

TEST_F(UiModelTest, RaycastSkipsWhatDoesNotCatchPointers) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* back = MakeAt("back", *canvas, {500, 500}, {300, 300});
  // Both elements cover the same box, so which one is hit depends purely on the front one's
  // settings. Each setting is put back before the next is tried, to keep the cases independent.
  auto* front = MakeAt<Text>("front", *canvas, {500, 500}, {300, 300});
  ASSERT_EQ(HitAt({500, 500}), &front->gameObject());

  front->raycastTarget = false;
  EXPECT_EQ(HitAt({500, 500}), &back->gameObject());
  front->raycastTarget = true;

  auto* group = front->gameObject().AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(HitAt({500, 500}), &back->gameObject());
  group->blocksRaycasts = true;
  group->alpha = 0;  // invisible still catches
  EXPECT_EQ(HitAt({500, 500}), &front->gameObject());

  // Covers both ways of switching an element off: the whole object here, and the graphic component
  // alone below.
  front->gameObject().SetActive(false);
  EXPECT_EQ(HitAt({500, 500}), &back->gameObject());
  front->gameObject().SetActive(true);
  front->SetEnabled(false);
  EXPECT_EQ(HitAt({500, 500}), &back->gameObject());
  front->SetEnabled(true);

  canvas->renderMode = CanvasRenderMode::WorldSpace;  // needs a camera: not hit by screen points
  EXPECT_EQ(HitAt({500, 500}), nullptr);
  canvas->renderMode = CanvasRenderMode::ScreenSpaceOverlay;

  engine::Destroy(&front->gameObject());
  engine.Step(1.0 / 64.0);
  EXPECT_EQ(HitAt({500, 500}), &back->gameObject());
  // The destroyed graphic must also have left the event system's list, not merely stopped being
  // hit.
  EXPECT_EQ(EventSystem::Current().graphics().size(), 1u);
}

TEST_F(UiModelTest, GraphicsBringTheirOwnBoxAndASecondOneIsReported) {
  GameObject* g = GameObject::Create("label", &MakeCanvas("canvas")->transform());
  auto* text = g->AddComponent<Text>();
  ASSERT_NE(text->rectTransform(), nullptr);
  // Starts after the text has made its own box, so what is counted is the warning for the extra
  // RectTransform added next.
  LogCapture cap;
  g->AddComponent<RectTransform>();
  EXPECT_EQ(cap.Count("more than one RectTransform"), 1);
  GameObject* h = GameObject::Create("icon");
  // The opposite order: the box is there first and the image adopts it, so there is one box and
  // the warning count stays at 1.
  auto* rt = h->AddComponent<RectTransform>();
  h->AddComponent<Image>();
  std::vector<RectTransform*> rects;
  h->GetComponents(rects);
  EXPECT_EQ(rects, std::vector<RectTransform*>{rt});
  EXPECT_EQ(cap.Count("more than one RectTransform"), 1);
}

TEST_F(UiModelTest, ElementsOutsideACanvasAreNeverHit) {
  GameObject* loose = GameObject::Create("loose");
  auto* img = loose->AddComponent<Image>();
  // Made far larger than the screen so that a miss cannot be put down to its position; it misses
  // because no canvas is above it.
  img->rectTransform()->sizeDelta = {5000, 5000};
  EXPECT_EQ(HitAt({10, 10}), nullptr);
  ExpectRect(img->rectTransform()->rect(), -2500, -2500, 5000, 5000);
}

// ---------------------------------------------------------------- pointer events

TEST_F(UiModelTest, ButtonClicksOnReleaseOverItself) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* img = MakeAt("play", *canvas, {540, 500}, {300, 120});
  auto* button = img->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  EventSystem& es = EventSystem::Current();

  es.PointerDown({540, 500}, 0);
  EXPECT_TRUE(button->isPressed());
  EXPECT_TRUE(es.IsPointerOverUi(0));
  EXPECT_EQ(clicks, 0);  // nothing on the press
  // The release may be at another point than the press, as long as it is over the same button,
  // which spans x from 390 to 690 and y from 440 to 560.
  es.PointerUp({600, 520}, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPressed());
  EXPECT_FALSE(es.IsPointerOverUi(0));

  es.PointerDown({540, 500}, 0);
  es.PointerUp({540, 900}, 0);  // slid off before the release
  EXPECT_EQ(clicks, 1);
  es.PointerDown({540, 900}, 0);
  es.PointerUp({540, 500}, 0);  // pressed elsewhere
  EXPECT_EQ(clicks, 1);
  es.PointerUp({540, 500}, 0);  // a release without a press
  EXPECT_EQ(clicks, 1);

  // Three separate switches each block the click: the button's own flag, a group further up, and
  // the disabled component. The last tap shows that the button works again once they are restored.
  button->interactable = false;
  Tap({540, 500});
  EXPECT_EQ(clicks, 1);
  button->interactable = true;
  auto* group = canvas->gameObject().AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap({540, 500});
  EXPECT_EQ(clicks, 1);
  group->interactable = true;
  button->SetEnabled(false);
  Tap({540, 500});
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(true);
  Tap({540, 500});
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiModelTest, CoveredButtonDoesNotClick) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* under = MakeAt("under", *canvas, {540, 500}, {300, 120});
  auto* button = under->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  // Created later, so it lies on top. It has no handler of its own, yet it still catches the
  // pointer and keeps the press from reaching the button beneath, which is a sibling and not a
  // parent.
  auto* cover = MakeAt("cover", *canvas, {540, 500}, {1080, 400});
  Tap({540, 500});
  EXPECT_EQ(clicks, 0);
  cover->raycastTarget = false;
  Tap({540, 500});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiModelTest, ParentHandlerGetsThePressOnAChildWithoutOne) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* card = MakeAt("card", *canvas, {540, 960}, {600, 400});
  auto* probe = card->gameObject().AddComponent<PointerProbe>();
  probe->journal = &journal;
  auto* icon = MakeAt("icon", *card, {100, 100}, {80, 80});

  // The card's bottom-left corner is at (240, 760), so this is the icon's centre, (340, 860). The
  // icon is hit but has no handler, so the events go up to the card.
  Tap({540 - 300 + 100, 960 - 200 + 100});
  EXPECT_EQ(journal, (std::vector<std::string>{"card.down", "card.up", "card.click"}));
  // The event reports the element under the pointer, not the object whose handler runs.
  EXPECT_EQ(probe->lastHit, &icon->gameObject());

  // The icon's own handler takes precedence over its parent's.
  auto* own = icon->gameObject().AddComponent<PointerProbe>();
  own->journal = &journal;
  journal.clear();
  Tap({540 - 300 + 100, 960 - 200 + 100});
  EXPECT_EQ(journal, (std::vector<std::string>{"icon.down", "icon.up", "icon.click"}));

  // Releasing outside still tells the pressed handler the pointer went up, but is no click.
  journal.clear();
  EventSystem::Current().PointerDown({540 - 300 + 100, 960 - 200 + 100}, 3);
  EventSystem::Current().PointerUp({20, 20}, 3);
  EXPECT_EQ(journal, (std::vector<std::string>{"icon.down", "icon.up"}));
  // The last event was the release at (20, 20), where there is nothing to hit.
  EXPECT_EQ(own->lastHit, nullptr);
}

TEST_F(UiModelTest, PointersAreTrackedSeparately) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* left = MakeAt("left", *canvas, {200, 200}, {100, 100});
  auto* right = MakeAt("right", *canvas, {800, 200}, {100, 100});
  int leftClicks = 0, rightClicks = 0;
  left->gameObject().AddComponent<Button>()->onClick.Add([&] { ++leftClicks; });
  right->gameObject().AddComponent<Button>()->onClick.Add([&] { ++rightClicks; });
  EventSystem& es = EventSystem::Current();
  es.PointerDown({200, 200}, 0);
  es.PointerDown({800, 200}, 1);
  // Pointer 1 completes its click while pointer 0 is still down, so the press state has to be kept
  // per id.
  es.PointerUp({800, 200}, 1);
  EXPECT_EQ(rightClicks, 1);
  EXPECT_EQ(leftClicks, 0);
  EXPECT_TRUE(es.IsPointerOverUi(0));
  es.PointerUp({200, 200}, 0);
  EXPECT_EQ(leftClicks, 1);

  // A second press without a release ends the first without a click.
  es.PointerDown({200, 200}, 0);
  es.PointerDown({800, 200}, 0);
  es.PointerUp({800, 200}, 0);
  // The replaced press on the left adds nothing, while the second press and its release both fall
  // on the right and make a click there.
  EXPECT_EQ(leftClicks, 1);
  EXPECT_EQ(rightClicks, 2);
}

// ---------------------------------------------------------------- controls

TEST_F(UiModelTest, ToggleFlipsOnClickAndDrivesItsCheckmark) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* box = MakeAt("sound", *canvas, {540, 960}, {100, 100});
  auto* tick = MakeAt("tick", *box, {50, 50}, {60, 60});
  tick->raycastTarget = false;
  auto* toggle = box->gameObject().AddComponent<Toggle>();
  toggle->checkmark = tick;
  std::vector<bool> changes;
  toggle->onValueChanged.Add([&](bool on) { changes.push_back(on); });
  Tap({540, 960});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(tick->enabled());
  Tap({540, 960});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(tick->enabled());
  // The toggle is already off, so this is no change and does not notify. The next call does change
  // it but stays silent, so the list keeps just the two taps.
  toggle->SetIsOn(false);
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(UiModelTest, SliderClampsAndNotifiesOnChange) {
  // Needs no canvas or graphic, as the test deals with the value logic alone.
  auto* slider = GameObject::Create("volume")->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  std::vector<float> seen;
  slider->onValueChanged.Add([&](float v) { seen.push_back(v); });
  slider->SetValue(4);
  slider->SetValue(4);
  slider->SetValue(25);
  slider->SetValue(-3);
  slider->SetValueWithoutNotify(5);
  // The second 4 is no change, 25 is clamped to 10 and -3 to 0, and the silent 5 is not recorded
  // although it does become the value.
  EXPECT_EQ(seen, (std::vector<float>{4, 10, 0}));
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  slider->wholeNumbers = true;
  // 0.26 of the range 0 to 10 is 2.6, which rounds to 3; cutting off the fraction would give 2.
  slider->SetNormalizedValue(0.26f);
  EXPECT_FLOAT_EQ(slider->value(), 3);
}

TEST_F(UiModelTest, DropdownChoosesAnOptionAndShowsIt) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* field = MakeAt("quality", *canvas, {540, 960}, {300, 80});
  auto* caption = MakeAt<Text>("caption", *field, {150, 40}, {280, 60});
  caption->raycastTarget = false;
  auto* dropdown = field->gameObject().AddComponent<Dropdown>();
  dropdown->options = {"Low", "Medium", "High"};
  dropdown->captionText = caption;
  std::vector<int> seen;
  dropdown->onValueChanged.Add([&](int v) { seen.push_back(v); });
  dropdown->SetValue(2);
  EXPECT_EQ(caption->text, "High");
  // Out-of-range indices are clamped to the list. 7 becomes 2, which is already chosen and so does
  // not notify, and -1 becomes 0, which does.
  dropdown->SetValue(7);
  dropdown->SetValue(-1);
  EXPECT_EQ(seen, (std::vector<int>{2, 0}));
  EXPECT_EQ(caption->text, "Low");
  Tap({540, 960});
  EXPECT_TRUE(dropdown->isExpanded());
  Tap({540, 960});
  EXPECT_FALSE(dropdown->isExpanded());
}

TEST_F(UiModelTest, InputFieldEndsItsEditWhenThePressGoesElsewhere) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* box = MakeAt("name", *canvas, {540, 960}, {500, 100});
  auto* field = box->gameObject().AddComponent<InputField>();
  field->characterLimit = 5;
  std::vector<std::string> edits, ends;
  field->onValueChanged.Add([&](const std::string& s) { edits.push_back(s); });
  field->onEndEdit.Add([&](const std::string& s) { ends.push_back(s); });

  Tap({540, 960});
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(EventSystem::Current().currentSelected(), &box->gameObject());
  field->SetText("Anne Bonny");
  // The text is cut to five characters before it is compared, so the repeat equals the stored
  // "Anne " and raises no second change event.
  field->SetText("Anne Bonny");
  EXPECT_EQ(field->text(), "Anne ");
  field->SetText("Ñandú!");  // the limit counts characters, not bytes
  // Five characters but seven bytes in UTF-8, as Ñ and ú take two bytes each. A byte limit would
  // have cut the word short.
  EXPECT_EQ(field->text(), "Ñandú");
  Tap({540, 960});  // pressing the field again keeps the focus
  EXPECT_TRUE(ends.empty());

  Tap({20, 20});  // empty space
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(EventSystem::Current().currentSelected(), nullptr);
  EXPECT_EQ(edits, (std::vector<std::string>{"Anne ", "Ñandú"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"Ñandú"}));

  // The focus can also be given from code. The first deactivation ends this edit and notifies, and
  // the second finds no edit open and does nothing, so there are two endings in total.
  field->ActivateInputField();
  field->DeactivateInputField();
  field->DeactivateInputField();
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(UiModelTest, GraphicsAndCanvasesAreListedWhileEnabled) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* a = MakeAt("a", *canvas, {0, 0}, {1, 1});
  auto* b = MakeAt<Text>("b", *canvas, {0, 0}, {1, 1});
  EventSystem& es = EventSystem::Current();
  EXPECT_EQ(es.graphics().size(), 2u);
  EXPECT_EQ(es.canvases().size(), 1u);
  a->SetEnabled(false);
  ASSERT_EQ(es.graphics().size(), 1u);
  EXPECT_EQ(es.graphics()[0], b);
  // Deactivating the canvas object also takes the elements below it out of the lists.
  canvas->gameObject().SetActive(false);
  EXPECT_EQ(es.graphics().size(), 0u);
  EXPECT_EQ(es.canvases().size(), 0u);
  canvas->gameObject().SetActive(true);
  // Activating the tree does not bring this one back by itself, since its component was disabled
  // separately.
  a->SetEnabled(true);
  EXPECT_EQ(es.graphics().size(), 2u);
}

TEST_F(UiModelTest, InstantiatedUiKeepsItsLayoutAndLooks) {
  Canvas* canvas = MakeCanvas("canvas");
  auto* icon = MakeAt("coin", *canvas, {100, 200}, {64, 64});
  icon->sprite = SpriteId::Circle;
  icon->type = ImageType::Filled;
  icon->fillMethod = FillMethod::Radial360;
  icon->fillAmount = 0.3f;
  icon->color = Color(1, 0.8f, 0, 1);
  GameObject* copy = Instantiate(icon->gameObject(), &canvas->transform());
  auto* img = copy->GetComponent<Image>();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->sprite, SpriteId::Circle);
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(img->fillAmount, 0.3f);
  EXPECT_EQ(img->color, Color(1, 0.8f, 0, 1));
  std::vector<RectTransform*> rects;
  copy->GetComponents(rects);
  // The copied image must use the copied box and not bring another of its own.
  ASSERT_EQ(rects.size(), 1u);
  ExpectVec(rects[0]->anchoredPosition, 100, 200);
  // The copy lies exactly over the original, and as the later sibling it is on top.
  EXPECT_EQ(HitAt({100, 200}), copy);
}

}  // namespace
