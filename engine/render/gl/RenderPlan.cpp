/*
 * Turns the scene into a sorted list of draws and plays it through the Device calls, which do the
 * actual GL work. RenderFrame sets up the camera, gathers meshes, lines, particles and world UI
 * into an opaque and a transparent list, fills in the lighting, sorts, then draws sky, opaque
 * items, outlines, transparent items and overlay. Geometry built afresh each frame goes into one
 * shared vertex and index stream that is uploaded once, before the first draw. The Set and Bind
 * helpers remember what is bound and skip repeats, so whatever rebinds behind their back must
 * reset that memory.
 */
#include "engine/render/gl/RenderPlan.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <tuple>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderWorld.h"

namespace engine {
namespace {

// Materials with a queue below this go to the opaque list (2499 does, 2500 does not). The list
// decides the sort order and whether an outline can be drawn.
constexpr int kFirstTransparentQueue = 2500;
// In pixels on the render target, compared with the outline's projected thickness in GatherMesh.
constexpr float kMinOutlinePixels = 0.5f;
// Animation time wraps here so float seconds keep millisecond precision in the shaders.
constexpr double kAnimationPeriod = 1200.0;

// Property ids the frame reads, interned once.
struct Ids {
  int tex = Shader::PropertyToID("_tex");
  int mainTex = Shader::PropertyToID("_mainTex");
  int outlineThickness = Shader::PropertyToID("_outlineThickness");
  int shadowColor = Shader::PropertyToID("_shadowColor");
  int skyColor = Shader::PropertyToID("_skyColor");
  int horizonColor = Shader::PropertyToID("_horizonColor");
  int horizonLength = Shader::PropertyToID("_horizonLength");
  int horizonShift = Shader::PropertyToID("_horizonShift");
  int topColor = Shader::PropertyToID("_topColor");
  int bottomColor = Shader::PropertyToID("_bottomColor");
  int exponent = Shader::PropertyToID("_exponent");
  int fogColor = Shader::PropertyToID("_fogColor");
  int linearFogStart = Shader::PropertyToID("_linearFogStart");
  int linearFogDepth = Shader::PropertyToID("_linearFogDepth");
  int linearFogPow = Shader::PropertyToID("_linearFogPow");
  int verticalFogStartHeight = Shader::PropertyToID("_verticalFogStartHeight");
  int verticalFogDepth = Shader::PropertyToID("_verticalFogDepth");
  int verticalFogBlend = Shader::PropertyToID("_verticalFogBlend");
  int worldAnchorPos = Shader::PropertyToID("_worldAnchorPos");
};
// Built on the first call and shared from then on, so the names are looked up once and not every
// frame.
const Ids& PropertyIds() {
  static const Ids ids;
  return ids;
}

// The sheet returns null for a property nobody set, which keeps "unset" apart from a value of
// zero.
Vec4 GlobalVector(const PropertySheet& g, int id, const Vec4& fallback) {
  const Vec4* v = g.FindVector(id);
  return v ? *v : fallback;
}
float GlobalFloat(const PropertySheet& g, int id, float fallback) {
  const float* v = g.FindFloat(id);
  return v ? *v : fallback;
}

// CullMode::None passes through unchanged: a two-sided surface stays two-sided when mirrored.
CullMode Flip(CullMode c) {
  return c == CullMode::Back ? CullMode::Front : c == CullMode::Front ? CullMode::Back : c;
}

}  // namespace

BatchedRenderBackend::BatchedRenderBackend() : provider_(BuiltInMeshProvider()) {}
BatchedRenderBackend::~BatchedRenderBackend() = default;

void BatchedRenderBackend::Resize(int width, int height) {
  // A minimised window can report 0 by 0. At least one pixel keeps the aspect ratio and the 1/size
  // terms of the frame finite.
  windowWidth_ = std::max(1, width);
  windowHeight_ = std::max(1, height);
}

void BatchedRenderBackend::SetOffscreen(bool on, int width, int height) {
  offscreen_ = on;
  offscreenWidth_ = std::max(1, width);
  offscreenHeight_ = std::max(1, height);
}

void BatchedRenderBackend::SetTextureName(std::string_view name, TextureHandle texture) {
  // Looked up by view, so a string is allocated only for a new name. A known name is pointed at
  // the new handle, and later lookups by name get that one.
  if (auto it = textureNames_.find(name); it != textureNames_.end()) {
    it->second = texture;
    return;
  }
  textureNames_.emplace(std::string(name), texture);
}

TextureHandle BatchedRenderBackend::FindTexture(const std::string& name) const {
  if (name.empty()) return kNoTexture;
  auto it = textureNames_.find(std::string_view(name));
  return it == textureNames_.end() ? kNoTexture : it->second;
}

// ---------------------------------------------------------------- the frame

void BatchedRenderBackend::RenderFrame(const DrawList2D* overlay) {
  stats_ = {};
  // Nothing is assumed about what the device has bound since the last frame: the first use of each
  // kind of state reaches it. ProgramKind::Count and kNoBuffers play the same part for program and
  // buffers.
  stateKnown_ = materialKnown_ = textureKnown_ = false;
  program_ = ProgramKind::Count;
  material_ = nullptr;
  buffers_ = kNoBuffers;
  opaque_.clear();
  transparent_.clear();
  immVertices_.clear();
  immIndices_.clear();
  // Cleared before Gather, which sets it again if a sky renderer is found; otherwise a renderer
  // from an earlier frame could be read in SetupLighting.
  skyRenderer_ = nullptr;

  const int w = targetWidth(), h = targetHeight();
  frame_.screen = {float(w), float(h), 1.0f / float(w), 1.0f / float(h)};

  Camera* camera = Engine::HasCurrent() ? Camera::main() : nullptr;
  // Without a usable camera the scene is skipped, the target is cleared to black and the overlay
  // is still drawn.
  const bool drawScene = camera && SetupCamera(*camera);
  bool frontFaceClockwise = false;
  if (drawScene) {
    globals_ = &RenderWorld::Current().globals();
    // Has to follow SetupCamera, whose frustum and camera axes it uses, and come before
    // SetupLighting, which reads the sky renderer it finds.
    Gather();
    SetupLighting();
    // A negative determinant means the view itself mirrors the world, which reverses the winding
    // of every triangle on screen.
    frontFaceClockwise = glm::determinant(glm::mat3(view_)) < 0;
    // Opaque: nearest band first, so the depth test turns away the pixels of what lies behind before
    // they are shaded; within a band (distances within a factor of two) by state, to keep switches few.
    for (DrawItem& it : opaque_) it.depthBand = std::ilogb(std::max(it.depth, 1.0f)) / 2;
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
      // `depth` is a squared distance, so halving its binary exponent gives bands in distance: 3
      // units gives 9, exponent 3, band 1; 4 units gives 16, exponent 4, band 2. The queue still
      // outranks the band.
      return std::tie(a.queue, a.depthBand, a.program, a.cull, a.material, a.buffers, a.mesh, a.depth) <
             std::tie(b.queue, b.depthBand, b.program, b.cull, b.material, b.buffers, b.mesh, b.depth);
    });
    // Blending depends on order, so here the farther item goes first and saving state switches
    // counts only between items at equal depth.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      if (a.depth != b.depth) return a.depth > b.depth;
      if (a.material != b.material) return a.material < b.material;
      // A canvas's batches share its distance: they keep the order they were built in.
      return a.firstIndex < b.firstIndex;
    });
  }

  // Under the sky no colour clear is needed (see SkyState).
  static constexpr Color kBlack = Color::Black();
  DeviceBeginFrame(frame_, drawScene ? nullptr : &kBlack, frontFaceClockwise);
  if (drawScene) {
    // Gather has finished with the stream by now. Items refer to it by index offset, so one upload
    // serves them all.
    if (!immIndices_.empty()) {
      DeviceUploadImmediate(immVertices_, immIndices_);
      buffers_ = kNoBuffers;  // the upload bound the stream buffers
    }
    SetState(SkyState());
    BindProgram(ProgramKind::Sky);
    BindBuffers(kSkyBuffers);
    DeviceDrawSky();
    CountDraw(3 * kSkyTriangles);
    DrawItems(opaque_, false);
    // The second pass adds the outline shells once all opaque surfaces are in the depth buffer.
    // The transparent list gets no such pass, so a toon material with a transparent queue has no
    // outline.
    DrawItems(opaque_, true);
    DrawItems(transparent_, false);
  }
  // Outside the scene branch, so menus and splash screens appear without a camera.
  if (overlay && !overlay->Empty()) DrawOverlay(*overlay);
  DeviceEndFrame();
}

