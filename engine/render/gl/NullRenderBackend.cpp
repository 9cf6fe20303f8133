/*
 * Stands in for a device by keeping one alive flag per texture and passing target sizes on to the
 * base class. Destroying a texture clears its flag without shrinking the list, so handles are not
 * reused.
 */
#include "engine/render/gl/NullRenderBackend.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

NullRenderBackend::NullRenderBackend() {
  SetTextureName("particle", CreateTexture(32, 32, nullptr));
}

TextureHandle NullRenderBackend::CreateTexture(int width, int height, const uint8_t*, TextureOptions) {
  if (width <= 0 || height <= 0) {
    LogWarning("CreateTexture: a texture needs a positive size");
    return kNoTexture;
  }
  textures_.push_back(true);
  // The size after the push is the new index plus one, so the constructor's particle texture gets
  // handle 1 and the next one 2.
  return TextureHandle(textures_.size());
}

void NullRenderBackend::UpdateTexture(TextureHandle texture, int, int, int, int, const uint8_t*) {
  if (texture == kNoTexture || texture > textures_.size() || !textures_[texture - 1])
    LogWarning("UpdateTexture: no such texture");
}

void NullRenderBackend::DestroyTexture(TextureHandle texture) {
  // The range checks run before the flag is touched, so an unknown handle is ignored.
  if (texture != kNoTexture && texture <= textures_.size()) textures_[texture - 1] = false;
}

bool NullRenderBackend::UseOffscreenTarget(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  SetOffscreen(true, width, height);
  return true;
}

bool NullRenderBackend::ReadPixels(std::vector<uint8_t>& rgba) {
  rgba.clear();
  return false;
}

int NullRenderBackend::liveTextures() const {
  return int(std::count(textures_.begin(), textures_.end(), true));
}

}  // namespace engine
