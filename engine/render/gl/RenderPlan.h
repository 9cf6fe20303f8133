// BatchedRenderBackend: the part of a backend that does not touch GL. It gathers the frame (camera,
// renderers, lines, particles, overlay), culls and sorts it, and plays it through a few device calls
// with every redundant state switch filtered out, so the GL and null backends count the same work.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/WorldDrawList.h"
#include "engine/render/gl/ParticlePool.h"
#include "engine/render/mesh/MeshLibrary.h"

namespace engine {

class Camera;
class Engine;
class LineRenderer;

enum class ProgramKind : uint8_t {
  Sky,
  Toon,
  ToonTransparent,
  Outline,
  Unlit,
  Water,
  Particle,
  Overlay,
  Count
};
enum class CullMode : uint8_t { None, Back, Front };

// The sky is a screen-covering grid of this many cells, its colours worked out at the corners.
constexpr int kSkyColumns = 8;
constexpr int kSkyRows = 24;
constexpr int kSkyTriangles = 2 * kSkyColumns * kSkyRows;

struct PipelineState {
  BlendMode blend = BlendMode::Opaque;
  bool depthTest = true;
  bool depthWrite = true;
  CullMode cull = CullMode::Back;
  bool scissor = false;
  friend bool operator==(const PipelineState&, const PipelineState&) = default;
};

// The sky is painted first over the whole screen, in place of a colour clear: neither depth test nor
// depth write, the cheapest fill of a pixel there is, and all that lies in front is drawn over it.
constexpr PipelineState SkyState() {
  PipelineState s;
  s.depthTest = s.depthWrite = false;
  s.cull = CullMode::None;
  return s;
}

// Per-frame values every program reads, laid out as the shaders' std140 "Frame" block.
struct FrameConstants {
  Mat4 viewProj{1.0f};
  Mat4 invViewProj{1.0f};
  Vec4 cameraPos{0, 0, 0, 0};  // w: seconds for animation, wrapped to keep float precision
  Vec4 sunDir{0, 1, 0, 0};     // towards the light
  Vec4 sunColor{1, 1, 1, 1};
  Vec4 shadowColor{0.5f, 0.5f, 0.6f, 1};
  Vec4 fogColor{0.5f, 0.5f, 0.5f, 1};
  Vec4 fogParams{0, 0, 1, 0};    // linear: start, depth, power; exponential: density in x; w: mode 0-3
  Vec4 verticalFog{0, 1, 0, 0};  // start height, depth, blend; w: 1 when on
  Vec4 skyColor{0.25f, 0.5f, 0.9f, 1};
  Vec4 horizonColor{0.8f, 0.9f, 1, 1};
  Vec4 groundColor{0.9f, 0.95f, 1, 1};
  Vec4 skyParams{0.35f, 0, 1, 0};  // horizon length, horizon shift, gradient exponent
  Vec4 worldAnchor{0, 0, 0, 0};
  Vec4 screen{1, 1, 1, 1};  // width, height, 1 / width, 1 / height
};
static_assert(sizeof(FrameConstants) == 2 * 64 + 13 * 16, "FrameConstants must match the std140 block");

// One mesh as the device uploads it: welded normals for the outline shell, RGBA8 colours.
struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec3 smoothNormal;
  uint32_t color;
  Vec2 uv;
};
static_assert(sizeof(MeshVertex) == 48);

// World-space vertices rebuilt every frame: particle quads, line ribbons and world canvases' quads.
using ImmediateVertex = WorldVertex;

struct DrawItem {
  const Material* material = nullptr;  // null: the program's defaults
  const Renderer* renderer = nullptr;  // whose property block applies; null for particles
  const Mat4* model = nullptr;         // null: world-space immediate geometry
  glm::mat3 normalMatrix{1.0f};
  float depth = 0;    // squared distance to the camera
  int depthBand = 0;  // opaque only: log2 of the distance, rounded down (the front-to-back order)
  int queue = render_queue::kGeometry;
  int sortingOrder = 0;
  uint32_t mesh = 0;        // mesh index (meshes only)
  uint32_t buffers = 0;     // the vertex/index buffers it draws from: a mesh page or a stream
  uint32_t firstIndex = 0;  // into those buffers' indices
  uint32_t indexCount = 0;
  TextureHandle texture = kNoTexture;  // immediate geometry only; meshes use their material's
  ProgramKind program = ProgramKind::Toon;
  BlendMode blend = BlendMode::Opaque;
  CullMode cull = CullMode::Back;
  bool depthWrite = true;
  bool immediate = false;
  float outlineThickness = 0;
};

class BatchedRenderBackend : public RenderBackend {
 public:
  // Buffer sets a draw binds: mesh pages are numbered from 0, the streams have these ids.
  static constexpr uint32_t kImmediateBuffers = 0xFFFFFFF0u;
  static constexpr uint32_t kOverlayBuffers = 0xFFFFFFF1u;
  static constexpr uint32_t kSkyBuffers = 0xFFFFFFF2u;
  static constexpr uint32_t kNoBuffers = 0xFFFFFFFFu;
  // Meshes share big vertex/index buffers, so draws of different meshes need no buffer switch; a page
  // holds this much (a bigger mesh gets a page of its own).
  static constexpr uint32_t kPageVertices = 1u << 18;
  static constexpr uint32_t kPageIndices = 1u << 20;

  BatchedRenderBackend();
  ~BatchedRenderBackend() override;

  void Resize(int width, int height) override;
  void RenderFrame(const DrawList2D* overlay = nullptr) final;
  void AdvanceParticles() final;
  void SetTextureName(std::string_view name, TextureHandle texture) override;
  void SetMeshProvider(MeshProvider provider) override { provider_ = std::move(provider); }
  const RenderStats& stats() const override { return stats_; }
  int targetWidth() const override { return offscreen_ ? offscreenWidth_ : windowWidth_; }
  int targetHeight() const override { return offscreen_ ? offscreenHeight_ : windowHeight_; }
  bool isOffscreen() const override { return offscreen_; }

