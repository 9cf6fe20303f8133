/*
 * Owns the ImGui context and carries one frame from BeginFrame to EndFrame, with the windows built
 * by others in between. ok_ records whether both backends started; when it is false, events are
 * passed over and BeginFrame opens no frame, which leaves inFrame_ false and makes EndFrame do
 * nothing.
 */
#include "engine/app/ImGuiLayer.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <filesystem>

#include "engine/app/Window.h"
#include "engine/core/Log.h"
#include "engine/ui/draw/UiRenderer.h"

namespace engine {

namespace {

// The first of the UI's font folders that holds `file`, or empty.
std::string FindFont(const std::string& file) {
  // With an error code passed in, a path that cannot be examined counts as no font instead of
  // throwing.
  std::error_code ec;
  for (const std::string& dir : ui::UiRenderer::DefaultFontFolders())
    if (const auto p = std::filesystem::path(dir) / file; std::filesystem::is_regular_file(p, ec))
      return p.string();
  return {};
}

}  // namespace

ImGuiLayer::ImGuiLayer(Window& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the overlay starts the same way every time; no file beside the binary
  ImGui::StyleColorsDark();
  io.Fonts->AddFontDefault();
  const std::string face = FindFont("DejaVuSans.ttf");
  if (!face.empty()) {
    // Pairs of first and last code point, ended by 0. Static, since ImGui keeps the pointer until
    // it builds the atlas, after this block has ended.
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2014, 0x2014, 0};
    large_ = io.Fonts->AddFontFromFileTTF(face.c_str(), 40.0f, nullptr, kRanges);
    largeHasDash_ = large_ != nullptr;
  }
  if (!large_) {
    LogInfo("No DejaVuSans.ttf in the font folders; full-screen panels use ImGui's default font.");
    ImFontConfig config;
    config.SizePixels = 26.0f;
    large_ = io.Fonts->AddFontDefault(&config);
  }
  ok_ = ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext());
  if (ok_ && !ImGui_ImplOpenGL3_Init(window.glslVersion())) {
    // Undoes the first backend here, because the destructor shuts the pair down only when ok_ is
    // true.
    ImGui_ImplSDL2_Shutdown();
    ok_ = false;
  }
  if (!ok_) LogWarning("The debug overlay could not start its GL drawing; it stays off.");
}

ImGuiLayer::~ImGuiLayer() {
  if (ok_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext();
}

bool ImGuiLayer::HandleEvent(const SDL_Event& e) {
  if (!ok_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  // ImGui updates its capture flags in NewFrame, so the answer reflects the windows as of the
  // latest frame begun.
  const ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void ImGuiLayer::BeginFrame() {
  if (!ok_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  inFrame_ = true;
}

void ImGuiLayer::EndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