bool BatchedRenderBackend::SetupCamera(const Camera& camera) {
  const float aspect = float(targetWidth()) / float(targetHeight());
  view_ = camera.worldToCameraMatrix();
  Mat4 proj;
  if (camera.orthographic) {
    const float hh = camera.orthographicSize, hw = hh * aspect;
    proj = glm::ortho(-hw, hw, -hh, hh, camera.nearClipPlane, camera.farClipPlane);
  } else {
    // Written as a negation so that a NaN plane distance is refused too. A perspective matrix
    // needs a near plane above zero and a far plane beyond it.
    if (!(camera.farClipPlane > camera.nearClipPlane) || camera.nearClipPlane <= 0) return false;
    proj = glm::perspective(camera.fieldOfView * mathf::kDeg2Rad, aspect, camera.nearClipPlane,
                            camera.farClipPlane);
  }
  // Pixels per world unit at unit view depth (perspective) or anywhere (orthographic).
  pixelsPerUnit_ = proj[1][1] * float(targetHeight()) * 0.5f;
  orthographic_ = camera.orthographic;
  frame_.viewProj = proj * view_;
  frame_.invViewProj = glm::inverse(frame_.viewProj);
  cameraPos_ = camera.transform().position();
  // The camera's world axes are the rows of the view rotation. GLM indexes by column first, hence
  // the changing first index.
  cameraRight_ = Vec3(view_[0][0], view_[1][0], view_[2][0]);
  cameraUp_ = Vec3(view_[0][1], view_[1][1], view_[2][1]);
  // Wrapped while still a double: 1250.5 seconds becomes 50.5, and only then is it narrowed to
  // float.
  const double t = std::fmod(Time::timeAsDouble(), kAnimationPeriod);
  frame_.cameraPos = Vec4(cameraPos_, float(t));

  // The six clip planes, each (normal, distance) with the normal pointing inwards.
  const Mat4& m = frame_.viewProj;
  // Picks a row out of a column-major matrix. A point is inside when -w <= x, y, z <= w, so each
  // plane is the fourth row plus or minus one of the others.
  auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  frustum_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  // Unit normals make dot(n, p) + w a true distance. The floor avoids a division by zero for a
  // degenerate matrix.
  for (Vec4& p : frustum_) p /= std::max(glm::length(Vec3(p)), 1e-12f);
  return true;
}

