/*
 * Draws frames through OpenGL. Init loads the functions, builds the programs and creates the
 * shared buffers and textures; after that DeviceBeginFrame opens each frame by binding the target,
 * warming at most one pipeline, clearing and uploading the frame constants. State, program,
 * texture, material and buffers are then bound ahead of each draw, and the members that remember
 * them decide which GL calls can be skipped, what a draw reports to the warm-up and what is
 * restored after it. Everything here needs the GL context current on the calling thread.
 */
#include "engine/render/gl/GlRenderBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Material.h"

namespace engine {
namespace {

// GL takes a byte offset into the bound buffer in the shape of a pointer; this makes that
// conversion.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

}  // namespace

// Deletes nothing unless set-up finished and a context is current, because the calls need both the
// loaded functions and a context to act on.
GlRenderBackend::~GlRenderBackend() {
  if (!initialized_ || !SDL_GL_GetCurrentContext()) return;
  for (const Program& p : programs_)
    if (p.id) gl_.DeleteProgram(p.id);
  for (const MeshPage& m : pages_) {
    gl_.DeleteVertexArrays(1, &m.vao);
    gl_.DeleteBuffers(1, &m.vbo);
    gl_.DeleteBuffers(1, &m.ibo);
  }
  for (const StreamBuffers* b : {&immediate_, &overlay_}) {
    gl_.DeleteVertexArrays(1, &b->vao);
    gl_.DeleteBuffers(1, &b->vbo);
    gl_.DeleteBuffers(1, &b->ibo);
  }
  // Destroyed textures leave a zero in their slot.
  for (GLuint t : textures_)
    if (t) gl_.DeleteTextures(1, &t);
  gl_.DeleteTextures(1, &white_);
  gl_.DeleteVertexArrays(1, &skyVao_);
  for (GLuint vao : {warmMeshVao_, warmImmediateVao_, warmOverlayVao_}) gl_.DeleteVertexArrays(1, &vao);
  gl_.DeleteBuffers(1, &warmVbo_);
  gl_.DeleteBuffers(1, &warmIbo_);
  gl_.DeleteBuffers(1, &frameUbo_);
  DestroyTarget();
}

// ---------------------------------------------------------------- set-up

bool GlRenderBackend::Init() {
  if (initialized_) return true;
  std::string error;
  if (!gl_.Load(error)) {
    LogError("GL renderer: " + error);
    return false;
  }
  const auto buildStart = std::chrono::steady_clock::now();
  // Must come before the sampling mask below, which reads the uniform locations that SetUpProgram
  // stores.
  if (!BuildPrograms()) return false;
  const double buildMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
  uint32_t sampling = 0;
  // Bit k is set when program k has u_textured, so it tells which programs need warming per kind
  // of texture. If only programs 1 and 3 had it, the mask would be 2 + 8 = 10.
  for (size_t k = 0; k < size_t(ProgramKind::Count); ++k)
    if (programs_[k].textured >= 0) sampling |= 1u << k;
  warmup_.Plan(sampling);

  // Storage only; DeviceBeginFrame fills in the contents each frame.
  gl_.GenBuffers(1, &frameUbo_);
  gl_.BindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  gl_.BufferData(GL_UNIFORM_BUFFER, sizeof(FrameConstants), nullptr, GL_DYNAMIC_DRAW);
  gl_.BindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, frameUbo_);

  // Gets no buffers or attributes. The sky is drawn without vertex data, but a core profile still
  // refuses to draw with no vertex array bound.
  gl_.GenVertexArrays(1, &skyVao_);

