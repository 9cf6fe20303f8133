// Renderers: components that put something on screen through materials, and the
// plain data of what they draw (a mesh, a skinned mesh, a line).
#pragma once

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

// Shapes the backend can build itself, for objects without a mesh asset;
// engine/render/mesh/Shapes.h says where each one sits and what its fields mean.
enum class MeshShape {
  Asset,
  Cube,
  Sphere,
  Cylinder,
  Capsule,
  Cone,
  Plane,
  Quad,
  Hull,
  Mast,
  Sail,
  Cannon,
  Crate,
  Barrel,
  Coin,
  Island,
  Rock,
  Humanoid,
  Flag
};

// Which mesh to draw: an asset by name, or a built shape with its size and detail.
// Equal sources give the same cached mesh, so every field is part of the cache key.
struct MeshSource {
  MeshShape shape = MeshShape::Asset;
  std::string asset;
  Vec3 size{1, 1, 1};
  int segments = 16;
  int rows = 0;  // the second count (grid cells along z, rings, yards); 0 picks the shape's own
  int seed = 0;
  // Vertex colours by slot; missing slots take the shape's defaults.
  std::vector<Color> colors;
  float sheer = 0.25f;    // hull: rise of the rail at bow and stern, as a fraction of the depth
  float bow = 0.35f;      // hull: fullness of the bow, 0 a fine entry, 1 bluff
  float stern = 0.6f;     // hull: transom width as a fraction of the beam
  float billow = 0.12f;   // sail, flag: depth of the belly (or wave), as a fraction of the width
  bool twoSided = false;  // sail, flag, quad, plane: a back face as well
  std::string part;       // a named piece of a compound shape, in its pivot's space; empty for all
  void Fields(FieldVisitor& v);
  friend bool operator==(const MeshSource&, const MeshSource&) = default;
};

class MeshRenderer : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)

 public:
  MeshSource mesh;
  void Fields(FieldVisitor& v) override;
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

ENGINE_ENUM_NAMES(engine::MeshShape, "Asset", "Cube", "Sphere", "Cylinder", "Capsule", "Cone", "Plane",
                  "Quad", "Hull", "Mast", "Sail", "Cannon", "Crate", "Barrel", "Coin", "Island", "Rock",
                  "Humanoid", "Flag");
