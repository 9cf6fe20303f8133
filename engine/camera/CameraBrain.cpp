/*
 * Runs the virtual camera system once per frame: it picks the winning camera, evaluates it, blends
 * from the previous view and writes the result to the real camera. Cameras enter the list through
 * Register when enabled and leave through Unregister. UpdateCameras has to run before UpdateShake,
 * because shakes fade with distance from the blended position. The shake is kept apart from
 * output_, so a new blend starts from an unshaken view.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/FieldChecks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
constexpr float kTwoPi = 2 * mathf::kPi;
// Each axis shakes at its own multiple of the source frequency so the shake never runs along one line.
constexpr float kAxisRate[6] = {1.0f, 1.17f, 0.83f, 0.91f, 1.09f, 0.77f};

// An empty pattern accepts even a null camera, while a named one needs a camera with exactly that
// object name.
bool Matches(const std::string& pattern, const VirtualCamera* cam) {
  return pattern.empty() || (cam && cam->gameObject().name == pattern);
}
}  // namespace

CameraBrain::CameraBrain() {
  cameras_.reserve(16);
  impulses_.reserve(16);
}

void CameraBrain::Register(VirtualCamera* cam) {
  if (cam->registered_) return;
  cam->registered_ = true;
  cam->stamp_ = ++nextStamp_;
  // Recording the priority here keeps PickLive from taking it for a change and stamping the camera
  // a second time.
  cam->seenPriority_ = cam->priority;
  cameras_.push_back(cam);
}

void CameraBrain::Unregister(VirtualCamera* cam) {
  // live_ may still point at this camera; the next update finds a different winner, and StartBlend
  // sees the cleared flag and blends from the frozen output.
  cam->registered_ = false;
  std::erase(cameras_, cam);
  // A camera blended away from keeps its last pose in the blend.
  if (blend_.fromCamera == cam) {
    blend_.fromState = cam->state_;
    blend_.fromCamera = nullptr;
  }
}

bool CameraBrain::IsRegistered(const VirtualCamera* cam) const {
  return cam && cam->registered_;
}

CameraBlendDefinition CameraBrain::BlendBetween(const VirtualCamera* from, const VirtualCamera& to) const {
  // Exact pairs first, then a named side against a wildcard, then any to any.
  for (int pass = 0; pass < 3; ++pass) {
    // Going from A to B, an entry A to B wins in pass 0 even when an entry with an empty `from` is
    // listed before it. Entries with the same number of wildcards are decided by list order.
    for (const CustomCameraBlend& b : customBlends) {
      int wildcards = (b.from.empty() ? 1 : 0) + (b.to.empty() ? 1 : 0);
      if (wildcards != pass) continue;
      if (Matches(b.from, from) && Matches(b.to, &to)) return b.blend;
    }
  }
  if (to.overrideBlendIn) return to.blendIn;
  return defaultBlend;
}

void CameraBrain::AddImpulse(const ImpulseDefinition& impulse) {
  // Such an impulse could not move the view. A negative force is let through and mirrors the
  // shake.
  if (impulse.duration <= 0 || impulse.force == 0) return;
  Impulse& i = impulses_.emplace_back();
  i.def = impulse;
  // Random start phases keep the axes from all starting at zero together and make repeated shakes
  // differ.
  for (float& p : i.phase) p = rng_.Next01() * kTwoPi;
}

VirtualCamera* CameraBrain::PickLive() {
  VirtualCamera* best = nullptr;
  // The scan must visit the whole list, since it also refreshes stamps. With A (stamp 1) and B
  // (stamp 2) both at priority 10, B wins; if A goes to 11 and later back to 10, it gets a newer
  // stamp each time and stays live.
  for (VirtualCamera* cam : cameras_) {
    // A changed priority counts as a fresh activation, so it wins ties at its new level.
    if (cam->priority != cam->seenPriority_) {
      cam->seenPriority_ = cam->priority;
      cam->stamp_ = ++nextStamp_;
    }
    if (!best || cam->priority > best->priority ||
        (cam->priority == best->priority && cam->stamp_ > best->stamp_))
      best = cam;
  }
  return best;
}

void CameraBrain::StartBlend(VirtualCamera* from, VirtualCamera& to) {
  CameraBlendDefinition def = BlendBetween(from, to);
  // Without an earlier output there is no view to blend from, so the first camera cuts in whatever
  // its blend says.
  if (!hasOutput_ || def.IsCut()) {
    blend_ = Blend{};
    return;
  }
  // Out of a running blend (or a camera that has gone) the view is frozen where it is;
  // out of a plain live camera that camera keeps moving until the blend is done.
  const bool fromLive = !blend_.active && IsRegistered(from);
  blend_.active = true;
  blend_.fromCamera = fromLive ? from : nullptr;
  // For a live outgoing camera this is only a starting value, replaced by its fresh pose on each
  // update while it stays registered.
  blend_.fromState = output_;
  blend_.style = def.style;
  blend_.duration = def.time;
  blend_.elapsed = 0;
  blend_.weight = 0;
  blend_.justStarted = true;
}

void CameraBrain::UpdateCameras(float dt) {
  VirtualCamera* best = PickLive();
  VirtualCamera* previous = live_.Get();
  if (!best) {
    live_ = nullptr;
    blend_ = Blend{};
    hasOutput_ = false;
    return;
  }
  // StartBlend must come before the new camera is evaluated, while output_ still holds last
  // frame's view.
  if (best != previous) {
    StartBlend(previous, *best);
    live_ = best;
  }

  const uint64_t frame = Time::frameCount();
  best->Evaluate(dt, frame);
  if (!blend_.active) {
    output_ = best->state_;
    hasOutput_ = true;
    return;
  }

  // The first blend frame stays at elapsed 0, so the view starts exactly at the old pose. With a
  // duration of 2 and a dt of 0.5, the blend ends on the fifth frame.
  if (blend_.justStarted) {
    blend_.justStarted = false;
  } else {
    blend_.elapsed += dt;
  }
  if (blend_.elapsed >= blend_.duration) {
    blend_ = Blend{};
    output_ = best->state_;
    return;
  }
  // The outgoing camera is evaluated too, so its follow and damping go on during the blend.
  if (VirtualCamera* from = blend_.fromCamera.Get(); from && from->registered_) {
    from->Evaluate(dt, frame);
    blend_.fromState = from->state_;
  }
  const CameraState& a = blend_.fromState;
  const CameraState& b = best->state_;
  // EaseInOut at 0.5 of 2 seconds has t = 0.25 and w = 0.15625, so a field of view going from 50
  // to 30 stands at 46.875.
  float w = CameraBlendWeight(blend_.style, blend_.elapsed / blend_.duration);
  blend_.weight = w;
  output_.position = a.position + (b.position - a.position) * w;
  output_.rotation = glm::normalize(Slerp(a.rotation, b.rotation, w));
  output_.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * w;
}

void CameraBrain::UpdateShake(float dt, const Vec3& cameraPosition) {
  shakePosition_ = Vec3(0);
  Vec3 euler(0);
  // Walking backwards lets an expired entry be overwritten by the last one, which has already been
  // handled this frame.
  for (size_t n = impulses_.size(); n-- > 0;) {
    Impulse& i = impulses_[n];
    const ImpulseDefinition& d = i.def;
    if (i.age >= d.duration) {
      impulses_[n] = impulses_.back();
      impulses_.pop_back();
      continue;
    }
    // Impulses that are not heard still age below, so they expire on time and don't resume at full
    // strength if the listener is enabled later.
    bool heard = impulseListener.enabled && (d.channel & impulseListener.channelMask) != 0;
    float u = i.age / d.duration;
    // The fade is quadratic: halfway through its duration a shake has a quarter of its strength.
    float strength = d.force * impulseListener.gain * (1 - u) * (1 - u);
    // With a distance of 20, a camera 5 units away gets 0.75 of the shake, and one at 20 or more
    // gets none.
    if (d.dissipationDistance > 0)
      strength *= mathf::Clamp01(1 - glm::length(cameraPosition - d.origin) / d.dissipationDistance);
    if (heard && strength != 0) {
      float w = kTwoPi * d.frequency * i.age;
      for (int axis = 0; axis < 3; ++axis) {
        shakePosition_[axis] += d.amplitudeGain * strength * std::sin(w * kAxisRate[axis] + i.phase[axis]);
        euler[axis] += d.rotationGain * strength * std::sin(w * kAxisRate[axis + 3] + i.phase[axis + 3]);
      }
    }
    i.age += dt;
  }
  shakeRotation_ = Euler(euler);
}

void CameraBrain::OnPhase(FramePhase phase) {
  if (phase != FramePhase::Camera) return;
  const float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  UpdateCameras(dt);
  if (!hasOutput_) {
    // Nothing drives the real camera, so a shake would pile up on whatever pose it has.
    impulses_.clear();
    shakePosition_ = Vec3(0);
    shakeRotation_ = Quat(1, 0, 0, 0);
    return;
  }
  UpdateShake(dt, output_.position);
  Camera* cam = Camera::main();
  // Blends and shakes have already advanced by now, so they keep their timing while there is no
  // main camera.
  if (!cam) return;
  // The offset is turned by the output rotation, and the shake rotation is applied on the right,
  // so both act in the camera's own axes.
  cam->transform().SetPositionAndRotation(output_.position + output_.rotation * shakePosition_,
                                          output_.rotation * shakeRotation_);
  cam->fieldOfView = output_.fieldOfView;
}

void CameraBrain::OnSceneUnloaded() {
  // The next scene's first camera cuts in instead of blending from a view that is gone.
  live_ = nullptr;
  blend_ = Blend{};
  hasOutput_ = false;
  impulses_.clear();
}

void CameraBrainSettings::Fields(FieldVisitor& v) {
  v("defaultBlend", defaultBlend);
  v("customBlends", customBlends);
  v("ignoreTimeScale", ignoreTimeScale);
  v("impulseListener", impulseListener);
}

void CameraBrainSettings::CheckFields(std::vector<FieldProblem>& problems) const {
  CheckRange(problems, "defaultBlend.time", defaultBlend.time, 0, kMaxContentSeconds);
  for (size_t i = 0; i < customBlends.size(); ++i)
    CheckRange(problems, "customBlends[" + std::to_string(i) + "].blend.time", customBlends[i].blend.time, 0,
               kMaxContentSeconds);
}

// The values are copied, so later changes to this component reach the brain only when it is
// enabled again. Disabling it restores nothing, and the last one enabled wins.
void CameraBrainSettings::OnEnable() {
  CameraBrain& brain = CameraBrain::Current();
  brain.defaultBlend = defaultBlend;
  brain.customBlends = customBlends;
  brain.ignoreTimeScale = ignoreTimeScale;
  brain.impulseListener = impulseListener;
}

}  // namespace engine
