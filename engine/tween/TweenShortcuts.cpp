/*
 * Turns each one-line tween call into a Tween taken from the TweenManager. End values are packed
 * into a Vec4, and the TweenKind says how that Vec4 is to be read. Transform tweens go through
 * TweenAccess::ForTransform, getter and setter tweens through ForValue, while delayed calls and
 * sequences call TweenManager::Create themselves. Extras such as axis, shape, fixed start or the
 * Euler mark are set before the Tween& is returned, so the caller's chain comes after them. The
 * kill and query functions at the end also work without an engine.
 */
#include "engine/tween/TweenShortcuts.h"

#include <algorithm>

namespace engine::tween {
namespace {

using detail::TweenAccess;
using detail::TweenKind;

Tween& Of(TweenKind kind, Transform& t, const Vec3& v, float duration) {
  return TweenAccess::ForTransform(kind, t, Vec4(v, 0), duration);
}

// The number travels in x whichever axis is meant, and the index alone picks the axis: MoveY(t, 5,
// 1) stores (5, 0, 0, 0) with axis 1. Code reading the value must take x, not the component at the
// index.
Tween& Axis(TweenKind kind, Transform& t, int axis, float v, float duration) {
  Tween& tw = TweenAccess::ForTransform(kind, t, Vec4(v, 0, 0, 0), duration);
  TweenAccess::SetAxis(tw, axis);
  return tw;
}

// The vector given is the punch itself, not an end value. Elasticity and vibrato share the fields
// that jumps use for height and count. Out-of-range input is pulled in: elasticity 1.5 becomes 1,
// vibrato 0 becomes 1.
Tween& Punch(TweenKind kind, Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Tween& tw = Of(kind, t, punch, duration);
  TweenAccess::SetShape(tw, std::clamp(elasticity, 0.0f, 1.0f), std::max(vibrato, 1));
  return tw;
}

// At least one hop is kept, so numJumps 0 plays as 1, but power is passed on unchecked. Linear is
// set here because a new tween otherwise has kDefaultEase; callers can still chain another ease.
Tween& Hops(TweenKind kind, Transform& t, const Vec3& end, float power, int numJumps, float duration) {
  Tween& tw = Of(kind, t, end, duration);
  TweenAccess::SetShape(tw, power, std::max(numJumps, 1));
  return tw.SetEase(Ease::Linear);
}

Vec4 FromColor(const Color& c) {
  return Vec4(c.r, c.g, c.b, c.a);
}
Color ToColor(const Vec4& v) {
  return Color(v.x, v.y, v.z, v.w);
}

// The callables are moved into wrapper lambdas that the tween keeps, so what they capture must
// stay valid while it runs. An empty `get` would end up inside a non-empty wrapper and fail when
// called; a tween without a getter has to call ForValue directly, as Virtual does.
Tween& FloatOf(TweenKind kind, const Object* target, std::function<float()> get,
               std::function<void(float)> set, float end, float duration) {
  return TweenAccess::ForValue(
      kind, target, [get = std::move(get)] { return Vec4(get(), 0, 0, 0); },
      [set = std::move(set)](const Vec4& v) { set(v.x); }, Vec4(end, 0, 0, 0), duration);
}
Tween& Vec2Of(const Object* target, std::function<Vec2()> get, std::function<void(const Vec2&)> set,
              const Vec2& end, float duration) {
  return TweenAccess::ForValue(
      TweenKind::Custom, target, [get = std::move(get)] { return Vec4(get(), 0, 0); },
      [set = std::move(set)](const Vec4& v) { set(Vec2(v)); }, Vec4(end, 0, 0), duration);
}
Tween& Vec3Of(const Object* target, std::function<Vec3()> get, std::function<void(const Vec3&)> set,
              const Vec3& end, float duration) {
  return TweenAccess::ForValue(
      TweenKind::Custom, target, [get = std::move(get)] { return Vec4(get(), 0); },
      [set = std::move(set)](const Vec4& v) { set(Vec3(v)); }, Vec4(end, 0), duration);
}
// `end` is a Vec4 rather than a Color so that AlphaTo can hand over an alpha alone. With either
// kind the getter and setter still exchange whole colours.
Tween& ColorOf(TweenKind kind, const Object* target, std::function<Color()> get,
               std::function<void(const Color&)> set, const Vec4& end, float duration) {
  return TweenAccess::ForValue(
      kind, target, [get = std::move(get)] { return FromColor(get()); },
      [set = std::move(set)](const Vec4& v) { set(ToColor(v)); }, end, duration);
}

// Null when no engine is current. Callers take null to mean that there are no tweens, so killing
// or asking during shutdown does nothing instead of needing a live manager.
TweenManager* Manager() {
  return Engine::HasCurrent() ? Engine::Current().FindModule<TweenManager>() : nullptr;
}

}  // namespace

Tween& Move(Transform& t, const Vec3& end, float duration) {
  return Of(TweenKind::Position, t, end, duration);
}
Tween& MoveX(Transform& t, float end, float duration) {
  // Axis indices are 0, 1, 2 for x, y, z in all the per-axis shortcuts.
  return Axis(TweenKind::PositionAxis, t, 0, end, duration);
}
Tween& MoveY(Transform& t, float end, float duration) {
  return Axis(TweenKind::PositionAxis, t, 1, end, duration);
}
Tween& MoveZ(Transform& t, float end, float duration) {
  return Axis(TweenKind::PositionAxis, t, 2, end, duration);
}
Tween& LocalMove(Transform& t, const Vec3& end, float duration) {
  return Of(TweenKind::LocalPosition, t, end, duration);
}
Tween& LocalMoveX(Transform& t, float end, float duration) {
  return Axis(TweenKind::LocalPositionAxis, t, 0, end, duration);
}
Tween& LocalMoveY(Transform& t, float end, float duration) {
  return Axis(TweenKind::LocalPositionAxis, t, 1, end, duration);
}
Tween& LocalMoveZ(Transform& t, float end, float duration) {
  return Axis(TweenKind::LocalPositionAxis, t, 2, end, duration);
}

// The modes differ once angles pass half a turn: from 0, an end of 360 on y is a full spin with
// FastBeyond360, but with Fast it is the rotation it started from, so nothing turns.
Tween& Rotate(Transform& t, const Vec3& endEuler, float duration, RotateMode mode) {
  if (mode == RotateMode::FastBeyond360) return Of(TweenKind::EulerAngles, t, endEuler, duration);
  Tween& tw = Of(TweenKind::Rotation, t, endEuler, duration);
  // RotateQuaternion uses the same kind with a quaternion in the Vec4. This mark tells the two
  // apart; without it (0, 90, 0, 0) would pass for quaternion components.
  TweenAccess::SetGivenIsEuler(tw);
  return tw;
}
Tween& LocalRotate(Transform& t, const Vec3& endEuler, float duration, RotateMode mode) {
  if (mode == RotateMode::FastBeyond360) return Of(TweenKind::LocalEulerAngles, t, endEuler, duration);
  Tween& tw = Of(TweenKind::LocalRotation, t, endEuler, duration);
  TweenAccess::SetGivenIsEuler(tw);
  return tw;
}
// Skips Of(), which would put 0 in w and lose part of the quaternion. The Euler mark stays off.
Tween& RotateQuaternion(Transform& t, const Quat& end, float duration) {
  return TweenAccess::ForTransform(TweenKind::Rotation, t, Vec4(end.x, end.y, end.z, end.w), duration);
}
Tween& LocalRotateQuaternion(Transform& t, const Quat& end, float duration) {
  return TweenAccess::ForTransform(TweenKind::LocalRotation, t, Vec4(end.x, end.y, end.z, end.w), duration);
}

Tween& Scale(Transform& t, const Vec3& end, float duration) {
  return Of(TweenKind::Scale, t, end, duration);
}
Tween& Scale(Transform& t, float end, float duration) {
  return Of(TweenKind::Scale, t, Vec3(end), duration);
}
Tween& ScaleX(Transform& t, float end, float duration) {
  return Axis(TweenKind::ScaleAxis, t, 0, end, duration);
}
Tween& ScaleY(Transform& t, float end, float duration) {
  return Axis(TweenKind::ScaleAxis, t, 1, end, duration);
}
Tween& ScaleZ(Transform& t, float end, float duration) {
  return Axis(TweenKind::ScaleAxis, t, 2, end, duration);
}

Tween& PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return Punch(TweenKind::PunchScale, t, punch, duration, vibrato, elasticity);
}
Tween& PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return Punch(TweenKind::PunchPosition, t, punch, duration, vibrato, elasticity);
}

