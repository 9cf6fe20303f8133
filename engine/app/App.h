// The program's frame loop and platform glue: options, the save folder, the store
// and the outside services, and the headless run used by tests, bots and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Engine;

struct AppOptions {
  bool headless = false;
  double seconds = -1;     // end a run after this much time (fixed clock); < 0: no limit
  int64_t frames = -1;     // end a run after this many frames; < 0: no limit
  double frameTime = 1.0 / 64.0;  // the fixed clock of headless runs
  std::string saveDir;     // empty: the user's data folder
  std::string contentDir;  // empty: the built-in content folder
  std::string screenshot;  // write one offscreen frame to this PNG
  double screenshotAt = 0;
  std::string record, replay;
  uint32_t seed = 0x5EED;
  bool help = false;
};

// Parses the command line. On a bad option returns false with a message in `error`.
bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);
std::string UsageText();
// $XDG_DATA_HOME/broadside, else ~/.local/share/broadside, else ./save.
std::string DefaultSaveDir();

// Everything a run needs around the engine. `setup` installs the game (scene list,
// components) and loads the first scene; it returns false if the game cannot start.
int RunHeadless(const AppOptions& options, const std::function<bool(Engine&, const AppOptions&)>& setup);

// Opens the store and the services for `saveDir` and binds them; undone by the returned guard.
class SaveFolder {
 public:
  SaveFolder(const std::string& saveDir, const std::function<double()>& clock);
  ~SaveFolder();
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  struct Impl;
  Impl* impl_;
};

}  // namespace engine
