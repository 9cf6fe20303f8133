// Shader: a named program the backend knows how to draw, with the properties it
// reads, and the interned property ids every material and per-frame call works with.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class ShaderPropertyType { Float, Color, Vector, Texture };
enum class BlendMode { Opaque, AlphaBlend, Additive };

// Draw order buckets: lower queues draw first.
namespace render_queue {
constexpr int kBackground = 1000;
constexpr int kGeometry = 2000;
constexpr int kTransparent = 3000;
constexpr int kOverlay = 4000;
}  // namespace render_queue

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  Vec4 defaultValue{0, 0, 0, 0};  // a float default is in x; a colour is (r, g, b, a)
  std::string defaultTexture;
  int id = 0;  // filled in by the registry
};

struct ShaderDesc {
  std::string name;
  int renderQueue = render_queue::kGeometry;
  BlendMode blend = BlendMode::Opaque;
  bool zWrite = true;
  std::vector<ShaderProperty> properties;
};

// Found by name in the process-wide registry; property names are interned to ids
// once, so look-ups by id never touch a string.
class Shader {
 public:
  // The shader of that name, or null (with a warning) when no such shader exists.
  static const Shader* Find(std::string_view name);
  // Adds a shader to the registry; a name already taken keeps its first shader.
  static const Shader* Register(ShaderDesc desc);

  // The process-wide id of a property name: equal names give equal ids, for the whole run.
  static int PropertyToID(std::string_view name);
  // The name behind an id; empty for an id that was never handed out.
  static const std::string& PropertyName(int id);

  // Values every material falls back to when it does not set the property itself
  // (the frame's light direction, the world anchor...). They live with the current engine.
  static void SetGlobalFloat(int id, float v);
  static void SetGlobalColor(int id, const Color& c);
  static void SetGlobalVector(int id, const Vec4& v);
  static float GetGlobalFloat(int id);
  static Color GetGlobalColor(int id);
  static Vec4 GetGlobalVector(int id);

  const std::string& name() const { return desc_.name; }
  int renderQueue() const { return desc_.renderQueue; }
  BlendMode blend() const { return desc_.blend; }
  bool zWrite() const { return desc_.zWrite; }
  std::span<const ShaderProperty> properties() const { return desc_.properties; }
  const ShaderProperty* FindProperty(int id) const;
  bool HasProperty(int id) const { return FindProperty(id) != nullptr; }

  explicit Shader(ShaderDesc desc);

 private:
  ShaderDesc desc_;
};

}  // namespace engine
