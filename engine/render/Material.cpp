/*
 * Stores material values over a shader's defaults and manages the lifetime of the materials. Both
 * Material::Create overloads forward to the current MaterialLibrary, which builds the object and
 * takes ownership in Adopt. Each material remembers its slot in the library's list, which makes
 * the ownership check and the removal constant-time. Destroy only marks and queues a material;
 * OnPhase frees it at the end of the frame, so pointers to it stay usable until then.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"

namespace engine {

Material* Material::Create(const Shader* shader, std::string name) {
  return MaterialLibrary::Current().Create(shader, std::move(name));
}

Material* Material::Create(const Material& source) {
  return MaterialLibrary::Current().Copy(source);
}

// A value already present is left alone, whether a caller set it or an earlier shader's default
// filled it in. Changing shaders therefore adds missing values but does not reset shared ones.
void Material::ApplyDefaults(const Shader& shader) {
  for (const ShaderProperty& p : shader.properties()) {
    if (values_.Has(p.id)) continue;
    switch (p.type) {
      case ShaderPropertyType::Float:
        values_.SetFloat(p.id, p.defaultValue.x);
        break;
      case ShaderPropertyType::Color:
      case ShaderPropertyType::Vector:
        values_.SetVector(p.id, p.defaultValue);
        break;
      case ShaderPropertyType::Texture:
        values_.SetTexture(p.id, p.defaultTexture);
        break;
    }
  }
}

void Material::SetShader(const Shader* shader) {
  shader_ = shader;
  if (shader) ApplyDefaults(*shader);
}

int Material::renderQueue() const {
  // Any negative value means "not set", so 0 is a real override.
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->renderQueue() : render_queue::kGeometry;
}

float Material::GetFloat(int id) const {
  const float* v = values_.FindFloat(id);
  return v ? *v : 0.0f;
}

Vec4 Material::GetVector(int id) const {
  const Vec4* v = values_.FindVector(id);
  return v ? *v : Vec4(0, 0, 0, 0);
}

const std::string& Material::GetTexture(int id) const {
  // The result is a reference, so the fallback must outlive the call.
  static const std::string kNone;
  const std::string* t = values_.FindTexture(id);
  return t ? *t : kNone;
}

bool Material::HasProperty(int id) const {
  return values_.Has(id) || (shader_ && shader_->HasProperty(id));
}

// The name is not copied, nor are the library slot and the pending flag, which belong to this
// object's own place in its library.
void Material::CopyPropertiesFrom(const Material& other) {
  if (&other == this) return;
  shader_ = other.shader_;
  renderQueue_ = other.renderQueue_;
  values_ = other.values_;
}

// ---------------------------------------------------------------- MaterialLibrary

MaterialLibrary::~MaterialLibrary() = default;

Material* MaterialLibrary::Adopt(std::unique_ptr<Material> m) {
  // Keeps the rule that materials_[libraryIndex_] is the material itself, on which Destroy and
  // OnPhase rely.
  m->libraryIndex_ = materials_.size();
  materials_.push_back(std::move(m));
  return materials_.back().get();
}

Material* MaterialLibrary::Create(const Shader* shader, std::string name) {
  if (!shader) LogWarning("Material::Create: no shader given for material '" + name + "'; it will not draw");
  // The constructor is private to Material and its friend, so std::make_unique could not call it.
  std::unique_ptr<Material> m(new Material());
  m->name = std::move(name);
  m->SetShader(shader);
  return Adopt(std::move(m));
}

Material* MaterialLibrary::Copy(const Material& source) {
  std::unique_ptr<Material> m(new Material());
  m->name = source.name;
  m->CopyPropertiesFrom(source);
  return Adopt(std::move(m));
}

void MaterialLibrary::Destroy(Material* material) {
  if (!material || material->destroyPending_) return;
  // The slot is checked for range before it is read, because a material from another library may
  // carry an index beyond this list.
  if (material->libraryIndex_ >= materials_.size() || materials_[material->libraryIndex_].get() != material) {
    LogError("DestroyMaterial: material '" + material->name + "' belongs to another engine");
    return;
  }
  material->destroyPending_ = true;
  doomed_.emplace_back(material);
}

void MaterialLibrary::OnPhase(FramePhase phase) {
  if (phase != FramePhase::EndOfFrame || doomed_.empty()) return;
  for (const Ref<Material>& r : doomed_) {
    Material* m = r.Get();
    if (!m) continue;
    size_t i = m->libraryIndex_;
    // The last material fills the freed slot and takes over its index, so list order is not
    // stable. Removing slot 1 of 4 moves the material from slot 3 into slot 1.
    if (i + 1 != materials_.size()) {
      std::swap(materials_[i], materials_.back());
      materials_[i]->libraryIndex_ = i;
    }
    materials_.pop_back();
  }
  doomed_.clear();
}

}  // namespace engine
