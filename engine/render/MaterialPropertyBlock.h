// MaterialPropertyBlock: per-renderer overrides of material properties, so one
// shared material can draw many differently tinted objects without copies.
#pragma once

#include "engine/render/PropertySheet.h"

namespace engine {

class MaterialPropertyBlock {
 public:
  void SetFloat(int id, float v) { values_.SetFloat(id, v); }
  void SetColor(int id, const Color& c) { values_.SetVector(id, ToVec4(c)); }
  void SetVector(int id, const Vec4& v) { values_.SetVector(id, v); }
  // Unset properties read as zero.
  float GetFloat(int id) const {
    const float* v = values_.FindFloat(id);
    return v ? *v : 0.0f;
  }
  Color GetColor(int id) const { return ToColor(GetVector(id)); }
  Vec4 GetVector(int id) const {
    const Vec4* v = values_.FindVector(id);
    return v ? *v : Vec4(0, 0, 0, 0);
  }
  bool HasFloat(int id) const { return values_.FindFloat(id) != nullptr; }
  bool HasVector(int id) const { return values_.FindVector(id) != nullptr; }

  void Clear() { values_.Clear(); }
  bool isEmpty() const { return values_.empty(); }
  const PropertySheet& values() const { return values_; }

 private:
  PropertySheet values_;
};

}  // namespace engine
