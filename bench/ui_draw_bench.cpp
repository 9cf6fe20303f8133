// Frame costs of drawing the UI: building the 2D list for a heads-up display whose counters change
// every frame, and laying out a paragraph of rich text from scratch.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/draw/TextLayout.h"
#include "engine/ui/draw/UiRenderer.h"
#include "game/render/GameSprites.h"

namespace {

using namespace engine;
using namespace engine::ui;

template <class T>
T* Element(Transform& parent, Vec2 corner, Vec2 size) {
  GameObject* g = GameObject::Create("E", &parent);
  auto* rt = g->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = corner;
  rt->sizeDelta = size;
  return g->AddComponent<T>();
}

// A HUD of panels, icons, fills and labels; one label's number changes each frame, as the coin counter does.
void BM_UiBuildHud(benchmark::State& state) {
  game::RegisterSprites();
  Engine e;
  EventSystem::Current().SetScreenSize({1080, 1920});
  UiRenderer& ui = e.Module<UiRenderer>();
  TextureHandle next = 0;
  ui.SetTextureCreator([&](int, int, const uint8_t*) { return ++next; });
  auto* canvas = GameObject::Create("Hud")->AddComponent<Canvas>();
  const int panels = static_cast<int>(state.range(0));
  Text* counter = nullptr;
  for (int i = 0; i < panels; ++i) {
    const Vec2 at{static_cast<float>(i % 4) * 260, static_cast<float>(i / 4) * 120};
    auto* panel = Element<Image>(canvas->transform(), at, {250, 110});
    panel->sprite = SpriteId::Rounded;
    panel->type = ImageType::Sliced;
    Element<Image>(panel->transform(), {8, 8}, {90, 90})->sprite = game::RegisterSprites().doubloon;
    auto* bar = Element<Image>(panel->transform(), {100, 10}, {140, 20});
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.4f;
    auto* label = Element<Text>(panel->transform(), {100, 40}, {150, 60});
    label->text = "<color=#FFD700>x</color> " + std::to_string(i * 10);
    if (!counter) counter = label;
  }
  ui.Build();
  int coins = 0;
  for (auto _ : state) {
    counter->text = "<color=#FFD700>x</color> ";
    counter->text += std::to_string(++coins % 1000);
    ui.Build();
    benchmark::DoNotOptimize(ui.drawList().vertices.data());
  }
  state.counters["quads"] = static_cast<double>(ui.drawList().vertices.size() / 4);
  state.counters["batches"] = static_cast<double>(ui.drawList().batches.size());
}
BENCHMARK(BM_UiBuildHud)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A wrapped, centred paragraph with colour, size and sprite tags, laid out again every time.
void BM_UiLayoutParagraph(benchmark::State& state) {
  game::RegisterSprites();
  Engine e;
  UiRenderer& ui = e.Module<UiRenderer>();
  const Font& font = ui.FontNamed("");
  const std::string text =
      "Sail the <color=yellow>Spanish Main</color>, <size=60>trade</size> goods in every port and sink "
      "<color=#FF8040>rivals</color> for <sprite=\"doubloon\"> doubloons. Repair the hull, load the cannons "
      "and "
      "run before the storm reaches the reef.";
  TextLayout layout;
  TextSettings settings;
  settings.fontSize = 44;
  settings.alignment = TextAnchor::UpperCenter;
  settings.rect = {0, 0, 960, 600};
  float width = 960;
  for (auto _ : state) {
    // A changing box forces a full layout each time.
    width = width == 960 ? 959 : 960;
    settings.rect.width = width;
    layout.Update(text, settings, font, ui.sprites());
    benchmark::DoNotOptimize(layout.quads().data());
  }
  state.counters["glyphs"] = static_cast<double>(layout.quads().size());
}
BENCHMARK(BM_UiLayoutParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
