// AnimationCurve: a response curve of keyframes joined by cubic Hermite segments, for
// tuning tables that content writes (speed over time, damage over distance, fades).
//
// Content form: {"keys": [[time, value, inTangent, outTangent], ...]}; keys are kept in time order.
#pragma once

#include <vector>

#include "engine/core/Fields.h"

namespace engine {

// One key: the curve passes through `value` at `time`; the tangents are slopes
// (value per unit of time) arriving at and leaving the key. An infinite tangent on
// either side of a segment makes it a step that holds the left key's value.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keyframes);

  // A straight line from (t0, v0) to (t1, v1); flat beyond both ends when evaluated clamped.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // From (t0, v0) to (t1, v1) with zero slope at both ends (smoothstep).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  // `value` from t0 to t1.
  static AnimationCurve Constant(float t0, float t1, float value);

  // The value at `t`; before the first key the first key's value, after the last the last's.
  // An empty curve reads 0.
  float Evaluate(float t) const;
  // Like Evaluate inside the keys; outside, a straight line along the first key's
  // in-tangent (before) or the last key's out-tangent (after).
  float EvaluateUnclamped(float t) const;

  // Inserts in time order; returns the new key's index. A key at an existing time replaces it.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
  void RemoveKey(int index);
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int i) const { return keys_[static_cast<size_t>(i)]; }

  // Each key is written as [time, value, inTangent, outTangent]; loaded keys are sorted by time.
  void Fields(FieldVisitor& v);

 private:
  float Interpolate(float t) const;
  std::vector<Keyframe> keys_;
};

}  // namespace engine
