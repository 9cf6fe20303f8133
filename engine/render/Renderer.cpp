/*
 * Works out which material and property values a renderer draws with, and keeps enabled renderers
 * listed in RenderWorld. OnEnable fills empty shared slots from the content's assets and joins the
 * list; OnDisable and the destructor leave it. A slot's private copy is made lazily and stays tied
 * to the shared material it came from, so a changed slot stops using it. The rest passes mesh,
 * skinned mesh and line fields to a FieldVisitor, checks mesh ranges and guards indexed access.
 */
#include "engine/render/Renderer.h"

#include "engine/render/MaterialAsset.h"

#include "engine/core/FieldChecks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/mesh/ShapeBuilders.h"
#include "engine/render/mesh/ShapeRegistry.h"

namespace engine {

// ---------------------------------------------------------------- Renderer

Renderer::~Renderer() {
  // A renderer can outlive the engine, and then there is no list or library left to tell.
  if (!Engine::HasCurrent()) return;
  Engine& e = Engine::Current();
  // Harmless after OnDisable: Remove ignores a renderer whose index is already cleared.
  if (RenderWorld* world = e.FindModule<RenderWorld>()) world->Remove(this);
  if (MaterialLibrary* library = e.FindModule<MaterialLibrary>())
    for (Instance& in : instances_)
      if (Material* m = in.copy.Get()) library->Destroy(m);
}

Material* Renderer::sharedMaterial() const {
  return sharedMaterials_.empty() ? nullptr : sharedMaterials_[0].Get();
}

void Renderer::SetSharedMaterial(Material* material) {
  if (sharedMaterials_.empty()) sharedMaterials_.resize(1);
  sharedMaterials_[0] = material;
  DropInstance(0);
}

// Copies are dropped for the old slots first, so a shorter new list leaves only empty entries past
// its end.
void Renderer::SetSharedMaterials(std::vector<Ref<Material>> materials) {
  for (size_t i = 0; i < instances_.size(); ++i) DropInstance(i);
  sharedMaterials_ = std::move(materials);
}

void Renderer::DropInstance(size_t slot) {
  if (slot >= instances_.size()) return;
  if (Material* m = instances_[slot].copy.Get()) DestroyMaterial(m);
  instances_[slot] = {};
}

Material* Renderer::material(size_t slot) {
  if (slot >= sharedMaterials_.size()) return nullptr;
  if (instances_.size() < sharedMaterials_.size()) instances_.resize(sharedMaterials_.size());
  Instance& in = instances_[slot];
  const Ref<Material>& shared = sharedMaterials_[slot];
  Material* copy = in.copy.Get();
  // The source is compared because the shared slot can also change without a setter, through
  // Fields; a copy of the former material is then replaced.
  if (copy && !copy->destroyPending() && in.source == shared) return copy;
  DropInstance(slot);
  Material* source = shared.Get();
  if (!source) return nullptr;
  copy = Material::Create(*source);
  copy->name = source->name + " (Instance)";
  in.copy = copy;
  in.source = source;
  return copy;
}

bool Renderer::hasMaterialInstance(size_t slot) const {
  // The copy is tested first: entries left past the end of a shortened shared list are empty, so
  // the shared list is not indexed there.
  return slot < instances_.size() && instances_[slot].copy &&
         instances_[slot].source == sharedMaterials_[slot];
}

// Never creates a copy, unlike material(), so asking what a slot draws with leaves it shared.
Material* Renderer::renderMaterial(size_t slot) const {
  if (slot >= sharedMaterials_.size()) return nullptr;
  if (hasMaterialInstance(slot)) return instances_[slot].copy.Get();
  return sharedMaterials_[slot].Get();
}

float Renderer::ResolveFloat(int id, size_t slot) const {
  // Pointers are tested, not values, so an override of 0 still wins over a material's 0.7.
  if (const float* v = block_.values().FindFloat(id)) return *v;
  if (const Material* m = renderMaterial(slot))
    if (const float* v = m->values().FindFloat(id)) return *v;
  if (const RenderWorld* world = Engine::Current().FindModule<RenderWorld>())
    if (const float* v = world->globals().FindFloat(id)) return *v;
  return 0.0f;
}

Vec4 Renderer::ResolveVector(int id, size_t slot) const {
  if (const Vec4* v = block_.values().FindVector(id)) return *v;
  if (const Material* m = renderMaterial(slot))
    if (const Vec4* v = m->values().FindVector(id)) return *v;
  if (const RenderWorld* world = Engine::Current().FindModule<RenderWorld>())
    if (const Vec4* v = world->globals().FindVector(id)) return *v;
  return Vec4(0, 0, 0, 0);
}

// Transforms all eight corners, since rotation can make any of them the extreme: a unit cube
// turned 45 degrees about y gets a box about 1.41 wide in x and z.
Bounds Renderer::bounds() const {
  const Mat4& m = transform().localToWorldMatrix();
  Vec3 lo = localBounds.min(), hi = localBounds.max();
  // Starts inside out so the first corner replaces both ends; the lowest float is -max(), as min()
  // is the smallest positive one.
  Vec3 wmin(std::numeric_limits<float>::max()), wmax(-std::numeric_limits<float>::max());
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the sides: i = 5 takes hi.x, lo.y, hi.z.
    Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vec3 w = Vec3(m * Vec4(corner, 1));
    wmin = glm::min(wmin, w);
    wmax = glm::max(wmax, w);
  }
  return {(wmin + wmax) * 0.5f, wmax - wmin};
}

