// GlRenderBackend: draws the planned frame with OpenGL ES 3.0 (or desktop GL 3.3 core) through entry
// points loaded from SDL: one VBO/IBO per mesh, a frame uniform block, offscreen targets for screenshots.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/PipelineWarmup.h"
#include "engine/render/gl/RenderPlan.h"

namespace engine {

class GlRenderBackend final : public BatchedRenderBackend {
 public:
  GlRenderBackend() = default;
  // Frees the GL objects when their context is still current.
  ~GlRenderBackend() override;

  bool Init() override;
  TextureHandle CreateTexture(int width, int height, const uint8_t* rgba,
                              TextureOptions options = {}) override;
  void UpdateTexture(TextureHandle texture, int x, int y, int width, int height,
                     const uint8_t* rgba) override;
  void DestroyTexture(TextureHandle texture) override;
  bool UseOffscreenTarget(int width, int height) override;
  void UseWindowTarget() override;
  bool ReadPixels(std::vector<uint8_t>& rgba) override;
  std::string_view name() const override { return gl_.es ? "gles3" : "gl33"; }

  // Where the linked programs are kept between runs (a file in the save folder); set before Init. Empty:
  // they are compiled every run.
  void SetProgramCachePath(std::string path) { programCachePath_ = std::move(path); }
  // Programs the last Init took from the cache, and those it compiled and linked.
  int programsFromCache() const { return programsFromCache_; }
  int programsLinked() const { return programsLinked_; }
  const GlFunctions& gl() const { return gl_; }
  bool initialized() const { return initialized_; }
  // The pipelines drawn so far and those the frame plan may still meet; each frame begins by drawing
  // one missing pipeline where nothing shows, so its shader variant is built before a frame needs it.
  const PipelineWarmup& pipelines() const { return warmup_; }
  // Shader objects compiled: each distinct source once, shared by the programs that use it.
  int shaderCompiles() const { return shaderCompiles_; }

 protected:
  void DeviceUploadMesh(uint32_t page, uint32_t pageVertices, uint32_t pageIndices, uint32_t firstVertex,
                        std::span<const MeshVertex> vertices, uint32_t firstIndex,
                        std::span<const uint32_t> indices) override;
  void DeviceBeginFrame(const FrameConstants& frame, const Color* clear, bool frontFaceClockwise) override;
  void DeviceSetState(const PipelineState& state) override;
  void DeviceBindProgram(ProgramKind program) override;
  void DeviceBindTexture(TextureHandle texture) override;
  void DeviceBindMaterial(ProgramKind program, const Material* material,
                          const PropertySheet& globals) override;
  void DeviceBindBuffers(uint32_t buffers) override;
  void DeviceDrawSky() override;
  void DeviceDraw(const DrawItem& item, const PropertySheet* block) override;
  void DeviceUploadImmediate(std::span<const ImmediateVertex> vertices,
                             std::span<const uint32_t> indices) override;
  void DeviceUploadOverlay(const DrawList2D& list) override;
  void DeviceDrawOverlay(const Batch2D& batch) override;
  void DeviceEndFrame() override {}

 private:
  // Ties a property id to its location in one linked program. Locations differ between programs,
  // so each Program keeps its own list. The type flag matters because GL rejects a vec4 call on a
  // float uniform such as _exposure, and a float call on a vec4 such as _tint.
  struct Uniform {
    int property;
    GLint location;
    bool isFloat;
    Vec4 fallback;
  };
  struct Program {
    GLuint id = 0;
    // GL reports -1 for a uniform the program lacks and ignores writes to it, so Sky, which has no
    // u_model, can keep the default.
    GLint model = -1, normalMatrix = -1;
    GLint textured = -1;            // 0 while the white texture is bound, so the shader skips the fetch
    std::vector<Uniform> uniforms;  // the material properties the program reads, by property id
  };
  struct MeshPage {
    GLuint vao = 0, vbo = 0, ibo = 0;
  };
  // The two streams need separate vertex arrays because their layouts differ: location 0 is a vec3
  // in the particle shader but a vec2 in the overlay shader.
  struct StreamBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vboBytes = 0, iboBytes = 0;
  };

  struct CompiledShader {
    GLenum type;
    std::string source;
    GLuint id;
  };
  // Every program, from the program cache where it holds them, else compiled and linked (and the cache
  // written anew); false when one does not compile or link.
  bool BuildPrograms();
  GLuint CompileShader(ProgramKind kind, GLenum type, const std::string& esSource,
                       std::vector<CompiledShader>& compiled);
  // `retrievable`, when given, asks the driver to keep the linked binary for the cache.
  GLuint CompileAndLink(ProgramKind kind, std::vector<CompiledShader>& compiled,
                        PFNGLPROGRAMPARAMETERIPROC retrievable);
  void SetUpProgram(ProgramKind kind, GLuint id);
  void MeshLayout();
  void ImmediateLayout();
  void OverlayLayout();
  void CreateWarmupBuffers();
  void WarmNextPipeline();
  void NoteDraw();
  void UploadUniform(const Uniform& u, const Material* material, const PropertySheet* globals);
  void Stream(StreamBuffers& b, const void* vertices, size_t vertexBytes, const uint32_t* indices,
              size_t count);
  void ApplyState(const PipelineState& s, bool force);
  void DestroyTarget();

  static constexpr GLuint kFrameBinding = 0;

  GlFunctions gl_;
  bool initialized_ = false;
  std::string programCachePath_;
  int programsFromCache_ = 0, programsLinked_ = 0;
  std::array<Program, size_t(ProgramKind::Count)> programs_{};
  GLuint frameUbo_ = 0;
  GLuint skyVao_ = 0;
  StreamBuffers immediate_, overlay_;
  std::vector<MeshPage> pages_;
  std::vector<GLuint> textures_;                                     // by handle - 1; 0 for a freed slot
  std::vector<uint8_t> textureKinds_;                                // by handle - 1
  std::array<GLuint, PipelineWarmup::kTextureKinds> kindTexture_{};  // a texture of each kind, for warm-ups
  std::vector<TextureHandle> freeTextures_;
  GLuint white_ = 0;
  uint8_t whiteKind_ = 0, boundKind_ = 0;
  PipelineWarmup warmup_;
  int shaderCompiles_ = 0;
  // Three zeroed vertices in each vertex layout: a warm-up's triangle covers no pixel.
  GLuint warmVbo_ = 0, warmIbo_ = 0, warmMeshVao_ = 0, warmImmediateVao_ = 0, warmOverlayVao_ = 0;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  int fboWidth_ = 0, fboHeight_ = 0;

  PipelineState glState_;
  bool forceState_ = true;
  // Count is the size of programs_, so here it means no program and must not be used as an index.
  ProgramKind current_ = ProgramKind::Count;
  bool textured_ = false;
  // Borrowed pointers: nothing here keeps the material or the sheet alive.
  const Material* material_ = nullptr;
  const PropertySheet* globals_ = nullptr;
};

}  // namespace engine
