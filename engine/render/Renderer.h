// Renderers: components that put something on screen through materials, and the
// plain data of what they draw (a mesh, a skinned mesh, a line).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {

class MaterialAsset;

// An axis-aligned box.
struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 size{0, 0, 0};
  Vec3 min() const { return center - size * 0.5f; }
  Vec3 max() const { return center + size * 0.5f; }
  void Fields(FieldVisitor& v) {
    v("center", center);
    v("size", size);
  }
};

// The base holds the material slots, the per-renderer property overrides and the bounds.
class Renderer : public Component {
  ENGINE_COMPONENT(Renderer)

 public:
  ~Renderer() override;

  // Slot 0 of the shared materials; null when there is none.
  Material* sharedMaterial() const;
  // Replaces slot 0. Setting a shared material drops that slot's own copy.
  void SetSharedMaterial(Material* material);
  const std::vector<Ref<Material>>& sharedMaterials() const { return sharedMaterials_; }
  void SetSharedMaterials(std::vector<Ref<Material>> materials);

  // This renderer's own copy of a slot's shared material, made on first use and
  // freed with the renderer; the shared material is left as it was. Null for an empty slot.
  // A copy made by Instantiate starts again from the shared materials.
  Material* material(size_t slot = 0);
  bool hasMaterialInstance(size_t slot = 0) const;
  // What a slot draws with: its own copy when there is one, else the shared material.
  Material* renderMaterial(size_t slot = 0) const;

  // Overrides for this renderer only; they shadow the material's values.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  // Copies the overrides into `block`, replacing what it held.
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }

  // The value a slot draws with: the property block, then the material, then the global value, then zero.
  float ResolveFloat(int id, size_t slot = 0) const;
  Vec4 ResolveVector(int id, size_t slot = 0) const;
  Color ResolveColor(int id, size_t slot = 0) const { return ToColor(ResolveVector(id, slot)); }

  // Materials named by content files; they fill the empty shared slots when enabled.
  std::vector<Ref<MaterialAsset>> materials;
  Bounds localBounds;
  bool castShadows = true;
  bool receiveShadows = true;
  int sortingOrder = 0;  // ties inside one render queue

  // World-space box around the local bounds.
  Bounds bounds() const;

  void Fields(FieldVisitor& v) override;
  // Subclasses that override these call the base: they keep the renderer listed for drawing.
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  struct Instance {
    Ref<Material> copy;
    Ref<Material> source;
  };
  void DropInstance(size_t slot);

  std::vector<Ref<Material>> sharedMaterials_;
  std::vector<Instance> instances_;
  MaterialPropertyBlock block_;
  size_t worldIndex_ = static_cast<size_t>(-1);
};

// Which built shape a MeshSource draws: an index into the ShapeRegistry
// (engine/render/mesh/ShapeRegistry.h). Content names shapes by their registered names and the
// loader turns the name into this index once, so drawing compares and hashes a number only.
// The engine's own shapes have fixed indices; a game's get theirs when it registers them.
struct MeshShape {
  uint16_t index = 0;

  static const MeshShape Asset;  // no built shape: the mesh asset the source names
  static const MeshShape Cube, Sphere, Cylinder, Capsule, Cone, Plane, Quad;

  // Every registered shape's name by index, what content may give a source's "shape".
  static std::span<const char* const> Names();
  friend bool operator==(MeshShape, MeshShape) = default;
};
inline constexpr MeshShape MeshShape::Asset{0};
inline constexpr MeshShape MeshShape::Cube{1};
inline constexpr MeshShape MeshShape::Sphere{2};
inline constexpr MeshShape MeshShape::Cylinder{3};
inline constexpr MeshShape MeshShape::Capsule{4};
inline constexpr MeshShape MeshShape::Cone{5};
inline constexpr MeshShape MeshShape::Plane{6};
inline constexpr MeshShape MeshShape::Quad{7};

// The registered name of a shape ("Cube"); "" for an index nothing was registered at.
const char* ShapeName(MeshShape shape);

// Shapes may read a few numbers of their own beyond size and counts (how full a model is, how
// deep a sheet bulges); a game registers each by name with its default and range, and every
// source carries them in these slots.
inline constexpr int kMaxShapeParameters = 6;

// Which mesh to draw: an asset by name, or a built shape with its size and detail.
// Equal sources give the same cached mesh, so every field is part of the cache key.
struct MeshSource {
  MeshShape shape = MeshShape::Asset;
  std::string asset;
  Vec3 size{1, 1, 1};
  int segments = 16;
  int rows = 0;  // the second count (grid cells along z, rings, ...); 0 picks the shape's own
  int seed = 0;
  // Vertex colours by slot; missing slots take the shape's defaults.
  std::vector<Color> colors;
  bool twoSided = false;  // sheet shapes (quad, plane, and any a game registers): a back face as well
  std::string part;       // a named piece of a compound shape, in its pivot's space; empty for all

  // A registered parameter's value: the registered default until set. Slots that nothing
  // registered read 0. Setting the default clears the slot again, so equal meanings stay equal keys.
  float Parameter(int slot) const;
  void SetParameter(int slot, float value);
  // Which slots hold a value of their own (bit per slot), and those values.
  uint32_t parametersSet() const { return parametersSet_; }
  const std::array<float, kMaxShapeParameters>& parameterValues() const { return parameters_; }

  void Fields(FieldVisitor& v);
  // A size, segment or row count a shape cannot use, each field named after `prefix` ("mesh.").
  void CheckFields(std::vector<FieldProblem>& problems, const std::string& prefix) const;
  friend bool operator==(const MeshSource&, const MeshSource&) = default;

 private:
  std::array<float, kMaxShapeParameters> parameters_{};
  uint32_t parametersSet_ = 0;
};

class MeshRenderer : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)

 public:
  MeshSource mesh;
  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
};

class SkinnedMeshRenderer : public Renderer {
  ENGINE_COMPONENT(SkinnedMeshRenderer)

 public:
  MeshSource mesh;
  Ref<Transform> rootBone;

  // Weights in [0, 100] by blend shape index; the list grows to the highest index set.
  void SetBlendShapeWeight(int index, float weight);
  // Zero for an index never set.
  float GetBlendShapeWeight(int index) const;
  const std::vector<float>& blendShapeWeights() const { return blendShapeWeights_; }

  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;

 private:
  std::vector<float> blendShapeWeights_;
};

class LineRenderer : public Renderer {
  ENGINE_COMPONENT(LineRenderer)

 public:
  std::vector<Vec3> positions;
  float width = 0.1f;
  Color color = Color::White();
  bool useWorldSpace = true;  // else positions are in this object's space
  bool loop = false;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPosition(int index, const Vec3& p);
  // A point in world space whichever space the line uses.
  Vec3 GetWorldPosition(int index) const;

  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
