#include "engine/app/App.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/app/AdPlaceholder.h"
#include "engine/app/DebugOverlay.h"
#include "engine/app/ImGuiLayer.h"
#include "engine/app/StateDump.h"
#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/input/FingerRecording.h"
#include "engine/input/Input.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SqliteStore.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/draw/UiRenderer.h"

namespace engine {
namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) {
  g_stop = true;
}

bool ParseNumber(std::string_view s, double& out) {
  char* end = nullptr;
  std::string copy(s);
  out = std::strtod(copy.c_str(), &end);
  return end && *end == '\0' && !copy.empty();
}

// The end of every kind of run: the state a replay is compared by, before quitting saves.
void FinishRun(Engine& engine, const AppOptions& options) {
  if (!options.stateOut.empty()) WriteStateDump(engine, options.stateOut);
  engine.Quit();
}

}  // namespace

std::string UsageText() {
  return "usage: broadside [options]\n"
         "  --headless            run without a window (null renderer), as fast as possible\n"
         "  --seconds S           end the run after S seconds of game clock\n"
         "  --frames N            end the run after N frames\n"
         "  --frame-time DT       the fixed frame time of headless runs (default 1/64 s)\n"
         "  --save-dir DIR        where progress and service logs live\n"
         "  --content DIR         the content folder (scenes, prefabs)\n"
         "  --screenshot FILE     render one frame offscreen and write it as PNG\n"
         "  --at SECONDS          when to take the screenshot (fixed clock); S1,S2,... takes one at each,\n"
         "                        named FILE's stem + \"-\" + S + \".png\"\n"
         "  --record FILE         write every finger event to FILE\n"
         "  --replay FILE         feed the finger events of FILE back\n"
         "  --state-out FILE      at the end, write the frame count, the clocks and every object's pose\n"
         "  --seed N              seed of the random generator\n"
         "  --help                this text\n"
         "Without --headless or --screenshot the game opens a window; F1 there shows the debug overlay.\n";
}

bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    double d = 0;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--at" && i + 1 < argc && std::string_view(argv[i + 1]).find(',') != std::string_view::npos) {
      value(v);
      out.screenshotSeries.clear();
      for (size_t start = 0; start <= v.size();) {
        const size_t comma = std::min(v.find(',', start), v.size());
        if (!ParseNumber(v.substr(start, comma - start), d) || d < 0) {
          error = "--at takes seconds separated by commas, got '" + std::string(v) + "'";
          return false;
        }
        out.screenshotSeries.push_back(d);
        start = comma + 1;
      }
      std::sort(out.screenshotSeries.begin(), out.screenshotSeries.end());
      out.screenshotAt = out.screenshotSeries.back();
    } else if (a == "--seconds" || a == "--at" || a == "--frame-time") {
      if (!value(v)) return false;
      if (!ParseNumber(v, d) || d < 0) {
        error = std::string(a) + " takes a number of seconds, got '" + std::string(v) + "'";
        return false;
      }
      if (a == "--seconds") out.seconds = d;
      if (a == "--at") {
        out.screenshotAt = d;
        out.screenshotSeries.clear();
      }
      if (a == "--frame-time") {
        if (d <= 0 || d > 1) {
          error = "--frame-time must be in (0, 1]";
          return false;
        }
        out.frameTime = d;
      }
    } else if (a == "--frames" || a == "--seed") {
      if (!value(v)) return false;
      int64_t n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || p != v.data() + v.size() || n < 0) {
        error = std::string(a) + " takes a whole number, got '" + std::string(v) + "'";
        return false;
      }
      if (a == "--frames") out.frames = n;
      if (a == "--seed") out.seed = static_cast<uint32_t>(n);
    } else if (a == "--save-dir" || a == "--content" || a == "--screenshot" || a == "--record" ||
               a == "--replay" || a == "--state-out") {
      if (!value(v)) return false;
      std::string s(v);
      if (a == "--save-dir") out.saveDir = s;
      if (a == "--content") out.contentDir = s;
      if (a == "--screenshot") out.screenshot = s;
      if (a == "--record") out.record = s;
      if (a == "--replay") out.replay = s;
      if (a == "--state-out") out.stateOut = s;
    } else {
      error = "unknown option '" + std::string(a) + "'";
      return false;
    }
  }
  return true;
}

std::string DefaultSaveDir() {
  namespace fs = std::filesystem;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "broadside").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "broadside").string();
  return "save";
}

struct SaveFolder::Impl {
  std::unique_ptr<SqliteStore> store;
};