void Renderer::Fields(FieldVisitor& v) {
  v("materials", materials);
  v("sharedMaterials", sharedMaterials_);
  v("localBounds", localBounds);
  v("castShadows", castShadows);
  v("receiveShadows", receiveShadows);
  v("sortingOrder", sortingOrder);
}

void Renderer::OnEnable() {
  for (size_t i = 0; i < materials.size(); ++i) {
    // A slot already filled is kept, so enabling again does not undo a material set from code.
    if (i < sharedMaterials_.size() && sharedMaterials_[i]) continue;
    MaterialAsset* asset = materials[i].Get();
    if (!asset) continue;
    if (sharedMaterials_.size() <= i) sharedMaterials_.resize(i + 1);
    sharedMaterials_[i] = asset->Get();
  }
  RenderWorld::Current().Add(this);
}
void Renderer::OnDisable() {
  RenderWorld::Current().Remove(this);
}

// ---------------------------------------------------------------- RenderWorld

void RenderWorld::Add(Renderer* r) {
  // An index of -1 means not listed; adding twice would leave a stale entry behind.
  if (r->worldIndex_ != static_cast<size_t>(-1)) return;
  r->worldIndex_ = renderers_.size();
  renderers_.push_back(r);
}

void RenderWorld::Remove(Renderer* r) {
  size_t i = r->worldIndex_;
  if (i == static_cast<size_t>(-1) || i >= renderers_.size() || renderers_[i] != r) return;
  // The last renderer fills the gap, so removal needs no search but changes the order: taking A
  // from [A, B, C] leaves [C, B] with C at index 0.
  renderers_[i] = renderers_.back();
  renderers_[i]->worldIndex_ = i;
  renderers_.pop_back();
  // Must come last: when r is itself the last entry, the index written for the moved renderer is
  // r's own.
  r->worldIndex_ = static_cast<size_t>(-1);
}

// ---------------------------------------------------------------- mesh renderers

void MeshSource::Fields(FieldVisitor& v) {
  const ShapeRegistry& shapes = ShapeRegistry::Get();
  v("shape", shape);
  v("asset", asset);
  v("size", size);
  v("segments", segments);
  v("rows", rows);
  v("seed", seed);
  v("colors", colors);
  // The parameters registered so far, by their names.
  for (int slot = 0; slot < shapes.parameterCount(); ++slot) {
    // Goes through a local so the visitor can read or write it; handing back an untouched default
    // keeps the slot unset and the cache key unchanged.
    float value = Parameter(slot);
    v(shapes.Parameter(slot)->name.c_str(), value);
    SetParameter(slot, value);
  }
  v("twoSided", twoSided);
  v("part", part);
}

void MeshSource::CheckFields(std::vector<FieldProblem>& problems, const std::string& prefix) const {
  CheckSides(problems, prefix + "size", size, 0, kMaxContentLength);
  CheckCount(problems, prefix + "segments", segments, 1, shapes::kMaxCount);
  CheckCount(problems, prefix + "rows", rows, 0, shapes::kMaxCount);  // 0: the shape's own
}

void MeshRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  v("mesh", mesh);
}

void MeshRenderer::CheckFields(std::vector<FieldProblem>& problems) const {
  mesh.CheckFields(problems, "mesh.");
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  // Tested before the cast, which would turn -1 into a huge index and a huge resize.
  if (index < 0) {
    LogWarning("SetBlendShapeWeight: negative blend shape index on '" + gameObject().Path() + "'");
    return;
  }
  auto i = static_cast<size_t>(index);
  // Skipped indices read as zero: setting index 3 on an empty list makes four weights, the first
  // three 0.
  if (i >= blendShapeWeights_.size()) blendShapeWeights_.resize(i + 1, 0.0f);
  blendShapeWeights_[i] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= blendShapeWeights_.size()) return 0.0f;
  return blendShapeWeights_[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  v("mesh", mesh);
  v("rootBone", rootBone);
  v("blendShapeWeights", blendShapeWeights_);
}

void SkinnedMeshRenderer::CheckFields(std::vector<FieldProblem>& problems) const {
  mesh.CheckFields(problems, "mesh.");
}

// ---------------------------------------------------------------- LineRenderer

void LineRenderer::SetPosition(int index, const Vec3& p) {
  // Unlike blend shape weights, the line does not grow here; positions must be sized beforehand.
  if (index < 0 || index >= positionCount()) {
    LogWarning("LineRenderer.SetPosition: index " + std::to_string(index) + " is outside the " +
               std::to_string(positionCount()) + " positions of '" + gameObject().Path() + "'");
    return;
  }
  positions[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetWorldPosition(int index) const {
  // An index outside the line gives the world origin without a warning, even for a line in local
  // space.
  if (index < 0 || index >= positionCount()) return Vec3(0, 0, 0);
  const Vec3& p = positions[static_cast<size_t>(index)];
  return useWorldSpace ? p : transform().TransformPoint(p);
}

void LineRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  v("positions", positions);
  v("width", width);
  v("color", color);
  v("useWorldSpace", useWorldSpace);
  v("loop", loop);
}

}  // namespace engine
