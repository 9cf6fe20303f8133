/*
 * Holds two process-wide tables, one interning property names as integer ids and one owning the
 * shaders, and forwards global property values to the current engine's RenderWorld. Building a
 * Shader interns its property names, so equal names share an id across shaders, materials and
 * globals. The registry fills itself with the built-in shaders on first use; Register appends to
 * it, and Find searches real names before aliases. Ids and shaders outlast an engine, whereas
 * global values belong to whichever engine is current.
 */
#include "engine/render/Shader.h"

#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"

namespace engine {
namespace {

// With the transparent std::equal_to<>, this lets the map be searched by string_view without
// building a std::string for each look-up.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The two members are inverses: names[id] is the text whose entry in ids is id, so they must grow
// together.
struct PropertyNames {
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
  std::vector<std::string> names{std::string()};  // id 0 is never handed out
};

PropertyNames& Names() {
  // Built on first call, so names can be interned even while other static objects are being
  // initialised.
  static PropertyNames names;
  return names;
}

ShaderProperty Prop(const char* name, ShaderPropertyType type, Vec4 value = {0, 0, 0, 0},
                    const char* texture = "") {
  ShaderProperty p;
  p.name = name;
  p.type = type;
  p.defaultValue = value;
  p.defaultTexture = texture;
  return p;
}

ShaderProperty FloatProp(const char* name, float v) {
  // A float default travels in the x component of the Vec4.
  return Prop(name, ShaderPropertyType::Float, {v, 0, 0, 0});
}
ShaderProperty ColorProp(const char* name, Vec4 v) {
  return Prop(name, ShaderPropertyType::Color, v);
}
ShaderProperty VectorProp(const char* name, Vec4 v) {
  return Prop(name, ShaderPropertyType::Vector, v);
}
ShaderProperty TextureProp(const char* name, const char* texture = "white") {
  return Prop(name, ShaderPropertyType::Texture, {0, 0, 0, 0}, texture);
}

std::vector<ShaderDesc> BuiltInShaders() {
  using namespace render_queue;
  const Vec4 white{1, 1, 1, 1};
  // Both toon variants take this one list, so a property added here appears in the opaque and the
  // transparent shader alike.
  std::vector<ShaderProperty> toon = {
      ColorProp("_tint", white),
      TextureProp("_tex"),
      ColorProp("_alphaOverride", {0, 0, 0, 0}),
      FloatProp("_exposure", 1),
      FloatProp("_alpha", 1),
      FloatProp("_pulse", 0),
      ColorProp("_pulseColor", white),
      ColorProp("_outlineColor", {0.1f, 0.08f, 0.1f, 1}),
      FloatProp("_outlineThickness", 0.03f),
      TextureProp("_mainTex"),
      ColorProp("_shadeColor", {0.55f, 0.6f, 0.75f, 1}),
      FloatProp("_rampThreshold", 0.5f),
      FloatProp("_rampSoftness", 0.05f),
      ColorProp("_rimColor", {1, 1, 1, 0}),
      FloatProp("_rimPower", 3),
      ColorProp("_emission", {0, 0, 0, 1}),
  };
  return {
      {"Shader Graphs/Toon-v4", kGeometry, BlendMode::Opaque, true, toon},
      {"Shader Graphs/Toon-v4-Transparent", kTransparent, BlendMode::AlphaBlend, false, toon},
      {"Unlit/Color", kGeometry, BlendMode::Opaque, true, {ColorProp("_tint", white)}},
      {"Sky",
       kBackground,
       BlendMode::Opaque,
       false,
       {ColorProp("_topColor", {0.25f, 0.5f, 0.9f, 1}), ColorProp("_horizonColor", {0.8f, 0.9f, 1, 1}),
        ColorProp("_bottomColor", {0.9f, 0.95f, 1, 1}), FloatProp("_exponent", 1.5f)}},
      {"Water",
       kTransparent,
       BlendMode::AlphaBlend,
       false,
       {ColorProp("_tint", white), ColorProp("_shallowColor", {0.75f, 1, 0.95f, 0.85f}),
        ColorProp("_deepColor", {0.35f, 0.7f, 0.85f, 1}), ColorProp("_foamColor", white),
        TextureProp("_mainTex"), FloatProp("_waveAmplitude", 0.2f), FloatProp("_waveLength", 8),
        FloatProp("_waveSpeed", 1), VectorProp("_waveDirection", {1, 0, 0, 0})}},
      {"Particles",
       kTransparent,
       BlendMode::AlphaBlend,
       false,
       {ColorProp("_tint", white), TextureProp("_mainTex", "particle")}},
  };
}

struct ShaderRegistry {
  // Shaders are held by pointer because callers and aliases keep their addresses; growing the
  // vector moves the pointers, not the shaders.
  std::vector<std::unique_ptr<Shader>> shaders;
  // Older names content still uses, found as the same Shader objects.
  std::vector<std::pair<std::string, const Shader*>> aliases;
  // The shaders must be in place before the aliases are set, since Find resolves the alias targets
  // from them; reversed, the aliases would hold null.
  ShaderRegistry() {
    for (ShaderDesc& d : BuiltInShaders()) shaders.push_back(std::make_unique<Shader>(std::move(d)));
    aliases = {{"Toon/Opaque", Find("Shader Graphs/Toon-v4")},
               {"Toon/Transparent", Find("Shader Graphs/Toon-v4-Transparent")}};
  }
  const Shader* Find(std::string_view name) const {
    for (const auto& s : shaders)
      if (s->name() == name) return s.get();
    for (const auto& [alias, s] : aliases)
      if (alias == name) return s;
    return nullptr;
  }
};

ShaderRegistry& Registry() {
  static ShaderRegistry registry;
  return registry;
}

}  // namespace

Shader::Shader(ShaderDesc desc) : desc_(std::move(desc)) {
  // Ids are given here, so whatever a caller put in p.id is overwritten.
  for (ShaderProperty& p : desc_.properties) p.id = PropertyToID(p.name);
}

const Shader* Shader::Find(std::string_view name) {
  const Shader* s = Registry().Find(name);
  if (!s) LogWarning("Shader::Find: there is no shader named '" + std::string(name) + "'");
  return s;
}

// The name is checked against aliases too: registering "Toon/Opaque" returns the built-in toon
// shader and ignores the new description.
const Shader* Shader::Register(ShaderDesc desc) {
  ShaderRegistry& r = Registry();
  if (const Shader* existing = r.Find(desc.name)) {
    LogWarning("Shader::Register: '" + desc.name + "' is already registered; keeping the first");
    return existing;
  }
  r.shaders.push_back(std::make_unique<Shader>(std::move(desc)));
  return r.shaders.back().get();
}

// The next id is the current length of names. As that list starts with one entry, the first name
// gets 1 and the second 2; asking again for a known name returns its old id.
int Shader::PropertyToID(std::string_view name) {
  PropertyNames& n = Names();
  if (auto it = n.ids.find(name); it != n.ids.end()) return it->second;
  int id = static_cast<int>(n.names.size());
  n.names.emplace_back(name);
  n.ids.emplace(std::string(name), id);
  return id;
}

// Zero, negative and unknown ids give entry 0. Copy the text if it must be kept: interning a new
// name may move the strings.
const std::string& Shader::PropertyName(int id) {
  const PropertyNames& n = Names();
  if (id <= 0 || static_cast<size_t>(id) >= n.names.size()) return n.names[0];
  return n.names[static_cast<size_t>(id)];
}

const ShaderProperty* Shader::FindProperty(int id) const {
  for (const ShaderProperty& p : desc_.properties)
    if (p.id == id) return &p;
  return nullptr;
}

void Shader::SetGlobalFloat(int id, float v) {
  RenderWorld::Current().globals().SetFloat(id, v);
}
// Colours go into the vector store, so GetGlobalVector reads back what was set here, and
// SetGlobalVector with the same id replaces it.
void Shader::SetGlobalColor(int id, const Color& c) {
  RenderWorld::Current().globals().SetVector(id, ToVec4(c));
}
void Shader::SetGlobalVector(int id, const Vec4& v) {
  RenderWorld::Current().globals().SetVector(id, v);
}

// An unset global reads as 0, which a caller cannot tell from a stored 0.
float Shader::GetGlobalFloat(int id) {
  const float* v = RenderWorld::Current().globals().FindFloat(id);
  return v ? *v : 0.0f;
}
Color Shader::GetGlobalColor(int id) {
  return ToColor(GetGlobalVector(id));
}
Vec4 Shader::GetGlobalVector(int id) {
  const Vec4* v = RenderWorld::Current().globals().FindVector(id);
  return v ? *v : Vec4(0, 0, 0, 0);
}

}  // namespace engine
