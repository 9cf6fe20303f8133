// The window layer: frame pacing on a made-up clock, and an offscreen window's events turned into
// pauses, fingers, sizes and the close.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/EventSystem.h"

using namespace engine;

namespace {

// A clock that only moves when the loop works or the pacer sleeps.
struct FakeClock {
  double t = 100;
  std::vector<double> sleeps;
  // Both callbacks capture this clock by address, so it must outlive the pacer and stay where it
  // is. A sleep moves t by the requested amount, so the wait shows up in the next measured frame
  // time.
  FramePacer Pacer() {
    return FramePacer([this] { return t; },
                      [this](double s) {
                        sleeps.push_back(s);
                        t += s;
                      });
  }
};

TEST(WindowPacing, TargetRateSleepsAwayWhatTheFrameDidNotUse) {
  FakeClock clock;
  FramePacer pacer = clock.Pacer();
  EXPECT_DOUBLE_EQ(pacer.NextFrameTime(), 1.0 / 60.0);  // nothing measured yet
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    clock.t += 0.005;  // the frame's work
    // The wait tops the 5 ms of work up to 33.3 ms with a sleep of 28.3 ms. Asking for the frame
    // time afterwards measures work and sleep together.
    pacer.WaitForNextFrame(30, false);
    times.push_back(pacer.NextFrameTime());
  }
  ASSERT_EQ(clock.sleeps.size(), 5u);
  for (double s : clock.sleeps) EXPECT_NEAR(s, 1.0 / 30.0 - 0.005, 1e-9);
  for (double dt : times) EXPECT_NEAR(dt, 1.0 / 30.0, 1e-9);
}

TEST(WindowPacing, VSyncAndUnthrottledRatesNeverSleep) {
  struct Case {
    int rate;
    bool vsync;
  };
  for (Case c : {Case{60, true}, Case{-1, false}, Case{999, false}, Case{0, false}}) {
    SCOPED_TRACE(c.rate);
    FakeClock clock;
    FramePacer pacer = clock.Pacer();
    // The first call gives the 1/60 default and sets the point the loop measures from; without it
    // the first pass would not read 4 ms.
    pacer.NextFrameTime();
    for (int i = 0; i < 3; ++i) {
      clock.t += 0.004;
      pacer.WaitForNextFrame(c.rate, c.vsync);
      EXPECT_NEAR(pacer.NextFrameTime(), 0.004, 1e-9);
    }
    EXPECT_TRUE(clock.sleeps.empty());
  }
}

TEST(WindowPacing, SlowFramesAndStallsAreMeasuredThenClamped) {
  FakeClock clock;
  FramePacer pacer = clock.Pacer();
  pacer.NextFrameTime();
  clock.t += 0.05;  // slower than the 30 fps target: no sleep, the frame is late
  pacer.WaitForNextFrame(30, false);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_NEAR(pacer.NextFrameTime(), 0.05, 1e-9);
  // The next frame makes up the lost 17 ms of the cadence.
  clock.t += 0.001;
  pacer.WaitForNextFrame(30, false);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  // Two 30 fps frames last 66.7 ms and 50 + 1 ms of that are used, so 15.7 ms are left to sleep.
  EXPECT_NEAR(clock.sleeps[0], 2.0 / 30.0 - 0.051, 1e-9);
  pacer.NextFrameTime();

  clock.t += 3.0;  // a stall: the frame time is clamped and the cadence starts again
  EXPECT_DOUBLE_EQ(pacer.NextFrameTime(), FramePacer::kMaxFrameTime);
  clock.t += 0.01;
  pacer.WaitForNextFrame(30, false);
  ASSERT_EQ(clock.sleeps.size(), 2u);
  // 33.3 - 10 = 23.3 ms, a full frame counted from the end of the stall. On the old cadence the
  // pacer would be seconds late and would not sleep here.
  EXPECT_NEAR(clock.sleeps[1], 1.0 / 30.0 - 0.01, 1e-9);

  pacer.Reset();
  clock.t += 10;
  EXPECT_DOUBLE_EQ(pacer.NextFrameTime(), 1.0 / 60.0);  // a pause is not a frame
}

