// ImpulseSource: starts camera shakes (a shot, a blast, a hit) that the camera brain's
// impulse listener lays on the main camera, so no virtual camera is moved by them.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class ImpulseSource : public Component {
  ENGINE_COMPONENT(ImpulseSource)

 public:
  float amplitudeGain = 0.5f;  // units of positional shake per unit of force
  float rotationGain = 1.5f;   // degrees of rotational shake per unit of force
  float frequency = 12;        // oscillations per second
  float duration = 0.5f;       // seconds until a shake has died away
  // Felt only this close to the source (fading with distance); 0 reaches everywhere.
  float dissipationDistance = 0;
  int channel = 1;

  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;

  // A shake of `force` from this object's position; nothing while the source is off.
  void GenerateImpulse(float force = 1);
};

}  // namespace engine
