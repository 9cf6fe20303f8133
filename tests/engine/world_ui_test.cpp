// Canvases that stand in the world: pressed through the main camera's ray behind the screen canvases,
// and drawn in the 3D scene among the see-through things, depth-tested against the opaque ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Material.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/NullRenderBackend.h"
#include "engine/render/gl/RenderPlan.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/draw/UiRenderer.h"
#include "tests/common/Touch.h"

using namespace engine;
using namespace engine::ui;

namespace {

constexpr double kFrame = 1.0 / 64.0;
constexpr int kWidth = 540, kHeight = 960;

// A planning backend that notes each draw in order: "sky", a renderer's object name, or "ui" for the
// world canvases' quads, with the depth state it was drawn in.
class RecordingBackend final : public NullRenderBackend {
 public:
  struct Draw {
    std::string what;
    PipelineState state;
  };
  std::vector<Draw> draws;
  std::vector<uint32_t> uiColors;  // of each world canvas draw, the colour of its first vertex

  // Where the named draws come in the frame; -1 when missing.
  int IndexOf(const std::string& what) const {
    for (size_t i = 0; i < draws.size(); ++i)
      if (draws[i].what == what) return static_cast<int>(i);
    return -1;
  }

 protected:
  void DeviceBeginFrame(const FrameConstants&, const Color*, bool) override {
    draws.clear();
    uiColors.clear();
  }
  void DeviceSetState(const PipelineState& state) override { state_ = state; }
  void DeviceDrawSky() override { draws.push_back({"sky", state_}); }
  void DeviceDraw(const DrawItem& item, const PropertySheet*) override {
    draws.push_back({item.renderer ? item.renderer->gameObject().name : "ui", state_});
    if (!item.renderer) uiColors.push_back(vertices_[indices_[item.firstIndex]].color);
  }
  void DeviceUploadImmediate(std::span<const ImmediateVertex> vertices,
                             std::span<const uint32_t> indices) override {
    vertices_.assign(vertices.begin(), vertices.end());
    indices_.assign(indices.begin(), indices.end());
  }
  void DeviceDrawOverlay(const Batch2D&) override { draws.push_back({"overlay", state_}); }

 private:
  PipelineState state_;
  std::vector<ImmediateVertex> vertices_;
  std::vector<uint32_t> indices_;
};

class WorldUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventSystem::Current().SetScreenSize({kWidth, kHeight});
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    camera = go->AddComponent<Camera>();
  }

  // A world canvas of 200 x 100 canvas units at 1 cm each (2 m x 1 m), its centre at `at`, facing
  // the way a camera at the origin looks (its forward +z), so that camera sees its front.
  Canvas* MakeWorldCanvas(const char* name, Vec3 at, int sortingOrder = 0) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(at);
    g->transform().SetLocalScale(Vec3(0.01f));
    auto* canvas = g->AddComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::WorldSpace;
    canvas->sortingOrder = sortingOrder;
    canvas->GetComponent<RectTransform>()->sizeDelta = {200, 100};
    return canvas;
  }
  // A button filling its canvas, counting its clicks in `clicks`.
  Button* MakeButton(const char* name, Component& parent, int& clicks) {
    GameObject* g = GameObject::Create(name, &parent.transform());
    g->AddComponent<RectTransform>()->Stretch();
    auto* image = g->AddComponent<Image>();
    auto* button = g->AddComponent<Button>();
    button->targetGraphic = image;
    button->onClick.Add([&clicks] { ++clicks; });
    return button;
  }
  Vec2 ScreenPointOf(Vec3 world) const { return Vec2(camera->WorldToScreenPoint(world)); }
  void Frame() { engine.Step(kFrame); }

  Engine engine;
  Camera* camera = nullptr;
  testtouch::Finger finger{engine, kFrame};
};

// ---------------------------------------------------------------- presses

