/*
 * Opens the SDL window with its GL context, turns SDL events into engine calls, and paces the
 * frame loop. Open tries the context kinds in order and leaves the chosen context current.
 * PollEvents keeps the focus and minimised flags, from which SetPaused works out whether the
 * engine runs, and queues finger input. Pacing has two independent parts: Swap uses fences to
 * limit how far the CPU runs ahead of the GPU, and FramePacer measures frame times and holds a
 * target rate when v-sync does not.
 */
#include "engine/app/Window.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

struct ContextKind {
  int profile, major, minor;
  bool gles;
  const char* name;
};

// ES first: the renderer's shaders are ES 3.0; desktop drivers without ES get the same GL through 3.3 core.
constexpr ContextKind kContexts[] = {
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, "OpenGL ES 3.0"},
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, "OpenGL 3.3 core"},
};

using GetStringFn = const unsigned char* (*)(unsigned int);
// The GL constants and function types are spelled out here because the functions are looked up at
// run time through SDL.
constexpr unsigned int kGlVersion = 0x1F02;

// Sync objects are core in OpenGL ES 3.0 and OpenGL 3.2, so both kinds of context have them.
using GlSync = struct __GLsync*;
using FenceSyncFn = GlSync (*)(unsigned int condition, unsigned int flags);
using ClientWaitSyncFn = unsigned int (*)(GlSync sync, unsigned int flags, uint64_t timeout);
using DeleteSyncFn = void (*)(GlSync sync);
constexpr unsigned int kSyncGpuCommandsComplete = 0x9117;
constexpr unsigned int kSyncFlushCommandsBit = 0x00000001;
constexpr unsigned int kWaitFailed = 0x911D;
constexpr uint64_t kFenceTimeoutNs = 1'000'000'000;  // a hung driver costs a second, not the game

}  // namespace

// The sync functions and a ring of fences, one slot per frame in flight. Swap needs all three
// functions, so if one is missing none is used.
struct Window::FrameFences {
  FenceSyncFn fenceSync = nullptr;
  ClientWaitSyncFn clientWaitSync = nullptr;
  DeleteSyncFn deleteSync = nullptr;
  GlSync ring[kFramesInFlight] = {};
  int next = 0;  // the slot of the oldest fence, which the next swap waits for and replaces
  bool warned = false;