SaveFolder::SaveFolder(const std::string& saveDir, const std::function<double()>& clock) : impl_(new Impl) {
  namespace fs = std::filesystem;
  path_ = saveDir.empty() ? DefaultSaveDir() : saveDir;
  std::error_code ec;
  fs::create_directories(path_, ec);
  if (ec) LogWarning("Cannot create the save folder '" + path_ + "': " + ec.message());
  impl_->store = SqliteStore::Open((fs::path(path_) / "progress.db").string());
  Prefs::Bind(impl_->store.get());
  local_ = &Services::InstallLocal(LoadLocalServicesConfig(fs::path(path_) / "services.json"), clock,
                                   fs::path(path_) / "services.jsonl");
}

SaveFolder::~SaveFolder() {
  Prefs::Checkpoint();
  Prefs::Bind(nullptr);
  Services::Reset();
  delete impl_;
}

void ApplyScreenSize(RenderBackend& backend, int width, int height) {
  Screen::SetSize(width, height);
  backend.Resize(width, height);
}

bool SetUpFingerScript(const AppOptions& options) {
  InputModule& input = InputModule::Current();
  if (!options.record.empty()) {
    auto recorder = FingerRecorder::Open(options.record);
    if (!recorder) return false;
    input.SetRecorder(std::move(recorder));
  }
  if (!options.replay.empty()) {
    std::vector<FingerEvent> events;
    if (!ReadFingerEvents(options.replay, events)) return false;
    input.QueueAll(events);
    LogInfo("Replaying " + std::to_string(events.size()) + " finger events from '" + options.replay + "'.");
  }
  return true;
}

int RunHeadless(const AppOptions& options, const GameSetup& setup) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();
  if (!SetUpFingerScript(options)) return 1;
  if (!setup(engine, options)) {
    LogError("The game could not start.");
    return 1;
  }
  const double dt = options.frameTime;
  int64_t frames = 0;
  while (!g_stop && !engine.app().quitRequested) {
    if (options.frames >= 0 && frames >= options.frames) break;
    if (options.seconds >= 0 && engine.time().unscaledTime >= options.seconds - 1e-9) break;
    engine.Step(dt);
    ++frames;
  }
  FinishRun(engine, options);
  LogInfo("Headless run ended after " + std::to_string(frames) + " frames (" +
          std::to_string(engine.time().unscaledTime) + " s).");
  return 0;
}

namespace {

std::unique_ptr<RenderBackend> CreateGlBackend() {
  return std::make_unique<GlRenderBackend>();
}

// The UI's textures (sprites, font atlases) live in the backend.
void ConnectUi(RenderBackend& backend) {
  ui::UiRenderer::Current().SetTextureCreator(
      [&backend](int w, int h, const uint8_t* rgba) { return backend.CreateTexture(w, h, rgba); });
}

// The installed GL backend, put back to the null one while the GL context still exists.
struct BackendGuard {
  RenderBackend& backend;
  explicit BackendGuard(std::unique_ptr<RenderBackend> gl) : backend(InstallRenderBackend(std::move(gl))) {}
  ~BackendGuard() { InstallRenderBackend(nullptr); }
  BackendGuard(const BackendGuard&) = delete;
  BackendGuard& operator=(const BackendGuard&) = delete;
};

void PrintNoDisplay(const std::string& reason) {
  std::fprintf(
      stderr,
      "broadside: no display to open a window on (%s); run with --headless, or render offscreen with "
      "--screenshot FILE --at SECONDS\n",
      reason.c_str());
}

}  // namespace

