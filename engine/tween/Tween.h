// Tweens: a value eased over time (a transform's move, a fade, any getter/setter pair), fire
// and forget; sequences of them; and the TweenManager module that owns and advances them all.
//
// Tweens are made by the shortcuts in TweenShortcuts.h and set up by chained setters in the
// same statement. Keep a TweenHandle when you need one later, never the Tween& itself: the
// handle reads as ended (IsActive() false) once the tween completed or was killed, however
// long it is kept, while the Tween& is recycled for other tweens.
//
//   TweenHandle h = tween::Move(transform(), {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([this] {
//   Land(); });
//
// Defaults: ease OutQuad (kDefaultEase; sequences and jumps Linear), no delay, one loop, scaled
// game time, killed on completion. A tween whose target object is destroyed ends silently: no
// callback of it runs after that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/tween/Easing.h"

namespace engine {

class Tween;
class TweenManager;

// The ease of every new tween unless set otherwise; sequences and jumps use Linear.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

enum class LoopType {
  Restart,      // each loop starts over from the start value
  Yoyo,         // every other loop plays backwards
  Incremental,  // each loop goes on from where the last one ended (position spirals, endless spins)
};

enum class RotateMode {
  Fast,           // the shortest way to the end rotation (quaternion slerp), never more than 180°
  FastBeyond360,  // Euler angles interpolated as numbers: 360 on y is one full turn
};

namespace detail {
enum class TweenKind : uint8_t {
  Callback,  // writes nothing: delayed calls
  Position,
  LocalPosition,
  Scale,
  PositionAxis,
  LocalPositionAxis,
  ScaleAxis,
  Rotation,
  LocalRotation,
  EulerAngles,
  LocalEulerAngles,
  Jump,
  LocalJump,
  PunchPosition,
  PunchScale,
  Custom,       // through a getter and a setter
  CustomAlpha,  // the alpha of a colour getter and setter
  Sequence,
};
struct TweenAccess;
}  // namespace detail

// A handle to a tween that stays safe after it ended: every call is a no-op then.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(const Tween& t);  // implicit, so a shortcut's chain can be kept as a handle

  // The tween while it is alive, else null.
  Tween* Get() const;
  bool IsActive() const { return Get() != nullptr; }
  explicit operator bool() const { return IsActive(); }
  bool IsPlaying() const;
  // Ends it; `complete` first jumps to the end value and runs OnComplete. OnKill runs either way.
  void Kill(bool complete = false);
  // Jumps to the end, runs OnComplete, and ends it (unless auto-kill is off).
  void Complete();
  void Restart();
  void Pause();
  void Play();
  void Reset() { slot_ = serial_ = 0; }
  friend bool operator==(const TweenHandle& a, const TweenHandle& b) {
    return a.slot_ == b.slot_ && a.serial_ == b.serial_;
  }

 private:
  uint32_t slot_ = 0;
  uint32_t serial_ = 0;
};

class Tween {
 public:
  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Settings: meant for the chain that made the tween; they take effect when it starts.
  Tween& SetEase(Ease ease);
  // `overshoot` is how far the Back eases swing past the ends (default 1.70158).
  Tween& SetEase(Ease ease, float overshoot);
  // Waits this long (on the tween's clock) before starting; the start value is read then.
  Tween& SetDelay(float seconds);
  // Plays `loops` times in all; -1 loops forever (OnComplete never runs on its own then).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The given end value is an offset from the start value.
  Tween& SetRelative(bool relative = true);
  // Plays from the given value to the current one; the target jumps to the given value now.
  // `relative`: the given value is an offset from the current one.
  Tween& From(bool relative = false);
  // true runs on unscaled time (menus while the game is paused); the default is scaled time.
  Tween& SetUpdate(bool unscaledTime);
  // With auto-kill off a tween stays alive, paused at its end, so it can be restarted.
  Tween& SetAutoKill(bool autoKill);
  // The object KillTarget and IsTweening know it by (by default what it writes to). The tween
  // also ends silently when this object is destroyed.
  Tween& SetTarget(const Object* target);
  Tween& SetId(int id);

  // Callbacks, each run on the frame's main thread; any of them may start or kill tweens,
  // including this one.
  Tween& OnStart(std::function<void()> fn);         // once, when the delay is over
  Tween& OnUpdate(std::function<void()> fn);        // after every change of the value
  Tween& OnStepComplete(std::function<void()> fn);  // at the end of each loop
  Tween& OnComplete(std::function<void()> fn);      // at the end of the last loop
  Tween& OnKill(std::function<void()> fn);          // when it ends, whatever the cause

