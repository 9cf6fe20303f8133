// RenderBackend: what draws a frame of the current engine (camera, renderers, particles, lines, the UI
// overlay) onto the window or an offscreen target; the app installs one, GL or null, through the locator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"

namespace engine {

struct MeshSource;

// A mesh on the CPU as the backend uploads it once. Triangles are wound so that
// cross(b - a, c - a) points out of the surface. Normals, smooth normals (what the outline shell is
// pushed out along), colours and uvs may be left empty (vertex normals, normals welded by position,
// white, zero are used instead); when given they have one entry per position.
struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec3> smoothNormals;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
};

// Builds the mesh a renderer names; false when it cannot (the renderer then draws nothing and one
// warning is logged). Called once per distinct source; the result is kept for the backend's life.
using MeshProvider = std::function<bool(const MeshSource& source, MeshData& out)>;
// The engine's built-in shapes (engine/render/mesh): every backend starts with this provider.
MeshProvider BuiltInMeshProvider();

// What the last RenderFrame did. A state change is a program, material, mesh, texture or
// blend/depth/cull switch that the draw order could not avoid.
struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int stateChanges = 0;
  int programBinds = 0;
  int materialBinds = 0;
  int meshBinds = 0;
  int textureBinds = 0;
  int visibleRenderers = 0;
  int culledRenderers = 0;
  int particles = 0;
};

struct TextureOptions {
  bool repeat = false;   // else clamp to edge
  bool nearest = false;  // else linear filtering
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // Called once a GL context is current (the null backend needs none); false if it cannot draw.
  virtual bool Init() = 0;
  // The window's drawable size in pixels.
  virtual void Resize(int width, int height) = 0;
  // Draws the current engine's frame through Camera::main(), then `overlay` on top, into the
  // window or the offscreen target. Without an engine or a camera only the overlay is drawn.
  virtual void RenderFrame(const DrawList2D* overlay = nullptr) = 0;
  // Steps the drawn particles by the current frame without drawing, for runs that draw only some
  // frames (a screenshot), so the picture shows them as a window drawing every frame would.
  virtual void AdvanceParticles() {}

  // Textures for the overlay and for materials. `rgba` holds width * height RGBA8 texels, first row
  // first (v = 0); null leaves the contents undefined.
  virtual TextureHandle CreateTexture(int width, int height, const uint8_t* rgba,
                                      TextureOptions options = {}) = 0;
  virtual void UpdateTexture(TextureHandle texture, int x, int y, int width, int height,
                             const uint8_t* rgba) = 0;
  virtual void DestroyTexture(TextureHandle texture) = 0;
  // Materials name textures (e.g. "_tex" = "canvas"); a name with no texture draws white.
  virtual void SetTextureName(std::string_view name, TextureHandle texture) = 0;

  // Draws into an offscreen framebuffer of this size from now on (screenshots, tests)...
  virtual bool UseOffscreenTarget(int width, int height) = 0;
  // ...or into the window again.
  virtual void UseWindowTarget() = 0;
  // The pixels of the current target as RGBA8, bottom row first; false when there are none.
  virtual bool ReadPixels(std::vector<uint8_t>& rgba) = 0;
  virtual bool isOffscreen() const = 0;
  // The size RenderFrame draws at: the offscreen target's, else the window's.
  virtual int targetWidth() const = 0;
  virtual int targetHeight() const = 0;

  // Where meshes come from; see MeshProvider.
  virtual void SetMeshProvider(MeshProvider provider) = 0;
  virtual const RenderStats& stats() const = 0;
  virtual std::string_view name() const = 0;
};

// The installed backend; a null backend until the app installs one. Process-wide, like the GL context.
RenderBackend& GetRenderBackend();
// Replaces the installed backend (null puts the null backend back). Returns the new one.
RenderBackend& InstallRenderBackend(std::unique_ptr<RenderBackend> backend);

// Writes `rgba` (RGBA8, bottom row first, as ReadPixels gives it) to a PNG file, top row first.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// Renders one frame offscreen at this size, writes it to `path` and goes back to the previous target.
bool SaveScreenshot(RenderBackend& backend, const std::string& path, int width, int height,
                    const DrawList2D* overlay = nullptr);

}  // namespace engine
