// BaseRepairTarget: a spot of the player's ship that enemy balls strike and a repairer mends. It
// soaks its share of the ship's hit points, waits for repair once hit (exposed) and, past its share,
// is broken and no longer shot at until repaired.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class ShipController;

class BaseRepairTarget : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BaseRepairTarget";

  // Played on every hit; optional.
  engine::Ref<engine::ParticleSystem> damageEffect;
  // Where a repairing crew member stands.
  engine::Ref<engine::Transform> repairPoint;
  // Damage the spot soaks before it breaks; set for each battle.
  float maxHealth = 0;
  float damageSoaked = 0;
  bool exposed = false;
  bool broken = false;
  // Below the ship's upper visibility limit: in the hull.
  bool onLower = false;
  // On the ship's left (world x < 0) when created.
  bool onLeft = false;
  // Took part in the battle last entered: only such a spot goes back on the enemy's lists.
  bool inBattle = false;
  // The ship that carries the spot, found when created.
  engine::Ref<ShipController> ship;

  void Fields(engine::FieldVisitor& v) override { TargetFields(v); }
  // Subclasses that override these call the base first.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // True when the spot is broken after the hit.
  virtual bool TakeDamage(float damage);
  virtual bool IsCannonTarget() const { return false; }
  // Gives back the hit points the spot soaked and makes it whole; nothing unless it is exposed.
  void RepairPart();
  void SetPartHealth(float h) { maxHealth = h; }

 protected:
  void TargetFields(engine::FieldVisitor& v) {
    v("damageEffect", damageEffect);
    v("repairPoint", repairPoint);
  }
  // The looks of the three changes of state.
  virtual void Expose() = 0;
  virtual void Break() = 0;
  virtual void Repair() = 0;

 private:
  void OnActiveShipChanged(ShipController& active);
};

}  // namespace game
