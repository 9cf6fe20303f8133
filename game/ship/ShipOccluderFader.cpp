/*
 * Decides each frame which tall ship parts block the view of the captain and fades them. The
 * fader's LateUpdate turns the captain's position into three sight points and hands them, with the
 * camera position, to each active occluder's Hides. The answer is compared with the occluder's
 * faded state, and SetFaded runs only when they differ. Disabling the fader restores the faded
 * occluders at once, without a tween.
 */
#include "game/ship/ShipOccluderFader.h"

#include <algorithm>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/player/PlayerController.h"
#include "game/util/ContentBounds.h"

namespace game {

using engine::Vec3;

namespace {

// Whether the segment from `from` to `to` passes through the box [lo, hi].
bool SegmentHitsBox(const Vec3& from, const Vec3& to, const Vec3& lo, const Vec3& hi) {
  // The stretch of the segment inside the box, as fractions of its length, narrowed axis by axis.
  // From x 0 to 10 with a box from 4 to 6, x gives 0.4 to 0.6; if y then gives 0.7 to 0.9, enter
  // 0.7 exceeds leave 0.6 and the segment misses.
  float enter = 0, leave = 1;
  const Vec3 d = to - from;
  for (int axis = 0; axis < 3; ++axis) {
    // Along an axis with almost no movement the division below would blow up, so it is enough that
    // the start lies between the two faces.
    if (std::abs(d[axis]) < 1e-8f) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - from[axis]) / d[axis];
    float t1 = (hi[axis] - from[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

}  // namespace

void ShipOccluder::Awake() {
  if (overriders.empty()) {
    std::vector<BramoMaterialOverrider*> found;
    gameObject().GetComponentsInChildren(found, true);
    overriders.assign(found.begin(), found.end());
  }
  // One handle per overrider, matched by index; SetFaded relies on the two lists staying the same
  // length.
  fades_.assign(overriders.size(), {});
}

bool ShipOccluder::Hides(const Vec3& eye, std::span<const Vec3> targets, float radius) const {
  if (targets.empty()) return false;
  // Testing in the occluder's own space keeps the boxes axis-aligned however the ship turns. At
  // scale 2 a radius of 0.3 becomes 0.15 local units.
  const engine::Mat4 toLocal = transform().worldToLocalMatrix();
  // The radius is a world length; the boxes may be scaled.
  const Vec3 grow = Vec3(radius) / glm::max(transform().lossyScale(), Vec3(1e-4f));
  const Vec3 from(toLocal * engine::Vec4(eye, 1));
  const Vec3 standing(toLocal * engine::Vec4(targets[0], 1));
  // This pass finishes before any line is tested, because the first target inside any one grown
  // box clears the whole occluder, even if another of its boxes crosses a line.
  for (const engine::Bounds& box : boxes) {
    const Vec3 lo = box.min() - grow, hi = box.max() + grow;
    if (glm::all(glm::greaterThanEqual(standing, lo)) && glm::all(glm::lessThanEqual(standing, hi)))
      return false;
  }
  for (const Vec3& target : targets) {
    const Vec3 to(toLocal * engine::Vec4(target, 1));
    for (const engine::Bounds& box : boxes)
      if (SegmentHitsBox(from, to, box.min() - grow, box.max() + grow)) return true;
  }
  return false;
}

void ShipOccluder::SetFaded(bool faded, float alpha, float duration) {
  // Set when the fade begins, not when it ends, so LateUpdate sees no difference on the next frame
  // and does not restart the fade.
  faded_ = faded;
  for (size_t i = 0; i < overriders.size(); ++i) {
    fades_[i].Kill();
    BramoMaterialOverrider* overrider = overriders[i].Get();
    if (!overrider) continue;
    if (duration <= 0) {
      overrider->SetAlpha(faded ? alpha : 1.0f);
      continue;
    }
    fades_[i] = overrider->AnimateAlpha(faded ? alpha : 1.0f, duration);
    if (engine::Tween* fade = fades_[i].Get()) fade->SetEase(engine::Ease::Linear);
  }
}

void ShipOccluderFader::Awake() {
  std::vector<ShipOccluder*> found;
  gameObject().GetComponentsInChildren(found, true);
  occluders_.assign(found.begin(), found.end());
}

void ShipOccluderFader::OnDisable() {
  // A ship put away (the swap) keeps no part see-through.
  for (const engine::Ref<ShipOccluder>& ref : occluders_)
    if (ShipOccluder* occluder = ref.Get(); occluder && occluder->IsFaded()) occluder->SetFaded(false, 1, 0);
}

void ShipOccluderFader::LateUpdate() {
  if (!camera_) camera_ = engine::Camera::main();
  const engine::Camera* camera = camera_.Get();
  const engine::Transform* captain = player.Get();
  if (!captain)
    if (const PlayerController* controller = PlayerController::instance.Get())
      captain = &controller->transform();
  if (!camera || !captain) return;
  const Vec3 eye = camera->transform().position();
  const Vec3 feet = captain->position();
  std::array<Vec3, kSightHeights.size()> sights;
  for (size_t i = 0; i < sights.size(); ++i) sights[i] = feet + Vec3(0, kSightHeights[i], 0);
  for (const engine::Ref<ShipOccluder>& ref : occluders_) {
    ShipOccluder* occluder = ref.Get();
    // A skipped occluder keeps its faded flag and is compared again once it is active.
    if (!occluder || !occluder->gameObject().activeInHierarchy()) continue;
    const bool inTheWay = occluder->Hides(eye, sights, captainRadius);
    if (inTheWay != occluder->IsFaded()) occluder->SetFaded(inTheWay, fadedAlpha, fadeDuration);
  }
}

void ShipOccluderFader::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "fadedAlpha", fadedAlpha, 0.0f, 1.0f);
  bounds::Seconds(problems, "fadeDuration", fadeDuration, false);
  bounds::Range(problems, "captainRadius", captainRadius, 0.0f, 10.0f);
}

}  // namespace game