Tween& Jump(Transform& t, const Vec3& end, float power, int numJumps, float duration) {
  return Hops(TweenKind::Jump, t, end, power, numJumps, duration);
}
Tween& LocalJump(Transform& t, const Vec3& end, float power, int numJumps, float duration) {
  return Hops(TweenKind::LocalJump, t, end, power, numJumps, duration);
}

// The To overloads have no target, so KillTarget can't find these tweens and no object's
// destruction ends them. Chain SetTarget, or use FloatTo and its siblings, when the callables
// capture an object that may go first.
Tween& To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return FloatOf(TweenKind::Custom, nullptr, std::move(get), std::move(set), end, duration);
}
Tween& To(std::function<Vec2()> get, std::function<void(const Vec2&)> set, const Vec2& end, float duration) {
  return Vec2Of(nullptr, std::move(get), std::move(set), end, duration);
}
Tween& To(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& end, float duration) {
  return Vec3Of(nullptr, std::move(get), std::move(set), end, duration);
}
Tween& To(std::function<Color()> get, std::function<void(const Color&)> set, const Color& end,
          float duration) {
  return ColorOf(TweenKind::Custom, nullptr, std::move(get), std::move(set), FromColor(end), duration);
}

// With a target the tween ends silently once that object is destroyed, so the callables may refer
// to it.
Tween& FloatTo(const Object* target, std::function<float()> get, std::function<void(float)> set, float end,
               float duration) {
  return FloatOf(TweenKind::Custom, target, std::move(get), std::move(set), end, duration);
}
Tween& Vec2To(const Object* target, std::function<Vec2()> get, std::function<void(const Vec2&)> set,
              const Vec2& end, float duration) {
  return Vec2Of(target, std::move(get), std::move(set), end, duration);
}
Tween& Vec3To(const Object* target, std::function<Vec3()> get, std::function<void(const Vec3&)> set,
              const Vec3& end, float duration) {
  return Vec3Of(target, std::move(get), std::move(set), end, duration);
}
Tween& ColorTo(const Object* target, std::function<Color()> get, std::function<void(const Color&)> set,
               const Color& end, float duration) {
  return ColorOf(TweenKind::Custom, target, std::move(get), std::move(set), FromColor(end), duration);
}
// Only w counts here: an end of 0.5 is sent as (0, 0, 0, 0.5), and CustomAlpha keeps the zeros
// from being taken as a fade to black.
Tween& AlphaTo(const Object* target, std::function<Color()> get, std::function<void(const Color&)> set,
               float end, float duration) {
  return ColorOf(TweenKind::CustomAlpha, target, std::move(get), std::move(set), Vec4(0, 0, 0, end),
                 duration);
}