TEST_F(WorldUiTest, AWorldButtonPressedWhereTheCameraSeesItClicks) {
  Canvas* canvas = MakeWorldCanvas("Label", {1, 0.5f, 6});
  int clicks = 0;
  Button* button = MakeButton("Button", *canvas, clicks);
  Frame();

  const Vec2 centre = ScreenPointOf({1, 0.5f, 6});
  ASSERT_GT(centre.x, 0);
  ASSERT_LT(centre.x, kWidth);
  finger.Down(centre);
  EXPECT_TRUE(button->isPressed());
  EXPECT_TRUE(EventSystem::Current().IsPointerOverUi(kMouseFingerId));
  finger.Up(centre);
  EXPECT_EQ(clicks, 1);

  // Just past its right edge (2 m wide about its centre) the press meets nothing.
  finger.Tap(ScreenPointOf({2.05f, 0.5f, 6}));
  EXPECT_EQ(clicks, 1);
  // A press that slides off before it lifts is no click, as on a screen button.
  finger.Down(centre);
  finger.Move(ScreenPointOf({3, 0.5f, 6}));
  finger.Up(ScreenPointOf({3, 0.5f, 6}));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPressed());

  // The canvas follows its transform: moved and turned, it is pressed where it now stands.
  canvas->transform().SetPosition({-1, 0, 4});
  canvas->transform().SetRotation(glm::angleAxis(0.5f, Vec3(0, 1, 0)));
  Frame();
  finger.Tap(ScreenPointOf({-1, 0, 4}));
  EXPECT_EQ(clicks, 2);
  // The test finger finds a world button where the camera shows it, as it finds a screen one.
  EXPECT_TRUE(finger.TapElement(button->gameObject()));
  EXPECT_EQ(clicks, 3);
}

TEST_F(WorldUiTest, AScreenButtonOverTheWorldButtonTakesThePressFirst) {
  Canvas* world = MakeWorldCanvas("Label", {0, 0, 5});
  int worldClicks = 0, screenClicks = 0;
  MakeButton("WorldButton", *world, worldClicks);
  auto* screen = GameObject::Create("Hud")->AddComponent<Canvas>();
  screen->referenceResolution = {kWidth, kHeight};
  Button* over = MakeButton("ScreenButton", *screen, screenClicks);
  auto* rect = over->GetComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
  rect->sizeDelta = {80, 80};
  Frame();

  const Vec2 centre = ScreenPointOf({0, 0, 5});
  finger.Tap(centre);
  EXPECT_EQ(screenClicks, 1);
  EXPECT_EQ(worldClicks, 0);

  // Beside the small screen button the world button is reached.
  finger.Tap(centre + Vec2(60, 0));
  EXPECT_EQ(worldClicks, 1);

  // A screen group that lets presses through leaves the whole point to the world.
  screen->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
  finger.Tap(centre);
  EXPECT_EQ(screenClicks, 1);
  EXPECT_EQ(worldClicks, 2);
}

