/*
 * Keeps shader values in three unsorted arrays, one per kind; a setter overwrites the entry with
 * the same id or appends one, so an id occurs at most once in each array.
 */
#include "engine/render/PropertySheet.h"

namespace engine {

void PropertySheet::SetFloat(int id, float v) {
  for (FloatValue& f : floats_)
    if (f.id == id) {
      f.value = v;
      return;
    }
  floats_.push_back({id, v});
}

void PropertySheet::SetVector(int id, const Vec4& v) {
  for (VectorValue& x : vectors_)
    if (x.id == id) {
      x.value = v;
      return;
    }
  vectors_.push_back({id, v});
}

void PropertySheet::SetTexture(int id, std::string_view name) {
  for (TextureValue& t : textures_)
    if (t.id == id) {
      t.name.assign(name);
      return;
    }
  textures_.push_back({id, std::string(name)});
}

// The pointer leads into the array itself: a later SetFloat that appends may move the storage, so
// read the value before changing the sheet.
const float* PropertySheet::FindFloat(int id) const {
  for (const FloatValue& f : floats_)
    if (f.id == id) return &f.value;
  return nullptr;
}

const Vec4* PropertySheet::FindVector(int id) const {
  for (const VectorValue& x : vectors_)
    if (x.id == id) return &x.value;
  return nullptr;
}

const std::string* PropertySheet::FindTexture(int id) const {
  for (const TextureValue& t : textures_)
    if (t.id == id) return &t.name;
  return nullptr;
}

void PropertySheet::Clear() {
  floats_.clear();
  vectors_.clear();
  textures_.clear();
}

}  // namespace engine
