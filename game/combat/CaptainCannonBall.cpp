/*
 * Carries one physics ball from launch to its end, whether it was pooled or instantiated. Launch
 * clears the flags, pushes the ball and sets its time limit; after that FixedUpdate watches for
 * the sea, and the collision and trigger callbacks watch for the hit layer and lead to Burst. The
 * effect, splash and splinters are detached from the ball so they can stay behind. They are
 * destroyed on a timer for an unpooled ball, but kept for a pooled one, which needs them again.
 */
#include "game/combat/CaptainCannonBall.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/economy/ResourceManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ui/CameraManager.h"

namespace game {

namespace {

// The turn that brings the up axis onto `normal` (unit length).
engine::Quat UpOnto(const engine::Vec3& normal) {
  const engine::Vec3 up(0, 1, 0);
  const float d = glm::dot(up, normal);
  // Near-parallel vectors have a cross product close to zero, which cannot be normalized into an
  // axis, so both ends are handled apart. In between, a normal of (1, 0, 0) gives d = 0 and a
  // quarter turn about (0, 0, -1), which takes up onto +x.
  if (d > 0.9999f) return {1, 0, 0, 0};
  if (d < -0.9999f) return glm::angleAxis(glm::pi<float>(), engine::Vec3(1, 0, 0));
  return glm::angleAxis(std::acos(d), glm::normalize(glm::cross(up, normal)));
}

bool Pooled(const engine::GameObject& g) {
  const StandardPoolable* p = g.GetComponent<StandardPoolable>();
  // Carrying the component is not enough; the ball counts as pooled when a pool is set on it.
  return p && p->pool;
}

}  // namespace

void CaptainCannonBall::Fields(engine::FieldVisitor& v) {
  v("verticalPower", verticalPower);
  v("horizontalPower", horizontalPower);
  v("effect", effect);
  v("brokenMesh", brokenMesh);
  v("splash", splash);
  v("mesh", mesh);
}

void CaptainCannonBall::Awake() {
  rb = GetComponent<engine::Rigidbody>();
  hitLayer = engine::Physics::NameToLayer(kHitLayerName);
  if (engine::GameObject* wreck = brokenMesh.Get()) wreck->SetActive(false);
}

void CaptainCannonBall::Start() {
  // A pooled ball is launched each time it leaves its pool.
  if (!launched_) Launch();
}

void CaptainCannonBall::Launch() {
  launched_ = true;
  burst_ = false;
  splashed_ = false;
  if (engine::Rigidbody* body = rb.Get()) {
    body->AddForce(transform().forward() * horizontalPower, engine::ForceMode::Force);
    body->AddForce(transform().up() * verticalPower, engine::ForceMode::Force);
  }
  StandardPoolable::Release(gameObject(), kLifetime);
}

void CaptainCannonBall::OnReturnedToPool() {
  // Lets a later Start launch the ball again; while the flag is set, Start leaves a ball alone
  // that OnTakenFromPool has already launched.
  launched_ = false;
}

void CaptainCannonBall::FixedUpdate() {
  // Splashes once per launch. The ball itself flies on below the surface and can still burst there
  // until its time runs out.
  if (splashed_ || burst_ || transform().position().y > kSeaLevel) return;
  splashed_ = true;
  if (engine::ParticleSystem* s = splash.Get()) {
    s->transform().SetParent(nullptr, true);
    s->transform().SetPosition({transform().position().x, kSeaLevel, transform().position().z});
    s->Play(true);
    if (!Pooled(gameObject())) engine::Destroy(&s->gameObject(), kWreckSeconds);
  }
}

void CaptainCannonBall::OnCollisionEnter(const engine::Collision& collision) {
  if (burst_ || !collision.collider || collision.collider->gameObject().layer != hitLayer) return;
  Burst(collision);
}

void CaptainCannonBall::OnTriggerEnter(engine::Collider& other) {
  if (burst_ || other.gameObject().layer != hitLayer) return;
  // A trigger brings no contact data, so the ball's own position stands in for the point. A
  // velocity of (0, 0, 20) gives the normal (0, 0, -1); a ball almost at rest keeps a zero normal,
  // and Burst then leaves the splinters' rotation alone.
  engine::Collision struck{&other, transform().position(), engine::Vec3(0), engine::Vec3(0)};
  // Splinters face back along the ball's flight.
  if (const engine::Rigidbody* body = rb.Get(); body && glm::dot(body->velocity(), body->velocity()) > 1e-6f)
    struck.normal = -glm::normalize(body->velocity());
  Burst(struck);
}

void CaptainCannonBall::Burst(const engine::Collision& collision) {
  // Set first, so further contacts of the same ball cannot deal damage or pay again.
  burst_ = true;
  const bool pooled = Pooled(gameObject());
  if (engine::ParticleSystem* fx = effect.Get()) {
    fx->transform().SetParent(nullptr, true);
    fx->Play(true);
    if (!pooled) engine::Destroy(&fx->gameObject(), kWreckSeconds);
  }
  if (PlayerShipManager* ship = PlayerShipManager::instance.Get())
    if (ShipBattleLink* battle = ship->GetActiveBattle()) battle->TakeDamageFromPlayer(kDamage, true);
  if (engine::GameObject* wreck = brokenMesh.Get()) {
    engine::Transform& w = wreck->transform();
    w.SetParent(nullptr, true);
    wreck->SetActive(true);
    if (glm::dot(collision.normal, collision.normal) > 1e-8f)
      w.SetRotation(UpOnto(glm::normalize(collision.normal)));
    w.SetPosition(collision.point);
    // Parented last, after the world rotation and position are set, so the splinters keep their
    // place and then move with what was hit. Both callers guarantee a collider here.
    w.SetParent(&collision.collider->transform(), true);
    if (!pooled) engine::Destroy(wreck, kWreckSeconds);
  }
  if (CameraManager* cameras = CameraManager::instance.Get()) cameras->Shake(kShakeForce);
  if (const ResourceManager* resources = ResourceManager::instance.Get())
    if (ResourceController* doubloons = resources->GetController(ResourceController::ResourceType::Doubloon))
      doubloons->AddResource(1);
  if (pooled) {
    // The pooled ball stays hidden until its effect and splinters are done, and brings them back with it.
    if (engine::GameObject* m = mesh.Get()) m->SetActive(false);
    if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    StandardPoolable::Release(gameObject(), kWreckSeconds);
  } else {
    // The ball can go at once, since its effect and splinters no longer hang under it.
    engine::Destroy(&gameObject());
  }
}

}  // namespace game