void BatchedRenderBackend::SetupLighting() {
  const Ids& id = PropertyIds();
  const PropertySheet& g = *globals_;
  const RenderSettings& s = RenderWorld::Current().settings();

  // The direction and white colour used when the scene has no active sun.
  Vec3 toSun = glm::normalize(Vec3(-0.4f, 0.8f, -0.45f));
  Vec3 sunColor(1.0f);
  if (const Light* sun = s.sun.Get(); sun && sun->isActiveAndEnabled()) {
    // A light shines along its forward axis, while the shaders are given the direction towards it.
    toSun = -sun->transform().forward();
    sunColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
  }
  frame_.sunDir = Vec4(toSun, 0);
  frame_.sunColor = Vec4(sunColor, 1);
  const Vec3 ambient = Vec3(s.ambientLight.r, s.ambientLight.g, s.ambientLight.b) * s.ambientIntensity;
  // Without a global, shadows get the ambient light plus 35% of the sun, capped at 1 per channel:
  // ambient 0.4 and sun 1.0 give 0.75.
  frame_.shadowColor =
      GlobalVector(g, id.shadowColor, Vec4(glm::min(ambient + sunColor * 0.35f, Vec3(1)), 1));

  // Fog: the game's globals when it sets them, else the scene's settings.
  frame_.fogColor = GlobalVector(g, id.fogColor, ToVec4(s.fogColor));
  const float* start = g.FindFloat(id.linearFogStart);
  const float* depth = g.FindFloat(id.linearFogDepth);
  // Either global alone switches to linear fog, and the missing one comes from the settings. With
  // a scene range of 10 to 50 and only a global start of 20, the result is start 20 and depth 40.
  if (start || depth) {
    frame_.fogParams = {start ? *start : s.fogStartDistance,
                        depth ? *depth : s.fogEndDistance - s.fogStartDistance,
                        GlobalFloat(g, id.linearFogPow, 1.0f), 1};
  } else if (s.fog) {
    switch (s.fogMode) {
      // The last component carries the mode: 0 none, 1 linear, 2 exponential, 3 exponential
      // squared. Linear modes put start and depth in the first two, the exponential ones only a
      // density in the first.
      case FogMode::Linear:
        frame_.fogParams = {s.fogStartDistance, s.fogEndDistance - s.fogStartDistance, 1, 1};
        break;
      case FogMode::Exponential:
        frame_.fogParams = {s.fogDensity, 0, 1, 2};
        break;
      case FogMode::ExponentialSquared:
        frame_.fogParams = {s.fogDensity, 0, 1, 3};
        break;
    }
  } else {
    frame_.fogParams = {0, 0, 1, 0};
  }
  const float vDepth = GlobalFloat(g, id.verticalFogDepth, 0);
  // The last component is the on switch: a depth of zero or less, which is also the default, turns
  // vertical fog off.
  frame_.verticalFog = {GlobalFloat(g, id.verticalFogStartHeight, 0), vDepth,
                        GlobalFloat(g, id.verticalFogBlend, 1), vDepth > 0 ? 1.0f : 0.0f};

  // Sky: a renderer with the sky shader sets it with its material, else the globals and settings do.
  if (skyRenderer_) {
    frame_.skyColor = skyRenderer_->ResolveVector(id.topColor);
    frame_.horizonColor = skyRenderer_->ResolveVector(id.horizonColor);
    frame_.groundColor = skyRenderer_->ResolveVector(id.bottomColor);
    // Horizon length and shift come from the globals even when a sky material supplies the
    // colours. The exponent is kept above zero.
    frame_.skyParams = {GlobalFloat(g, id.horizonLength, 0.35f), GlobalFloat(g, id.horizonShift, 0),
                        std::max(skyRenderer_->ResolveFloat(id.exponent), 1e-3f), 0};
  } else {
    frame_.skyColor = GlobalVector(g, id.skyColor, ToVec4(s.skyTopColor));
    frame_.horizonColor = GlobalVector(g, id.horizonColor, ToVec4(s.skyHorizonColor));
    frame_.groundColor = ToVec4(s.skyBottomColor);
    frame_.skyParams = {GlobalFloat(g, id.horizonLength, 0.35f), GlobalFloat(g, id.horizonShift, 0), 1, 0};
  }
  frame_.worldAnchor = GlobalVector(g, id.worldAnchorPos, Vec4(0));
}

void BatchedRenderBackend::Gather() {
  for (Renderer* r : RenderWorld::Current().renderers()) {
    // The concrete type decides how a renderer is gathered; one that is none of these three is
    // passed over.
    if (const auto* line = dynamic_cast<const LineRenderer*>(r)) {
      GatherLine(*line);
    } else if (const auto* mesh = dynamic_cast<const MeshRenderer*>(r)) {
      GatherMesh(*r, mesh->mesh);
    } else if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(r)) {
      GatherMesh(*r, skinned->mesh);
    }
  }
  GatherParticles();
  GatherWorldUi(RenderWorld::Current().worldUi());
}