  gl_.GenVertexArrays(1, &immediate_.vao);
  gl_.GenBuffers(1, &immediate_.vbo);
  gl_.GenBuffers(1, &immediate_.ibo);
  // The vertex array comes first because it records the element buffer binding and, through the
  // layout call, the array buffer each attribute reads.
  gl_.BindVertexArray(immediate_.vao);
  gl_.BindBuffer(GL_ARRAY_BUFFER, immediate_.vbo);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, immediate_.ibo);
  ImmediateLayout();

  gl_.GenVertexArrays(1, &overlay_.vao);
  gl_.GenBuffers(1, &overlay_.vbo);
  gl_.GenBuffers(1, &overlay_.ibo);
  gl_.BindVertexArray(overlay_.vao);
  gl_.BindBuffer(GL_ARRAY_BUFFER, overlay_.vbo);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlay_.ibo);
  OverlayLayout();
  CreateWarmupBuffers();
  gl_.BindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  gl_.GenTextures(1, &white_);
  gl_.BindTexture(GL_TEXTURE_2D, white_);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps. With only level 0 present the texture would be
  // incomplete and not sample as white.
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL's default wrap is repeat.
  whiteKind_ = boundKind_ = PipelineWarmup::TextureKind(1, 1, {.repeat = true, .nearest = true});
  // The white texture has no handle, so DestroyTexture cannot remove it and its kind keeps a
  // sample for as long as the backend lives.
  kindTexture_[whiteKind_] = white_;
  warmup_.AddTextureKind(whiteKind_);

  // Set before the dot is made, because CreateTexture refuses to work until it is true.
  initialized_ = true;

  // The default particle: a soft round dot.
  constexpr int kDot = 32;
  std::vector<uint8_t> dot(size_t(kDot) * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      // Maps pixel centres to the range -1 to 1: x = 0 gives 0.5 / 32 * 2 - 1 = -0.96875 and x =
      // 31 gives 0.96875, so the dot is symmetric.
      const float dx = (float(x) + 0.5f) / kDot * 2 - 1, dy = (float(y) + 0.5f) / kDot * 2 - 1;
      // Falls from 1 at the centre to 0 at radius 1; the corners lie beyond that and are clamped
      // to 0.
      const float a = mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &dot[(size_t(y) * kDot + size_t(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      // A smoothstep curve flattens both ends of the falloff, and the added 0.5 rounds. For a =
      // 0.5 it gives 0.25 * 2 = 0.5, then 127.5 + 0.5, stored as 128.
      p[3] = uint8_t(a * a * (3 - 2 * a) * 255.0f + 0.5f);
    }
  SetTextureName("particle", CreateTexture(kDot, kDot, dot.data()));

  gl_.DepthFunc(GL_LEQUAL);
  // Catches an error flag left by any set-up step above. Clearing initialized_ makes the texture,
  // target and read-back calls refuse to run.
  if (GLenum err = gl_.GetError(); err != GL_NO_ERROR) {
    LogError("GL renderer: set-up left GL error " + std::to_string(err));
    initialized_ = false;
    return false;
  }
  char programs[96];
  std::snprintf(programs, sizeof programs, "; %d programs from the program cache, %d compiled, in %.0f ms",
                programsFromCache_, programsLinked_, buildMs);
  LogInfo(std::string("GL renderer: ") + reinterpret_cast<const char*>(gl_.GetString(GL_VERSION)) + " on " +
          reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER)) + programs);
  return true;
}

// ---------------------------------------------------------------- vertex layouts and warm-ups

// Each layout on the bound vertex array and array buffer.
void GlRenderBackend::MeshLayout() {
  // The stride is the whole vertex, so fields can be moved within MeshVertex freely; the attribute
  // numbers, however, must agree with the inputs of the shaders.
  const GLsizei stride = sizeof(MeshVertex);
  gl_.EnableVertexAttribArray(0);
  gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, position)));
  gl_.EnableVertexAttribArray(1);
  gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, normal)));
  gl_.EnableVertexAttribArray(2);
  gl_.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, smoothNormal)));
  gl_.EnableVertexAttribArray(3);
  // Normalised, so a colour byte of 255 reaches the shader as 1.0.
  gl_.VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(MeshVertex, color)));
  gl_.EnableVertexAttribArray(4);
  gl_.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, uv)));
}

// Uses the mesh layout's numbers for position, colour and uv. Attributes 1 and 2 stay disabled, so
// a shader that reads them gets one constant value for all vertices.
void GlRenderBackend::ImmediateLayout() {
  gl_.EnableVertexAttribArray(0);
  gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ImmediateVertex),
                          Offset(offsetof(ImmediateVertex, position)));
  gl_.EnableVertexAttribArray(3);
  gl_.VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImmediateVertex),
                          Offset(offsetof(ImmediateVertex, color)));
  gl_.EnableVertexAttribArray(4);
  gl_.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(ImmediateVertex),
                          Offset(offsetof(ImmediateVertex, uv)));
}

