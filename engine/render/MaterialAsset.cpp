/*
 * Turns the settings read from a content file into a live Material on first request and hands out
 * that same one afterwards. If the material has since been destroyed, the reference reads null and
 * the next Get builds a new one.
 */
#include "engine/render/MaterialAsset.h"

#include "engine/core/Log.h"
#include "engine/render/Shader.h"

namespace engine {

void MaterialAsset::Fields(FieldVisitor& v) {
  v("shader", shader);
  v("tint", tint);
  v("texture", texture);
  v("renderQueue", renderQueue);
  v("floats", floats);
  v("colors", colors);
}

Material* MaterialAsset::Get() {
  if (Material* m = material_.Get()) return m;
  const Shader* s = Shader::Find(shader);
  // The failure is not remembered, so a later call looks the shader up again.
  if (!s) {
    LogWarning("Material '" + path() + "': no shader named '" + shader + "'; its renderers draw nothing");
    return nullptr;
  }
  Material* m = Material::Create(s, path());
  static const int kTint = Shader::PropertyToID("_tint");
  static const int kTex = Shader::PropertyToID("_tex");
  m->SetColor(kTint, tint);
  if (!texture.empty()) m->SetTexture(kTex, texture);
  // The lists are applied after tint, so a colors entry named "_tint" wins over it.
  for (const FloatProperty& f : floats) m->SetFloat(Shader::PropertyToID(f.name), f.value);
  for (const ColorProperty& c : colors) m->SetColor(Shader::PropertyToID(c.name), c.value);
  if (renderQueue >= 0) m->SetRenderQueue(renderQueue);
  material_ = m;
  return m;
}

}  // namespace engine