bool BatchedRenderBackend::Visible(const Vec3& center, const Vec3& extents) const {
  for (const Vec4& p : frustum_) {
    const Vec3 n(p);
    // The right side is how far the box reaches along the normal. With normal (1,0,0), w 0 and an
    // x extent of 2, a centre at x = -1.5 is kept and one at -2.5 is rejected. A box outside near
    // a corner of the frustum may still pass, which costs a draw but loses nothing.
    if (glm::dot(n, center) + p.w < -glm::dot(extents, glm::abs(n))) return false;
  }
  return true;
}

void BatchedRenderBackend::GatherMesh(const Renderer& r, const MeshSource& source) {
  const Material* material = r.renderMaterial(0);
  if (!material || !material->shader()) return;
  const ShaderBinding& binding = BindingFor(material->shader());
  if (binding.program == ProgramKind::Sky) {
    // The first sky renderer found supplies the sky; others are ignored. None of them becomes a
    // draw item, since RenderFrame draws the sky itself.
    if (!skyRenderer_) skyRenderer_ = &r;
    return;
  }
  const uint32_t mesh = MeshFor(source);
  // Taken after MeshFor, which may add to meshes_ and so move the records.
  const MeshRecord& rec = meshes_[mesh];
  if (!rec.valid) return;

  const Mat4& model = r.transform().localToWorldMatrix();
  Vec3 lo = rec.boundsMin, hi = rec.boundsMax;
  // Bounds set on the renderer replace those measured from the mesh; a zero size means none were
  // set.
  if (r.localBounds.size != Vec3(0)) {
    lo = r.localBounds.min();
    hi = r.localBounds.max();
  }
  const glm::mat3 linear(model);
  const Vec3 center = Vec3(model * Vec4((lo + hi) * 0.5f, 1));
  const Vec3 half = (hi - lo) * 0.5f;
  // The world-aligned box around the transformed one: taking absolute values adds up each axis's
  // reach. Half sizes (1, 2, 3) turned 90 degrees about z become (2, 1, 3).
  const Vec3 extents =
      glm::abs(linear[0]) * half.x + glm::abs(linear[1]) * half.y + glm::abs(linear[2]) * half.z;
  if (!Visible(center, extents)) {
    ++stats_.culledRenderers;
    return;
  }
  ++stats_.visibleRenderers;

  const int queue = material->renderQueue();
  DrawItem& it = (queue < kFirstTransparentQueue ? opaque_ : transparent_).emplace_back();
  it.material = material;
  it.renderer = &r;
  // Only the address is kept, so the matrix must stay where it is until DrawItems has run.
  it.model = &model;
  // Keeps normals perpendicular to the surface under uneven scaling, which the plain matrix would
  // not.
  it.normalMatrix = glm::inverseTranspose(linear);
  const Vec3 toCamera = center - cameraPos_;
  // Squared distance is enough for ordering and saves a square root; the depth bands in
  // RenderFrame rely on it being squared.
  it.depth = glm::dot(toCamera, toCamera);
  it.queue = queue;
  it.sortingOrder = r.sortingOrder;
  it.mesh = mesh;
  it.buffers = rec.page;
  it.firstIndex = rec.firstIndex;
  it.indexCount = rec.indexCount;
  it.program = binding.program;
  it.blend = material->shader()->blend();
  it.depthWrite = material->shader()->zWrite();
  // A mirroring transform reverses the winding, so the other side has to be culled or the mesh
  // would show its inside.
  it.cull = glm::determinant(linear) < 0 ? Flip(binding.cull) : binding.cull;
  if (it.program == ProgramKind::Toon) {
    // An outline thinner than half a pixel would only flicker in and out; it is left out.
    const float thickness = r.ResolveFloat(PropertyIds().outlineThickness);
    // Perspective shrinks the outline with depth along the view axis, which is negative z in view
    // space. With 935 pixels per unit, a thickness of 0.005 at depth 10 is about 0.47 pixels and
    // is dropped.
    const float viewDepth = orthographic_ ? 1.0f : std::max(-(view_ * Vec4(center, 1)).z, 1e-3f);
    it.outlineThickness = thickness * pixelsPerUnit_ / viewDepth >= kMinOutlinePixels ? thickness : 0.0f;
  }
}

