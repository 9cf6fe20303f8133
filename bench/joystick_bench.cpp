// Frame cost of walking with the joystick: one finger held on the touch surface and circling, each
// frame through the finger list, the UI, the input manager and the shipped joystick (cradle and stick
// placed, arrow turned, outputs published).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/input/TouchSurface.h"

namespace {

using namespace engine;
// A power of two, so the step is exact in binary and repeated steps add up without rounding.
constexpr double kDt = 1.0 / 64.0;

// Builds the touch scene once, presses one finger before the timed loop, then times whole engine
// steps while that finger circles. No Ended event is queued, so the touch stays held throughout.
void BM_JoystickDragFrame(benchmark::State& state) {
  Engine e;
  Screen::SetSize(540, 960);
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  game::RegisterGameComponents(registry);
  // The context carries the registry, so both sets of components are registered before the prefab
  // is loaded through it.
  LoadContext ctx(game::ContentDir(AppOptions{}), registry);
  GameObject* prefab = LoadPrefab("prefabs/joystick.json", ctx);
  if (!prefab) {
    state.SkipWithError("no joystick prefab");
    return;
  }
  GameObject::Create("Input")->AddComponent<game::InputManager>();
  Transform* canvas = &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform();
  GameObject* surface = GameObject::Create("TouchSurface", canvas);
  surface->AddComponent<ui::RectTransform>()->Stretch();
  surface->AddComponent<ui::Image>()->color = Color::Clear();
  surface->AddComponent<game::TouchSurface>();
  game::JoystickManager* joystick = Instantiate(*prefab, canvas)->GetComponent<game::JoystickManager>();
  e.Step(kDt);
  joystick->SetActive(true);

  InputModule& input = InputModule::Current();
  const Vec2 down{270, 300};
  // Stamped one past the current count, for the frame the next Step runs. Both axes are divided by
  // the 540-pixel width, so {270, 300} becomes about {0.5, 0.556}. The press gets its own step,
  // which keeps it out of the timing.
  input.Queue({e.time().frameCount + 1, 1, down / 540.0f, Finger::Began});
  e.Step(kDt);
  float angle = 0;
  for (auto _ : state) {
    // At 0.05 rad a frame, a lap takes about 126 frames. The 120-pixel radius keeps x within 150
    // to 390 and y within 180 to 420, inside the 540x960 screen.
    angle += 0.05f;
    const Vec2 at = down + Vec2(std::cos(angle), std::sin(angle)) * 120.0f;
    input.Queue({e.time().frameCount + 1, 1, at / 540.0f, Finger::Moved});
    e.Step(kDt);
    benchmark::DoNotOptimize(joystick->cameraRelativeDelta);
  }
  // A zero delta means the timed frames never moved the joystick, so the run is reported as an
  // error instead of a time.
  if (glm::length(joystick->screenDelta) <= 0) state.SkipWithError("the joystick did not follow the finger");
}
BENCHMARK(BM_JoystickDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
