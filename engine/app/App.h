// The program's frame loop and platform glue: options, the save folder, the store and the outside
// services, the windowed run, the offscreen screenshot and the headless run of tests, bots and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Random.h"

namespace engine {

class Engine;
class LocalServices;
class RenderBackend;

// The program's exit codes besides 0 (the run ended as asked) and 1 (the game could not start, or a file
// could not be written). A run a first SIGTERM or SIGINT stopped exits with 128 + the signal, its progress
// saved.
inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitNoDisplay = 3;
inline constexpr int kExitStoppedAtOnce = 4;  // a second signal: ended without saving

// The command line's bounds: a week of game clock, frames from a thousandth of a second to one second.
inline constexpr double kMaxRunSeconds = 7 * 24 * 3600.0;
inline constexpr double kMinFrameTime = 1.0 / 1000.0;
inline constexpr double kMaxFrameTime = 1.0;
inline constexpr int64_t kMaxRunFrames = 1'000'000'000;
inline constexpr size_t kMaxScreenshots = 1000;
inline constexpr int kMaxBotDays = 10000;

struct AppOptions {
  bool headless = false;
  double seconds = -1;            // end a run after this much time (fixed clock); < 0: no limit
  int64_t frames = -1;            // end a run after this many frames; < 0: no limit
  double frameTime = 1.0 / 64.0;  // the fixed clock of headless runs
  std::string saveDir;            // empty: the user's data folder
  std::string contentDir;         // empty: the built-in content folder
  std::string screenshot;         // write one offscreen frame to this PNG
  double screenshotAt = 0;
  // --at S1,S2,...: one picture at each of these times, named "<stem>-<S>.png" after `screenshot`.
  std::vector<double> screenshotSeries;
  std::string record, replay;
  std::string stateOut;  // write the end state of the run (frames, clocks, every object's pose) here
  uint32_t seed = Random::kDefaultSeed;
  // --bot: the player bot plays through the finger list; --days ends the run after that many days,
  // --report writes its day book (CSV) there.
  bool bot = false;
  int days = -1;
  std::string report;
  bool help = false;
};

// Parses and checks the command line. On anything it cannot use (an unknown or repeated option, a missing,
// malformed or out-of-bounds value, an empty path, a replay that is not a file, a folder missing) returns
// false with one line in `error` naming the option and the value.
bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);
std::string UsageText();
// $XDG_DATA_HOME/broadside, else ~/.local/share/broadside, else ./save.
std::string DefaultSaveDir();

// Installs the game (scene list, components) and loads the first scene; false if the game cannot start.
using GameSetup = std::function<bool(Engine&, const AppOptions&)>;

// Everything a run needs around the engine, on the fixed clock (options.frameTime), with the null
// renderer. Returns the process exit code.
int RunHeadless(const AppOptions& options, const GameSetup& setup);
// The game in a window on the real clock, with the GL renderer, the UI, the debug overlay (F1) and the
// ad placeholder. With options.screenshot set it runs RunScreenshot instead. With no display it prints
// one line saying so and returns non-zero.
int RunWindowed(const AppOptions& options, const GameSetup& setup);
// Runs the game offscreen on the fixed clock until options.screenshotAt seconds (at least one frame),
// renders one frame at the window size, writes options.screenshot as PNG and prints its path. With a
// series of times, one picture at each, each path printed.
int RunScreenshot(const AppOptions& options, const GameSetup& setup);

// The window's drawable size reaches everything that lays out or projects against the screen.
void ApplyScreenSize(RenderBackend& backend, int width, int height);
// --record and --replay: the finger recorder and the replayed events, on the current engine.
bool SetUpFingerScript(const AppOptions& options);

// Opens the store and the services for `saveDir` and binds them; undone by the returned guard.
class SaveFolder {
 public:
  SaveFolder(const std::string& saveDir, const std::function<double()>& clock);
  ~SaveFolder();
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  const std::string& path() const { return path_; }
  // The local service stand-ins installed for this folder.
  LocalServices& local() const { return *local_; }

 private:
  std::string path_;
  LocalServices* local_ = nullptr;
  struct Impl;
  Impl* impl_;
};

}  // namespace engine
