// NullRenderBackend: the backend of headless runs. It plans every frame like the GL backend (culling,
// sorting, batching, particles) but draws nothing, so tests can read what a frame would cost; a test
// that records the planned draws overrides the device calls it listens to.
#pragma once

#include <vector>

#include "engine/render/gl/RenderPlan.h"

namespace engine {

class NullRenderBackend : public BatchedRenderBackend {
 public:
  // Names the default particle texture as the GL backend does, so both bind the same textures.
  NullRenderBackend();
  bool Init() override { return true; }
  TextureHandle CreateTexture(int width, int height, const uint8_t* rgba,
                              TextureOptions options = {}) override;
  void UpdateTexture(TextureHandle texture, int x, int y, int width, int height,
                     const uint8_t* rgba) override;
  void DestroyTexture(TextureHandle texture) override;
  bool UseOffscreenTarget(int width, int height) override;
  void UseWindowTarget() override { SetOffscreen(false, 1, 1); }
  // No pixels exist without a device.
  bool ReadPixels(std::vector<uint8_t>& rgba) override;
  std::string_view name() const override { return "null"; }

  // Textures created and not destroyed.
  int liveTextures() const;

 protected:
  void DeviceUploadMesh(uint32_t, uint32_t, uint32_t, uint32_t, std::span<const MeshVertex>, uint32_t,
                        std::span<const uint32_t>) override {}
  void DeviceBeginFrame(const FrameConstants&, const Color*, bool) override {}
  void DeviceSetState(const PipelineState&) override {}
  void DeviceBindProgram(ProgramKind) override {}
  void DeviceBindTexture(TextureHandle) override {}
  void DeviceBindMaterial(ProgramKind, const Material*, const PropertySheet&) override {}
  void DeviceBindBuffers(uint32_t) override {}
  void DeviceDrawSky() override {}
  void DeviceDraw(const DrawItem&, const PropertySheet*) override {}
  void DeviceUploadImmediate(std::span<const ImmediateVertex>, std::span<const uint32_t>) override {}
  void DeviceUploadOverlay(const DrawList2D&) override {}
  void DeviceDrawOverlay(const Batch2D&) override {}
  void DeviceEndFrame() override {}

 private:
  std::vector<bool> textures_;  // by handle - 1: alive
};

}  // namespace engine
