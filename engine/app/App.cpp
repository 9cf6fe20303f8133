#include "engine/app/App.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/AdPlaceholder.h"
#include "engine/app/DebugOverlay.h"
#include "engine/app/ImGuiLayer.h"
#include "engine/app/StateDump.h"
#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/StopRequest.h"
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

// Taken as the program's statics are set up, moments after the launch.
const std::chrono::steady_clock::time_point kLaunch = std::chrono::steady_clock::now();

double MsSinceLaunch() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLaunch).count();
}

// The start-up as a player sees it: one line when the first frame of the scene after the splash is on
// screen, with the time since launch and since the splash's scene was left.
class FirstStageFrame {
 public:
  void BeforeStep(Engine& engine) {
    if (entryScene_ < 0) entryScene_ = engine.ActiveScene().buildIndex();
    stepStart_ = MsSinceLaunch();
  }
  void AfterStep(Engine& engine) {
    if (splashEnded_ < 0 && engine.ActiveScene().buildIndex() != entryScene_) splashEnded_ = stepStart_;
  }
  void AfterSwap() {
    if (logged_ || splashEnded_ < 0) return;
    logged_ = true;
    const double now = MsSinceLaunch();
    char line[128];
    std::snprintf(line, sizeof line,
                  "First stage frame after %.0f ms (splash ended at %.0f ms, %.0f ms before)", now,
                  splashEnded_, now - splashEnded_);
    LogInfo(line);
  }

 private:
  int entryScene_ = -1;
  double stepStart_ = 0;
  double splashEnded_ = -1;
  bool logged_ = false;
};

// The first SIGTERM or SIGINT asks for a stop that the frame loops and the content loader see within
// moments; a second one means "now": it ends the process at once, with async-signal-safe calls only.
void OnStopSignal(int signal) {
  if (RequestStop(signal) == 0) return;
  static constexpr char kLine[] = "broadside: a second signal: ending at once, without saving\n";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(kExitStoppedAtOnce);
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The end of every kind of run: the state a replay is compared by, before quitting saves.
void FinishRun(Engine& engine, const AppOptions& options) {
  if (!options.stateOut.empty()) WriteStateDump(engine, options.stateOut);
  engine.Quit();
}

// A run a signal stopped: 128 + the signal, as a shell reports it. FinishRun has checkpointed the store, or
// the save folder does as it closes.
int StoppedExit() {
  const int signal = StopSignal();
  LogInfo(std::string("Stopped by ") +
          (signal == SIGINT    ? "SIGINT"
           : signal == SIGTERM ? "SIGTERM"
                               : "a signal") +
          "; progress saved.");
  return 128 + signal;
}

// The game's setup failed: a stop asked for while it loaded ends the run as a stop does, else it is an error.
int SetupFailed(Engine& engine, const AppOptions& options) {
  if (StopRequested()) {
    FinishRun(engine, options);
    return StoppedExit();
  }
  LogError("The game could not start.");
  return 1;
}

}  // namespace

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

// A folder that cannot be created is only logged, and the opening goes on. `clock` is handed to
// the services, which may call it for as long as they are installed, so whatever it captures has
// to outlive this object.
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

// The order matters: the checkpoint still needs the bound store, and Prefs must let go of its
// plain pointer before impl_ frees the store.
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
  // The replay is read before the recorder opens its file, which it empties.
  if (!options.replay.empty()) {
    std::vector<FingerEvent> events;
    if (!ReadFingerEvents(options.replay, events)) return false;
    input.QueueAll(events);
    LogInfo("Replaying " + std::to_string(events.size()) + " finger events from '" + options.replay + "'.");
  }
  if (!options.record.empty()) {
    auto recorder = FingerRecorder::Open(options.record);
    if (!recorder) return false;
    input.SetRecorder(std::move(recorder));
  }
  return true;
}

int RunHeadless(const AppOptions& options, const GameSetup& setup) {
  InstallStopSignals();
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();
  if (!SetUpFingerScript(options)) return StopRequested() ? StoppedExit() : 1;
  if (!setup(engine, options)) return SetupFailed(engine, options);
  const double dt = options.frameTime;
  int64_t frames = 0;
  while (!StopRequested() && !engine.app().quitRequested) {
    if (options.frames >= 0 && frames >= options.frames) break;
    if (options.seconds >= 0 && engine.time().unscaledTime >= options.seconds - 1e-9) break;
    engine.Step(dt);
    ++frames;
  }
  FinishRun(engine, options);
  LogInfo("Headless run ended after " + std::to_string(frames) + " frames (" +
          std::to_string(engine.time().unscaledTime) + " s).");
  return StopRequested() ? StoppedExit() : 0;
}

