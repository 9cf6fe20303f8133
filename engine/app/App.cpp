#include "engine/app/App.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SqliteStore.h"

namespace engine {
namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

bool ParseNumber(std::string_view s, double& out) {
  char* end = nullptr;
  std::string copy(s);
  out = std::strtod(copy.c_str(), &end);
  return end && *end == '\0' && !copy.empty();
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
         "  --at SECONDS          when to take the screenshot (fixed clock)\n"
         "  --record FILE         write every finger event to FILE\n"
         "  --replay FILE         feed the finger events of FILE back\n"
         "  --seed N              seed of the random generator\n"
         "  --help                this text\n";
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
    } else if (a == "--seconds" || a == "--at" || a == "--frame-time") {
      if (!value(v)) return false;
      if (!ParseNumber(v, d) || d < 0) {
        error = std::string(a) + " takes a number of seconds, got '" + std::string(v) + "'";
        return false;
      }
      if (a == "--seconds") out.seconds = d;
      if (a == "--at") out.screenshotAt = d;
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
    } else if (a == "--save-dir" || a == "--content" || a == "--screenshot" || a == "--record" || a == "--replay") {
      if (!value(v)) return false;
      std::string s(v);
      if (a == "--save-dir") out.saveDir = s;
      if (a == "--content") out.contentDir = s;
      if (a == "--screenshot") out.screenshot = s;
      if (a == "--record") out.record = s;
      if (a == "--replay") out.replay = s;
    } else {
      error = "unknown option '" + std::string(a) + "'";
      return false;
    }
  }
  return true;
}

std::string DefaultSaveDir() {
  namespace fs = std::filesystem;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "broadside").string();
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
  Services::InstallLocal(LoadLocalServicesConfig(fs::path(path_) / "services.json"), clock,
                         fs::path(path_) / "services.jsonl");
}

SaveFolder::~SaveFolder() {
  Prefs::Checkpoint();
  Prefs::Bind(nullptr);
  Services::Reset();
  delete impl_;
}

int RunHeadless(const AppOptions& options, const std::function<bool(Engine&, const AppOptions&)>& setup) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  Engine engine;
  Random::InitState(options.seed);
  SaveFolder save(options.saveDir, [&engine] { return engine.time().time; });
  engine.app().persistentDataPath = save.path();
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
  engine.Quit();
  LogInfo("Headless run ended after " + std::to_string(frames) + " frames (" +
          std::to_string(engine.time().unscaledTime) + " s).");
  return 0;
}

}  // namespace engine
