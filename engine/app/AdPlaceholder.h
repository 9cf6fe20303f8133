// The full-screen panel a windowed run shows in place of an advertisement from the local ad stand-in;
// a tap on it closes the ad.
#pragma once

union SDL_Event;

namespace engine {

class ImGuiLayer;
class LocalAdService;

class AdPlaceholder {
 public:
  explicit AdPlaceholder(LocalAdService* ads) : ads_(ads) {}

  bool showing() const;
  // While an ad is up the panel covers the game, so pointer events are its own: a release closes the
  // ad. Returns true for the events it takes.
  bool HandleEvent(const SDL_Event& e);
  // Draws the panel inside the layer's frame when an ad is up.
  void Draw(const ImGuiLayer& layer);

 private:
  LocalAdService* ads_;
  bool closing_ = false;
};

}  // namespace engine
