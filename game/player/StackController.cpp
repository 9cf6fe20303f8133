/*
 * Keeps an ordered pile of transforms and makes it trail its root. Adding and removing change the
 * list and raise an event; LateUpdate does the placing, bottom to top, steering each element
 * toward a point one padding beyond the one below. That lower element has already moved in the
 * same pass, so lag builds up along the pile. Entries whose object was destroyed are dropped
 * before the list is counted, indexed or laid out.
 */
#include "game/player/StackController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/util/BramoUtilities.h"
#include "game/util/ContentBounds.h"

namespace game {

using engine::Quat;
using engine::Transform;
using engine::Vec3;

void StackController::ElementConfig::Fields(engine::FieldVisitor& v) {
  v("velocityGain", velocityGain);
  v("velocityDamping", velocityDamping);
  v("moveTowardsSpeed", moveTowardsSpeed);
  v("decayLambda", decayLambda);
  v("rotationCoeff", rotationCoeff);
  v("xAxisMovement", xAxisMovement);
  v("yAxisMovement", yAxisMovement);
  v("zAxisMovement", zAxisMovement);
}

void StackController::Fields(engine::FieldVisitor& v) {
  v("stackRoot", stackRoot);
  v("stackAxis", stackAxis);
  v("space", space);
  v("elementPadding", elementPadding);
  v("elementLimit", elementLimit);
  v("bouncing", bouncing);
  v("elementConfig", elementConfig);
}

void StackController::Awake() {
  if (glm::length(stackAxis) < kMinAxisLength) stackAxis = Vec3(0, 1, 0);
  // Pushes up to the limit then never allocate.
  stackElements.reserve(static_cast<size_t>(std::max(elementLimit, 0)));
}

Vec3 StackController::WorldAxis() const {
  // Checked again because stackAxis is public and can change after Awake. Its length is kept: in
  // world space (0, 2, 0) with a padding of 0.5 spaces the elements 1.0 apart.
  const Vec3 axis = glm::length(stackAxis) < kMinAxisLength ? Vec3(0, 1, 0) : stackAxis;
  const Transform* root = stackRoot.Get();
  return space == Space::Self && root ? root->TransformDirection(axis) : axis;
}

void StackController::DropDestroyed() {
  // The order of the rest is kept, so elements above a gap take lower indices and settle downward.
  // No ElementRemovedEvent is raised for these.
  std::erase_if(stackElements, [](const StackElement& e) { return !e.element; });
}

bool StackController::Push(Transform* tr) {
  DropDestroyed();
  if (!tr || static_cast<int>(stackElements.size()) >= elementLimit) return false;
  // A transform listed twice would be pulled toward two places in every frame.
  for (const StackElement& e : stackElements)
    if (e.element.Get() == tr) return false;
  stackElements.push_back(StackElement{tr, Vec3(0)});
  // Started after the element is in the list, so the newest one is the first to bounce.
  if (bouncing) StartRoutine(BounceRoutine());
  ElementAddedEvent.Raise(tr);
  return true;
}

Transform* StackController::Pop() {
  DropDestroyed();
  if (stackElements.empty()) return nullptr;
  return RemoveAt(static_cast<int>(stackElements.size()) - 1);
}

// The index counts living elements, since GetElement drops destroyed ones first. Removal goes
// through Remove, which keeps the event in one place.
Transform* StackController::RemoveAt(int index) {
  Transform* tr = GetElement(index);
  if (!tr) return nullptr;
  Remove(tr);
  return tr;
}

bool StackController::Remove(Transform* tr) {
  if (!tr) return false;
  auto it = std::find_if(stackElements.begin(), stackElements.end(),
                         [tr](const StackElement& e) { return e.element.Get() == tr; });
  if (it == stackElements.end()) return false;
  // Erased before the event, so listeners already see the pile without it.
  stackElements.erase(it);
  ElementRemovedEvent.Raise(tr);
  return true;
}

Transform* StackController::GetElement(int index) {
  DropDestroyed();
  if (index < 0 || index >= static_cast<int>(stackElements.size())) return nullptr;
  return stackElements[static_cast<size_t>(index)].element.Get();
}

int StackController::GetElementCount() {
  DropDestroyed();
  return static_cast<int>(stackElements.size());
}

bool StackController::IsFull() {
  return GetElementCount() == elementLimit;
}

bool StackController::IsEmpty() {
  return GetElementCount() == 0;
}

void StackController::MoveAxis(float& position, float target, float& velocity, MovementType type,
                               float dt) const {
  switch (type) {
    case MovementType::Velocity:
      // A damped spring: the pull grows with the gap, and the kept velocity can carry the element
      // past its target. A gap of 0.1 at gain 200 over 0.02 s adds 0.4 to the velocity before
      // damping.
      velocity += (target - position) * elementConfig.velocityGain * dt;
      velocity = BramoUtilities::Decay(velocity, 0.0f, elementConfig.velocityDamping, dt);
      position += velocity * dt;
      break;
    case MovementType::MoveTowards:
      // Constant speed without overshoot: at speed 10 over 0.02 s the step is at most 0.2, so a
      // gap of 0.5 shrinks to 0.3 and a gap of 0.1 closes fully.
      position = engine::mathf::MoveTowards(position, target, elementConfig.moveTowardsSpeed * dt);
      break;
    case MovementType::Decay:
      position = BramoUtilities::Decay(position, target, elementConfig.decayLambda, dt);
      break;
  }
}

void StackController::LateUpdate() {
  const Transform* root = stackRoot.Get();
  if (!root) return;
  DropDestroyed();
  const float dt = engine::Time::deltaTime();
  const Vec3 axis = WorldAxis();
  for (size_t i = 0; i < stackElements.size(); ++i) {
    StackElement& e = stackElements[i];
    Transform& tr = *e.element.Get();
    Vec3 targetPos;
    Quat targetRot;
    if (i == 0) {
      // The bottom element aims at the root itself, with no padding. In world space it faces along
      // the axis and ignores how the root is turned.
      targetPos = root->position();
      targetRot = space == Space::Self ? root->rotation() : engine::LookRotation(axis);
    } else {
      const Transform& below = *stackElements[i - 1].element.Get();
      // At rest these offsets add up: with a padding of 0.5 the third element sits 1.0 from the
      // root.
      targetPos = below.position() + axis * elementPadding;
      targetRot = below.rotation();
    }
    Vec3 pos = tr.position();
    MoveAxis(pos.x, targetPos.x, e.velocity.x, elementConfig.xAxisMovement, dt);
    MoveAxis(pos.y, targetPos.y, e.velocity.y, elementConfig.yAxisMovement, dt);
    MoveAxis(pos.z, targetPos.z, e.velocity.z, elementConfig.zAxisMovement, dt);
    tr.SetPosition(pos);
    // The share of the remaining turn made this frame: 0.02 s at a coefficient of 15 gives 0.3.
    tr.SetRotation(engine::Slerp(tr.rotation(), targetRot, dt * elementConfig.rotationCoeff));
  }
}

// Sends a ripple from top to bottom, starting one element about every 0.025 s. Each shrinks to
// 0.75 and returns to 1 in 0.1 s, so neighbours overlap; in a pile of five the last starts after
// about 0.1 s.
engine::Routine StackController::BounceRoutine() {
  for (int i = static_cast<int>(stackElements.size()) - 1; i >= 0; --i) {
    // The pile can shrink during a wait; once the index lies past the new end, the ripple stops.
    if (i >= static_cast<int>(stackElements.size())) co_return;
    if (Transform* tr = stackElements[static_cast<size_t>(i)].element.Get()) {
      engine::tween::Scale(*tr, kBounceScale, kBounceHalfDuration)
          .SetEase(engine::Ease::OutCubic)
          .OnComplete(
              [tr] { engine::tween::Scale(*tr, 1.0f, kBounceHalfDuration).SetEase(engine::Ease::InCubic); });
    }
    co_await engine::WaitSeconds(kBounceStagger);
  }
}

void StackController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Count(problems, "elementLimit", elementLimit, 0, bounds::kMaxStackElements);
  bounds::Range(problems, "elementPadding", elementPadding, 0.0f, 100.0f);
  bounds::Rate(problems, "elementConfig.velocityGain", elementConfig.velocityGain);
  bounds::Rate(problems, "elementConfig.velocityDamping", elementConfig.velocityDamping);
  bounds::Rate(problems, "elementConfig.moveTowardsSpeed", elementConfig.moveTowardsSpeed);
  bounds::Rate(problems, "elementConfig.decayLambda", elementConfig.decayLambda);
  bounds::Rate(problems, "elementConfig.rotationCoeff", elementConfig.rotationCoeff);
}

}  // namespace game