Tween& Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
  Tween& tw = TweenAccess::ForValue(
      TweenKind::Custom, nullptr, nullptr, [fn = std::move(onValue)](const Vec4& v) { fn(v.x); },
      Vec4(to, 0, 0, 0), duration);
  // There is no getter to read a start value from, so `from` has to be fixed here: Virtual(10, 20,
  // ...) starts at 10 and has 20 as its given end.
  TweenAccess::SetStart(tw, Vec4(from, 0, 0, 0));
  return tw;
}

// The wait is the tween's duration, not its SetDelay, and `fn` is its OnComplete. So
// DelayedCall(2, fn).SetLoops(3) runs `fn` once, after 6 seconds; a plain Kill cancels it, and
// Kill(true) runs it at once.
Tween& DelayedCall(float delay, std::function<void()> fn) {
  return TweenManager::Instance().Create(TweenKind::Callback, delay).OnComplete(std::move(fn));
}

// Created with length 0 because the timeline grows as items are added. The Tween& becomes a
// TweenHandle inside the returned Sequence, which can therefore be kept after the tween is
// recycled.
Sequence NewSequence() {
  return Sequence(TweenManager::Instance().Create(TweenKind::Sequence, 0));
}

void Kill(TweenHandle t, bool complete) {
  t.Kill(complete);
}
// Returns 0 both when nothing matched and when there is no manager.
int KillTarget(const Object* target, bool complete) {
  TweenManager* m = Manager();
  return m ? m->KillTarget(target, complete) : 0;
}
int KillId(int id, bool complete) {
  TweenManager* m = Manager();
  return m ? m->KillId(id, complete) : 0;
}
int KillAll(bool complete) {
  TweenManager* m = Manager();
  return m ? m->KillAll(complete) : 0;
}
bool IsTweening(const Object* target) {
  TweenManager* m = Manager();
  return m && m->IsTweening(target);
}

}  // namespace engine::tween
