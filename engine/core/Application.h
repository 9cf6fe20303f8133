// Application settings the game makes at start, recorded so tests can read them;
// the app applies them to the window and the frame pacing.
#pragma once

#include <string>

namespace engine {

struct ApplicationSettings {
  int targetFrameRate = -1;  // -1: platform default
  int vSyncCount = 1;
  bool neverSleep = false;
  bool isEditor = false;     // always false in every build we release
  bool paused = false;
  bool quitRequested = false;
  std::string persistentDataPath;
};

class Application {
 public:
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int vSyncCount();
  static void SetVSyncCount(int count);
  static bool neverSleep();
  static void SetNeverSleep(bool never);
  static bool isEditor();
  static void Quit();
  static const std::string& persistentDataPath();
  static ApplicationSettings& Settings();
};

}  // namespace engine
