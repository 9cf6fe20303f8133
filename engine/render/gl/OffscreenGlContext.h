// OffscreenGlContext: a hidden SDL window with a current GL context (ES 3.0, else desktop 3.3 core), for
// tests, benchmarks and tools that render only into offscreen targets.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class OffscreenGlContext {
 public:
  // Null with the reason in `error` when no context can be made. `useOffscreenDriver` selects SDL's
  // offscreen video driver (no display needed) unless SDL_VIDEODRIVER already names one.
  static std::unique_ptr<OffscreenGlContext> Create(std::string& error, bool useOffscreenDriver = true);
  ~OffscreenGlContext();
  OffscreenGlContext(const OffscreenGlContext&) = delete;
  OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

  bool gles() const { return gles_; }
  void MakeCurrent();

 private:
  OffscreenGlContext() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
};

}  // namespace engine