  bool available() const { return fenceSync && clientWaitSync && deleteSync; }
  void Clear() {
    for (GlSync& f : ring)
      if (f) {
        deleteSync(f);
        f = nullptr;
      }
  }
};

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
#if defined(__linux__)
  // Probed with no compositor to talk to, libwayland prints a complaint of its own; skip it then.
  const bool skipWayland =
      !options.hidden && !SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY");
  if (skipWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
#endif
  const int init = SDL_InitSubSystem(SDL_INIT_VIDEO);
#if defined(__linux__)
  // The hint is reset whether or not the start succeeded, so it affects this one call only.
  if (skipWayland) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
#endif
  // No Window exists yet, so its destructor does not give back a subsystem that never started.
  if (init != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // With no display SDL falls back to drivers that show nothing; a window nobody asked to hide must be seen.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  // A driver named in the environment is accepted even if it shows nothing; an empty variable
  // counts as not set.
  if (invisible && !options.hidden && !(chosen && *chosen)) {
    error = std::string("no display found; SDL fell back to its '") + driver + "' video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // From here on the destructor gives back the video subsystem, so later failures just return. The
  // constructor is private, which rules out make_unique.
  std::unique_ptr<Window> w(new Window);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  // Collects one reason per failed kind, joined as "OpenGL ES 3.0: ...; OpenGL 3.3 core: ...".
  std::string reasons;
  for (const ContextKind& kind : kContexts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The pixel format is fixed when the window is made, so each kind of context gets its own window.
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window) {
      reasons += std::string(reasons.empty() ? "" : "; ") + kind.name + ": " + SDL_GetError();
      continue;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
      reasons += std::string(reasons.empty() ? "" : "; ") + kind.name + ": " + SDL_GetError();
      SDL_DestroyWindow(window);
      continue;
    }
    // The handles are stored only once both window and context exist, so a null window_ after the
    // loop means that every kind failed.
    w->window_ = window;
    w->context_ = context;
    w->gles_ = kind.gles;
    break;
  }
  if (!w->window_) {
    error = reasons;
    return nullptr;  // the destructor gives the video subsystem back
  }
  // The context must be current before the GL functions below are looked up and called.
  SDL_GL_MakeCurrent(w->window_, w->context_);
  if (auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString")))
    if (const unsigned char* v = getString(kGlVersion)) w->glVersion_ = reinterpret_cast<const char*>(v);
  w->fences_ = std::make_unique<FrameFences>();
  w->fences_->fenceSync = reinterpret_cast<FenceSyncFn>(SDL_GL_GetProcAddress("glFenceSync"));
  w->fences_->clientWaitSync = reinterpret_cast<ClientWaitSyncFn>(SDL_GL_GetProcAddress("glClientWaitSync"));
  w->fences_->deleteSync = reinterpret_cast<DeleteSyncFn>(SDL_GL_GetProcAddress("glDeleteSync"));
  if (!w->fences_->available()) LogWarning("GL sync objects missing: frames are not held to the GPU's pace.");
  // onResize cannot be set yet, so this only fills in the sizes; the caller reads the first size
  // from the getters.
  w->RefreshSize();
  return w;
}

// The order matters: fences are deleted while their context lives, the context goes before its
// window, and the video subsystem goes last. It also runs on a Window whose Open failed, hence the
// null checks.
Window::~Window() {
  if (fences_ && fences_->available() && context_) fences_->Clear();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (neverSleep_ == 1) SDL_EnableScreenSaver();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshSize() {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Keeps the last usable size, so onResize is never given a zero width or height.
  if (dw <= 0 || dh <= 0) return;  // minimised on some platforms
  // Compared before the fields are overwritten. The finger geometry is updated even when only the
  // window units changed.
  const bool changed = dw != drawableW_ || dh != drawableH_;
  windowW_ = ww;
  windowH_ = wh;
  drawableW_ = dw;
  drawableH_ = dh;
  fingers_.SetGeometry(ww, wh, dw, dh);
  if (changed && onResize) onResize(dw, dh);
}

// Works from the flags rather than from single events, so losing focus and then minimising pauses
// once, and the engine resumes only when the window has focus and is not minimised.
void Window::SetPaused(Engine& engine) {
  const bool paused = !playsRecording && (!focused_ || minimized_);
  if (paused == paused_) return;
  paused_ = paused;
  engine.Pause(paused);
}

bool Window::PollEvents(Engine& engine, InputModule& input) {
  const uint64_t frame = engine.time().frameCount + 1;
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // A taken event is kept only from the fingers; the window still handles its own close, focus
    // and size events.
    const bool taken = eventHook && eventHook(e);
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        minimized_ = true;
        SetPaused(engine);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        minimized_ = false;
        SetPaused(engine);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            open = false;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            SetPaused(engine);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            if (!playsRecording) fingers_.CancelAll(frame, input);  // their releases would go to another window
            SetPaused(engine);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            minimized_ = true;
            SetPaused(engine);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            minimized_ = false;
            SetPaused(engine);
            RefreshSize();
            break;
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            RefreshSize();
            break;
          default:
            break;
        }
        break;
      default:
        // While a recording plays, events are still translated, so the finger source keeps
        // following them, but the result is dropped.
        if (FingerEvent f; !taken && fingers_.Translate(e, frame, f) && !playsRecording) input.Queue(f);
        break;
    }
  }
  return open;
}

void Window::WaitEvents(int ms) {
  // With a null event SDL leaves what arrived in the queue, so the next PollEvents still sees it.
  SDL_WaitEventTimeout(nullptr, ms);
}

// The count starts at -1, so a first call with 0 or more reaches the driver. The result is
// remembered too: a refused interval is not tried again until the count changes.
bool Window::ApplyVSync(int vSyncCount) {
  if (vSyncCount == vSyncCount_) return vSyncOn_;
  vSyncCount_ = vSyncCount;
  if (vSyncCount > 0) {
    vSyncOn_ = SDL_GL_SetSwapInterval(vSyncCount) == 0;
    if (!vSyncOn_) LogInfo(std::string("V-sync is not available here: ") + SDL_GetError());
  } else {
    SDL_GL_SetSwapInterval(0);
    vSyncOn_ = false;
  }
  return vSyncOn_;
}

