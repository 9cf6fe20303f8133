// NavMeshAgent: a character that walks a NavMeshSurface, either along a path to a
// destination or by a velocity set by hand every frame (a player character on a joystick).
// It never leaves the mesh: a velocity into a wall slides along it. Agents move once a
// frame in the nav module's Update phase, after every component's Update; they do not
// steer around each other.
//
// The agent keeps its place in its surface's frame, so it rides a surface that moves. An
// agent is a root object or a child of its surface's object; moving its transform by hand
// places it on the mesh nearest the new position.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshSurface;

namespace nav_detail {
struct AgentState;
struct AgentStep;
}  // namespace nav_detail

class NavMeshAgent : public Component {
  ENGINE_COMPONENT(NavMeshAgent)

 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed = 3.5f;           // top speed along a path, units per second
  float angularSpeed = 120.0f;  // turning, degrees per second
  float acceleration = 8.0f;    // units per second squared, speeding up and braking; 0: at once
  float stoppingDistance = 0;   // a path ends this far from its end
  // Size of the agent for gameplay and debug drawing; the clearance from walls comes from
  // the surface's agentRadius, which the mesh was built with.
  float radius = 0.3f;
  float height = 1.8f;
  float baseOffset = 0;        // the transform stands this far above the mesh, along the surface's up
  bool autoBraking = true;     // slow down to stop at the end of a path instead of arriving at full speed
  bool updatePosition = true;  // when off, the agent moves (nextPosition) but leaves the transform alone
  bool updateRotation = true;  // turn the transform toward the way it moves
  int areaMask = NavMesh::AllAreas;
  // Holds the agent on its path: it brakes to a stop and waits. A velocity set by hand still moves it.
  bool isStopped = false;

  // Plans a path to the mesh point nearest `target`; false (path unchanged) when the agent
  // is not on a mesh or nothing walkable is within NavMesh::kProjectionExtents of `target`.
  // When that point cannot be reached from where the agent stands (another region of the
  // mesh), the path is Partial: the agent walks to the reachable point nearest it and stops.
  bool SetDestination(const Vec3& target);
  // Where the last SetDestination's path leads (the projected point), in world space; the
  // agent's own position when it has none.
  Vec3 destination() const;
  void ResetPath();
  bool hasPath() const;
  bool pathPending() const { return false; }  // paths are planned at once
  NavMeshPathStatus pathStatus() const;
  // Along the path to its end; 0 without a path.
  float remainingDistance() const;
  // The next corner the agent heads for; its own position without a path.
  Vec3 steeringTarget() const;

  // The agent's velocity in world space.
  Vec3 velocity() const;
  // Moves the agent by `v` (world space, along the mesh) on its next update, whatever it is
  // doing; after that it steers as before. Set it every frame to drive the agent by hand.
  void SetVelocity(const Vec3& v);

  // Places the agent on the mesh point nearest `position` (any surface), dropping its path
  // and its speed; false, with nothing changed, when no mesh is that near.
  bool Warp(const Vec3& position);
  // Where the simulation has the transform (on the mesh plus baseOffset), even while
  // updatePosition is off.
  Vec3 nextPosition() const;
  bool isOnNavMesh() const;
  NavMeshSurface* surface() const;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // One step of `dt` seconds; the nav module calls it every frame.
  void Simulate(float dt);

 private:
  bool PlaceNear(const Vec3& worldPosition, bool anySurface);
  void Detach();
  void Reattach();
  bool Replan();
  void UpdateCorners();
  float PathRemaining() const;
  void WriteTransform();

  // The steps of Simulate, in order.
  // The surface to walk this step: the agent's own, or one found near it while it was off
  // every mesh; null when there is none.
  NavMeshSurface* SurfaceToWalk(NavMeshModule& m);
  // A transform moved by hand puts the agent on the mesh where it now stands; null when no
  // mesh is near there (the agent leaves the mesh).
  NavMeshSurface* LandMovedTransform(NavMeshModule& m, NavMeshSurface* surf);
  // The velocity that heads for the next corner, braking to stop at the end of the path.
  Vec3 PathSteering(const nav_detail::AgentStep& step);
  // A velocity set by hand, else the steering reached at the agent's acceleration.
  void ChooseVelocity(const nav_detail::AgentStep& step, const Vec3& desired, bool manual, float dt);
  // Moves by the velocity along the path or over the mesh; what the mesh allows becomes the velocity.
  void Move(const nav_detail::AgentStep& step, bool manual, float dt);
  // Ends the path once the agent is within its stopping distance of the end.
  void ArriveAtPathEnd(const nav_detail::AgentStep& step);
  void TurnTowardMotion(const nav_detail::AgentStep& step, float dt);

  std::unique_ptr<nav_detail::AgentState> state_;
};

}  // namespace engine
