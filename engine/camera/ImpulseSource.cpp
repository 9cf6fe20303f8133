/*
 * Packs the component's shake settings and its current position into an impulse and hands it to
 * the camera brain, which plays it.
 */
#include "engine/camera/ImpulseSource.h"

#include "engine/camera/CameraBrain.h"
#include "engine/core/FieldChecks.h"
#include "engine/core/Transform.h"

namespace engine {

void ImpulseSource::Fields(FieldVisitor& v) {
  v("amplitudeGain", amplitudeGain);
  v("rotationGain", rotationGain);
  v("frequency", frequency);
  v("duration", duration);
  v("dissipationDistance", dissipationDistance);
  v("channel", channel);
}

void ImpulseSource::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckRange(problems, "duration", duration, 0, kMaxContentSeconds);
}

void ImpulseSource::GenerateImpulse(float force) {
  // Checked before the brain is touched, so a disabled or inactive source adds nothing.
  if (!isActiveAndEnabled()) return;
  ImpulseDefinition def;
  def.force = force;
  def.amplitudeGain = amplitudeGain;
  def.rotationGain = rotationGain;
  def.frequency = frequency;
  def.duration = duration;
  def.dissipationDistance = dissipationDistance;
  // The position is taken once, so a source that moves afterwards doesn't carry its running shakes
  // along.
  def.origin = transform().position();
  def.channel = channel;
  CameraBrain::Current().AddImpulse(def);
}

}  // namespace engine
