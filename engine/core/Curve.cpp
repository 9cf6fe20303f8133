/*
 * Evaluates curves by finding the two keys around a time and blending them with cubic Hermite
 * weights. The search is binary, so `keys_` must be in time order: the constructor and `Fields`
 * sort, and `AddKey` inserts in place. The callers of `Interpolate` deal with times beyond the end
 * keys first.
 */
#include "engine/core/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The keys seen by content as [time, value, inTangent, outTangent].
class KeyListAccess final : public ListAccess {
 public:
  explicit KeyListAccess(std::vector<Keyframe>& keys) : keys_(keys) {}
  size_t Size() const override { return keys_.size(); }
  void Resize(size_t n) override { keys_.resize(n); }
  // The key is packed, visited and unpacked again, so the same path serves visitors that read and
  // visitors that write.
  void VisitElement(size_t i, FieldVisitor& v) override {
    Keyframe& k = keys_[i];
    Vec4 packed(k.time, k.value, k.inTangent, k.outTangent);
    v("", packed);
    k = Keyframe{packed.x, packed.y, packed.z, packed.w};
  }

 private:
  std::vector<Keyframe>& keys_;
};

// Compares times alone; with a stable sort, keys at the same time keep their given order.
bool EarlierKey(const Keyframe& a, const Keyframe& b) {
  return a.time < b.time;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keyframes) : keys_(std::move(keyframes)) {
  std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero below, so the curve becomes a single key holding `v1`.
  if (t0 == t1) return Constant(t0, t1, v1);
  float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return Constant(t0, t1, v1);
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  if (t0 == t1) return AnimationCurve({{t0, value, 0, 0}});
  return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  return Interpolate(t);
}

float AnimationCurve::EvaluateUnclamped(float t) const {
  if (keys_.empty()) return 0;
  const Keyframe& first = keys_.front();
  const Keyframe& last = keys_.back();
  // A step tangent has no line to extend along: the end value holds.
  if (t < first.time)
    return std::isfinite(first.inTangent) ? first.value + (t - first.time) * first.inTangent : first.value;
  if (t > last.time)
    return std::isfinite(last.outTangent) ? last.value + (t - last.time) * last.outTangent : last.value;
  // The search in `Interpolate` finds no key to the right of the last one, so its exact time is
  // answered here.
  if (t == last.time) return last.value;
  return Interpolate(t);
}

float AnimationCurve::Interpolate(float t) const {
  // The segment [a, b] with a.time <= t < b.time.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float time, const Keyframe& k) { return time < k.time; });
  if (next == keys_.begin()) return keys_.front().value;
  if (next == keys_.end()) return keys_.back().value;
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  float dt = b.time - a.time;
  // Must come before the blend, where an infinite tangent would turn the result into infinity or
  // NaN.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  float s = (t - a.time) / dt;
  float s2 = s * s;
  float s3 = s2 * s;
  // An ease from 0 to 10 over 2 seconds, read at 0.5, has s = 0.25 and h01 = 0.15625, giving
  // 1.5625. Tangents are slopes per unit of time while `s` runs from 0 to 1, hence their factor
  // `dt`.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // Finds the first key that isn't earlier: with keys at 0, 1 and 2, a key at 1.5 goes in at index
  // 2.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierKey);
  if (it != keys_.end() && it->time == key.time) {
    *it = key;
  } else {
    it = keys_.insert(it, key);
  }
  return static_cast<int>(it - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return;
  keys_.erase(keys_.begin() + index);
}

void AnimationCurve::Fields(FieldVisitor& v) {
  KeyListAccess access(keys_);
  v.VisitList("keys", access);
  // Content may list its keys in any order, so the order is restored after the visit.
  std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);
}

}  // namespace engine