// Which of two world canvases on the ray takes the press: the nearer one, unless it is out of the
// way (turned from the camera, pressed outside, or letting presses through).
TEST_F(WorldUiTest, TheNearestWorldCanvasFacingTheCameraTakesThePress) {
  enum class Near { Facing, TurnedAway, Aside, LetsThrough, NotATarget };
  struct Case {
    const char* name;
    Near near;
    bool nearWins;
  };
  const Case cases[] = {
      {"facing", Near::Facing, true},
      {"turned away", Near::TurnedAway, false},
      {"aside", Near::Aside, false},
      {"group lets through", Near::LetsThrough, false},
      {"image not a target", Near::NotATarget, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The farther canvas is made last and sorts higher: neither may beat the nearer one's distance.
    Canvas* nearCanvas = MakeWorldCanvas("Near", {0, 0, 4});
    Canvas* farCanvas = MakeWorldCanvas("Far", {0, 0, 9}, 5);
    int nearClicks = 0, farClicks = 0;
    Button* nearButton = MakeButton("NearButton", *nearCanvas, nearClicks);
    MakeButton("FarButton", *farCanvas, farClicks);
    farCanvas->transform().SetLocalScale(Vec3(0.04f));  // big enough to stay under the finger
    switch (c.near) {
      case Near::Facing:
        break;
      case Near::TurnedAway:
        nearCanvas->transform().SetRotation(glm::angleAxis(mathf::kPi, Vec3(0, 1, 0)));
        break;
      case Near::Aside:
        nearCanvas->transform().SetPosition({2.5f, 0, 4});
        break;
      case Near::LetsThrough:
        nearCanvas->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
        break;
      case Near::NotATarget:
        nearButton->GetComponent<Image>()->raycastTarget = false;
        break;
    }
    Frame();
    finger.Tap(ScreenPointOf({0, 0, 4}));
    EXPECT_EQ(nearClicks, c.nearWins ? 1 : 0);
    EXPECT_EQ(farClicks, c.nearWins ? 0 : 1);

    std::vector<Graphic*> all;
    EventSystem::Current().RaycastAll(ScreenPointOf({0, 0, 4}), all);
    ASSERT_EQ(all.size(), c.nearWins ? 2u : 1u);
    EXPECT_EQ(all.back()->gameObject().name, "FarButton");

    Destroy(&nearCanvas->gameObject());
    Destroy(&farCanvas->gameObject());
    Frame();
  }
}

// A label as content writes it: the canvas's "renderMode" made "WorldSpace", its box's size in canvas
// units, the object's scale turning them into metres. Only its button takes presses.
TEST_F(WorldUiTest, AWorldLabelFromContentIsPressedAtItsButton) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  LoadContext ctx(BROADSIDE_TEST_DATA_DIR "/world_ui", registry);
  GameObject* prefab = LoadPrefab("count_label.json", ctx);
  ASSERT_NE(prefab, nullptr) << (ctx.errors.empty() ? "" : ctx.errors.front());
  GameObject* label = engine.Instantiate(*prefab);
  label->transform().SetPosition({0, 0, 5});
  int clicks = 0;
  label->transform().Find("Refill")->gameObject().GetComponent<Button>()->onClick.Add([&] { ++clicks; });
  Frame();

  const Canvas* canvas = label->GetComponent<Canvas>();
  ASSERT_EQ(canvas->renderMode, CanvasRenderMode::WorldSpace);
  EXPECT_EQ(canvas->size(), Vec2(160, 100));
  EXPECT_TRUE(finger.TapElement(label->transform().Find("Refill")->gameObject()));
  EXPECT_EQ(clicks, 1);
  // The count over the ring lets the press through to nothing: a tap there is no UI press.
  const Vec2 count = ScreenPointOf({0, 0.3f, 5});
  finger.Down(count);
  EXPECT_FALSE(EventSystem::Current().IsPointerOverUi(kMouseFingerId));
  finger.Up(count);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WorldUiTest, HitsNeedACameraAndLeaveACanvasBehindItAlone) {
  Canvas* canvas = MakeWorldCanvas("Label", {0, 0, 5});
  int clicks = 0;
  MakeButton("Button", *canvas, clicks);
  Frame();
  const Vec2 centre = ScreenPointOf({0, 0, 5});

  // Behind the camera, on the line through the same pixel: not in view, not pressed.
  canvas->transform().SetPosition({0, 0, -5});
  finger.Tap(centre);
  EXPECT_EQ(clicks, 0);

  canvas->transform().SetPosition({0, 0, 5});
  camera->SetEnabled(false);
  Frame();
  EXPECT_EQ(Camera::main(), nullptr);
  finger.Tap(centre);
  EXPECT_EQ(clicks, 0);
  camera->SetEnabled(true);
  finger.Tap(centre);
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- drawing

class WorldUiDrawTest : public WorldUiTest {
 protected:
  void SetUp() override {
    WorldUiTest::SetUp();
    backend.Resize(kWidth, kHeight);
    ui.SetTextureCreator(
        [this](int w, int h, const uint8_t* rgba) { return backend.CreateTexture(w, h, rgba, {}); });
  }
  MeshRenderer* MakeBox(const char* name, Vec3 at, bool transparent = false) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(at);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh.shape = MeshShape::Cube;
    r->SetSharedMaterial(Material::Create(
        Shader::Find(transparent ? "Shader Graphs/Toon-v4-Transparent" : "Shader Graphs/Toon-v4"), name));
    return r;
  }
  void Render() {
    Frame();
    backend.RenderFrame(&ui.drawList());
  }
  const WorldDrawList& World() { return RenderWorld::Current().worldUi(); }

  UiRenderer& ui = engine.Module<UiRenderer>();
  RecordingBackend backend;
};