// Has a numbering of its own: 1 is the uv and 2 the colour, unlike the mesh and immediate layouts.
void GlRenderBackend::OverlayLayout() {
  gl_.EnableVertexAttribArray(0);
  gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), Offset(offsetof(Vertex2D, pos)));
  gl_.EnableVertexAttribArray(1);
  gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), Offset(offsetof(Vertex2D, uv)));
  gl_.EnableVertexAttribArray(2);
  gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                          Offset(offsetof(Vertex2D, color)));
}

// Builds the geometry for warm-up draws. All three indices name vertex 0, so the triangle has no
// area and the draw makes the driver prepare the pipeline without filling pixels.
void GlRenderBackend::CreateWarmupBuffers() {
  const uint8_t zeros[3 * sizeof(MeshVertex)] = {};
  const uint32_t indices[3] = {0, 0, 0};
  gl_.GenBuffers(1, &warmVbo_);
  gl_.GenBuffers(1, &warmIbo_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, warmVbo_);
  gl_.BufferData(GL_ARRAY_BUFFER, sizeof zeros, zeros, GL_STATIC_DRAW);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, warmIbo_);
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
  const std::pair<GLuint*, void (GlRenderBackend::*)()> vaos[] = {
      {&warmMeshVao_, &GlRenderBackend::MeshLayout},
      {&warmImmediateVao_, &GlRenderBackend::ImmediateLayout},
      {&warmOverlayVao_, &GlRenderBackend::OverlayLayout}};
  // The three vertex arrays share the same two buffers and differ only in how they read them,
  // since the layout is what has to match the real draws.
  for (const auto& [vao, layout] : vaos) {
    gl_.GenVertexArrays(1, vao);
    gl_.BindVertexArray(*vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, warmVbo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, warmIbo_);
    (this->*layout)();
  }
}

// Called before the frame's clear and its sky, which cover whatever the draw may leave: one triangle
// of the next missing pipeline, in its state, with a texture of its kind, from the vertex layout its
// draws use.
void GlRenderBackend::WarmNextPipeline() {
  Pipeline next;
  // Nothing is left to warm for this sort of target, so no GL state is touched.
  if (!warmup_.NextToWarm(isOffscreen(), next)) return;
  // Forced, because at the start of a frame glState_ need not match what GL holds.
  ApplyState(next.state, true);
  const Program& program = programs_[size_t(next.program)];
  gl_.UseProgram(program.id);
  // Programs without u_textured take no texture, so the binding and the fields that track it are
  // left alone.
  if (program.textured >= 0) {
    const GLuint texture = kindTexture_[next.textureKind];
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    textured_ = texture != white_;
    boundKind_ = next.textureKind;
  }
  switch (next.program) {
    case ProgramKind::Sky:
      gl_.BindVertexArray(skyVao_);
      gl_.DrawArrays(GL_TRIANGLES, 0, 3);
      break;
    default: {
      // The vertex array is picked by layout, not by program: whatever is neither sky, particle
      // nor overlay is drawn from mesh vertices.
      const GLuint vao = next.program == ProgramKind::Particle  ? warmImmediateVao_
                         : next.program == ProgramKind::Overlay ? warmOverlayVao_
                                                                : warmMeshVao_;
      gl_.BindVertexArray(vao);
      gl_.DrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
      break;
    }
  }
  // Marks it done so that the next frame moves on to another pipeline, which spreads the cost over
  // frames.
  warmup_.NoteWarmed(next);
}

// Reports the pipeline of the draw about to be made, so it relies on state, program and texture
// having been bound already. A program that does not sample reports kind 0, or one pipeline would
// be counted again for each kind of texture that happened to be bound.
void GlRenderBackend::NoteDraw() {
  const bool samples = programs_[size_t(current_)].textured >= 0;
  warmup_.NoteDraw({current_, glState_, samples ? boundKind_ : uint8_t(0), isOffscreen()});
}

// ---------------------------------------------------------------- textures and targets

