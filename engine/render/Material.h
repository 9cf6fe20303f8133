// Material: a shader plus the values of its properties, shared by every renderer
// that points at it; MaterialLibrary: the engine module that owns the materials.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/PropertySheet.h"
#include "engine/render/Shader.h"

namespace engine {

// Reached through Ref; freed with the engine or by DestroyMaterial.
class Material final : public Object {
 public:
  static constexpr const char* kTypeName = "Material";

  // A new material holding the shader's default values.
  static Material* Create(const Shader* shader, std::string name = {});
  // A new material with every property, the shader and the queue of `source`.
  static Material* Create(const Material& source);

  std::string name;

  const Shader* shader() const { return shader_; }
  // Keeps the values already set and adds the new shader's defaults for the rest.
  void SetShader(const Shader* shader);
  // The shader's queue unless one was set here; -1 goes back to the shader's.
  int renderQueue() const;
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  void SetFloat(int id, float v) { values_.SetFloat(id, v); }
  void SetColor(int id, const Color& c) { values_.SetVector(id, ToVec4(c)); }
  void SetVector(int id, const Vec4& v) { values_.SetVector(id, v); }
  void SetTexture(int id, std::string_view textureName) { values_.SetTexture(id, textureName); }
  // Unset properties read as zero (and an empty texture name).
  float GetFloat(int id) const;
  Color GetColor(int id) const { return ToColor(GetVector(id)); }
  Vec4 GetVector(int id) const;
  const std::string& GetTexture(int id) const;
  // True for a property of the shader or one set on this material.
  bool HasProperty(int id) const;

  // Replaces this material's values, shader and queue with those of `other`.
  void CopyPropertiesFrom(const Material& other);
  const PropertySheet& values() const { return values_; }
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class MaterialLibrary;
  Material() = default;
  void ApplyDefaults(const Shader& shader);

  const Shader* shader_ = nullptr;
  int renderQueue_ = -1;
  PropertySheet values_;
  size_t libraryIndex_ = 0;
  bool destroyPending_ = false;
};

// Owns the current engine's materials; frees destroyed ones at the end of the frame.
class MaterialLibrary final : public EngineModule {
 public:
  static MaterialLibrary& Current() { return Engine::Current().Module<MaterialLibrary>(); }
  ~MaterialLibrary() override;

  Material* Create(const Shader* shader, std::string name);
  Material* Copy(const Material& source);
  // Freed at the end of the frame; refs to it read null from then on.
  void Destroy(Material* material);
  size_t count() const { return materials_.size(); }

  void OnPhase(FramePhase phase) override;

 private:
  Material* Adopt(std::unique_ptr<Material> m);
  std::vector<std::unique_ptr<Material>> materials_;
  std::vector<Ref<Material>> doomed_;
};

inline void DestroyMaterial(Material* material) {
  if (material) MaterialLibrary::Current().Destroy(material);
}

}  // namespace engine