TEST_F(WorldUiDrawTest, AWorldCanvasIsDrawnInTheSceneAfterTheOpaquePassWithTheDepthTestOn) {
  MakeBox("Pole", {0, 0, 8});
  MakeBox("NearGlass", {0.5f, 0, 4}, true);
  MakeBox("FarGlass", {-0.5f, 0, 20}, true);
  Canvas* canvas = MakeWorldCanvas("Label", {0, 0, 12});  // behind the box
  auto* ring = GameObject::Create("Ring", &canvas->transform())->AddComponent<Image>();
  ring->GetComponent<RectTransform>()->Stretch();
  ring->sprite = SpriteId::Ring;
  ring->type = ImageType::Filled;
  ring->fillMethod = FillMethod::Radial360;
  ring->fillAmount = 0.6f;
  auto* label = GameObject::Create("Count", &canvas->transform())->AddComponent<Text>();
  label->GetComponent<RectTransform>()->Stretch();
  label->text = "7/10";
  label->outlineWidth = 2;
  Render();

  const std::vector<RecordingBackend::Draw>& d = backend.draws;
  const int box = backend.IndexOf("Pole"), farGlass = backend.IndexOf("FarGlass"),
            nearGlass = backend.IndexOf("NearGlass"), firstUi = backend.IndexOf("ui");
  ASSERT_GE(firstUi, 0);
  ASSERT_GE(box, 0);
  // After the opaque box and behind the far glass (farther back), before the near glass.
  EXPECT_GT(firstUi, box);
  EXPECT_GT(firstUi, farGlass);
  int uiDraws = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].what != "ui") continue;
    ++uiDraws;
    EXPECT_LT(static_cast<int>(i), nearGlass);
    EXPECT_TRUE(d[i].state.depthTest);
    EXPECT_FALSE(d[i].state.depthWrite);
    EXPECT_EQ(d[i].state.blend, BlendMode::AlphaBlend);
    EXPECT_EQ(d[i].state.cull, CullMode::None);
  }
  EXPECT_GE(uiDraws, 2);                      // the sprite sheet's batch and the font's
  EXPECT_EQ(backend.IndexOf("overlay"), -1);  // nothing of it drawn flat over the screen

  // Its quads stand where the canvas does: in its plane, within its 2 m x 1 m box.
  ASSERT_FALSE(World().vertices.empty());
  for (const WorldVertex& v : World().vertices) {
    EXPECT_NEAR(v.position.z, 12, 1e-4);
    EXPECT_LE(std::abs(v.position.x), 1.0f + 0.05f);
    EXPECT_LE(std::abs(v.position.y), 0.5f + 0.05f);
  }
  ASSERT_EQ(World().panels.size(), 1u);
  EXPECT_NEAR(World().panels[0].center.z, 12, 1e-4);

  // Turned a quarter about y it stands edge on along z, and it still draws (from either side).
  canvas->transform().SetRotation(glm::angleAxis(mathf::kPi * 0.5f, Vec3(0, 1, 0)));
  Render();
  for (const WorldVertex& v : World().vertices) EXPECT_NEAR(v.position.x, 0, 1e-4);
  EXPECT_GE(backend.IndexOf("ui"), 0);
}

TEST_F(WorldUiDrawTest, WorldCanvasesOutOfViewOrFadedOutAreNotDrawn) {
  Canvas* canvas = MakeWorldCanvas("Label", {0, 0, 6});
  GameObject::Create("Back", &canvas->transform())
      ->AddComponent<Image>()
      ->GetComponent<RectTransform>()
      ->Stretch();
  Render();
  EXPECT_GE(backend.IndexOf("ui"), 0);

  canvas->transform().SetPosition({0, 0, -6});  // behind the camera
  Render();
  EXPECT_EQ(backend.IndexOf("ui"), -1);
  EXPECT_EQ(backend.stats().culledRenderers, 1);

  canvas->transform().SetPosition({0, 0, 6});
  canvas->gameObject().AddComponent<CanvasGroup>()->alpha = 0;
  Render();
  EXPECT_EQ(backend.IndexOf("ui"), -1);
  EXPECT_TRUE(World().Empty());
}

