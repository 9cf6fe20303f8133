// Dear ImGui on the window: its context, the SDL2 and OpenGL3 backends, and the begin and end of one
// frame, shared by the debug overlay and the ad placeholder.
#pragma once

union SDL_Event;
struct ImFont;

namespace engine {

class Window;

class ImGuiLayer {
 public:
  // Needs the window's GL context current. ok() is false (with one warning) when the backends fail.
  explicit ImGuiLayer(Window& window);
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  bool ok() const { return ok_; }
  // Lets ImGui see the event; true when the event belongs to ImGui (the pointer or keyboard is on one of
  // its windows), so the game should not see it.
  bool HandleEvent(const SDL_Event& e);
  void BeginFrame();
  // Draws the frame's windows into the current framebuffer.
  void EndFrame();
  // A large font for full-screen panels (a DejaVu face when one is installed, else the default scaled).
  ImFont* largeFont() const { return large_; }
  // Whether the large font has the typographic dash; else panels write a plain '-'.
  bool largeFontHasDash() const { return largeHasDash_; }

 private:
  bool ok_ = false;
  bool inFrame_ = false;
  ImFont* large_ = nullptr;
  bool largeHasDash_ = false;
};

}  // namespace engine
