// The desktop window: an SDL2 window with a GL context (OpenGL ES 3.0, else desktop GL 3.3 core), its
// events turned into engine calls and fingers, and the frame pacing the game asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/input/SdlFingers.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Engine;
class InputModule;

struct WindowOptions {
  int width = 540;  // window units; the drawable may have more pixels on high-DPI screens
  int height = 960;
  bool hidden = false;  // no window on screen (screenshots, tests); the GL context is real
  std::string title = "Broadside";
};

class Window {
 public:
  // Null, with the reason in `error`, when there is no display or no GL context to be had.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }
  bool gles() const { return gles_; }
  // The GLSL version line for this context's shaders.
  const char* glslVersion() const { return gles_ ? "#version 300 es" : "#version 330 core"; }
  // The GL_VERSION string of the context.
  const std::string& glVersion() const { return glVersion_; }
  int drawableWidth() const { return drawableW_; }
  int drawableHeight() const { return drawableH_; }
  bool minimized() const { return minimized_; }
  SdlFingerSource& fingers() { return fingers_; }

  // Sees every event first; returning true keeps it from the game (the debug overlay, an ad).
  std::function<bool(const SDL_Event&)> eventHook;
  // The drawable size in pixels, whenever it changes.
  std::function<void(int width, int height)> onResize;
  // While a recording plays, the window's own mouse, touches and focus changes reach no game: the
  // recording alone drives it, as it does headless, so the two runs play the same frames.
  bool playsRecording = false;

  // Handles the waiting events: focus loss and minimising pause the engine, the mouse and touches become
  // fingers. False once the window was closed (the caller then quits the engine, which saves).
  bool PollEvents(Engine& engine, InputModule& input);
  // Blocks until an event arrives or `ms` pass (while minimised there is nothing to draw).
  void WaitEvents(int ms);

  // Sets the swap interval when the count changes; returns whether swaps now wait for v-sync.
  bool ApplyVSync(int vSyncCount);
  void ApplyNeverSleep(bool neverSleep);
  // Shows the frame, then waits until the GPU has finished the frame before it, so the loop never runs
  // more than kFramesInFlight frames ahead of the picture (without v-sync a software driver would
  // otherwise queue frames without bound, and the screen would lag the game clock by seconds).
  void Swap();
  static constexpr int kFramesInFlight = 2;

 private:
  Window() = default;
  void RefreshSize();
  void SetPaused(Engine& engine);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  std::string glVersion_;
  int windowW_ = 0, windowH_ = 0, drawableW_ = 0, drawableH_ = 0;
  bool focused_ = true, minimized_ = false, paused_ = false;
  int vSyncCount_ = -1;
  bool vSyncOn_ = false;
  int neverSleep_ = -1;
  SdlFingerSource fingers_;
  // GL sync objects, one per frame in flight, oldest first; null where none was made.
  struct FrameFences;
  std::unique_ptr<FrameFences> fences_;
};

// Measures frame times and, when v-sync does not pace the loop, waits for the next frame at the target
// rate. The clock and the sleep are handed in, so tests drive it with a made-up clock.
class FramePacer {
 public:
  static constexpr double kMaxFrameTime = 0.25;  // a stall (breakpoint, window drag) is not a leap

  FramePacer(std::function<double()> now, std::function<void(double seconds)> sleep);
  // A pacer on SDL's performance counter.
  static FramePacer Real();

  // Seconds since the previous call, clamped to [0, kMaxFrameTime]; the first call gives 1/60.
  double NextFrameTime();
  // Waits for the next frame when the loop is not paced by v-sync and `targetFrameRate` is a real
  // rate (-1 and 999 and above run unthrottled).
  void WaitForNextFrame(int targetFrameRate, bool vSyncOn);
  // Forgets the frame in progress (after a pause), so the next frame time is not the pause's length.
  void Reset();

 private:
  std::function<double()> now_;
  std::function<void(double)> sleep_;
  double last_ = -1;
  double deadline_ = -1;
};

}  // namespace engine