namespace {

// The linked programs are kept in the save folder, so a later launch on the same driver skips compiling.
std::unique_ptr<RenderBackend> CreateGlBackend(const SaveFolder& save) {
  auto gl = std::make_unique<GlRenderBackend>();
  gl->SetProgramCachePath((std::filesystem::path(save.path()) / "gl_programs.bin").string());
  return gl;
}

// The UI's textures (sprites, font atlases) live in the backend.
void ConnectUi(RenderBackend& backend) {
  // The stored function refers to the backend, so it may run only while BackendGuard keeps that
  // backend installed.
  ui::UiRenderer::Current().SetTextureCreator(
      [&backend](int w, int h, const uint8_t* rgba) { return backend.CreateTexture(w, h, rgba); });
}

// The installed GL backend, put back to the null one while the GL context still exists.
struct BackendGuard {
  // Ownership moves to the installer, and only a reference to the installed backend stays here.
  // Both GL runs declare the guard after the window, so it is destroyed first, on early returns
  // too.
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
  // Before SDL starts: it leaves a signal alone that already has a handler.
  InstallStopSignals();
  std::string error;
  std::unique_ptr<Window> window = Window::Open(WindowOptions{}, error);
  if (!window) {
    PrintNoDisplay(error);
    return kExitNoDisplay;
  }
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();
  // Someone is there to tap the placeholder away; a replay (or the bot, which never watches) closes
  // ads as the headless run does.
  save.local().Config().closeAdsOnPump = !options.replay.empty() || options.bot;
  LogInfo("Window: " + std::to_string(window->drawableWidth()) + " x " +
          std::to_string(window->drawableHeight()) + " pixels, " + window->glVersion());

  BackendGuard gl(CreateGlBackend(save));
  RenderBackend& backend = gl.backend;
  if (!backend.Init()) {
    LogError("The GL renderer could not start.");
    return 1;
  }
  ApplyScreenSize(backend, window->drawableWidth(), window->drawableHeight());
  ConnectUi(backend);
  window->onResize = [&backend](int w, int h) { ApplyScreenSize(backend, w, h); };
  if (!SetUpFingerScript(options)) return StopRequested() ? StoppedExit() : 1;

  ImGuiLayer imgui(*window);
  DebugOverlay overlay;
  AdPlaceholder ad(&save.local().Ads());
  window->eventHook = [&](const SDL_Event& e) {
    const bool imguiWants = imgui.HandleEvent(e);  // ImGui follows every event, shown or not
    if (overlay.HandleEvent(e) || ad.HandleEvent(e)) return true;
    return overlay.visible() && imguiWants;
  };

  if (!setup(engine, options)) return SetupFailed(engine, options);
  InputModule& input = InputModule::Current();
  const ui::UiRenderer& ui = ui::UiRenderer::Current();
  FramePacer pacer = FramePacer::Real();
  // A replay steps the fixed clock, so its frames see the times a headless replay sees.
  const bool fixedClock = !options.replay.empty();
  window->playsRecording = fixedClock;
  bool adWasUp = false;
  FirstStageFrame firstStage;
  int64_t frames = 0;
  while (!StopRequested() && !engine.app().quitRequested) {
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
    firstStage.BeforeStep(engine);
    engine.Step(dt);
    firstStage.AfterStep(engine);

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
    firstStage.AfterSwap();
    pacer.WaitForNextFrame(engine.app().targetFrameRate, vSyncOn);
    ++frames;
  }
  FinishRun(engine, options);
  return StopRequested() ? StoppedExit() : 0;
}

int RunScreenshot(const AppOptions& options, const GameSetup& setup) {
  // A real GL context with no display: Mesa's offscreen driver, unless the caller chose a driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  InstallStopSignals();
  std::string error;
  WindowOptions windowOptions;
  windowOptions.hidden = true;
  std::unique_ptr<Window> window = Window::Open(windowOptions, error);
  if (!window) {
    std::fprintf(stderr, "broadside: cannot make an offscreen GL context for the screenshot (%s)\n",
                 error.c_str());
    return kExitNoDisplay;
  }
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();

  BackendGuard gl(CreateGlBackend(save));
  RenderBackend& backend = gl.backend;
  if (!backend.Init()) {
    LogError("The GL renderer could not start.");
    return 1;
  }
  const int width = window->drawableWidth(), height = window->drawableHeight();
  ApplyScreenSize(backend, width, height);
  ConnectUi(backend);
  if (!SetUpFingerScript(options)) return StopRequested() ? StoppedExit() : 1;
  if (!setup(engine, options)) return SetupFailed(engine, options);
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
    while (!StopRequested() &&
           (!stepped || (!engine.app().quitRequested && engine.time().unscaledTime < at - 1e-9))) {
      engine.Step(options.frameTime);
      backend.AdvanceParticles();  // the wake and the bursts as a window that drew every frame shows them
      stepped = true;
    }
    if (StopRequested()) break;  // no picture of a run cut short
    if (!SaveScreenshot(backend, path, width, height, &ui::UiRenderer::Current().drawList())) {
      LogError("Could not write the screenshot '" + path + "'.");
      saved = false;
    } else {
      std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);
  }
  FinishRun(engine, options);
  if (StopRequested()) return StoppedExit();
  return saved ? 0 : 1;
}

}  // namespace engine