TextureHandle GlRenderBackend::CreateTexture(int width, int height, const uint8_t* rgba,
                                             TextureOptions options) {
  if (!initialized_ || width <= 0 || height <= 0) {
    LogWarning("CreateTexture: needs an initialised renderer and a positive size");
    return kNoTexture;
  }
  GLuint id = 0;
  gl_.GenTextures(1, &id);
  gl_.BindTexture(GL_TEXTURE_2D, id);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With null pixels GL allocates the storage and leaves the contents undefined, to be filled
  // through UpdateTexture.
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint filter = options.nearest ? GL_NEAREST : GL_LINEAR;
  const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  const uint8_t kind = PipelineWarmup::TextureKind(width, height, options);
  // The first texture of a kind becomes its sample for warm-up draws.
  if (!kindTexture_[kind]) kindTexture_[kind] = id;
  warmup_.AddTextureKind(kind);
  if (!freeTextures_.empty()) {
    // A handle is the slot's index plus one. Reusing a freed slot gives out the same number again,
    // so a copy of a destroyed handle would now name the new texture.
    const TextureHandle h = freeTextures_.back();
    freeTextures_.pop_back();
    textures_[h - 1] = id;
    textureKinds_[h - 1] = kind;
    return h;
  }
  textures_.push_back(id);
  textureKinds_.push_back(kind);
  // The size after the push is the new handle: the third slot, index 2, gets handle 3.
  return TextureHandle(textures_.size());
}

void GlRenderBackend::UpdateTexture(TextureHandle texture, int x, int y, int width, int height,
                                    const uint8_t* rgba) {
  if (texture == kNoTexture || texture > textures_.size() || !textures_[texture - 1] || !rgba) {
    LogWarning("UpdateTexture: no such texture");
    return;
  }
  gl_.BindTexture(GL_TEXTURE_2D, textures_[texture - 1]);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The rectangle is not checked here; GL rejects one that reaches outside the texture with an
  // error flag and leaves the pixels unchanged.
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// An unknown or already destroyed handle is ignored, which also keeps a slot from entering the
// free list twice.
void GlRenderBackend::DestroyTexture(TextureHandle texture) {
  if (texture == kNoTexture || texture > textures_.size() || !textures_[texture - 1]) return;
  // Both are references: zeroing id below marks the slot itself as free, and writing sample
  // changes the table the warm-ups read.
  GLuint& id = textures_[texture - 1];
  GLuint& sample = kindTexture_[textureKinds_[texture - 1]];
  if (sample == id) {
    // Another live texture of the kind takes its place for later warm-ups.
    sample = 0;
    for (size_t i = 0; i < textures_.size() && !sample; ++i)
      if (i != texture - 1 && textures_[i] && textureKinds_[i] == textureKinds_[texture - 1])
        sample = textures_[i];
    // With no live texture left the kind is withdrawn, so that no warm-up is planned around
    // texture 0.
    if (!sample) warmup_.RemoveTextureKind(textureKinds_[texture - 1]);
  }
  gl_.DeleteTextures(1, &id);
  id = 0;
  freeTextures_.push_back(texture);
}

// Can be called with no target or a half-made one. The zeros tell UseOffscreenTarget to build a
// new one.
void GlRenderBackend::DestroyTarget() {
  if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
  if (colorRb_) gl_.DeleteRenderbuffers(1, &colorRb_);
  if (depthRb_) gl_.DeleteRenderbuffers(1, &depthRb_);
  fbo_ = colorRb_ = depthRb_ = 0;
  fboWidth_ = fboHeight_ = 0;
}

bool GlRenderBackend::UseOffscreenTarget(int width, int height) {
  if (!initialized_ || width <= 0 || height <= 0) return false;
  // A target of the same size is kept; any other size means building it again.
  if (fbo_ && (fboWidth_ != width || fboHeight_ != height)) DestroyTarget();
  if (!fbo_) {
    gl_.GenFramebuffers(1, &fbo_);
    gl_.GenRenderbuffers(1, &colorRb_);
    gl_.GenRenderbuffers(1, &depthRb_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    // Depth and stencil share one packed renderbuffer, attached at the combined point.
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    const GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      LogError("GL renderer: the offscreen framebuffer is incomplete (" + std::to_string(status) + ")");
      // Frees the parts and returns before SetOffscreen, so a failed target is never switched to.
      DestroyTarget();
      return false;
    }
    fboWidth_ = width;
    fboHeight_ = height;
  }
  SetOffscreen(true, width, height);
  return true;
}

void GlRenderBackend::UseWindowTarget() {
  // Framebuffer 0 itself is bound later, by DeviceBeginFrame or ReadPixels, which both choose by
  // isOffscreen().
  SetOffscreen(false, 1, 1);
}

// Resizes the vector to width * height * 4 bytes and fills it with rows from the bottom up, as GL
// returns them.
bool GlRenderBackend::ReadPixels(std::vector<uint8_t>& rgba) {
  if (!initialized_) return false;
  const int w = targetWidth(), h = targetHeight();
  rgba.resize(size_t(w) * size_t(h) * 4);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, isOffscreen() ? fbo_ : 0);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // An error flag still pending from an earlier call also makes this false.
  return gl_.GetError() == GL_NO_ERROR;
}

