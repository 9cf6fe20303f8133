// PropertySheet: shader property values keyed by interned id, the storage shared by
// materials, per-renderer property blocks and the global shader properties.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

inline Vec4 ToVec4(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}
inline Color ToColor(const Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}

// Small flat arrays: a handful of properties per sheet makes a linear scan the fastest look-up.
class PropertySheet {
 public:
  struct FloatValue {
    int id;
    float value;
  };
  // Colours and vectors share one store: a colour is read back as a vector and the reverse.
  struct VectorValue {
    int id;
    Vec4 value;
  };
  struct TextureValue {
    int id;
    std::string name;
  };

  void SetFloat(int id, float v);
  void SetVector(int id, const Vec4& v);
  void SetTexture(int id, std::string_view name);
  const float* FindFloat(int id) const;
  const Vec4* FindVector(int id) const;
  const std::string* FindTexture(int id) const;
  bool Has(int id) const { return FindFloat(id) || FindVector(id) || FindTexture(id); }

  bool empty() const { return floats_.empty() && vectors_.empty() && textures_.empty(); }
  // Keeps the capacity, so a sheet refilled every frame stops allocating.
  void Clear();

  std::span<const FloatValue> floats() const { return floats_; }
  std::span<const VectorValue> vectors() const { return vectors_; }
  std::span<const TextureValue> textures() const { return textures_; }

 private:
  std::vector<FloatValue> floats_;
  std::vector<VectorValue> vectors_;
  std::vector<TextureValue> textures_;
};

}  // namespace engine