// neverSleep_ is -1 until the first call, which therefore takes effect with either value.
void Window::ApplyNeverSleep(bool neverSleep) {
  if (static_cast<int>(neverSleep) == neverSleep_) return;
  neverSleep_ = neverSleep ? 1 : 0;
  if (neverSleep)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

// Each swap waits on the slot it is about to reuse. With two slots, swaps 1 and 2 find them empty
// and only place fences; swap 3 waits for the fence of swap 1, leaving frames 2 and 3 in flight.
void Window::Swap() {
  SDL_GL_SwapWindow(window_);
  FrameFences* f = fences_.get();
  if (!f || !f->available()) return;
  GlSync& oldest = f->ring[f->next];
  if (oldest) {
    // The flush bit makes sure the fence has been sent to the GPU, without which the wait might
    // not end before its timeout. A timeout is not reported; only a failed wait is, and just once.
    if (f->clientWaitSync(oldest, kSyncFlushCommandsBit, kFenceTimeoutNs) == kWaitFailed && !f->warned) {
      f->warned = true;
      LogWarning("Waiting for an earlier frame's GPU work failed; frames go on unpaced.");
    }
    f->deleteSync(oldest);
  }
  oldest = f->fenceSync(kSyncGpuCommandsComplete, 0);
  f->next = (f->next + 1) % kFramesInFlight;
}

// ---------------------------------------------------------------- pacing

FramePacer::FramePacer(std::function<double()> now, std::function<void(double)> sleep)
    : now_(std::move(now)), sleep_(std::move(sleep)) {}

FramePacer FramePacer::Real() {
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [frequency] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; };
  // The OS sleeps coarsely: sleep most of the wait, then spin the last millisecond or two.
  auto sleep = [now](double seconds) {
    // The end time is fixed before sleeping. A wait of 10 ms delays for 8 ms (8.5 cut to whole
    // milliseconds) and spins for the rest; waits of 2 ms or less only spin.
    const double until = now() + seconds;
    if (seconds > 0.002) SDL_Delay(static_cast<Uint32>((seconds - 0.0015) * 1000.0));
    while (now() < until) {
    }
  };
  return FramePacer(now, sleep);
}

double FramePacer::NextFrameTime() {
  const double t = now_();
  const double dt = last_ < 0 ? 1.0 / 60.0 : std::clamp(t - last_, 0.0, kMaxFrameTime);
  // Stores the real time, not the clamped one, so the part of a stall beyond kMaxFrameTime is
  // dropped instead of leaking into the next frame.
  last_ = t;
  return dt;
}

// Expects NextFrameTime to have been called earlier in the same frame, since last_ serves as the
// frame's start; without it there is nothing to measure from and no wait.
void FramePacer::WaitForNextFrame(int targetFrameRate, bool vSyncOn) {
  if (vSyncOn || targetFrameRate <= 0 || targetFrameRate >= 999 || last_ < 0) {
    // Forgets the cadence, so when throttling returns it starts from the current frame and not
    // from an old deadline.
    deadline_ = -1;
    return;
  }
  const double period = 1.0 / targetFrameRate;
  const double t = now_();
  // Counting from the previous deadline instead of the wake-up time keeps small oversleeps from
  // adding up: at 50 fps, deadlines 10.00, 10.02 and 10.04 hold even if one wake-up comes 1 ms
  // late.
  double due = (deadline_ < 0 ? last_ : deadline_) + period;
  // Far behind (a stall): start the cadence again from this frame rather than rush frames out to catch up.
  if (due < t - period) due = last_ + period;
  // A deadline missed by less than a period is kept, so this frame does not wait and the next one
  // waits less to catch up.
  deadline_ = due;
  if (due > t) sleep_(due - t);
}

// Negative values mark both times as unset, so the next frame time is 1/60 and the cadence starts
// afresh.
void FramePacer::Reset() {
  last_ = -1;
  deadline_ = -1;
}

}  // namespace engine
