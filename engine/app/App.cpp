#include "engine/app/App.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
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

std::string Quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// The whole of `s` as a finite number: no spaces, no '+', no units, nothing after it.
bool ParseFinite(std::string_view s, double& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool ParseWhole(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::string Number(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", d);
  return text;
}

// --at S or S1,S2,...: each a time within the run's bounds, no two naming the same picture ("%g").
bool ParseTimes(std::string_view v, std::vector<double>& out, std::string& error) {
  std::vector<std::pair<double, std::string_view>> times;
  for (size_t start = 0, item = 1; start <= v.size(); ++item) {
    const size_t comma = std::min(v.find(',', start), v.size());
    const std::string_view s = v.substr(start, comma - start);
    double d = 0;
    if (s.empty()) {
      error = "--at " + Quoted(v) + ": time " + std::to_string(item) + " is empty";
      return false;
    }
    if (!ParseFinite(s, d) || d < 0 || d > kMaxRunSeconds) {
      error = "--at " + Quoted(v) + ": " + Quoted(s) + " is not a time from 0 to " + Number(kMaxRunSeconds) +
              " s";
      return false;
    }
    if (times.size() == kMaxScreenshots) {
      error = "--at takes at most " + std::to_string(kMaxScreenshots) + " times";
      return false;
    }
    times.emplace_back(d, s);
    start = comma + 1;
  }
  // Any order will do (the pictures are named by their times), but one name twice would overwrite.
  std::stable_sort(times.begin(), times.end());
  for (size_t i = 1; i < times.size(); ++i)
    if (Number(times[i].first) == Number(times[i - 1].first)) {
      error = "--at " + Quoted(v) + ": " + Quoted(times[i - 1].second) + " and " + Quoted(times[i].second) +
              " are the same picture (" + Number(times[i].first) + " s)";
      return false;
    }
  out.clear();
  for (const auto& t : times) out.push_back(t.first);
  return true;
}

// A file the run writes: its folder must be there, and the name must not be a folder.
bool CheckOutputFile(std::string_view option, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = std::string(option) + " " + Quoted(path) + " is a folder, not a file";
    return false;
  }
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    error = std::string(option) + " " + Quoted(path) + ": there is no folder " + Quoted(folder.string());
    return false;
  }
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  if (!ec) return same;
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// What no option can check alone: options that do not go together, and the files and folders named.
bool CheckTogether(const AppOptions& out, bool atGiven, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (atGiven && out.screenshot.empty()) {
    error = "--at needs --screenshot FILE (the times are when to take the pictures)";
    return false;
  }
  if (out.headless && !out.screenshot.empty()) {
    error = "--screenshot renders offscreen by itself; leave out --headless";
    return false;
  }
  if (!out.contentDir.empty() && !fs::is_directory(out.contentDir, ec)) {
    error = "--content " + Quoted(out.contentDir) + " is not a folder";
    return false;
  }
  if (!out.saveDir.empty() && fs::exists(out.saveDir, ec) && !fs::is_directory(out.saveDir, ec)) {
    error = "--save-dir " + Quoted(out.saveDir) + " is a file, not a folder";
    return false;
  }
  if (!out.replay.empty() && !fs::is_regular_file(out.replay, ec)) {
    error =
        "--replay " + Quoted(out.replay) + (fs::exists(out.replay, ec) ? " is not a file" : ": no such file");
    return false;
  }
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--screenshot", &out.screenshot}, {"--record", &out.record}, {"--state-out", &out.stateOut}};
  for (const auto& [option, path] : outputs)
    if (!path->empty() && !CheckOutputFile(option, *path, error)) return false;
  if (!out.record.empty() && !out.replay.empty() && SamePath(out.record, out.replay)) {
    error = "--record " + Quoted(out.record) + " would overwrite the --replay it plays";
    return false;
  }
  return true;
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

std::string UsageText() {
  return "usage: broadside [options]\n"
         "  --headless            run without a window (null renderer), as fast as possible\n"
         "  --seconds S           end the run after S seconds of game clock (0 to 604800, a week)\n"
         "  --frames N            end the run after N frames (0 to 1000000000)\n"
         "  --frame-time DT       the fixed frame time of headless runs (0.001 to 1 s; default 1/64 s)\n"
         "  --save-dir DIR        where progress and service logs live\n"
         "  --content DIR         the content folder (scenes, prefabs)\n"
         "  --screenshot FILE     render one frame offscreen and write it as PNG (not with --headless)\n"
         "  --at SECONDS          when to take the screenshot (fixed clock); S1,S2,... (up to 1000\n"
         "                        times, any order) takes one at each, named FILE's stem-S.png\n"
         "  --record FILE         write every finger event to FILE\n"
         "  --replay FILE         feed the finger events of FILE back\n"
         "  --state-out FILE      at the end, write the frame count, the clocks and every object's pose\n"
         "  --seed N              seed of the random generator (0 to 4294967295)\n"
         "  --help                this text\n"
         "Without --headless or --screenshot the game opens a window; F1 there shows the debug overlay.\n"
         "Each option is given once. SIGTERM or SIGINT ends a run at the next frame (or between two objects\n"
         "of a load) with its progress saved, exit code 128 + the signal; a second one ends it at once (4).\n"
         "Exit codes: 0 done, 1 the game could not start or a file could not be written, 2 a bad command\n"
         "line, 3 no display.\n";
}

bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
  static constexpr std::string_view kValued[] = {"--seconds", "--frames",   "--frame-time", "--at",
                                                 "--seed",    "--save-dir", "--content",    "--screenshot",
                                                 "--record",  "--replay",   "--state-out"};
  std::vector<std::string_view> seen;
  bool atGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const std::string name(a);
    if (a == "--headless") {
      out.headless = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      out.help = true;
      continue;
    }
    if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued)) {
      error = a.rfind('-', 0) == 0 ? "unknown option " + Quoted(a) : Quoted(a) + " is not an option";
      return false;
    }
    // A value given twice would silently lose the first.
    if (std::find(seen.begin(), seen.end(), a) != seen.end()) {
      error = name + " is given twice";
      return false;
    }
    seen.push_back(a);
    if (i + 1 >= argc || std::string_view(argv[i + 1]).rfind("--", 0) == 0) {
      error = name + " needs a value" + (i + 1 < argc ? ", got the option " + Quoted(argv[i + 1]) : "");
      return false;
    }
    const std::string_view v = argv[++i];
    double d = 0;
    uint64_t n = 0;
    if (a == "--seconds") {
      if (!ParseFinite(v, d) || d < 0 || d > kMaxRunSeconds) {
        error = "--seconds takes seconds of game clock from 0 to " + Number(kMaxRunSeconds) +
                " (a week), got " + Quoted(v);
        return false;
      }
      out.seconds = d;
    } else if (a == "--frame-time") {
      if (!ParseFinite(v, d) || d < kMinFrameTime || d > kMaxFrameTime) {
        error = "--frame-time takes seconds from " + Number(kMinFrameTime) + " to " + Number(kMaxFrameTime) +
                ", got " + Quoted(v);
        return false;
      }
      out.frameTime = d;
    } else if (a == "--at") {
      atGiven = true;
      if (!ParseTimes(v, out.screenshotSeries, error)) return false;
      out.screenshotAt = out.screenshotSeries.back();
      if (out.screenshotSeries.size() == 1) out.screenshotSeries.clear();
    } else if (a == "--frames") {
      if (!ParseWhole(v, n) || n > static_cast<uint64_t>(kMaxRunFrames)) {
        error =
            "--frames takes a whole number from 0 to " + std::to_string(kMaxRunFrames) + ", got " + Quoted(v);
        return false;
      }
      out.frames = static_cast<int64_t>(n);
    } else if (a == "--seed") {
      if (!ParseWhole(v, n) || n > UINT32_MAX) {
        error = "--seed takes a whole number from 0 to " + std::to_string(UINT32_MAX) + ", got " + Quoted(v);
        return false;
      }
      out.seed = static_cast<uint32_t>(n);
    } else {
      if (v.empty()) {
        error = name + " takes a " + (a == "--save-dir" || a == "--content" ? "folder" : "file") +
                ", got an empty value";
        return false;
      }
      const std::string s(v);
      if (a == "--save-dir") out.saveDir = s;
      if (a == "--content") out.contentDir = s;
      if (a == "--screenshot") out.screenshot = s;
      if (a == "--record") out.record = s;
      if (a == "--replay") out.replay = s;
      if (a == "--state-out") out.stateOut = s;
    }
  }
  return CheckTogether(out, atGiven, error);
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

  BackendGuard gl(CreateGlBackend());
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