// Two world canvases are sorted back to front by distance, whatever their creation order.
TEST_F(WorldUiDrawTest, WorldCanvasesAreDrawnFarthestFirst) {
  Canvas* nearCanvas = MakeWorldCanvas("Near", {0, 0, 4});
  Canvas* farCanvas = MakeWorldCanvas("Far", {0, 0, 10});
  auto* nearImage = GameObject::Create("A", &nearCanvas->transform())->AddComponent<Image>();
  auto* farImage = GameObject::Create("B", &farCanvas->transform())->AddComponent<Image>();
  nearImage->color = Color(1, 0, 0, 1);
  farImage->color = Color(0, 0, 1, 1);
  Render();
  ASSERT_EQ(World().panels.size(), 2u);
  EXPECT_NEAR(World().panels[0].center.z, 4, 1e-4);  // the near one was built first...
  // ...and the far one's quads reach the screen first (told apart by their colours).
  const uint32_t red = PackRGBA8(Color(1, 0, 0, 1)), blue = PackRGBA8(Color(0, 0, 1, 1));
  EXPECT_EQ(backend.uiColors, (std::vector<uint32_t>{blue, red}));
  farCanvas->transform().SetPosition({0, 0, 2});
  Render();
  EXPECT_EQ(backend.uiColors, (std::vector<uint32_t>{red, blue}));
}

// ---------------------------------------------------------------- the dropdown's list and the caret

TEST_F(WorldUiDrawTest, ADropdownsOpenListIsDrawnAndAPressOnARowChoosesIt) {
  auto* canvas = GameObject::Create("Hud")->AddComponent<Canvas>();
  canvas->referenceResolution = {kWidth, kHeight};
  GameObject* field = GameObject::Create("Quality", &canvas->transform());
  auto* rect = field->AddComponent<RectTransform>();
  rect->sizeDelta = {300, 60};
  rect->anchoredPosition = {0, 200};
  field->AddComponent<Image>();
  auto* caption = GameObject::Create("Caption", &field->transform())->AddComponent<Text>();
  caption->GetComponent<RectTransform>()->Stretch();
  caption->raycastTarget = false;
  caption->fontSize = 28;
  auto* dropdown = field->AddComponent<Dropdown>();
  dropdown->options = {"Low", "Medium", "High"};
  dropdown->captionText = caption;
  dropdown->SetValueWithoutNotify(0);
  std::vector<int> chosen;
  dropdown->onValueChanged.Add([&](int v) { chosen.push_back(v); });
  Render();
  const int closedGraphics = ui.stats().graphics;

  ASSERT_TRUE(finger.TapElement(*field));
  ASSERT_TRUE(dropdown->isExpanded());
  GameObject* list = dropdown->list();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->transform().childCount(), 3);
  Render();
  // The list's back, the chosen row's highlight and the three rows' labels.
  EXPECT_EQ(ui.stats().graphics, closedGraphics + 1 + 1 + 3);

  // The rows hang below the box, in option order, each labelled with its option.
  GameObject& medium = list->transform().GetChild(1)->gameObject();
  Vec2 fieldCentre, rowCentre;
  ASSERT_TRUE(testtouch::Finger::CentreOf(*field, fieldCentre));
  ASSERT_TRUE(testtouch::Finger::CentreOf(medium, rowCentre));
  EXPECT_NEAR(rowCentre.x, fieldCentre.x, 0.5f);
  EXPECT_NEAR(rowCentre.y, fieldCentre.y - (0.5f + 1.5f) * 60 * canvas->scaleFactor(), 0.5f);
  EXPECT_EQ(medium.transform().GetChild(0)->gameObject().GetComponent<Text>()->text, "Medium");

  ASSERT_TRUE(finger.TapElement(medium));
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(caption->text, "Medium");
  EXPECT_FALSE(dropdown->isExpanded());
  Render();
  EXPECT_EQ(dropdown->list(), nullptr);
  EXPECT_EQ(ui.stats().graphics, closedGraphics);

  // Opened again, a press off the list closes it and chooses nothing, and reaches nothing below.
  int behindClicks = 0;
  GameObject* behindObject = GameObject::Create("Behind", &canvas->transform());
  behindObject->AddComponent<Image>();
  auto* behind = behindObject->AddComponent<Button>();
  auto* behindRect = behindObject->GetComponent<RectTransform>();
  behindRect->anchorMin = behindRect->anchorMax = {0, 0};
  behindRect->anchoredPosition = {40, 40};
  behindRect->sizeDelta = {80, 80};
  behind->onClick.Add([&] { ++behindClicks; });
  ASSERT_TRUE(finger.TapElement(*field));
  ASSERT_TRUE(dropdown->isExpanded());
  finger.Tap({40, 40});
  EXPECT_EQ(behindClicks, 0);
  EXPECT_FALSE(dropdown->isExpanded());
  EXPECT_EQ(chosen, std::vector<int>{1});
  Render();
  EXPECT_EQ(dropdown->list(), nullptr);
  EXPECT_TRUE(finger.TapElement(*field));
  EXPECT_TRUE(dropdown->isExpanded());
  finger.Tap({40, 40});
  finger.Tap({40, 40});
  EXPECT_EQ(behindClicks, 1);
}

