/*
 * Holds the one installed backend and builds screenshots on top of it. SaveScreenshot switches to
 * an offscreen target, renders, reads the pixels back and passes them to WritePng, then restores
 * the previous target.
 */
#include "engine/render/RenderBackend.h"

#include <stb/stb_image_write.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/gl/NullRenderBackend.h"

namespace engine {
namespace {
std::unique_ptr<RenderBackend>& Installed() {
  // Built on first use, so callers find a working backend before anything is installed.
  static std::unique_ptr<RenderBackend> backend = std::make_unique<NullRenderBackend>();
  return backend;
}
}  // namespace

RenderBackend& GetRenderBackend() {
  return *Installed();
}

RenderBackend& InstallRenderBackend(std::unique_ptr<RenderBackend> backend) {
  // The old backend is destroyed here, so references obtained earlier from GetRenderBackend
  // dangle. Passing null brings back a NullRenderBackend.
  Installed() = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
  return *Installed();
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  const size_t stride = size_t(width) * 4;
  // A negative width makes stride wrap, but the sign tests reject it before stride is compared.
  if (width <= 0 || height <= 0 || rgba.size() != stride * size_t(height)) {
    LogError("WritePng: " + std::to_string(rgba.size()) + " bytes are not a " + std::to_string(width) + "x" +
             std::to_string(height) + " RGBA image");
    return false;
  }
  // GL reads from the bottom row up; a PNG starts at the top.
  std::vector<uint8_t> flipped(rgba.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(rgba.data() + stride * size_t(height - 1 - y), stride, flipped.data() + stride * size_t(y));
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), int(stride))) {
    LogError("WritePng: could not write '" + path + "'");
    return false;
  }
  return true;
}

bool SaveScreenshot(RenderBackend& backend, const std::string& path, int width, int height,
                    const DrawList2D* overlay) {
  const bool wasOffscreen = backend.isOffscreen();
  const int oldW = backend.targetWidth(), oldH = backend.targetHeight();
  if (!backend.UseOffscreenTarget(width, height)) {
    LogError("SaveScreenshot: no offscreen target of " + std::to_string(width) + "x" +
             std::to_string(height));
    return false;
  }
  backend.RenderFrame(overlay);
  std::vector<uint8_t> pixels;
  // A failed read skips the file; with NullRenderBackend that is always the case. The target is
  // restored either way.
  const bool ok = backend.ReadPixels(pixels) && WritePng(path, width, height, pixels);
  if (wasOffscreen)
    backend.UseOffscreenTarget(oldW, oldH);
  else
    backend.UseWindowTarget();
  return ok;
}

}  // namespace engine