  // Control (see TweenHandle). A tween inside a sequence is driven by it: only Kill works on it.
  void Kill(bool complete = false);
  void Complete();
  // Back to the start value and playing again, the delay included.
  void Restart();
  void Pause();
  void Play();

  bool IsActive() const { return alive_; }
  bool IsPlaying() const { return alive_ && playing_ && !completed_; }
  bool IsComplete() const { return completed_; }
  // Length of one loop, or of all of them (infinity for endless loops); the delay not included.
  float Duration(bool includeLoops = true) const;
  // Time since it was (re)started, the delay included.
  float Elapsed() const { return static_cast<float>(elapsed_); }
  int CompletedLoops() const { return static_cast<int>(completedLoops_); }
  int Loops() const { return loops_; }
  float Delay() const { return delay_; }
  Ease ease() const { return ease_; }
  int id() const { return id_; }
  bool IsInSequence() const { return parent_ != nullptr; }
  // Whether `o` is its target, or the game object of its target.
  bool HasTarget(const Object* o) const;

 private:
  friend class TweenManager;
  friend class TweenHandle;
  friend class Sequence;
  friend struct detail::TweenAccess;

  struct Item {
    double start = 0;
    double span = 0;
    Tween* tween = nullptr;
    uint32_t serial = 0;
    std::function<void()> callback;
  };

  Tween() = default;
  void ResetForReuse();
  bool Alive() const;
  void Advance(float dt);
  bool Render(double elapsed, bool finish);
  void Capture();
  void CaptureFrom(const Vec4& current);
  Vec4 Read() const;
  void Rewind();
  void Apply(float e, int64_t loop);
  void DriveSequence(double pos, int64_t loop);
  void DriveItems(double from, double to);
  void RewindItems();
  void Die(bool callbacks);
  double Span() const;
  void AddItem(double start, Tween* child, std::function<void()> callback);

  // Touched every frame.
  TweenManager* manager_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t serial_ = 0;
  detail::TweenKind kind_ = detail::TweenKind::Callback;
  Ease ease_ = kDefaultEase;
  LoopType loopType_ = LoopType::Restart;
  uint8_t axis_ = 0;
  bool alive_ = false;
  bool playing_ = true;
  bool started_ = false;
  bool captured_ = false;
  bool completed_ = false;
  bool unscaled_ = false;
  bool autoKill_ = true;
  bool relative_ = false;
  bool isFrom_ = false;
  bool fixedStart_ = false;
  bool givenIsEuler_ = false;
  int loops_ = 1;
  int64_t completedLoops_ = 0;
  float duration_ = 0;
  float delay_ = 0;
  float overshoot_ = kDefaultOvershoot;
  float power_ = 0;  // jump height, or punch elasticity
  int count_ = 0;    // number of jumps, or punch vibrato
  double elapsed_ = 0;
  Transform* transform_ = nullptr;
  RefBase guard_, guardOwner_, target_;
  uint32_t targetOwnerSerial_ = 0;
  Tween* parent_ = nullptr;
  Vec4 given_{0}, start_{0}, end_{0};
  // Touched at start, at the end and by custom tweens.
  int id_ = 0;
  std::function<Vec4()> getter_;
  std::function<void(const Vec4&)> setter_;
  std::function<void()> onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;
  // Sequences only.
  std::vector<Item> items_;
  double lastStart_ = 0;
  double seqPos_ = -1;
  int64_t seqLoop_ = -1;
};

// A timeline of tweens, intervals and callbacks played as one tween. Made by tween::NewSequence();
// a value that is safe to keep (every call is a no-op once the sequence ended). Items are
// added before it first plays; a tween added to it is driven by it from then on.
//
//   tween::NewSequence().Append(tween::Scale(t, 1.2f, 0.1f)).Append(tween::Scale(t, 1.0f,
//   0.1f)).AppendInterval(0.5f)
//       .AppendCallback([this] { Ready(); }).SetLoops(2);
class Sequence {
 public:
  Sequence() = default;
  explicit Sequence(TweenHandle h) : handle_(h) {}

