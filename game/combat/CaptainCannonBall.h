// CaptainCannonBall: a physics ball of the captain's swivel cannon. Launched by two forces, it
// bounces off whatever it meets until it strikes the enemy's hit layer: then it bursts with its
// effect, leaves splinters on what it hit, takes 3 points off the enemy and pays a doubloon. A
// ball that drops into the sea throws up a splash. It goes after 5 s in any case.
#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/util/StandardPoolable.h"

namespace game {

class CaptainCannonBall : public engine::Component, public PoolHooks {
  ENGINE_COMPONENT(CaptainCannonBall)

 public:
  static constexpr const char* kHitLayerName = "ShipHitbox";
  static constexpr float kDamage = 3;
  static constexpr float kLifetime = 5;
  static constexpr float kWreckSeconds = 3;
  // A hit is felt, lighter than a deck gun's shot.
  static constexpr float kShakeForce = 0.4f;
  // The sea's surface height.
  static constexpr float kSeaLevel = 0;

  float verticalPower = 0;
  float horizontalPower = 0;
  engine::Ref<engine::ParticleSystem> effect;
  engine::Ref<engine::GameObject> brokenMesh;
  // Thrown up where the ball drops into the sea.
  engine::Ref<engine::ParticleSystem> splash;
  // The ball as seen, hidden once it has burst.
  engine::Ref<engine::GameObject> mesh;
  engine::Ref<engine::Rigidbody> rb;
  int hitLayer = -1;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  // The enemy's whole-hull box is a trigger on the hit layer: a ball that flies into it bursts there.
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTakenFromPool() override { Launch(); }
  void OnReturnedToPool() override;

  // The forces of the shot, once, and the ball's time limit.
  void Launch();
  bool HasBurst() const { return burst_; }

 private:
  void Burst(const engine::Collision& collision);

  bool launched_ = false;
  bool burst_ = false;
  bool splashed_ = false;
};

}  // namespace game