// ---------------------------------------------------------------- the device calls

void GlRenderBackend::DeviceUploadMesh(uint32_t page, uint32_t pageVertices, uint32_t pageIndices,
                                       uint32_t firstVertex, std::span<const MeshVertex> vertices,
                                       uint32_t firstIndex, std::span<const uint32_t> indices) {
  // Pages may arrive in any order; those skipped over stay without a vertex array until their own
  // first upload.
  if (pages_.size() <= page) pages_.resize(page + 1);
  MeshPage& m = pages_[page];
  if (!m.vao) {
    gl_.GenVertexArrays(1, &m.vao);
    gl_.GenBuffers(1, &m.vbo);
    gl_.GenBuffers(1, &m.ibo);
    gl_.BindVertexArray(m.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // The first upload reserves room for the whole page, and later ones only fill ranges of it, so
    // the page sizes passed then are not used again.
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(pageVertices) * sizeof(MeshVertex)), nullptr,
                   GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(pageIndices) * sizeof(uint32_t)), nullptr,
                   GL_STATIC_DRAW);
    MeshLayout();
  } else {
    // Binding the vertex array brings back its index buffer but not the array buffer, which is no
    // part of it and has to be bound by itself.
    gl_.BindVertexArray(m.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  }
  gl_.BufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(firstVertex) * sizeof(MeshVertex)),
                    GLsizeiptr(vertices.size_bytes()), vertices.data());
  // Offsets are in bytes: firstIndex 300 starts at 1200. DeviceDraw adds no base vertex, so the
  // indices must already count from the start of the page.
  gl_.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(size_t(firstIndex) * sizeof(uint32_t)),
                    GLsizeiptr(indices.size_bytes()), indices.data());
  // Leaves no vertex array bound, so a later element buffer binding cannot change this page's.
  gl_.BindVertexArray(0);
}

void GlRenderBackend::DeviceBeginFrame(const FrameConstants& frame, const Color* clear,
                                       bool frontFaceClockwise) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, isOffscreen() ? fbo_ : 0);
  gl_.Viewport(0, 0, targetWidth(), targetHeight());
  WarmNextPipeline();
  // Clear obeys the scissor test and the write masks, so whatever the last draw or the warm-up set
  // must be opened first or parts of the target would keep old contents.
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_.DepthMask(GL_TRUE);
  // Depth and stencil share their words: clearing both is a plain fill, depth alone a masked one.
  GLbitfield buffers = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  // With null the colour buffer keeps its contents, and only depth and stencil are cleared.
  if (clear) {
    gl_.ClearColor(clear->r, clear->g, clear->b, 1.0f);
    buffers |= GL_COLOR_BUFFER_BIT;
  }
  gl_.Clear(buffers);
  gl_.FrontFace(frontFaceClockwise ? GL_CW : GL_CCW);
  gl_.DepthFunc(GL_LEQUAL);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  gl_.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameConstants), &frame);
  gl_.BindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, frameUbo_);
  // The calls above changed masks and the scissor test without telling glState_, so the next
  // DeviceSetState has to send everything.
  forceState_ = true;
  // Count stands for no program bound yet, which DeviceBindTexture checks for. The two borrowed
  // pointers are dropped with it, as they belong to the last frame.
  current_ = ProgramKind::Count;
  material_ = nullptr;
  globals_ = nullptr;
}

