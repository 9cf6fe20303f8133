// StackController: a pile a character carries (cannonballs, meals): an ordered list of objects with
// a capacity, laid out one above the other from a root, each element chasing the one below it so
// the pile lags and sways as its bearer walks.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"

namespace game {

class StackController : public engine::Component {
  ENGINE_COMPONENT(StackController)

 public:
  // How an element follows its target along one world axis.
  enum class MovementType { Velocity = 0, MoveTowards = 1, Decay = 2 };
  // Whether `stackAxis` is a world direction or one in `stackRoot`'s frame.
  enum class Space { World = 0, Self = 1 };

  struct ElementConfig {
    float velocityGain = 200;
    float velocityDamping = 12;
    float moveTowardsSpeed = 10;
    float decayLambda = 20;
    float rotationCoeff = 15;
    MovementType xAxisMovement = MovementType::Decay;
    MovementType yAxisMovement = MovementType::Decay;
    MovementType zAxisMovement = MovementType::Decay;

    void Fields(engine::FieldVisitor& v);
  };

  struct StackElement {
    engine::Ref<engine::Transform> element;
    engine::Vec3 velocity{0};
  };

  static constexpr float kMinAxisLength = 0.001f;
  static constexpr float kBounceScale = 0.75f;
  static constexpr float kBounceHalfDuration = 0.05f;
  static constexpr float kBounceStagger = 0.025f;

  engine::Ref<engine::Transform> stackRoot;
  engine::Vec3 stackAxis{0, 1, 0};
  Space space = Space::World;
  float elementPadding = 0.5f;
  int elementLimit = 5;
  bool bouncing = true;
  ElementConfig elementConfig;

  // Bottom (index 0) to top.
  std::vector<StackElement> stackElements;

  engine::Event<engine::Transform*> ElementAddedEvent;
  engine::Event<engine::Transform*> ElementRemovedEvent;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;

  // False, leaving `tr` untouched, when the pile is at or over its limit (or `tr` is none or already
  // carried). The element keeps its parent; the stack moves it in world space from the next frame.
  bool Push(engine::Transform* tr);
  // Null on an empty pile.
  engine::Transform* Pop();
  // Null for an index outside the pile.
  engine::Transform* RemoveAt(int index);
  bool Remove(engine::Transform* tr);
  // Null for an index outside the pile.
  engine::Transform* GetElement(int index);
  int GetElementCount();
  bool IsFull();
  bool IsEmpty();

  // The growth direction in world space.
  engine::Vec3 WorldAxis() const;

 private:
  engine::Routine BounceRoutine();
  // Objects destroyed while carried leave the pile, so no stale entry is moved or handed out.
  void DropDestroyed();
  void MoveAxis(float& position, float target, float& velocity, MovementType type, float dt) const;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::StackController::MovementType, "Velocity", "MoveTowards", "Decay");
ENGINE_ENUM_NAMES(game::StackController::Space, "World", "Self");
