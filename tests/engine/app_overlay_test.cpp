// The debug overlay: F1 toggles it, and it lays out the scene tree and every kind of editor-set field
// of a selected object without unbalancing ImGui's stacks (ImGui asserts on that).
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "engine/app/DebugOverlay.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"

using namespace engine;

namespace overlay_test {
enum class Mood { Calm, Stormy };
}
ENGINE_ENUM_NAMES(overlay_test::Mood, "Calm", "Stormy");

namespace {

using overlay_test::Mood;

struct Rigging {
  float tension = 1;
  std::vector<int> knots{1, 2};
  void Fields(FieldVisitor& v) {
    v("tension", tension);
    v("knots", knots);
  }
};

// One field of every kind the inspector knows.
class EveryField : public Component {
  ENGINE_COMPONENT(EveryField)
 public:
  bool flag = true;
  int count = 3;
  float speed = 2.5f;
  std::string label = "deck";
  Vec2 v2{1, 2};
  Vec3 v3{1, 2, 3};
  Vec4 v4{1, 2, 3, 4};
  Quat turn = Euler(0, 90, 0);
  Color tint{0.2f, 0.4f, 0.6f, 1};
  Mood mood = Mood::Stormy;
  Ref<GameObject> target;
  std::vector<float> weights{0.5f, 0.25f};
  std::vector<Rigging> rigging{Rigging{}};
  Rigging main;

  void Fields(FieldVisitor& v) override {
    v("flag", flag);
    v("count", count);
    v("speed", speed);
    v("label", label);
    v("v2", v2);
    v("v3", v3);
    v("v4", v4);
    v("turn", turn);
    v("tint", tint);
    v("mood", mood);
    v("target", target);
    v("weights", weights);
    v("rigging", rigging);
    v("main", main);
  }
};

SDL_Event Key(SDL_Keycode key, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.repeat = repeat;
  return e;
}

TEST(AppDebugOverlay, F1TogglesAndOtherKeysPassThrough) {
  DebugOverlay overlay;
  EXPECT_FALSE(overlay.visible());
  EXPECT_TRUE(overlay.HandleEvent(Key(SDLK_F1)));
  EXPECT_TRUE(overlay.visible());
  EXPECT_TRUE(overlay.HandleEvent(Key(SDLK_F1, 1)));  // a held key does not flicker it
  EXPECT_TRUE(overlay.visible());
  EXPECT_FALSE(overlay.HandleEvent(Key(SDLK_SPACE)));
  EXPECT_TRUE(overlay.HandleEvent(Key(SDLK_F1)));
  EXPECT_FALSE(overlay.visible());
}

// ImGui without a renderer: the frames are built and ended but never drawn.
class AppDebugOverlayFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {540, 960};
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(); }
  void Frame(DebugOverlay& overlay) {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    overlay.Draw(engine, GetRenderBackend());
    ImGui::Render();
  }
  Engine engine;
};

TEST_F(AppDebugOverlayFrames, ShowsTheTreeAndEveryKindOfField) {
  GameObject* ship = GameObject::Create("ship");
  GameObject* mast = GameObject::Create("mast", &ship->transform());
  GameObject::Create("flag", &mast->transform())->SetActive(false);
  GameObject* keeper = GameObject::Create("keeper");
  engine.DontDestroyOnLoad(keeper);
  auto* fields = mast->AddComponent<EveryField>();
  fields->target = ship;

  DebugOverlay overlay;
  Frame(overlay);  // hidden: nothing at all
  EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0);

  overlay.SetVisible(true);
  overlay.Select(mast);
  for (int i = 0; i < 5; ++i) {
    overlay.RecordFrame(0.016 + 0.001 * i);
    Frame(overlay);
  }
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
  EXPECT_EQ(overlay.selected(), mast);

  Destroy(mast);
  engine.Step(1.0 / 64);
  Frame(overlay);  // the selection died with its object
  EXPECT_EQ(overlay.selected(), nullptr);
}

}  // namespace
