// One fixed step of a busy harbour: 150 triggers, 25 to 800 dynamic spheres, 10 kinematic
// capsules sweeping through them and a static floor and walls, with the world anchor either at
// rest or carrying the whole scene every step, as sailing does. Only the ball count changes
// between runs, so the times side by side show how the step grows with the work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

constexpr double kDt = 1.0 / 64.0;
constexpr int kSettleSteps = 120;
constexpr int kMeasuredSteps = 256;

// Sweeps a kinematic body round a circle.
class Sweeper : public Component {
  ENGINE_COMPONENT(Sweeper)

 public:
  Vec3 centre{0, 0, 0};
  float radius = 5;
  float speed = 1;  // rad/s
  float phase = 0;
  void FixedUpdate() override {
    phase += speed * Time::fixedDeltaTime();
    GetComponent<Rigidbody>()->MovePosition(centre + Vec3(std::cos(phase), 0, std::sin(phase)) * radius);
  }
};

// Slides the anchor along z, as the voyage does to the sea.
class Drift : public Component {
  ENGINE_COMPONENT(Drift)

 public:
  float speed = 0;
  void FixedUpdate() override {
    transform().Translate(Vec3(0, 0, -speed * Time::fixedDeltaTime()), Space::World);
  }
};

struct Counts {
  int triggers = 0, dynamic = 0, kinematic = 0, statics = 0;
  std::vector<Rigidbody*> balls;
};

// Pickup triggers in every harbour: on the first balls, the rest lying loose on the floor.
constexpr int kPickups = 40;

Counts BuildHarbour(int balls, float anchorSpeed) {
  Rng rng(7);
  Counts n;
  GameObject* anchor = GameObject::Create("Anchor");
  anchor->AddComponent<Drift>()->speed = anchorSpeed;
  Transform* root = &anchor->transform();
  // Floor: 6 × 6 tiles of 5 m, plus four walls.
  for (int x = 0; x < 6; ++x) {
    for (int z = 0; z < 6; ++z) {
      GameObject* tile = GameObject::Create("Tile", root);
      tile->transform().SetLocalPosition(
          Vec3(-12.5f + 5.0f * static_cast<float>(x), -0.5f, -12.5f + 5.0f * static_cast<float>(z)));
      tile->AddComponent<BoxCollider>()->size = Vec3(5, 1, 5);
      ++n.statics;
    }
  }
  const Vec3 walls[4][2] = {{{15.5f, 2, 0}, {1, 4, 32}},
                            {{-15.5f, 2, 0}, {1, 4, 32}},
                            {{0, 2, 15.5f}, {32, 4, 1}},
                            {{0, 2, -15.5f}, {32, 4, 1}}};
  for (const auto& w : walls) {
    GameObject* wall = GameObject::Create("Wall", root);
    wall->transform().SetLocalPosition(w[0]);
    wall->AddComponent<BoxCollider>()->size = w[1];
    ++n.statics;
  }
  // Static trigger zones on a 10 × 10 grid.
  for (int x = 0; x < 10; ++x) {
    for (int z = 0; z < 10; ++z) {
      GameObject* zone = GameObject::Create("Zone", root);
      zone->transform().SetLocalPosition(
          Vec3(-13.5f + 3.0f * static_cast<float>(x), 0.75f, -13.5f + 3.0f * static_cast<float>(z)));
      auto* box = zone->AddComponent<BoxCollider>();
      box->size = Vec3(1.5f, 1.5f, 1.5f);
      box->isTrigger = true;
      ++n.triggers;
    }
  }
  // Dynamic balls; the first ones carry a pickup trigger.
  for (int i = 0; i < std::max(balls, kPickups); ++i) {
    Vec3 at(rng.Range(-13.0f, 13.0f), rng.Range(0.5f, 4.0f), rng.Range(-13.0f, 13.0f));
    GameObject* ball = GameObject::Create(i < balls ? "Ball" : "Loose", root);
    ball->transform().SetLocalPosition(i < balls ? at : Vec3(at.x, 0.8f, at.z));
    if (i < balls) {
      ball->AddComponent<SphereCollider>()->radius = 0.4f;
      auto* rb = ball->AddComponent<Rigidbody>();
      rb->mass = 2;
      n.balls.push_back(rb);
      ++n.dynamic;
    }
    if (i < kPickups) {
      GameObject* pickup = GameObject::Create("Pickup", &ball->transform());
      auto* s = pickup->AddComponent<SphereCollider>();
      s->radius = 0.8f;
      s->isTrigger = true;
      ++n.triggers;
    }
  }
  // Kinematic capsules sweeping circles through the balls, each with a sensor trigger.
  for (int i = 0; i < 10; ++i) {
    GameObject* boat = GameObject::Create("Boat", root);
    auto* rb = boat->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* cap = boat->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    cap->height = 2;
    auto* sweep = boat->AddComponent<Sweeper>();
    sweep->radius = 2.0f + 1.1f * static_cast<float>(i);
    sweep->speed = (i % 2 ? 1.0f : -1.0f) * (3.0f / sweep->radius);
    sweep->phase = static_cast<float>(i);
    sweep->centre = Vec3(0, 1, 0);
    boat->transform().SetLocalPosition(
        sweep->centre + Vec3(std::cos(sweep->phase), 0, std::sin(sweep->phase)) * sweep->radius);
    ++n.kinematic;
    GameObject* sensor = GameObject::Create("Sensor", &boat->transform());
    sensor->transform().SetLocalPosition(Vec3(0, 0, 1));
    auto* s = sensor->AddComponent<SphereCollider>();
    s->radius = 1.0f;
    s->isTrigger = true;
    ++n.triggers;
  }
  return n;
}

void BM_PhysicsFixedStep(benchmark::State& state) {
  Engine e;
  e.time().fixedDeltaTime = static_cast<float>(kDt);
  Counts n = BuildHarbour(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
  // Let the balls land and the sweepers stir them before measuring.
  e.Run(kSettleSteps, kDt);
  PhysicsWorld& world = PhysicsWorld::Current();
  for (auto _ : state) e.Step(kDt);
  state.counters["colliders"] = world.colliderCount();
  state.counters["triggers"] = n.triggers;
  state.counters["dynamic"] = n.dynamic;
  state.counters["kinematic"] = n.kinematic;
  state.counters["static"] = n.statics;
  state.counters["trigger_pairs"] = world.triggerPairCount();
  state.counters["contacts"] = world.contactPairCount();
  // Sleeping balls cost next to nothing, so this says how much of the harbour was still busy.
  state.counters["asleep"] = static_cast<double>(
      std::count_if(n.balls.begin(), n.balls.end(), [](const Rigidbody* rb) { return rb->IsSleeping(); }));
}
// Args: dynamic balls; anchor speed in m/s (0: the scene at rest in the world).
BENCHMARK(BM_PhysicsFixedStep)
    ->ArgNames({"balls", "anchor_speed"})
    ->ArgsProduct({{25, 100, 400, 800}, {0, 6}})
    // The same steps in every run: the balls settle and fall asleep as the scene ages, so a
    // run left to pick its own length would time a quieter harbour the faster the step is.
    ->Iterations(kMeasuredSteps)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