void BatchedRenderBackend::GatherLine(const LineRenderer& line) {
  const int n = line.positionCount();
  // A single point has no direction, and v below would divide by zero.
  if (n < 2) return;
  const float halfWidth = line.width * 0.5f;
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int i = 0; i < n; ++i) {
    const Vec3 p = line.GetWorldPosition(i);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Widened by half the line's width so that a line just outside the view is kept while its edge
  // still shows.
  const Vec3 center = (lo + hi) * 0.5f, extents = (hi - lo) * 0.5f + Vec3(halfWidth);
  if (!Visible(center, extents)) {
    ++stats_.culledRenderers;
    return;
  }
  ++stats_.visibleRenderers;

  const Material* material = line.renderMaterial(0);
  const uint32_t base = uint32_t(immVertices_.size());
  const uint32_t first = uint32_t(immIndices_.size());
  const uint32_t color = PackRGBA8(line.color);
  // Two points cannot form a ring; closing them would draw the same segment twice.
  const bool loop = line.loop && n > 2;
  for (int i = 0; i < n; ++i) {
    const Vec3 p = line.GetWorldPosition(i);
    // The direction at a point runs from its previous neighbour to its next, which bends the
    // ribbon smoothly at corners. Open ends use the point itself as the missing neighbour; a loop
    // wraps round.
    const int prevIndex = i > 0 ? i - 1 : (loop ? n - 1 : i);
    const int nextIndex = i + 1 < n ? i + 1 : (loop ? 0 : i);
    Vec3 tangent = line.GetWorldPosition(nextIndex) - line.GetWorldPosition(prevIndex);
    // Perpendicular to both the line and the direction to the camera, so the ribbon turns its flat
    // side to the viewer. A segment pointing straight at the camera, or repeated points, give no
    // usable side, and the camera's up axis stands in.
    Vec3 side = glm::cross(tangent, cameraPos_ - p);
    const float len = glm::length(side);
    side = len > 1e-6f ? side * (halfWidth / len) : cameraUp_ * halfWidth;
    const float v = float(i) / float(n - 1);
    immVertices_.push_back({p - side, color, {0, v}});
    immVertices_.push_back({p + side, color, {1, v}});
  }
  const int segments = loop ? n : n - 1;
  for (int s = 0; s < segments; ++s) {
    // Each point owns two consecutive vertices. In a loop of three points the last segment joins
    // vertices 4 and 5 back to 0 and 1, thanks to the modulo; an open line stops one segment
    // earlier.
    const uint32_t a = base + uint32_t(2 * s), c = base + uint32_t(2 * ((s + 1) % n));
    for (uint32_t idx : {a, c, a + 1, a + 1, c, c + 1}) immIndices_.push_back(idx);
  }

  // A line without a material is drawn as a transparent, alpha-blended one that does not write
  // depth.
  const int queue = material ? material->renderQueue() : render_queue::kTransparent;
  DrawItem& it = (queue < kFirstTransparentQueue ? opaque_ : transparent_).emplace_back();
  it.material = material;
  it.renderer = &line;
  const Vec3 toCamera = center - cameraPos_;
  it.depth = glm::dot(toCamera, toCamera);
  it.queue = queue;
  it.sortingOrder = line.sortingOrder;
  it.buffers = kImmediateBuffers;
  it.firstIndex = first;
  it.indexCount = uint32_t(immIndices_.size()) - first;
  it.program = ProgramKind::Particle;
  it.blend = material && material->shader() ? material->shader()->blend() : BlendMode::AlphaBlend;
  it.depthWrite = material && material->shader() ? material->shader()->zWrite() : false;
  it.cull = CullMode::None;
  it.immediate = true;
  it.texture = kNoTexture;
}

// Lets particles move on in a frame that is not drawn; a drawn frame steps them through
// GatherParticles.
void BatchedRenderBackend::AdvanceParticles() {
  StepParticles();
}

void BatchedRenderBackend::StepParticles() {
  Engine& engine = Engine::Current();
  // Particles belong to one engine instance. When another becomes current the pool is emptied, so
  // none carry over.
  if (particleEngine_ != &engine) {
    particles_.Reset();
    particleEngine_ = &engine;
  }
  // Without the module the pool is updated with an empty list of systems.
  const ParticleModule* module = engine.FindModule<ParticleModule>();
  // Once a frame however often it is asked: a frame both advanced and drawn steps once.
  particles_.Update(module ? module->activeSystems() : std::span<ParticleSystem* const>(),
                    Time::frameCount());
}

void BatchedRenderBackend::GatherParticles() {
  StepParticles();

  const auto& emitters = particles_.emitters();
  for (int e = 0; e < ParticlePool::kMaxEmitters; ++e) {
    if (!emitters[size_t(e)].used || emitters[size_t(e)].count == 0) continue;
    const ParticleSystem* system = emitters[size_t(e)].system.Get();
    // The system may have been destroyed while its emitter slot is still in use; such a slot is
    // not drawn.
    if (!system) continue;
    const uint32_t first = uint32_t(immIndices_.size());
    for (const ParticlePool::Particle& p : particles_.particles(e)) {
      const float s = p.size * 0.5f;
      // Built from the camera's own axes, so each quad faces the screen whatever the particle's
      // position.
      const Vec3 r = cameraRight_ * s, u = cameraUp_ * s;
      const uint32_t color = PackRGBA8(p.color);
      const uint32_t base = uint32_t(immVertices_.size());
      immVertices_.push_back({p.position - r - u, color, {0, 0}});
      immVertices_.push_back({p.position + r - u, color, {1, 0}});
      immVertices_.push_back({p.position + r + u, color, {1, 1}});
      immVertices_.push_back({p.position - r + u, color, {0, 1}});
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) immIndices_.push_back(base + i);
    }
    stats_.particles += int(emitters[size_t(e)].count);

    const Material* material = system->material.Get();
    const Shader* shader = material ? material->shader() : nullptr;
    const int queue = material ? material->renderQueue() : render_queue::kTransparent;
    DrawItem& it = (queue < kFirstTransparentQueue ? opaque_ : transparent_).emplace_back();
    it.material = material;
    const Vec3 toCamera = system->transform().position() - cameraPos_;
    // The whole system sorts as one item by its transform's position. Its particles are not sorted
    // among themselves.
    it.depth = glm::dot(toCamera, toCamera);
    it.queue = queue;
    it.buffers = kImmediateBuffers;
    it.firstIndex = first;
    it.indexCount = uint32_t(immIndices_.size()) - first;
    it.program = ProgramKind::Particle;
    it.blend = shader ? shader->blend() : BlendMode::AlphaBlend;
    it.depthWrite = shader ? shader->zWrite() : false;
    it.cull = CullMode::None;
    it.immediate = true;
    const std::string* name = material ? material->values().FindTexture(PropertyIds().mainTex) : nullptr;
    static const std::string kParticleTexture = "particle";
    // A missing or empty name falls back to the built-in name; if no texture is registered under
    // the result, the item has none.
    it.texture = FindTexture(name && !name->empty() ? *name : kParticleTexture);
  }
}

