/*
 * Covers the window with a plain panel while the ad service reports an ad, and turns a tap on it
 * into a request to close. Event handling and drawing both ask showing() first, so the service
 * alone decides when the panel is up. HandleEvent returns true for pointer input it has consumed.
 */
#include "engine/app/AdPlaceholder.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "engine/app/ImGuiLayer.h"
#include "engine/services/LocalServices.h"

namespace engine {

bool AdPlaceholder::showing() const {
  return ads_ && ads_->ShowingAd().has_value();
}

bool AdPlaceholder::HandleEvent(const SDL_Event& e) {
  if (!showing()) {
    // An event arriving with no ad up rearms the latch for the next ad.
    closing_ = false;
    return false;
  }
  switch (e.type) {
    case SDL_MOUSEBUTTONUP:
    // SDL can report one touch both as a finger event and as a synthesized mouse event; the latch
    // lets only the first release call CloseAd.
    case SDL_FINGERUP:
      // The close reaches the game on the next frame; one tap closes one ad.
      if (!closing_) ads_->CloseAd();
      closing_ = true;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
      return true;
    // Keyboard, window and quit events are still passed on while an ad is up.
    default:
      return false;
  }
}

void AdPlaceholder::Draw(const ImGuiLayer& layer) {
  if (!showing()) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(18, 24, 38, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  constexpr ImGuiWindowFlags kFlags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
      ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("##advertisement", nullptr, kFlags)) {
    ImFont* font = layer.largeFont();
    const char* text =
        layer.largeFontHasDash() ? "Advertisement \xE2\x80\x94 tap to close" : "Advertisement - tap to close";
    // Fit the line to the panel's width, with a margin on each side.
    float size = font ? font->FontSize : ImGui::GetFontSize();
    const ImVec2 natural = font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text) : ImGui::CalcTextSize(text);
    // With a panel 540 wide and text 600 wide, fit is 459 / 600 = 0.765, so size shrinks to about
    // three quarters. A fit of 1 or more leaves size alone, and the floor of 1 avoids dividing by
    // zero.
    const float fit = vp->Size.x * 0.85f / std::max(1.0f, natural.x);
    if (fit < 1.0f) size *= fit;
    const ImVec2 extent = font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text) : natural;
    const ImVec2 at{vp->Pos.x + (vp->Size.x - extent.x) * 0.5f, vp->Pos.y + (vp->Size.y - extent.y) * 0.5f};
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float pad = size * 0.8f;
    draw->AddRect({at.x - pad, at.y - pad}, {at.x + extent.x + pad, at.y + extent.y + pad},
                  IM_COL32(255, 255, 255, 90), pad * 0.3f, 0, 2.0f);
    draw->AddText(font, size, at, IM_COL32(240, 240, 240, 255), text);
  }
  // ImGui requires End even when Begin returned false, and the pops must match the two style
  // variables and one colour pushed above.
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

}  // namespace engine