// Sends only what differs from glState_, or everything when forced. Code that changes one of these
// settings directly must see to it that the next call is forced.
void GlRenderBackend::ApplyState(const PipelineState& s, bool force) {
  const PipelineState& o = glState_;
  if (force || s.blend != o.blend) {
    switch (s.blend) {
      case BlendMode::Opaque:
        gl_.Disable(GL_BLEND);
        break;
      case BlendMode::AlphaBlend:
        gl_.Enable(GL_BLEND);
        // Alpha has its own factors so that coverage builds up in the target: 0.5 drawn over 0.5
        // gives 0.5 + 0.5 * 0.5 = 0.75.
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        gl_.Enable(GL_BLEND);
        // Adds the colour scaled by its alpha and leaves the target's alpha as it was.
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
  }
  if (force || s.depthTest != o.depthTest) (s.depthTest ? gl_.Enable : gl_.Disable)(GL_DEPTH_TEST);
  if (force || s.depthWrite != o.depthWrite) gl_.DepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  if (force || s.cull != o.cull) {
    if (s.cull == CullMode::None) {
      gl_.Disable(GL_CULL_FACE);
    } else {
      gl_.Enable(GL_CULL_FACE);
      gl_.CullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
  }
  if (force || s.scissor != o.scissor) (s.scissor ? gl_.Enable : gl_.Disable)(GL_SCISSOR_TEST);
  // Has to come last, since o refers to glState_ and the comparisons above need the old values.
  glState_ = s;
}

void GlRenderBackend::DeviceSetState(const PipelineState& state) {
  ApplyState(state, forceState_);
  forceState_ = false;
}

void GlRenderBackend::DeviceBindProgram(ProgramKind program) {
  const Program& p = programs_[size_t(program)];
  gl_.UseProgram(p.id);
  // Uniform values belong to each program, so the newly bound one may hold an outdated flag and is
  // sent the current one.
  if (p.textured >= 0) gl_.Uniform1f(p.textured, textured_ ? 1.0f : 0.0f);
  current_ = program;
  // The new program has its own material uniforms, so DeviceBindMaterial must follow before a draw
  // relies on them.
  material_ = nullptr;
}

void GlRenderBackend::DeviceBindTexture(TextureHandle texture) {
  GLuint id = white_;
  // Starts from white, so that no texture, an unknown handle or a destroyed one all draw
  // untextured.
  boundKind_ = whiteKind_;
  if (texture != kNoTexture && texture <= textures_.size() && textures_[texture - 1]) {
    id = textures_[texture - 1];
    boundKind_ = textureKinds_[texture - 1];
  }
  gl_.BindTexture(GL_TEXTURE_2D, id);
  textured_ = id != white_;
  // With no program bound there is no uniform to set; DeviceBindProgram sends textured_ later, so
  // the two can be called in either order.
  if (current_ == ProgramKind::Count) return;
  if (const GLint loc = programs_[size_t(current_)].textured; loc >= 0)
    gl_.Uniform1f(loc, textured_ ? 1.0f : 0.0f);
}

// The material's value wins, then the globals', then the fallback. A float uniform keeps its
// fallback in the x component.
void GlRenderBackend::UploadUniform(const Uniform& u, const Material* material,
                                    const PropertySheet* globals) {
  if (u.isFloat) {
    const float* v = material ? material->values().FindFloat(u.property) : nullptr;
    if (!v && globals) v = globals->FindFloat(u.property);
    gl_.Uniform1f(u.location, v ? *v : u.fallback.x);
  } else {
    const Vec4* v = material ? material->values().FindVector(u.property) : nullptr;
    if (!v && globals) v = globals->FindVector(u.property);
    gl_.Uniform4fv(u.location, 1, glm::value_ptr(v ? *v : u.fallback));
  }
}

void GlRenderBackend::DeviceBindMaterial(ProgramKind program, const Material* material,
                                         const PropertySheet& globals) {
  // Both are kept as pointers, and DeviceDraw reads them again after a draw with a property block,
  // so they must outlive the draws made with them.
  material_ = material;
  globals_ = &globals;
  for (const Uniform& u : programs_[size_t(program)].uniforms) UploadUniform(u, material, &globals);
}

void GlRenderBackend::DeviceBindBuffers(uint32_t buffers) {
  GLuint vao = 0;
  // The special values are tested before the page index. A number that matches nothing leaves
  // vertex array 0 bound.
  if (buffers == kImmediateBuffers)
    vao = immediate_.vao;
  else if (buffers == kOverlayBuffers)
    vao = overlay_.vao;
  else if (buffers == kSkyBuffers)
    vao = skyVao_;
  else if (buffers < pages_.size())
    vao = pages_[buffers].vao;
  gl_.BindVertexArray(vao);
}

void GlRenderBackend::DeviceDrawSky() {
  NoteDraw();
  gl_.DrawArrays(GL_TRIANGLES, 0, kSkyTriangles * 3);
}

void GlRenderBackend::DeviceDraw(const DrawItem& item, const PropertySheet* block) {
  const Program& p = programs_[size_t(current_)];
  static const Mat4 kIdentity(1.0f);
  // A missing model matrix means identity; the uniform is still sent because it holds the previous
  // draw's value.
  if (p.model >= 0)
    gl_.UniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model ? *item.model : kIdentity));
  if (p.normalMatrix >= 0)
    gl_.UniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(item.normalMatrix));

  // Property block values shadow the material for this draw only.
  auto overridden = [&p](int property) -> const Uniform* {
    // Null means the program does not use the property, and the block's value is then ignored.
    for (const Uniform& u : p.uniforms)
      if (u.property == property) return &u;
    return nullptr;
  };
  if (block) {
    // A value is sent only to a uniform of its own type; a float for a vec4 property has no
    // effect.
    for (const auto& f : block->floats())
      if (const Uniform* u = overridden(f.id); u && u->isFloat) gl_.Uniform1f(u->location, f.value);
    for (const auto& v : block->vectors())
      if (const Uniform* u = overridden(v.id); u && !u->isFloat)
        gl_.Uniform4fv(u->location, 1, glm::value_ptr(v.value));
  }
  NoteDraw();
  // The index offset is in bytes: firstIndex 6 starts at byte 24.
  gl_.DrawElements(GL_TRIANGLES, GLsizei(item.indexCount), GL_UNSIGNED_INT,
                   Offset(size_t(item.firstIndex) * sizeof(uint32_t)));
  // Puts back what the block replaced, looked up anew in the material and globals, so the next
  // draw with the same material needs no new binding.
  if (block) {
    for (const auto& f : block->floats())
      if (const Uniform* u = overridden(f.id)) UploadUniform(*u, material_, globals_);
    for (const auto& v : block->vectors())
      if (const Uniform* u = overridden(v.id)) UploadUniform(*u, material_, globals_);
  }
}