  // Distinct mesh sources seen so far (each built and uploaded once), and the pages they fill.
  size_t meshCount() const { return meshes_.size(); }
  size_t meshPageCount() const { return pages_.size(); }
  // The frame's constants as last computed (tests read the fog and sky fall-backs here).
  const FrameConstants& frameConstants() const { return frame_; }

 protected:
  // What the device does; each call comes only when the state really changes.
  // Writes a mesh into page `page` (made with room for `pageVertices` / `pageIndices` when it is new)
  // at the given offsets; the indices already count from the page's first vertex.
  virtual void DeviceUploadMesh(uint32_t page, uint32_t pageVertices, uint32_t pageIndices,
                                uint32_t firstVertex, std::span<const MeshVertex> vertices,
                                uint32_t firstIndex, std::span<const uint32_t> indices) = 0;
  // Clears depth, and colour to `clear` unless it is null (the frame then covers every pixel itself).
  virtual void DeviceBeginFrame(const FrameConstants& frame, const Color* clear, bool frontFaceClockwise) = 0;
  virtual void DeviceSetState(const PipelineState& state) = 0;
  virtual void DeviceBindProgram(ProgramKind program) = 0;
  virtual void DeviceBindTexture(TextureHandle texture) = 0;
  // Uploads a material's values (unset ones from the globals, then the program's defaults).
  virtual void DeviceBindMaterial(ProgramKind program, const Material* material,
                                  const PropertySheet& globals) = 0;
  virtual void DeviceBindBuffers(uint32_t buffers) = 0;
  virtual void DeviceDrawSky() = 0;
  // `block` holds the renderer's overrides, which must not outlive this draw; null when it has none.
  virtual void DeviceDraw(const DrawItem& item, const PropertySheet* block) = 0;
  virtual void DeviceUploadImmediate(std::span<const ImmediateVertex> vertices,
                                     std::span<const uint32_t> indices) = 0;
  virtual void DeviceUploadOverlay(const DrawList2D& list) = 0;
  virtual void DeviceDrawOverlay(const Batch2D& batch) = 0;
  virtual void DeviceEndFrame() = 0;

  void SetOffscreen(bool on, int width, int height);
  // The texture a name stands for; kNoTexture when none.
  TextureHandle FindTexture(const std::string& name) const;

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct MeshRecord {
    uint32_t page = 0, firstIndex = 0;
    uint32_t indexCount = 0;
    Vec3 boundsMin{0}, boundsMax{0};
    bool valid = false;
  };
  struct ShaderBinding {
    const Shader* shader;
    ProgramKind program;
    CullMode cull;
  };

  bool SetupCamera(const Camera& camera);
  void SetupLighting();
  void Gather();
  void GatherMesh(const Renderer& r, const MeshSource& source);
  void GatherLine(const LineRenderer& line);
  void GatherParticles();
  void GatherWorldUi(const WorldDrawList& list);
  void StepParticles();
  uint32_t MeshFor(const MeshSource& source);
  const ShaderBinding& BindingFor(const Shader* shader);
  TextureHandle MaterialTexture(const Material* material, ProgramKind program) const;
  bool Visible(const Vec3& center, const Vec3& extents) const;
  void DrawItems(std::span<const DrawItem> items, bool outline);
  void DrawOverlay(const DrawList2D& list);

  void SetState(const PipelineState& s);
  void BindProgram(ProgramKind p);
  void BindMaterial(ProgramKind p, const Material* m);
  void BindTexture(TextureHandle t);
  void BindBuffers(uint32_t buffers);
  void CountDraw(uint32_t indexCount);

  MeshProvider provider_;
  std::unordered_map<MeshSource, uint32_t, MeshSourceHash> meshIndex_;
  std::unordered_map<std::string, TextureHandle, NameHash, std::equal_to<>> textureNames_;
  std::vector<ShaderBinding> shaderBindings_;
  std::vector<MeshVertex> uploadScratch_;

  FrameConstants frame_;
  std::array<Vec4, 6> frustum_{};
  Mat4 view_{1.0f};
  Vec3 cameraPos_{0}, cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0};
  float pixelsPerUnit_ = 1;
  bool orthographic_ = false;
  const PropertySheet* globals_ = nullptr;
  const Renderer* skyRenderer_ = nullptr;

  std::vector<DrawItem> opaque_, transparent_;
  std::vector<ImmediateVertex> immVertices_;
  std::vector<uint32_t> immIndices_;
  MaterialPropertyBlock blockScratch_;
  ParticlePool particles_;
  const Engine* particleEngine_ = nullptr;

  // What the device holds now; reset at the start of a frame.
  bool stateKnown_ = false;
  PipelineState state_;
  ProgramKind program_ = ProgramKind::Count;
  const Material* material_ = nullptr;
  bool materialKnown_ = false;
  TextureHandle texture_ = kNoTexture;
  bool textureKnown_ = false;
  TextureHandle materialTexture_ = kNoTexture;
  uint32_t buffers_ = kNoBuffers;

  struct Page {
    uint32_t vertexCapacity, indexCapacity, vertices, indices;
  };
  std::vector<MeshRecord> meshes_;
  std::vector<Page> pages_;
  std::vector<uint32_t> indexScratch_;
  RenderStats stats_;
  int windowWidth_ = 1, windowHeight_ = 1;
  bool offscreen_ = false;
  int offscreenWidth_ = 0, offscreenHeight_ = 0;
};

}  // namespace engine