int RunWindowed(const AppOptions& options, const GameSetup& setup) {
  if (!options.screenshot.empty()) return RunScreenshot(options, setup);
  std::string error;
  std::unique_ptr<Window> window = Window::Open(WindowOptions{}, error);
  if (!window) {
    PrintNoDisplay(error);
    return 3;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();
  // Someone is there to tap the placeholder away; a replay closes ads as the headless replay does.
  save.local().Config().closeAdsOnPump = !options.replay.empty();
  LogInfo("Window: " + std::to_string(window->drawableWidth()) + " x " +
          std::to_string(window->drawableHeight()) + " pixels, " + window->glVersion());

  BackendGuard gl(CreateGlBackend());
  RenderBackend& backend = gl.backend;
  if (!backend.Init()) {
    LogError("The GL renderer could not start.");
    return 1;
  }
  ApplyScreenSize(backend, window->drawableWidth(), window->drawableHeight());
  ConnectUi(backend);
  window->onResize = [&backend](int w, int h) { ApplyScreenSize(backend, w, h); };
  if (!SetUpFingerScript(options)) return 1;

  ImGuiLayer imgui(*window);
  DebugOverlay overlay;
  AdPlaceholder ad(&save.local().Ads());
  window->eventHook = [&](const SDL_Event& e) {
    const bool imguiWants = imgui.HandleEvent(e);  // ImGui follows every event, shown or not
    if (overlay.HandleEvent(e) || ad.HandleEvent(e)) return true;
    return overlay.visible() && imguiWants;
  };

  if (!setup(engine, options)) {
    LogError("The game could not start.");
    return 1;
  }
  InputModule& input = InputModule::Current();
  const ui::UiRenderer& ui = ui::UiRenderer::Current();
  FramePacer pacer = FramePacer::Real();
  // A replay steps the fixed clock, so its frames see the times a headless replay sees.
  const bool fixedClock = !options.replay.empty();
  window->playsRecording = fixedClock;
  bool adWasUp = false;
  int64_t frames = 0;
  while (!g_stop && !engine.app().quitRequested) {
    if (!window->PollEvents(engine, input)) break;
    if (options.frames >= 0 && frames >= options.frames) break;
    if (options.seconds >= 0 && engine.time().unscaledTime >= options.seconds - 1e-9) break;
    if (window->minimized()) {
      window->WaitEvents(100);
      pacer.Reset();
      continue;
    }
    const bool vSyncOn = window->ApplyVSync(engine.app().vSyncCount);
    window->ApplyNeverSleep(engine.app().neverSleep);
    const double measured = pacer.NextFrameTime();
    const double dt = fixedClock ? options.frameTime : measured;
    overlay.RecordFrame(measured);
    engine.Step(dt);

    // A full-screen ad takes the screen from under the fingers that are down.
    const bool adUp = ad.showing();
    if (adUp && !adWasUp) window->fingers().CancelAll(engine.time().frameCount + 1, input);
    adWasUp = adUp;

    backend.RenderFrame(&ui.drawList());  // the UI built its list in the frame's render phase
    imgui.BeginFrame();
    ad.Draw(imgui);
    overlay.Draw(engine, backend);
    imgui.EndFrame();
    window->Swap();
    pacer.WaitForNextFrame(engine.app().targetFrameRate, vSyncOn);
    ++frames;
  }
  FinishRun(engine, options);
  return 0;
}

int RunScreenshot(const AppOptions& options, const GameSetup& setup) {
  // A real GL context with no display: Mesa's offscreen driver, unless the caller chose a driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  WindowOptions windowOptions;
  windowOptions.hidden = true;
  std::unique_ptr<Window> window = Window::Open(windowOptions, error);
  if (!window) {
    std::fprintf(stderr, "broadside: cannot make an offscreen GL context for the screenshot (%s)\n",
                 error.c_str());
    return 3;
  }
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();

  BackendGuard gl(CreateGlBackend());
  RenderBackend& backend = gl.backend;
  if (!backend.Init()) {
    LogError("The GL renderer could not start.");
    return 1;
  }
  const int width = window->drawableWidth(), height = window->drawableHeight();
  ApplyScreenSize(backend, width, height);
  ConnectUi(backend);
  if (!SetUpFingerScript(options)) return 1;
  if (!setup(engine, options)) {
    LogError("The game could not start.");
    return 1;
  }
  std::vector<std::pair<double, std::string>> shots;
  if (options.screenshotSeries.empty()) {
    shots.emplace_back(options.screenshotAt, options.screenshot);
  } else {
    const std::filesystem::path file(options.screenshot);
    for (double at : options.screenshotSeries) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", at);
      shots.emplace_back(at, (file.parent_path() / (file.stem().string() + "-" + seconds + ".png")).string());
    }
  }
  bool saved = true;
  bool stepped = false;  // the first picture comes after at least one frame
  for (const auto& [at, path] : shots) {
    while (!stepped || (!engine.app().quitRequested && engine.time().unscaledTime < at - 1e-9)) {
      engine.Step(options.frameTime);
      backend.AdvanceParticles();  // the wake and the bursts as a window that drew every frame shows them
      stepped = true;
    }
    if (!SaveScreenshot(backend, path, width, height, &ui::UiRenderer::Current().drawList())) {
      LogError("Could not write the screenshot '" + path + "'.");
      saved = false;
    } else {
      std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);
  }
  FinishRun(engine, options);
  return saved ? 0 : 1;
}

}  // namespace engine