void BatchedRenderBackend::GatherWorldUi(const WorldDrawList& list) {
  for (const WorldPanel& panel : list.panels) {
    if (panel.batchCount == 0) continue;
    if (!Visible(panel.center, panel.extents)) {
      ++stats_.culledRenderers;
      continue;
    }
    ++stats_.visibleRenderers;
    const Vec3 toCamera = panel.center - cameraPos_;
    // One depth for the whole panel, so its batches tie in the sort and the first index keeps them
    // in order.
    const float depth = glm::dot(toCamera, toCamera);
    for (uint32_t b = panel.firstBatch; b < panel.firstBatch + panel.batchCount; ++b) {
      const WorldBatch& batch = list.batches[b];
      if (batch.indexCount == 0) continue;
      // The canvas's vertices this batch reaches, copied into the frame's stream with its indices.
      uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
      for (uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; ++i) {
        // Example: indices 100 to 103 with 8 vertices already in the stream give lo 100, hi 103
        // and base 8, so they are copied as 8 to 11. Unused vertices between lo and hi come along
        // too.
        lo = std::min(lo, list.indices[i]);
        hi = std::max(hi, list.indices[i]);
      }
      const uint32_t base = uint32_t(immVertices_.size());
      const uint32_t first = uint32_t(immIndices_.size());
      immVertices_.insert(immVertices_.end(), list.vertices.begin() + lo, list.vertices.begin() + hi + 1);
      for (uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; ++i)
        immIndices_.push_back(list.indices[i] - lo + base);

      DrawItem& it = transparent_.emplace_back();
      it.depth = depth;
      it.queue = render_queue::kTransparent;
      it.sortingOrder = panel.sortingOrder;
      it.buffers = kImmediateBuffers;
      it.firstIndex = first;
      it.indexCount = batch.indexCount;
      // The particle program is the UI's look in the world: vertex colour times texture, blended.
      it.program = ProgramKind::Particle;
      it.blend = BlendMode::AlphaBlend;
      it.depthWrite = false;
      it.cull = CullMode::None;
      it.immediate = true;
      it.texture = batch.texture;
    }
  }
}

// The answer is cached by shader pointer, so names are compared, and the warning for an unknown
// shader is logged, only on its first use.
const BatchedRenderBackend::ShaderBinding& BatchedRenderBackend::BindingFor(const Shader* shader) {
  for (const ShaderBinding& b : shaderBindings_)
    if (b.shader == shader) return b;
  struct Known {
    const char* name;
    ProgramKind program;
    CullMode cull;
  };
  static constexpr Known kKnown[] = {
      {"Shader Graphs/Toon-v4", ProgramKind::Toon, CullMode::Back},
      {"Shader Graphs/Toon-v4-Transparent", ProgramKind::ToonTransparent, CullMode::Back},
      {"Unlit/Color", ProgramKind::Unlit, CullMode::Back},
      {"Sky", ProgramKind::Sky, CullMode::None},
      {"Water", ProgramKind::Water, CullMode::Back},
      {"Particles", ProgramKind::Particle, CullMode::None},
  };
  for (const Known& k : kKnown)
    if (shader->name() == k.name)
      return shaderBindings_.emplace_back(ShaderBinding{shader, k.program, k.cull});
  // An unknown shader is still drawn, and its own blend mode picks which toon program stands in.
  const bool transparent = shader->blend() != BlendMode::Opaque;
  LogWarning("Renderer: shader '" + shader->name() + "' has no program of its own; drawing it as " +
             (transparent ? "transparent toon" : "toon"));
  return shaderBindings_.emplace_back(
      ShaderBinding{shader, transparent ? ProgramKind::ToonTransparent : ProgramKind::Toon, CullMode::Back});
}

TextureHandle BatchedRenderBackend::MaterialTexture(const Material* material, ProgramKind program) const {
  // Lines and world UI may come without a material; immediate items bring their own texture and
  // ignore this result.
  if (!material) return kNoTexture;
  const Ids& id = PropertyIds();
  const PropertySheet& v = material->values();
  if (program == ProgramKind::Toon || program == ProgramKind::ToonTransparent) {
    // The toon shaders read "_tex"; older materials name their texture "_mainTex".
    if (const std::string* name = v.FindTexture(id.tex); name && !name->empty() && *name != "white")
      return FindTexture(*name);
    // Reached when "_tex" is unset, empty or "white", the last being treated as no texture at all.
    if (const std::string* name = v.FindTexture(id.mainTex)) return FindTexture(*name);
    return kNoTexture;
  }
  if (program == ProgramKind::Particle)
    if (const std::string* name = v.FindTexture(id.mainTex)) return FindTexture(*name);
  return kNoTexture;
}

