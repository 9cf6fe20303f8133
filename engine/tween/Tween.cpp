/*
 * Moves values from a start to an end over time, alone or on a sequence's timeline. In the Tweens
 * phase the manager advances the playing tweens that have no parent; Render turns elapsed time
 * into a loop and a progress, then passes them to Apply, or to DriveSequence, which renders the
 * children at their own times. Tweens come from a pool and are looked up through a process-wide
 * table of slots and serials. User callbacks may kill the tween that runs them, so callers save
 * serial_ first and compare it afterwards. Dead tweens stay in active_ until the next Advance
 * compacts it.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Ties a pooled tween's address to the serial of its current life; serial 0 means that no live
// tween is there.
struct TweenSlot {
  Tween* tween = nullptr;
  uint32_t serial = 0;
};
// Process-wide, like the object table: serials are never reused, so a handle kept past its
// tween, or even past its engine, reads as ended instead of seeing a newer tween.
struct TweenTable {
  std::vector<TweenSlot> slots{TweenSlot{}};  // slot 0 is the null slot
  // Slots given back by destroyed managers; AddBlock takes from here before it grows `slots`.
  std::vector<uint32_t> freeSlots;
  uint32_t nextSerial = 1;
};
TweenTable& Table() {
  static TweenTable table;
  return table;
}

// Steps add up in floats: a tween within this much of its end is at its end.
constexpr double kEndSlack = 1e-6;

// A reference that was never set counts as live, so a tween without a target is not ended for
// lacking one.
bool Live(const RefBase& r) {
  if (!r.WasSet()) return true;
  const Object* o = r.GetObject();
  return o && !o->IsDestroying();
}

// Exact at both ends, so a finished tween sits exactly on its end value.
inline float Mix(float a, float b, float e) {
  return a * (1 - e) + b * e;
}
inline Vec4 Mix(const Vec4& a, const Vec4& b, float e) {
  return a * (1 - e) + b * e;
}

// Vec4 holds a quaternion as x, y, z, w, while the Quat constructor takes w first; mixing up the
// two orders would give a different rotation.
inline Quat ToQuat(const Vec4& v) {
  return Quat(v.w, v.x, v.y, v.z);
}
inline Vec4 FromQuat(const Quat& q) {
  return Vec4(q.x, q.y, q.z, q.w);
}

// The shorter of the two arcs between `a` and `b`; extrapolates for eases that overshoot.
Quat SlerpShortest(const Quat& a, const Quat& b, float t) {
  // The ends come back untouched, without rounding and without the sign flip below.
  if (t == 0) return a;
  if (t == 1) return b;
  Quat c = b;
  // q and -q are the same rotation; a negative dot means `b` is written on the far side, so
  // flipping it takes the short way round.
  float d = glm::dot(a, c);
  if (d < 0) {
    c = -c;
    d = -d;
  }
  // For nearly equal rotations sin(theta) is close to 0 and the division below would lose
  // precision, so a normalized straight blend stands in for the arc.
  if (d > 0.9995f) return glm::normalize(a * (1 - t) + c * t);
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  return a * (std::sin((1 - t) * theta) / s) + c * (std::sin(t * theta) / s);
}

}  // namespace

// ---------------------------------------------------------------- TweenHandle

TweenHandle::TweenHandle(const Tween& t) : slot_(t.slot_), serial_(t.serial_) {}

// The slot index stays valid because the table never shrinks. The serial decides: Die sets the
// slot's serial to 0 and Create writes a new one, so an old handle no longer matches.
Tween* TweenHandle::Get() const {
  if (serial_ == 0) return nullptr;
  const TweenSlot& s = Table().slots[slot_];
  return s.serial == serial_ ? s.tween : nullptr;
}

bool TweenHandle::IsPlaying() const {
  Tween* t = Get();
  return t && t->IsPlaying();
}
void TweenHandle::Kill(bool complete) {
  if (Tween* t = Get()) t->Kill(complete);
}
void TweenHandle::Complete() {
  if (Tween* t = Get()) t->Complete();
}
void TweenHandle::Restart() {
  if (Tween* t = Get()) t->Restart();
}
void TweenHandle::Pause() {
  if (Tween* t = Get()) t->Pause();
}
void TweenHandle::Play() {
  if (Tween* t = Get()) t->Play();
}

// ---------------------------------------------------------------- Tween: settings

Tween::~Tween() = default;

// Puts a pooled tween back to its defaults. The callbacks, getter, setter and items are not
// touched here, since Release has emptied them already; manager_ and slot_ stay for the life of
// the pool, and Create sets serial_.
void Tween::ResetForReuse() {
  kind_ = detail::TweenKind::Callback;
  ease_ = kDefaultEase;
  loopType_ = LoopType::Restart;
  axis_ = 0;
  alive_ = false;
  playing_ = true;
  started_ = captured_ = completed_ = unscaled_ = relative_ = isFrom_ = fixedStart_ = givenIsEuler_ = false;
  autoKill_ = true;
  loops_ = 1;
  completedLoops_ = 0;
  duration_ = delay_ = power_ = 0;
  overshoot_ = kDefaultOvershoot;
  count_ = 0;
  elapsed_ = 0;
  transform_ = nullptr;
  guard_.Reset();
  guardOwner_.Reset();
  target_.Reset();
  targetOwnerSerial_ = 0;
  parent_ = nullptr;
  given_ = start_ = end_ = Vec4(0);
  id_ = 0;
  lastStart_ = 0;
  seqPos_ = -1;
  seqLoop_ = -1;
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetEase(Ease ease, float overshoot) {
  ease_ = ease;
  overshoot_ = overshoot;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  delay_ = seconds > 0 ? seconds : 0;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  // Any negative count becomes -1 (endless) and 0 becomes 1: -3 gives -1, 0 gives 1, 4 gives 4.
  loops_ = loops < 0 ? -1 : std::max(loops, 1);
  loopType_ = type;
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  relative_ = relative;
  // From() already read the current value (kept as the end): work the start out again.
  if (captured_ && isFrom_ && Alive()) {
    // end_ holds the value read before the target jumped to the start. Reading the target again
    // here would take the jumped value as the end.
    CaptureFrom(end_);
    Apply(0, 0);
  }
  return *this;
}
Tween& Tween::From(bool relative) {
  using K = detail::TweenKind;
  // Refused once the values are captured, for kinds that have no end value of their own to swap,
  // for tweens given a fixed start, and for dead tweens.
  if (captured_ || kind_ == K::Callback || kind_ == K::Sequence || kind_ == K::PunchPosition ||
      kind_ == K::PunchScale || fixedStart_ || !alive_)
    return *this;
  // Must be set before Capture, because CaptureFrom uses it to decide which end gets the current
  // value. Capturing now also means Render won't read the value again after a delay.
  isFrom_ = true;
  relative_ = relative;
  if (!Alive()) return *this;
  Capture();
  Apply(0, 0);
  return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
  unscaled_ = unscaledTime;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return *this;
}
Tween& Tween::SetTarget(const Object* target) {
  TweenManager::Retarget(*this, target);
  // For a component, the game object's serial is kept as well, so that HasTarget matches either of
  // the two. Clearing it first drops the owner of an earlier target.
  targetOwnerSerial_ = 0;
  if (auto* c = dynamic_cast<const Component*>(target)) targetOwnerSerial_ = c->gameObject().Serial();
  return *this;
}
Tween& Tween::SetId(int id) {
  id_ = id;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  onStart_ = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  onUpdate_ = std::move(fn);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
  onStepComplete_ = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  onKill_ = std::move(fn);
  return *this;
}

float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return duration_;
  if (loops_ < 0) return std::numeric_limits<float>::infinity();
  return duration_ * static_cast<float>(loops_);
}

// Delay plus all loops: the length a child takes up on its sequence's timeline. An endless tween
// counts as one loop here.
double Tween::Span() const {
  return delay_ + static_cast<double>(duration_) * std::max(loops_, 1);
}

bool Tween::HasTarget(const Object* o) const {
  if (!o || !alive_) return false;
  uint32_t s = o->Serial();
  // Serial 0 is refused because targetOwnerSerial_ is 0 when there is no owner, and the two would
  // match.
  return s != 0 && (target_.serial() == s || targetOwnerSerial_ == s);
}

// ---------------------------------------------------------------- Tween: control

void Tween::Kill(bool complete) {
  if (!alive_) return;
  // A child's time belongs to its sequence, so `complete` does not move it to its end; a tween
  // that has already completed does not run OnComplete again.
  if (complete && !parent_ && !completed_) {
    const uint32_t serial = serial_;
    Render(elapsed_, true);
    // A callback inside Render may have ended this tween. Its serial_ is then 0, OnKill has had
    // its turn, and nothing is left to do.
    if (serial_ != serial) return;
  }
  Die(true);
}

void Tween::Complete() {
  if (!alive_ || parent_) return;
  const uint32_t serial = serial_;
  if (!completed_) {
    Render(elapsed_, true);
    // OnComplete may have called Restart, which clears completed_; the tween then goes on playing
    // instead of being ended or paused here.
    if (serial_ != serial || !completed_) return;
  }
  if (autoKill_) {
    Die(true);
  } else {
    playing_ = false;
  }
}

// Goes back to time 0 but keeps started_ and the captured values, so OnStart does not run a second
// time and the start value is not read anew.
void Tween::Rewind() {
  elapsed_ = 0;
  completedLoops_ = 0;
  completed_ = false;
  // A tween that has not started has written nothing, except through From, which already left the
  // target on the start value.
  if (!started_) return;
  if (!Alive()) {
    Die(false);
    return;
  }
  if (kind_ == detail::TweenKind::Sequence) {
    RewindItems();
    // -1 lies before the whole timeline, so a callback at time 0 counts as passed when the
    // sequence plays again.
    seqPos_ = -1;
    seqLoop_ = -1;
  } else if (captured_) {
    Apply(0, 0);
  }
}

void Tween::Restart() {
  if (!alive_ || parent_) return;
  playing_ = true;
  Rewind();
}

void Tween::Pause() {
  if (alive_ && !parent_) playing_ = false;
}
void Tween::Play() {
  if (alive_ && !parent_) playing_ = true;
}

// Asks about the objects the tween depends on, not about alive_. It has to hold before transform_
// is used, since that is a plain pointer.
bool Tween::Alive() const {
  return Live(guard_) && Live(guardOwner_) && Live(target_);
}

// Ends the tween but leaves it in active_, so loops over that list keep their indices. The serial
// and the slot are cleared before onKill_ runs: handles already read as ended there, and a nested
// Kill returns at once.
void Tween::Die(bool callbacks) {
  if (!alive_) return;
  alive_ = false;
  playing_ = false;
  serial_ = 0;
  manager_->OnDied(this);
  if (kind_ == detail::TweenKind::Sequence) {
    // Children end with their sequence, without running their own OnKill. The serial check skips a
    // child that died earlier and whose memory now serves another tween.
    for (Item& it : items_)
      if (it.tween && it.tween->serial_ == it.serial && it.tween->alive_) it.tween->Die(false);
  }
  // The callback objects stay until the slot is released at the next frame: this may be
  // running inside one of them.
  if (callbacks && onKill_) onKill_();
}

// ---------------------------------------------------------------- Tween: playing

void Tween::Advance(float dt) {
  // A tween that has not started is let through even with dt 0, so one without a delay still
  // starts while time stands still.
  if (started_ && !(dt > 0)) return;  // frozen by time scale 0
  const uint32_t serial = serial_;
  if (!Render(elapsed_ + dt, false)) return;
  if (serial_ != serial || !completed_) return;  // killed or restarted by OnComplete
  if (autoKill_) {
    Die(true);
  } else {
    playing_ = false;
  }
}

// Puts the tween at an absolute time, delay included; `finish` jumps to the end. Returns true just
// when this call completed the tween and the callbacks left it alive and completed. The caller
// decides what happens next: Advance and Complete end or pause it, while a sequence ignores the
// result so that its children survive for further loops.
bool Tween::Render(double elapsed, bool finish) {
  const uint32_t serial = serial_;
  if (!Alive()) {
    Die(false);
    return false;
  }
  // Stored before the delay check, otherwise the time spent waiting would not add up and the delay
  // would never pass.
  elapsed_ = elapsed;
  if (!started_) {
    if (elapsed < delay_ && !finish) return false;
    // Set before onStart_ runs, so a callback that renders this tween again, for instance through
    // Complete, does not start it twice.
    started_ = true;
    if (!captured_) Capture();
    if (onStart_) {
      onStart_();
      if (serial_ != serial) return false;
    }
  }

  const double t = std::max(0.0, elapsed - delay_);
  int64_t loop = 0;
  double p = 1;
  bool finished = true;
  if (duration_ <= 0) {
    // Without a duration there is nothing to divide by: the tween lands on the end of its last
    // loop at once. With 3 loops, loop is 2 and the count below becomes 3; an endless one ends
    // after a single loop.
    loop = std::max(loops_, 1) - 1;
  } else if (loops_ > 0 && (finish || t >= static_cast<double>(duration_) * loops_ - kEndSlack)) {
    // The exact end belongs to the last loop. With duration 2 and 3 loops, t = 6 gives loop 2 at
    // progress 1; the floor below would give loop 3 at progress 0, a jump back to the start.
    loop = loops_ - 1;
    if (finish) elapsed_ = delay_ + static_cast<double>(duration_) * loops_;
  } else {
    // With duration 2 and t = 2.5, q is 1.25: loop 1, a quarter of the way. If the loop type is
    // Yoyo, loop 1 runs backwards and progress becomes 0.75.
    const double q = t / duration_;
    loop = static_cast<int64_t>(std::floor(q));
    p = finish ? 1.0 : q - static_cast<double>(loop);  // endless: the end of the current loop
    finished = finish;
  }
  const bool backward = loopType_ == LoopType::Yoyo && (loop & 1) != 0;
  const double progress = backward ? 1 - p : p;

  if (kind_ == detail::TweenKind::Sequence) {
    // Linear skips EaseAt and so keeps double precision. Other eases are clamped because the
    // timeline has nothing before 0 or past its duration for an overshoot to show.
    double pos = ease_ == Ease::Linear
                     ? progress
                     : mathf::Clamp01(EaseAt(ease_, static_cast<float>(progress), overshoot_));
    DriveSequence(pos * duration_, loop);
    if (serial_ != serial) return false;
  } else {
    Apply(EaseAt(ease_, static_cast<float>(progress), overshoot_),
          loopType_ == LoopType::Incremental ? loop : 0);
  }

  if (onUpdate_) {
    onUpdate_();
    if (serial_ != serial) return false;
  }
  // Loops completed so far: being inside loop 2 means two are done, and finishing adds the current
  // one. A long frame that crosses several loops still runs OnStepComplete once.
  const int64_t done = finished ? loop + 1 : loop;
  const bool stepped = done > completedLoops_;
  completedLoops_ = done;
  if (stepped && onStepComplete_) {
    onStepComplete_();
    if (serial_ != serial) return false;
  }
  if (!finished) {
    // A sequence playing backwards can bring a completed child back inside its span; clearing the
    // flag lets it complete again on the next way forward.
    completed_ = false;
    return false;
  }
  if (completed_) return false;
  // Set before the callback so that a Restart inside it can clear the flag; the return value then
  // reports that the tween is not complete.
  completed_ = true;
  if (onComplete_) {
    onComplete_();
    if (serial_ != serial) return false;
  }
  return completed_;
}

// ---------------------------------------------------------------- Tween: values

Vec4 Tween::Read() const {
  using K = detail::TweenKind;
  // Packs the current value into a Vec4: axis kinds use x alone, vectors leave w at 0, and
  // rotations fill all four. Apply unpacks it the same way.
  switch (kind_) {
    case K::Position:
    case K::Jump:
      return Vec4(transform_->position(), 0);
    case K::LocalPosition:
    case K::LocalJump:
    case K::PunchPosition:
      return Vec4(transform_->localPosition(), 0);
    case K::Scale:
    case K::PunchScale:
      return Vec4(transform_->localScale(), 0);
    case K::PositionAxis:
      return Vec4(transform_->position()[axis_], 0, 0, 0);
    case K::LocalPositionAxis:
      return Vec4(transform_->localPosition()[axis_], 0, 0, 0);
    case K::ScaleAxis:
      return Vec4(transform_->localScale()[axis_], 0, 0, 0);
    case K::Rotation:
      return FromQuat(transform_->rotation());
    case K::LocalRotation:
      return FromQuat(transform_->localRotation());
    case K::EulerAngles:
      return Vec4(transform_->eulerAngles(), 0);
    case K::LocalEulerAngles:
      return Vec4(transform_->localEulerAngles(), 0);
    case K::Custom:
    case K::CustomAlpha:
      return getter_ ? getter_() : start_;
    case K::Callback:
    case K::Sequence:
      break;
  }
  return Vec4(0);
}

void Tween::Capture() {
  captured_ = true;
  CaptureFrom(Read());
}

// Works out start_ and end_ from the current value. With current 5 and given 2: plain runs 5 to 2,
// relative 5 to 7, From 2 to 5, and relative From 7 to 5.
void Tween::CaptureFrom(const Vec4& current) {
  using K = detail::TweenKind;
  switch (kind_) {
    case K::Callback:
    case K::Sequence:
      return;
    case K::PunchPosition:
    case K::PunchScale:
      // A punch comes back to where it began, so both ends are equal; given_ is the swing, which
      // Apply adds.
      start_ = end_ = current;
      return;
    case K::Rotation:
    case K::LocalRotation: {
      const Quat c = ToQuat(current);
      Quat to;
      if (givenIsEuler_) {
        // Relative Euler angles are added as numbers, while a relative quaternion is multiplied on
        // the right and so turns about the object's own axes.
        to = relative_ ? Euler(EulerAngles(c) + Vec3(given_)) : Euler(Vec3(given_));
      } else {
        to = relative_ ? c * ToQuat(given_) : ToQuat(given_);
      }
      start_ = isFrom_ ? FromQuat(to) : current;
      end_ = isFrom_ ? current : FromQuat(to);
      return;
    }
    default:
      break;
  }
  // The start was supplied by the caller, so the current value plays no part and a relative end is
  // measured from that start.
  if (fixedStart_) {
    end_ = relative_ ? start_ + given_ : given_;
    return;
  }
  const Vec4 other = relative_ ? current + given_ : given_;
  start_ = isFrom_ ? other : current;
  end_ = isFrom_ ? current : other;
}

namespace {
// Incremental loops: loop `k` plays the first loop's change `k` times further on.
void Offset(detail::TweenKind kind, Vec4& a, Vec4& b, int64_t k) {
  using K = detail::TweenKind;
  switch (kind) {
    case K::Rotation:
    case K::LocalRotation: {
      const Quat qa = ToQuat(a), qb = ToQuat(b);
      // The rotation that leads from the start to the end, so that d * qa equals qb. Flipping a
      // negative w picks the same short arc that SlerpShortest plays.
      Quat d = qb * glm::inverse(qa);
      if (d.w < 0) d = -d;
      const float angle = glm::angle(d);
      // With next to no turn there is no meaningful axis, and nothing to shift.
      if (!(angle > 1e-7f)) return;
      const Vec3 axis = glm::axis(d);
      // A quaternion's angle repeats every 720°; wrapping keeps endless spins precise.
      const double turns =
          std::fmod(static_cast<double>(angle) * static_cast<double>(k), 4 * 3.14159265358979323846);
      const Quat dk = glm::angleAxis(static_cast<float>(turns), axis);
      // Both ends turn by the same amount: a loop from 0° to 90° becomes 180° to 270° for k = 2.
      a = FromQuat(dk * qa);
      b = FromQuat(dk * qb);
      return;
    }
    case K::EulerAngles:
    case K::LocalEulerAngles:
      for (int i = 0; i < 3; ++i) {
        // Whole turns change nothing: wrap them so endless spins keep their precision.
        const float off =
            static_cast<float>(std::fmod(static_cast<double>(b[i] - a[i]) * static_cast<double>(k), 360.0));
        // For 0 to 90 and k = 5 the shift is 450, wrapped to 90, so the loop runs from 90 to 180.
        // Both ends move together, which keeps the size and direction of the change.
        a[i] += off;
        b[i] += off;
      }
      return;
    case K::PunchPosition:
    case K::PunchScale:
      return;
    default: {
      // A first loop from 0 to 3 gives a shift of 6 for k = 2, so that loop runs from 6 to 9.
      const Vec4 off = (b - a) * static_cast<float>(k);
      a += off;
      b += off;
      return;
    }
  }
}
}  // namespace

void Tween::Apply(float e, int64_t loop) {
  using K = detail::TweenKind;
  // Copies, because Offset changes them in place; start_ and end_ must keep the first loop's
  // values for later loops.
  Vec4 a = start_, b = end_;
  if (loop != 0) Offset(kind_, a, b, loop);
  switch (kind_) {
    case K::Callback:
    case K::Sequence:
      return;
    case K::Position:
      transform_->SetPosition(Vec3(Mix(a, b, e)));
      return;
    case K::LocalPosition:
      transform_->SetLocalPosition(Vec3(Mix(a, b, e)));
      return;
    case K::Scale:
      transform_->SetLocalScale(Vec3(Mix(a, b, e)));
      return;
    case K::PositionAxis: {
      // Reads the position afresh and replaces one component, so tweens on the other axes, or
      // other code, can move the same transform meanwhile.
      Vec3 v = transform_->position();
      v[axis_] = Mix(a.x, b.x, e);
      transform_->SetPosition(v);
      return;
    }
    case K::LocalPositionAxis: {
      Vec3 v = transform_->localPosition();
      v[axis_] = Mix(a.x, b.x, e);
      transform_->SetLocalPosition(v);
      return;
    }
    case K::ScaleAxis: {
      Vec3 v = transform_->localScale();
      v[axis_] = Mix(a.x, b.x, e);
      transform_->SetLocalScale(v);
      return;
    }
    case K::Rotation:
      transform_->SetRotation(SlerpShortest(ToQuat(a), ToQuat(b), e));
      return;
    case K::LocalRotation:
      transform_->SetLocalRotation(SlerpShortest(ToQuat(a), ToQuat(b), e));
      return;
    case K::EulerAngles:
      transform_->SetEulerAngles(Vec3(Mix(a, b, e)));
      return;
    case K::LocalEulerAngles:
      transform_->SetLocalEulerAngles(Vec3(Mix(a, b, e)));
      return;
    case K::Jump:
    case K::LocalJump: {
      // `count_` parabolic hops of height `power_` over the straight line.
      Vec3 v = Vec3(Mix(a, b, e));
      // The whole part of h is the hop, the fraction f the way through it, and 4f(1-f) peaks at 1
      // halfway. With 2 hops of height 3, e = 0.25 gives f = 0.5 and adds 3; e = 0.5 gives f = 0
      // and touches the line.
      const float h = e * static_cast<float>(count_);
      const float f = h - std::floor(h);
      v.y += power_ * 4 * f * (1 - f);
      if (kind_ == K::Jump) {
        transform_->SetPosition(v);
      } else {
        transform_->SetLocalPosition(v);
      }
      return;
    }
    case K::PunchPosition:
    case K::PunchScale: {
      // A swing that dies away; `power_` (elasticity) scales the swings to the other side.
      float s = std::sin(e * mathf::kPi * static_cast<float>(count_));
      if (s < 0) s *= power_;
      // (1 - e) shrinks the swing to nothing at the end. With count_ 2 and power_ 0.5, e = 0.25
      // adds 0.75 of given_, and e = 0.75 takes off 0.125 of it (0.5 * 0.25).
      const Vec3 v = Vec3(a) + Vec3(given_) * (s * (1 - e));
      if (kind_ == K::PunchPosition) {
        transform_->SetLocalPosition(v);
      } else {
        transform_->SetLocalScale(v);
      }
      return;
    }
    case K::Custom:
      if (setter_) setter_(Mix(a, b, e));
      return;
    case K::CustomAlpha: {
      if (!setter_ || !getter_) return;
      // The colour is read again at this moment and just its alpha replaced, so changes made to
      // red, green and blue during the fade survive.
      Vec4 c = getter_();
      c.w = Mix(a.w, b.w, e);
      setter_(c);
      return;
    }
  }
}

// ---------------------------------------------------------------- Tween: sequences

void Tween::AddItem(double start, Tween* child, std::function<void()> callback) {
  Item item;
  item.start = start;
  item.tween = child;
  // The serial lets later passes notice that the child has died. The span is fixed here too:
  // changing the child's delay or loops afterwards does not move its end on the timeline.
  item.serial = child ? child->serial_ : 0;
  item.span = child ? child->Span() : 0;
  item.callback = std::move(callback);
  const double end = start + item.span;
  // Keeps items_ sorted by start; upper_bound places a new item after those with the same start,
  // so equal times play in the order they were added.
  auto at = std::upper_bound(items_.begin(), items_.end(), start,
                             [](double s, const Item& i) { return s < i.start; });
  items_.insert(at, std::move(item));
  // From now on the manager's own pass skips the child; otherwise it would be advanced twice.
  if (child) child->parent_ = this;
  lastStart_ = start;
  duration_ = std::max(duration_, static_cast<float>(end));
}

// Moves the timeline to `pos` in loop `loop`, going through the end of the previous loop first, so
// items near that end are not skipped when a frame steps over it.
void Tween::DriveSequence(double pos, int64_t loop) {
  const uint32_t serial = serial_;
  if (seqLoop_ >= 0 && loop != seqLoop_) {
    // Finish the loop that ended before starting the new one.
    if (loopType_ == LoopType::Yoyo) {
      // Even loops end at the duration and odd ones at 0. With duration 4, going from 3.5 in loop
      // 0 to 3.2 in loop 1 drives 3.5 to 4, then 4 back to 3.2.
      const double turn = (seqLoop_ & 1) != 0 ? 0.0 : static_cast<double>(duration_);
      DriveItems(seqPos_, turn);
      if (serial_ != serial) return;
      seqPos_ = turn;
    } else {
      // With duration 4, going from 3.5 to 0.3 in the next loop drives 3.5 to 4, rewinds the
      // children, then drives from -1 to 0.3. Starting from -1 makes callbacks at time 0 run
      // again.
      DriveItems(seqPos_, duration_);
      if (serial_ != serial) return;
      RewindItems();
      if (serial_ != serial) return;
      seqPos_ = -1;
    }
  }
  seqLoop_ = loop;
  DriveItems(seqPos_, pos);
  if (serial_ != serial) return;
  seqPos_ = pos;
}

// Moves the timeline from `from` to `to`: children overlapping the stretch are brought to
// their own time in timeline order (backwards when going back), and callbacks passed run.
void Tween::DriveItems(double from, double to) {
  const uint32_t serial = serial_;
  auto drive = [&](Item& it) {
    Tween* c = it.tween;
    if (!c || c->serial_ != it.serial || !c->alive_) return;
    // Clamping brings a child exactly to its start or end when the step runs past it, so a long
    // frame does not leave it partway.
    c->Render(std::clamp(to - it.start, 0.0, it.span), false);
  };
  if (to >= from) {
    for (size_t i = 0; i < items_.size(); ++i) {
      Item& it = items_[i];
      if (it.callback) {
        // The step excludes `from` and includes `to`, so a callback on a frame boundary runs once:
        // one at 2 runs in the step 1.5 to 2, not in 2 to 2.5. Going back, the same rule holds
        // with `to` still included.
        if (from < it.start && it.start <= to) it.callback();
      } else if (to >= it.start && from < it.start + it.span) {
        drive(it);
      }
      if (serial_ != serial) return;
    }
  } else {
    // Later items go first on the way back, so where two children write the same property, the
    // earlier one has the last word.
    for (size_t i = items_.size(); i-- > 0;) {
      Item& it = items_[i];
      if (it.callback) {
        if (to <= it.start && it.start < from) it.callback();
      } else if (from > it.start && to < it.start + it.span) {
        drive(it);
      }
      if (serial_ != serial) return;
    }
  }
}

// Rewinds from last to first, so a property shared by several children ends on the start value of
// the earliest one that has started. A custom setter may run user code here, hence the serial
// check.
void Tween::RewindItems() {
  const uint32_t serial = serial_;
  for (size_t i = items_.size(); i-- > 0;) {
    Item& it = items_[i];
    Tween* c = it.tween;
    if (!c || c->serial_ != it.serial || !c->alive_) continue;
    c->Rewind();
    if (serial_ != serial) return;
  }
}

// ---------------------------------------------------------------- Sequence

Tween* Sequence::Open(const char* what) const {
  Tween* s = handle_.Get();
  if (!s) return nullptr;
  // started_ stays set through a Restart, so the timeline is closed for good once it has begun to
  // play.
  if (s->started_) {
    LogWarning(std::string("Sequence ") + what + ": the sequence is already playing; nothing was added");
    return nullptr;
  }
  return s;
}

Sequence& Sequence::Add(double start, TweenHandle h, const char* what) {
  Tween* s = Open(what);
  if (!s) return *this;
  Tween* t = h.Get();
  if (!t) {
    LogWarning(std::string("Sequence ") + what + ": the tween has already ended; nothing was added");
    return *this;
  }
  // Walks up from this sequence through its parents. Finding `t` among them would make a cycle,
  // and driving the children would recurse without end.
  for (Tween* p = s; p; p = p->parent_) {
    if (p == t) {
      LogWarning(std::string("Sequence ") + what + ": a sequence cannot contain itself");
      return *this;
    }
  }
  // A tween has a single parent_, and two sequences driving it would pull it to different times.
  if (t->parent_) {
    LogWarning(std::string("Sequence ") + what + ": the tween is already in a sequence");
    return *this;
  }
  if (t->loops_ < 0) {
    LogWarning(std::string("Sequence ") + what + ": endless loops play once inside a sequence");
    // A child needs a finite span, or its place on the timeline would have no end.
    t->loops_ = 1;
  }
  s->AddItem(std::max(start, 0.0), t, {});
  return *this;
}

Sequence& Sequence::Append(TweenHandle t) {
  Tween* s = handle_.Get();
  return Add(s ? s->duration_ : 0, t, "Append");
}
Sequence& Sequence::Join(TweenHandle t) {
  Tween* s = handle_.Get();
  return Add(s ? s->lastStart_ : 0, t, "Join");
}
Sequence& Sequence::Insert(float time, TweenHandle t) {
  return Add(time, t, "Insert");
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (Tween* s = Open("AppendInterval")) {
    // An interval adds no item, just time. After a timeline of 1 second, AppendInterval(0.5) makes
    // the next Join start at 1 and the next Append at 1.5.
    s->lastStart_ = s->duration_;
    s->duration_ += std::max(seconds, 0.0f);
  }
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (Tween* s = Open("AppendCallback")) s->AddItem(s->duration_, nullptr, std::move(fn));
  return *this;
}
Sequence& Sequence::InsertCallback(float time, std::function<void()> fn) {
  if (Tween* s = Open("InsertCallback")) s->AddItem(std::max(time, 0.0f), nullptr, std::move(fn));
  return *this;
}

float Sequence::Duration() const {
  Tween* s = handle_.Get();
  return s ? s->duration_ : 0;
}

// The setters from here on forward to the tween behind the handle and do nothing once it has
// ended. Unlike the adding methods they don't go through Open, so they also work on a sequence
// that is already playing.
Sequence& Sequence::SetEase(Ease ease) {
  if (Tween* s = handle_.Get()) s->SetEase(ease);
  return *this;
}
Sequence& Sequence::SetEase(Ease ease, float overshoot) {
  if (Tween* s = handle_.Get()) s->SetEase(ease, overshoot);
  return *this;
}
Sequence& Sequence::SetDelay(float seconds) {
  if (Tween* s = handle_.Get()) s->SetDelay(seconds);
  return *this;
}
Sequence& Sequence::SetLoops(int loops, LoopType type) {
  if (Tween* s = handle_.Get()) s->SetLoops(loops, type);
  return *this;
}
Sequence& Sequence::SetUpdate(bool unscaledTime) {
  if (Tween* s = handle_.Get()) s->SetUpdate(unscaledTime);
  return *this;
}
Sequence& Sequence::SetAutoKill(bool autoKill) {
  if (Tween* s = handle_.Get()) s->SetAutoKill(autoKill);
  return *this;
}
Sequence& Sequence::SetTarget(const Object* target) {
  if (Tween* s = handle_.Get()) s->SetTarget(target);
  return *this;
}
Sequence& Sequence::SetId(int id) {
  if (Tween* s = handle_.Get()) s->SetId(id);
  return *this;
}
Sequence& Sequence::OnStart(std::function<void()> fn) {
  if (Tween* s = handle_.Get()) s->OnStart(std::move(fn));
  return *this;
}
Sequence& Sequence::OnUpdate(std::function<void()> fn) {
  if (Tween* s = handle_.Get()) s->OnUpdate(std::move(fn));
  return *this;
}
Sequence& Sequence::OnStepComplete(std::function<void()> fn) {
  if (Tween* s = handle_.Get()) s->OnStepComplete(std::move(fn));
  return *this;
}
Sequence& Sequence::OnComplete(std::function<void()> fn) {
  if (Tween* s = handle_.Get()) s->OnComplete(std::move(fn));
  return *this;
}
Sequence& Sequence::OnKill(std::function<void()> fn) {
  if (Tween* s = handle_.Get()) s->OnKill(std::move(fn));
  return *this;
}

// ---------------------------------------------------------------- TweenManager

TweenManager::TweenManager() = default;

// The table outlives the manager, so every slot is cleared before the blocks are freed: handles
// kept past this point read as ended instead of pointing into freed memory.
TweenManager::~TweenManager() {
  TweenTable& table = Table();
  for (auto& block : blocks_) {
    for (size_t i = 0; i < kBlockSize; ++i) {
      Tween& t = block[i];
      table.slots[t.slot_] = TweenSlot{};
      table.freeSlots.push_back(t.slot_);
    }
  }
}

void TweenManager::AddBlock() {
  TweenTable& table = Table();
  // Plain new, because Tween's constructor is private and open to this class as a friend, which
  // std::make_unique is not.
  blocks_.push_back(std::unique_ptr<Tween[]>(new Tween[kBlockSize]));
  Tween* block = blocks_.back().get();
  // Capacity already counts the new block. A tween sits in one of the two lists, so neither has to
  // grow again before the next block.
  free_.reserve(Capacity());
  active_.reserve(Capacity());
  // Filled backwards because Create takes from the back: the block's first tween is handed out
  // first.
  for (size_t i = kBlockSize; i-- > 0;) {
    Tween& t = block[i];
    t.manager_ = this;
    uint32_t slot;
    if (!table.freeSlots.empty()) {
      slot = table.freeSlots.back();
      table.freeSlots.pop_back();
    } else {
      slot = static_cast<uint32_t>(table.slots.size());
      table.slots.emplace_back();
    }
    table.slots[slot] = TweenSlot{&t, 0};
    t.slot_ = slot;
    free_.push_back(&t);
  }
}

Tween& TweenManager::Create(detail::TweenKind kind, float duration) {
  if (free_.empty()) AddBlock();
  Tween* t = free_.back();
  free_.pop_back();
  t->ResetForReuse();
  t->kind_ = kind;
  // Negative durations become 0, which Render treats as finished as soon as the tween starts.
  t->duration_ = duration > 0 ? duration : 0;
  if (kind == detail::TweenKind::Sequence) t->ease_ = Ease::Linear;
  t->alive_ = true;
  TweenTable& table = Table();
  // 0 stands for "ended" in handles and slots, so the counter skips it when it wraps around.
  if (table.nextSerial == 0) table.nextSerial = 1;
  t->serial_ = table.nextSerial++;
  table.slots[t->slot_].serial = t->serial_;
  active_.push_back(t);
  ++aliveCount_;
  return *t;
}

// Keeps tweenCount_ on each object equal to the live tweens aimed at it. A dead tween is left out
// because OnDied has already taken its count off.
void TweenManager::Retarget(Tween& t, const Object* target) {
  // A destroyed target's count went with it.
  if (Object* old = t.target_.GetObject(); old && t.alive_) --old->tweenCount_;
  t.target_.Set(target);
  if (Object* now = t.target_.GetObject(); now && t.alive_) ++now->tweenCount_;
}

void TweenManager::OnDied(Tween* t) {
  if (Object* target = t->target_.GetObject()) --target->tweenCount_;
  Table().slots[t->slot_].serial = 0;
  --aliveCount_;
  // A count above 0 tells the next Advance that Compact has work to do.
  ++deadCount_;
}

// Drops what the callbacks captured and returns the tween to the pool. This waits for Compact
// because Die may be running inside one of those very callbacks.
void TweenManager::Release(Tween* t) {
  t->getter_ = nullptr;
  t->setter_ = nullptr;
  t->onStart_ = nullptr;
  t->onUpdate_ = nullptr;
  t->onStepComplete_ = nullptr;
  t->onComplete_ = nullptr;
  t->onKill_ = nullptr;
  t->items_.clear();
  t->transform_ = nullptr;
  t->parent_ = nullptr;
  free_.push_back(t);
}

// Closes the gaps in place, so the live tweens keep their creation order, which is also the order
// they are advanced in.
void TweenManager::Compact() {
  size_t kept = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    Tween* t = active_[i];
    if (t->alive_) {
      active_[kept++] = t;
    } else {
      Release(t);
    }
  }
  active_.resize(kept);
  deadCount_ = 0;
}

void TweenManager::OnPhase(FramePhase phase) {
  if (phase != FramePhase::Tweens) return;
  const TimeState& time = Engine::Current().time();
  Advance(time.deltaTime, time.unscaledDeltaTime);
}

void TweenManager::Advance(float dt, float unscaledDt) {
  // A callback that leads back here during the pass must not advance the tweens a second time or
  // compact the list being walked.
  if (advancing_) return;
  if (deadCount_ > 0) Compact();
  advancing_ = true;
  // Tweens made by callbacks during this pass start on the next frame.
  for (size_t i = 0, n = active_.size(); i < n; ++i) {
    Tween* t = active_[i];
    // Checked at the tween's turn, so one killed or paused by an earlier callback in this pass is
    // skipped. Going by index matters: a callback that creates tweens can make active_ reallocate.
    if (t->alive_ && t->playing_ && !t->parent_) t->Advance(t->unscaled_ ? unscaledDt : dt);
  }
  advancing_ = false;
}

int TweenManager::KillTarget(const Object* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  // The end is fixed up front, so tweens that OnComplete or OnKill create for the same target are
  // not killed as well.
  for (size_t i = 0, e = active_.size(); i < e; ++i) {
    Tween* t = active_[i];
    if (!t->HasTarget(target)) continue;
    ++n;
    t->Kill(complete);
  }
  return n;
}

int TweenManager::KillId(int id, bool complete) {
  // 0 is the id of tweens that were given none, so it matches nothing.
  if (id == 0) return 0;
  int n = 0;
  for (size_t i = 0, e = active_.size(); i < e; ++i) {
    Tween* t = active_[i];
    if (!t->alive_ || t->id_ != id) continue;
    ++n;
    t->Kill(complete);
  }
  return n;
}

int TweenManager::KillAll(bool complete) {
  int n = 0;
  for (size_t i = 0, e = active_.size(); i < e; ++i) {
    Tween* t = active_[i];
    // Children are not counted: they die with their sequence, and completing one on its own would
    // do nothing.
    if (!t->alive_ || t->parent_) continue;
    ++n;
    t->Kill(complete);
  }
  return n;
}

bool TweenManager::IsTweening(const Object* target) const {
  if (!target) return false;
  for (const Tween* t : active_)
    if (t->HasTarget(target)) return true;
  return false;
}

// ---------------------------------------------------------------- set-up for the shortcuts

namespace detail {

Tween& TweenAccess::ForTransform(TweenKind kind, Transform& tr, const Vec4& given, float duration) {
  Tween& t = TweenManager::Instance().Create(kind, duration);
  t.transform_ = &tr;
  t.guard_.Set(&tr);
  // The guards cover what the tween writes to, and the target what it is known by. They are
  // separate so that after SetTarget the tween still ends when its transform goes.
  t.guardOwner_.Set(&tr.gameObject());
  TweenManager::Retarget(t, &tr);
  t.targetOwnerSerial_ = tr.gameObject().Serial();
  t.given_ = given;
  return t;
}

Tween& TweenAccess::ForValue(TweenKind kind, const Object* target, std::function<Vec4()> get,
                             std::function<void(const Vec4&)> set, const Vec4& given, float duration) {
  Tween& t = TweenManager::Instance().Create(kind, duration);
  // Without a target no guard is set, so the getter and setter must stay usable for as long as the
  // tween lives.
  if (target) {
    t.guard_.Set(target);
    if (auto* c = dynamic_cast<const Component*>(target)) t.guardOwner_.Set(&c->gameObject());
    t.SetTarget(target);
  }
  t.getter_ = std::move(get);
  t.setter_ = std::move(set);
  t.given_ = given;
  return t;
}

}  // namespace detail

}  // namespace engine
