// PhysicsWorld, layers: their names and the matrix of which layers collide.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"

namespace engine {

int PhysicsWorld::NameToLayer(std::string_view name) const {
  // Layers may have empty names, so an empty query would match one of them. With duplicate names
  // the lowest layer wins.
  if (name.empty()) return -1;
  for (int i = 0; i < Physics::kLayerCount; ++i)
    if (impl_->layerNames[i] == name) return i;
  return -1;
}

const std::string& PhysicsWorld::LayerToName(int layer) const {
  // Static, so the returned reference stays valid for an out-of-range layer too.
  static const std::string kNone;
  return layer >= 0 && layer < Physics::kLayerCount ? impl_->layerNames[layer] : kNone;
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= Physics::kLayerCount) {
    LogError("layer " + std::to_string(layer) + " is out of range 0..31");
    return;
  }
  impl_->layerNames[layer] = std::move(name);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) {
    LogError("IgnoreLayerCollision: layers go from 0 to 31, got " + std::to_string(a) + " and " +
             std::to_string(b));
    return;
  }
  // An unchanged setting returns here and spares the full re-pairing below.
  if (GetIgnoreLayerCollision(a, b) == ignore) return;
  uint32_t* matrix = impl_->layerMatrix;
  if (ignore) {
    // Both rows change together to keep the matrix symmetric: ignoring 3 and 5 clears bit 5 of row
    // 3 and bit 3 of row 5.
    matrix[a] &= ~(1u << b);
    matrix[b] &= ~(1u << a);
  } else {
    matrix[a] |= 1u << b;
    matrix[b] |= 1u << a;
  }
  // Existing pairs were filtered under the old matrix: pair everything again.
  impl_->MarkAllDirty();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return false;
  return !impl_->LayersCollide(a, b);
}

// Bit n is set when the layer collides with layer n; an out-of-range layer collides with nothing.
uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
  return layer >= 0 && layer < Physics::kLayerCount ? impl_->layerMatrix[layer] : 0;
}

}  // namespace engine