// ---------------------------------------------------------------- meshes

uint32_t BatchedRenderBackend::MeshFor(const MeshSource& source) {
  if (auto it = meshIndex_.find(source); it != meshIndex_.end()) return it->second;
  const auto index = uint32_t(meshes_.size());
  // The record is registered before the mesh is built. A failed build leaves it not valid, so the
  // source is neither tried nor warned about again, and GatherMesh skips it.
  meshes_.emplace_back();
  meshIndex_.emplace(source, index);

  const std::string what = source.shape == MeshShape::Asset ? "mesh '" + source.asset + "'"
                                                            : std::string("shape ") + ShapeName(source.shape);
  MeshData data;
  if (!provider_ || !provider_(source, data)) {
    LogWarning("Renderer: no mesh could be built for " + what + "; renderers using it draw nothing");
    return index;
  }
  const size_t n = data.positions.size();
  // An attribute may be absent, but one that is present must have a value for every vertex, since
  // the copy below indexes them in step.
  auto fits = [n](size_t size) { return size == 0 || size == n; };
  const bool sizesOk = fits(data.normals.size()) && fits(data.smoothNormals.size()) &&
                       fits(data.colors.size()) && fits(data.uvs.size());
  // Whole triangles only, and no index past the last vertex: the loops below use these indices
  // unchecked.
  const bool indicesOk = data.indices.size() % 3 == 0 && std::all_of(data.indices.begin(), data.indices.end(),
                                                                     [n](uint32_t i) { return i < n; });
  if (n == 0 || data.indices.empty() || !sizesOk || !indicesOk) {
    LogWarning("Renderer: the mesh built for " + what +
               " is empty or malformed; renderers using it draw nothing");
    return index;
  }

  if (data.normals.empty()) {
    data.normals.assign(n, Vec3(0));
    for (size_t t = 0; t < data.indices.size(); t += 3) {
      const uint32_t a = data.indices[t], b = data.indices[t + 1], c = data.indices[t + 2];
      // Left unnormalised: its length is twice the triangle's area, so larger faces weigh more in
      // the normal of a shared vertex.
      const Vec3 face =
          glm::cross(data.positions[b] - data.positions[a], data.positions[c] - data.positions[a]);
      data.normals[a] += face;
      data.normals[b] += face;
      data.normals[c] += face;
    }
    for (Vec3& nrm : data.normals) {
      const float len = glm::length(nrm);
      // A vertex used by no triangle, or only by degenerate ones, gets an upward normal instead of
      // a division by zero.
      nrm = len > 1e-12f ? nrm / len : Vec3(0, 1, 0);
    }
  }

  if (data.smoothNormals.empty()) {
    // Welded normals: the distinct normals meeting at one position, summed, so the outline shell
    // of a flat-shaded mesh stays closed at its edges.
    std::map<std::tuple<float, float, float>, std::vector<Vec3>> welded;
    for (size_t i = 0; i < n; ++i) {
      const Vec3& p = data.positions[i];
      std::vector<Vec3>& list = welded[{p.x, p.y, p.z}];
      const Vec3& nrm = data.normals[i];
      // Normals within about 2.5 degrees count as one, so a face split into several triangles is
      // not counted several times. At a cube's corner the three face normals remain and give an
      // even diagonal, about (0.58, 0.58, 0.58).
      if (std::none_of(list.begin(), list.end(), [&nrm](const Vec3& o) { return glm::dot(o, nrm) > 0.999f; }))
        list.push_back(nrm);
    }
    data.smoothNormals.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const Vec3& p = data.positions[i];
      Vec3 sum(0);
      for (const Vec3& o : welded[{p.x, p.y, p.z}]) sum += o;
      const float len = glm::length(sum);
      // Opposite normals, as on a two-sided sheet, cancel out; the vertex then keeps its own
      // normal.
      data.smoothNormals[i] = len > 1e-6f ? sum / len : data.normals[i];
    }
  }

  MeshRecord& rec = meshes_[index];
  rec.boundsMin = Vec3(std::numeric_limits<float>::max());
  rec.boundsMax = Vec3(-std::numeric_limits<float>::max());
  uploadScratch_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec3& p = data.positions[i];
    uploadScratch_[i] = {p, data.normals[i], data.smoothNormals[i],
                         data.colors.empty() ? PackRGBA8(255, 255, 255) : PackRGBA8(data.colors[i]),
                         data.uvs.empty() ? Vec2(0) : data.uvs[i]};
    rec.boundsMin = glm::min(rec.boundsMin, p);
    rec.boundsMax = glm::max(rec.boundsMax, p);
  }
  const auto vertices = uint32_t(n), indices = uint32_t(data.indices.size());
  // Meshes are packed into large shared buffers so that neighbours draw without rebinding. Only
  // the last page is tried, and a mesh larger than the standard page gets one of its own size.
  if (pages_.empty() || pages_.back().vertices + vertices > pages_.back().vertexCapacity ||
      pages_.back().indices + indices > pages_.back().indexCapacity)
    pages_.push_back({std::max(kPageVertices, vertices), std::max(kPageIndices, indices), 0, 0});
  Page& page = pages_.back();
  indexScratch_.resize(indices);
  // Indices are stored relative to the page: with 1000 vertices already there, index 5 becomes
  // 1005.
  for (uint32_t i = 0; i < indices; ++i) indexScratch_[i] = data.indices[i] + page.vertices;
  rec.page = uint32_t(pages_.size() - 1);
  rec.firstIndex = page.indices;
  rec.indexCount = indices;
  rec.valid = true;
  DeviceUploadMesh(rec.page, page.vertexCapacity, page.indexCapacity, page.vertices, uploadScratch_,
                   page.indices, indexScratch_);
  // Advanced only after the upload, which needs the old counts as its offsets.
  page.vertices += vertices;
  page.indices += indices;
  return index;
}

