// PhysicsSettings: a scene's physics set-up written in content — layer names, layer pairs
// that do not collide, gravity — applied to the physics world when the object wakes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class PhysicsSettings : public Component {
  ENGINE_COMPONENT(PhysicsSettings)

 public:
  // Two layers, by name, that ignore each other.
  struct LayerPair {
    std::string a;
    std::string b;
    void Fields(FieldVisitor& v) {
      v("a", a);
      v("b", b);
    }
  };

  // Names by layer number; an empty entry leaves that layer's name as it is.
  std::vector<std::string> layerNames;
  std::vector<LayerPair> ignoredCollisions;
  Vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
};

}  // namespace engine