// Counts pause notifications.
class PauseProbe : public Component {
  ENGINE_COMPONENT(PauseProbe)
 public:
  std::vector<bool> calls;
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::Bind(&store);  // a pause saves
    // The last argument, 0, keeps a driver that the environment already names. SDL reads the
    // variable when its video part starts, so it must be set before the window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions options;
    options.hidden = true;
    std::string error;
    window = Window::Open(options, error);
    // A skip in SetUp keeps the test body from running, so the tests can use window without a null
    // check. TearDown still runs.
    if (!window) GTEST_SKIP() << "no GL context can be made here: " << error;
  }
  // Queues the event under this window's id. It takes effect when PollEvents drains SDL's queue,
  // so one poll can handle several pushes.
  void Push(Uint8 windowEvent, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window->sdlWindow());
    e.window.event = windowEvent;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
  }
  void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }

  // The store dies with the fixture, so the binding has to go first.
  void TearDown() override { Prefs::Bind(nullptr); }

  // Members are destroyed in reverse order: the window, then the engine, then the store.
  MemoryStore store;
  Engine engine;
  std::unique_ptr<Window> window;
};

TEST_F(WindowTest, OpensAPortraitContextOfTheRequestedKind) {
  EXPECT_EQ(window->drawableWidth(), 540);
  EXPECT_EQ(window->drawableHeight(), 960);
  EXPECT_FALSE(window->glVersion().empty());
  EXPECT_EQ(window->gles(), window->glVersion().find("OpenGL ES") == 0) << window->glVersion();
  EXPECT_STREQ(window->glslVersion(), window->gles() ? "#version 300 es" : "#version 330 core");
}

TEST_F(WindowTest, FocusAndMinimisingPauseOnceEachWay) {
  auto* probe = GameObject::Create("probe")->AddComponent<PauseProbe>();
  InputModule& input = InputModule::Current();
  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  Push(SDL_WINDOWEVENT_MINIMIZED);  // already paused: no second call
  ASSERT_TRUE(window->PollEvents(engine, input));
  EXPECT_TRUE(engine.app().paused);
  EXPECT_TRUE(window->minimized());
  Push(SDL_WINDOWEVENT_FOCUS_GAINED);  // still minimised
  ASSERT_TRUE(window->PollEvents(engine, input));
  // Focus is back but the window is still minimised, so no false has arrived: both causes must be
  // gone before the game resumes.
  EXPECT_EQ(probe->calls, std::vector<bool>{true});
  Push(SDL_WINDOWEVENT_RESTORED);
  ASSERT_TRUE(window->PollEvents(engine, input));
  EXPECT_FALSE(engine.app().paused);
  EXPECT_EQ(probe->calls, (std::vector<bool>{true, false}));
}

TEST_F(WindowTest, MouseBecomesFingerZeroAndFocusLossCancelsIt) {
  InputModule& input = InputModule::Current();
  ui::EventSystem::Current().SetScreenSize({540, 960});  // as the app sets it from the drawable size
  // SDL counts y down from the top and the engine up from the bottom, so 960 - 240 = 720 here is
  // read back as 240.
  PushMouse(SDL_MOUSEBUTTONDOWN, 270, 960 - 240);
  ASSERT_TRUE(window->PollEvents(engine, input));
  engine.Step(1.0 / 64);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).id, kMouseFingerId);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 270, 1e-3);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 240, 1e-3);

  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_TRUE(window->PollEvents(engine, input));
  engine.Step(1.0 / 64);
  // A cancelled finger is still listed in the frame that cancels it, so the game can see the
  // phase.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, Finger::Canceled);
}

TEST_F(WindowTest, EventHookKeepsEventsFromTheGameAndCloseEndsTheLoop) {
  InputModule& input = InputModule::Current();
  int seen = 0;
  window->eventHook = [&](const SDL_Event& e) {
    ++seen;
    // Returning true swallows the event: the press is counted in seen, but no input is left
    // pending.
    return e.type == SDL_MOUSEBUTTONDOWN;
  };
  PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  ASSERT_TRUE(window->PollEvents(engine, input));
  EXPECT_GE(seen, 1);
  EXPECT_EQ(input.pendingCount(), 0u);

  Push(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(window->PollEvents(engine, input));
}

TEST_F(WindowTest, ResizeReportsTheNewDrawableSize) {
  std::vector<std::pair<int, int>> sizes;
  window->onResize = [&](int w, int h) { sizes.emplace_back(w, h); };
  SDL_SetWindowSize(window->sdlWindow(), 600, 800);
  Push(SDL_WINDOWEVENT_SIZE_CHANGED, 600, 800);
  ASSERT_TRUE(window->PollEvents(engine, InputModule::Current()));
  // The real resize may queue an event besides the pushed one, so the test looks at the last size
  // and not at the number of calls.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), std::make_pair(600, 800));
  EXPECT_EQ(window->drawableWidth(), 600);
}

}  // namespace