  // At the end of the timeline.
  Sequence& Append(TweenHandle t);
  // At the same time as the item added last.
  Sequence& Join(TweenHandle t);
  // At `time` seconds from the timeline's start.
  Sequence& Insert(float time, TweenHandle t);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float time, std::function<void()> fn);

  // As on Tween. Sequences ease their whole timeline, Linear by default; Incremental loops
  // play as Restart.
  Sequence& SetEase(Ease ease);
  Sequence& SetEase(Ease ease, float overshoot);
  Sequence& SetDelay(float seconds);
  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart);
  Sequence& SetUpdate(bool unscaledTime);
  Sequence& SetAutoKill(bool autoKill);
  Sequence& SetTarget(const Object* target);
  Sequence& SetId(int id);
  Sequence& OnStart(std::function<void()> fn);
  Sequence& OnUpdate(std::function<void()> fn);
  Sequence& OnStepComplete(std::function<void()> fn);
  Sequence& OnComplete(std::function<void()> fn);
  Sequence& OnKill(std::function<void()> fn);

  TweenHandle handle() const { return handle_; }
  operator TweenHandle() const { return handle_; }  // implicit, so a sequence nests in another
  bool IsActive() const { return handle_.IsActive(); }
  bool IsPlaying() const { return handle_.IsPlaying(); }
  // Length of one loop of the timeline, in seconds.
  float Duration() const;
  void Kill(bool complete = false) { handle_.Kill(complete); }
  void Complete() { handle_.Complete(); }
  void Restart() { handle_.Restart(); }
  void Pause() { handle_.Pause(); }
  void Play() { handle_.Play(); }

 private:
  Tween* Open(const char* what) const;
  Sequence& Add(double start, TweenHandle t, const char* what);
  TweenHandle handle_;
};

// Owns every tween of an engine (pooled, never freed while the engine lives) and advances
// them once per frame in FramePhase::Tweens. Reached with Engine::Current().Module<TweenManager>()
// or TweenManager::Instance(). Tweens outlive scene loads; those whose targets went with the
// old scene end silently at their next update.
class TweenManager : public EngineModule {
 public:
  TweenManager();
  ~TweenManager() override;

  static TweenManager& Instance() { return Engine::Current().Module<TweenManager>(); }
  void OnPhase(FramePhase phase) override;

  // Ends every tween whose target (or the target's game object) is `target`; returns how many.
  int KillTarget(const Object* target, bool complete = false);
  int KillId(int id, bool complete = false);
  int KillAll(bool complete = false);
  // Whether any alive tween has `target` as its target or its target's game object.
  // Looks at every tween: fine for events, not meant for every frame.
  bool IsTweening(const Object* target) const;
  // Alive tweens, those inside sequences included.
  int ActiveCount() const { return aliveCount_; }
  // Tweens the pool holds, alive or free.
  size_t Capacity() const { return blocks_.size() * kBlockSize; }

  // Used by the shortcuts.
  Tween& Create(detail::TweenKind kind, float duration);

 private:
  friend class Tween;
  friend struct detail::TweenAccess;
  static constexpr size_t kBlockSize = 128;
  void Advance(float dt, float unscaledDt);
  void AddBlock();
  void Compact();
  void Release(Tween* t);
  void OnDied(Tween* t);
  static void Retarget(Tween& t, const Object* target);

  // Blocks keep every tween at a fixed address for the manager's life.
  std::vector<std::unique_ptr<Tween[]>> blocks_;
  std::vector<Tween*> free_;
  std::vector<Tween*> active_;  // in creation order; dead ones are dropped at the next frame
  int aliveCount_ = 0;
  int deadCount_ = 0;
  bool advancing_ = false;
};

namespace detail {
// How the shortcuts set up what a new tween reads and writes.
struct TweenAccess {
  static Tween& ForTransform(TweenKind kind, Transform& t, const Vec4& given, float duration);
  static Tween& ForValue(TweenKind kind, const Object* target, std::function<Vec4()> get,
                         std::function<void(const Vec4&)> set, const Vec4& given, float duration);
  static void SetAxis(Tween& t, int axis) { t.axis_ = static_cast<uint8_t>(axis); }
  // Jump height and count, or punch elasticity and vibrato.
  static void SetShape(Tween& t, float power, int count) {
    t.power_ = power;
    t.count_ = count;
  }
  static void SetGivenIsEuler(Tween& t) { t.givenIsEuler_ = true; }
  static void SetStart(Tween& t, const Vec4& start) {
    t.start_ = start;
    t.fixedStart_ = true;
  }
};
}  // namespace detail

}  // namespace engine