TEST_F(WorldUiDrawTest, AFocusedTextFieldsCaretBlinksOnTheEngineClock) {
  auto* canvas = GameObject::Create("Hud")->AddComponent<Canvas>();
  canvas->referenceResolution = {kWidth, kHeight};
  GameObject* box = GameObject::Create("Name", &canvas->transform());
  box->AddComponent<RectTransform>()->sizeDelta = {400, 60};
  box->AddComponent<Image>();
  auto* shown = GameObject::Create("Text", &box->transform())->AddComponent<Text>();
  shown->GetComponent<RectTransform>()->Stretch();
  shown->raycastTarget = false;
  shown->alignment = TextAnchor::MiddleLeft;
  auto* field = box->AddComponent<InputField>();
  field->textComponent = shown;
  field->SetTextWithoutNotify("Anne");
  Render();
  const size_t unfocused = ui.drawList().indices.size();

  ASSERT_TRUE(finger.TapElement(*box));
  ASSERT_TRUE(field->isFocused());
  // Visible for half a second from the focus, hidden for the next half, and so on.
  std::vector<bool> shownAt;
  for (int step = 0; step < 96; ++step) {
    Render();
    if (step % 16 == 8) shownAt.push_back(ui.drawList().indices.size() == unfocused + 6);
  }
  EXPECT_EQ(shownAt, (std::vector<bool>{true, true, false, false, true, true}));

  // It stands right after the last letter, the text's height.
  while (!field->caretVisible()) Render();
  Render();
  const DrawList2D& list = ui.drawList();
  ASSERT_EQ(list.indices.size(), unfocused + 6);
  const Vec2 caretMin = list.vertices[list.vertices.size() - 4].pos;
  float textRight = 0;
  for (size_t i = 4; i + 4 < list.vertices.size(); ++i)
    textRight = std::max(textRight, list.vertices[i].pos.x);
  EXPECT_NEAR(caretMin.x, textRight, 4.0f);

  // An empty field shows it where typing starts; losing the focus hides it.
  field->SetText("");
  while (!field->caretVisible()) Render();
  Render();
  EXPECT_EQ(ui.drawList().indices.size(), 6u + 6u);  // the box's quad and the caret's
  finger.Tap({5, 5});
  EXPECT_FALSE(field->isFocused());
  for (int step = 0; step < 64; ++step) {
    Render();
    ASSERT_FALSE(field->caretVisible());
  }
}

}  // namespace