// ---------------------------------------------------------------- playing the sorted frame

void BatchedRenderBackend::SetState(const PipelineState& s) {
  if (stateKnown_ && s == state_) return;
  DeviceSetState(s);
  state_ = s;
  stateKnown_ = true;
  ++stats_.stateChanges;
}

void BatchedRenderBackend::BindProgram(ProgramKind p) {
  if (p == program_) return;
  DeviceBindProgram(p);
  program_ = p;
  // Material values are set per program, so the same material has to be bound again after a
  // switch.
  materialKnown_ = false;
  ++stats_.programBinds;
  ++stats_.stateChanges;
}

void BatchedRenderBackend::BindMaterial(ProgramKind p, const Material* m) {
  if (materialKnown_ && m == material_) return;
  // globals_ is set only when a scene is drawn, so this must not be reached from the overlay.
  DeviceBindMaterial(p, m, *globals_);
  material_ = m;
  materialKnown_ = true;
  // Resolved once per material bind; DrawItems reads it for the meshes that follow.
  materialTexture_ = MaterialTexture(m, p);
  ++stats_.materialBinds;
  ++stats_.stateChanges;
}

void BatchedRenderBackend::BindTexture(TextureHandle t) {
  if (textureKnown_ && t == texture_) return;
  DeviceBindTexture(t);
  texture_ = t;
  textureKnown_ = true;
  ++stats_.textureBinds;
  ++stats_.stateChanges;
}

void BatchedRenderBackend::BindBuffers(uint32_t buffers) {
  if (buffers == buffers_) return;
  DeviceBindBuffers(buffers);
  buffers_ = buffers;
  ++stats_.meshBinds;
  ++stats_.stateChanges;
}

void BatchedRenderBackend::CountDraw(uint32_t indexCount) {
  ++stats_.drawCalls;
  stats_.triangles += int(indexCount / 3);
}

void BatchedRenderBackend::DrawItems(std::span<const DrawItem> items, bool outline) {
  for (const DrawItem& it : items) {
    // The outline pass goes over the same sorted list and skips what has no shell, including
    // outlines GatherMesh found too thin.
    if (outline && (it.program != ProgramKind::Toon || it.outlineThickness <= 0)) continue;
    const ProgramKind program = outline ? ProgramKind::Outline : it.program;
    PipelineState s;
    s.blend = outline ? BlendMode::Opaque : it.blend;
    s.depthWrite = outline || it.depthWrite;
    // The shell shows only its inside: cull the faces the visible mesh keeps.
    s.cull = outline ? Flip(it.cull) : it.cull;
    SetState(s);
    // The program comes before the material, because switching it forgets the material, and the
    // material before the texture, because binding it finds materialTexture_.
    BindProgram(program);
    BindMaterial(program, it.material);
    if (program == ProgramKind::Toon || program == ProgramKind::ToonTransparent ||
        program == ProgramKind::Particle)
      BindTexture(it.immediate ? it.texture : materialTexture_);
    BindBuffers(it.buffers);
    const PropertySheet* block = nullptr;
    // Particle and world UI items have no renderer and therefore no per-renderer overrides. The
    // scratch block is reused, so its values hold only until the next item.
    if (it.renderer && it.renderer->HasPropertyBlock()) {
      it.renderer->GetPropertyBlock(blockScratch_);
      block = &blockScratch_.values();
    }
    DeviceDraw(it, block);
    CountDraw(it.indexCount);
  }
}

void BatchedRenderBackend::DrawOverlay(const DrawList2D& list) {
  DeviceUploadOverlay(list);
  // The upload binds the overlay's buffers itself, so the remembered ones no longer hold.
  buffers_ = kNoBuffers;
  PipelineState s;
  s.blend = BlendMode::AlphaBlend;
  // The overlay lies over the scene in list order, so it neither tests nor writes depth.
  s.depthTest = s.depthWrite = false;
  s.cull = CullMode::None;
  BindProgram(ProgramKind::Overlay);
  BindBuffers(kOverlayBuffers);
  for (const Batch2D& b : list.batches) {
    if (b.indexCount == 0) continue;
    // Clipping is the one state that changes between batches, so SetState reaches the device only
    // when it flips.
    s.scissor = b.clipped;
    SetState(s);
    BindTexture(b.texture);
    DeviceDrawOverlay(b);
    CountDraw(b.indexCount);
  }
}

}  // namespace engine
