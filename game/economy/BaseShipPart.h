// BaseShipPart: a part of the ship that is bought on an upgrade area below it (a cannon, a ball
// store, a decoration). Hidden until bought, it pops into view when bought now and simply shows
// when found bought as the stage comes up; a part without an area counts as bought from the start.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace game {

class PartArea;

class BaseShipPart : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BaseShipPart";
  static constexpr float kPopDuration = 0.5f;

  // The part's visible objects, hidden until it is bought.
  engine::Ref<engine::Transform> meshCradle;
  // The area among the children that sells the part (a PartArea), or none.
  engine::Ref<engine::Component> upgradeArea;
  // Bought; a part never goes back.
  bool isActive = false;

  // Subclasses that override these call the base first.
  void Awake() override;
  void Start() override;

  // The area's stored level as the stage comes up.
  virtual void OnPartLoaded(int currentLevel);
  // A level of the area bought now. Only the first opens the part: later levels of the same area
  // find it open.
  virtual void OnPartUpgraded(int currentLevel);

 protected:
  void PartFields(engine::FieldVisitor& v) { v("meshCradle", meshCradle); }
  // Bought just now.
  virtual void PartEnabled() = 0;
  // Found bought.
  virtual void PartLoaded() = 0;

 private:
  engine::TweenHandle popTween_;
};

}  // namespace game