// Replaces the contents of both buffers and leaves their vertex array bound. Offsets start at
// zero, so a second upload to the same buffers takes the place of the first.
void GlRenderBackend::Stream(StreamBuffers& b, const void* vertices, size_t vertexBytes,
                             const uint32_t* indices, size_t count) {
  const size_t indexBytes = count * sizeof(uint32_t);
  gl_.BindVertexArray(b.vao);
  gl_.BindBuffer(GL_ARRAY_BUFFER, b.vbo);
  // Grown in doublings and orphaned each frame so the GPU may still read last frame's copy.
  b.vboBytes = std::max({b.vboBytes, vertexBytes, size_t(4096)});
  while (b.vboBytes < vertexBytes) b.vboBytes *= 2;
  gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vboBytes), nullptr, GL_STREAM_DRAW);
  gl_.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertexBytes), vertices);
  // The element buffer binding is stored in the vertex array, so this also decides where the draws
  // that follow read their indices.
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  // The capacity never shrinks: 1500 indices need 6000 bytes, and a later upload of 100 still
  // allocates 6000. The floor of 4096 also keeps an empty upload from making a buffer of size
  // zero.
  b.iboBytes = std::max({b.iboBytes, indexBytes, size_t(4096)});
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.iboBytes), nullptr, GL_STREAM_DRAW);
  gl_.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), indices);
}

void GlRenderBackend::DeviceUploadImmediate(std::span<const ImmediateVertex> vertices,
                                            std::span<const uint32_t> indices) {
  Stream(immediate_, vertices.data(), vertices.size_bytes(), indices.data(), indices.size());
}

void GlRenderBackend::DeviceUploadOverlay(const DrawList2D& list) {
  Stream(overlay_, list.vertices.data(), list.vertices.size() * sizeof(Vertex2D), list.indices.data(),
         list.indices.size());
}

void GlRenderBackend::DeviceDrawOverlay(const Batch2D& batch) {
  // GL measures the rectangle from the target's lower left corner, so the clip must be given that
  // way. It has an effect only while the scissor test is on, which is up to the state set before.
  if (batch.clipped) gl_.Scissor(batch.clip.x, batch.clip.y, batch.clip.width, batch.clip.height);
  NoteDraw();
  gl_.DrawElements(GL_TRIANGLES, GLsizei(batch.indexCount), GL_UNSIGNED_INT,
                   Offset(size_t(batch.firstIndex) * sizeof(uint32_t)));
}

}  // namespace engine
