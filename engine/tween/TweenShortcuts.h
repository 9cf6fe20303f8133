// The ways to start a tween: per target (a transform, or anything with a getter and a setter
// bound to an object), delayed calls, sequences, and killing and asking by target.
//
//   tween::Move(transform(), {0, 0, 5}, 1).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
//   tween::LocalRotate(propeller, {0, 360, 0}, 2, RotateMode::FastBeyond360).SetRelative()
//       .SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
//   tween::AlphaTo(label, &Label::color, &Label::SetColor, 0, 0.3f);   // a getter/setter pair of the target
//   tween::KillTarget(&transform());
//
// Every shortcut returns the new tween for its chain of settings (see Tween.h); keep a
// TweenHandle if you need it later. Durations are in seconds.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

// Position. The one-axis forms leave the other two axes free (other tweens may move them).
// "Relative" moves are any of these with SetRelative(): MoveY(t, 2, 1).SetRelative() rises by 2.
Tween& Move(Transform& t, const Vec3& end, float duration);
Tween& MoveX(Transform& t, float end, float duration);
Tween& MoveY(Transform& t, float end, float duration);
Tween& MoveZ(Transform& t, float end, float duration);
Tween& LocalMove(Transform& t, const Vec3& end, float duration);
Tween& LocalMoveX(Transform& t, float end, float duration);
Tween& LocalMoveY(Transform& t, float end, float duration);
Tween& LocalMoveZ(Transform& t, float end, float duration);

// Rotation to Euler angles (degrees). Fast turns the shortest way; FastBeyond360 turns through
// the angles as numbers, so {0, 360, 0} with SetRelative() is one full turn (spinning props:
// add SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental)).
Tween& Rotate(Transform& t, const Vec3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween& LocalRotate(Transform& t, const Vec3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
// Rotation to a quaternion, the shortest way. Relative: the end is the start times `end`.
Tween& RotateQuaternion(Transform& t, const Quat& end, float duration);
Tween& LocalRotateQuaternion(Transform& t, const Quat& end, float duration);

// Local scale.
Tween& Scale(Transform& t, const Vec3& end, float duration);
Tween& Scale(Transform& t, float end, float duration);
Tween& ScaleX(Transform& t, float end, float duration);
Tween& ScaleY(Transform& t, float end, float duration);
Tween& ScaleZ(Transform& t, float end, float duration);

// A kick that swings back and forth around the current value and dies away there.
// `vibrato`: half swings over the duration; `elasticity` in [0, 1]: how far it swings back.
Tween& PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
Tween& PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);

// To `end` in `numJumps` hops, each an arc `power` high above the straight line; Linear ease
// by default, so the hops take equal times.
Tween& Jump(Transform& t, const Vec3& end, float power, int numJumps, float duration);
Tween& LocalJump(Transform& t, const Vec3& end, float power, int numJumps, float duration);

// Any value through a getter and a setter. These forms know no target object: the getter and
// setter must stay safe for the tween's whole life (or give it one with SetTarget).
Tween& To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween& To(std::function<Vec2()> get, std::function<void(const Vec2&)> set, const Vec2& end, float duration);
Tween& To(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& end, float duration);
Tween& To(std::function<Color()> get, std::function<void(const Color&)> set, const Color& end,
          float duration);

// The same bound to `target` (an image, a canvas group, a material...): the tween ends
// silently once `target` (or, for a component, its game object) is destroyed, and
// KillTarget(target) ends it. Fill amounts and group alphas are FloatTo, anchored positions Vec2To.
Tween& FloatTo(const Object* target, std::function<float()> get, std::function<void(float)> set, float end,
               float duration);
Tween& Vec2To(const Object* target, std::function<Vec2()> get, std::function<void(const Vec2&)> set,
              const Vec2& end, float duration);
Tween& Vec3To(const Object* target, std::function<Vec3()> get, std::function<void(const Vec3&)> set,
              const Vec3& end, float duration);
Tween& ColorTo(const Object* target, std::function<Color()> get, std::function<void(const Color&)> set,
               const Color& end, float duration);
// Only the alpha of the colour; the other channels are read live, so they may change meanwhile.
Tween& AlphaTo(const Object* target, std::function<Color()> get, std::function<void(const Color&)> set,
               float end, float duration);

// The same with a getter and setter of the target's class: FloatTo(bar, &HealthBar::fill,
// &HealthBar::SetFill, 1, 0.5f).
template <class F>
concept MemberFunction = std::is_member_function_pointer_v<F>;

template <std::derived_from<Object> T, MemberFunction Get, MemberFunction Set>
Tween& FloatTo(T* target, Get get, Set set, float end, float duration) {
  return FloatTo(target, std::function<float()>([target, get] { return (target->*get)(); }),
                 std::function<void(float)>([target, set](float v) { (target->*set)(v); }), end, duration);
}
template <std::derived_from<Object> T, MemberFunction Get, MemberFunction Set>
Tween& Vec2To(T* target, Get get, Set set, const Vec2& end, float duration) {
  return Vec2To(target, std::function<Vec2()>([target, get] { return (target->*get)(); }),
                std::function<void(const Vec2&)>([target, set](const Vec2& v) { (target->*set)(v); }), end,
                duration);
}
template <std::derived_from<Object> T, MemberFunction Get, MemberFunction Set>
Tween& ColorTo(T* target, Get get, Set set, const Color& end, float duration) {
  return ColorTo(target, std::function<Color()>([target, get] { return (target->*get)(); }),
                 std::function<void(const Color&)>([target, set](const Color& c) { (target->*set)(c); }), end,
                 duration);
}
template <std::derived_from<Object> T, MemberFunction Get, MemberFunction Set>
Tween& AlphaTo(T* target, Get get, Set set, float end, float duration) {
  return AlphaTo(target, std::function<Color()>([target, get] { return (target->*get)(); }),
                 std::function<void(const Color&)>([target, set](const Color& c) { (target->*set)(c); }), end,
                 duration);
}

// A number from `from` to `to`, handed to `onValue` at every step.
Tween& Virtual(float from, float to, float duration, std::function<void(float)> onValue);
// Calls `fn` after `delay` seconds (unscaled with SetUpdate(true)). Bind it to an object's life
// with SetTarget(obj): it is then dropped, uncalled, if that object is destroyed first.
Tween& DelayedCall(float delay, std::function<void()> fn);

// An empty sequence to add to (see Sequence in Tween.h).
Sequence NewSequence();

// Killing and asking. Safe at any time, from callbacks too.
void Kill(TweenHandle t, bool complete = false);
// Every tween whose target is `target` or whose target's game object is `target`
// (KillTarget(gameObject) ends the tweens of its transform and components too).
int KillTarget(const Object* target, bool complete = false);
int KillId(int id, bool complete = false);
int KillAll(bool complete = false);
bool IsTweening(const Object* target);

}  // namespace engine::tween
