/*
 * Keeps a walking character on a navigation mesh by holding its position, velocity and destination
 * in the surface's own frame and stepping them once per Simulate. A step settles which surface to
 * use, picks up a transform moved by hand, chooses a velocity, moves through Detour, checks for
 * arrival and then writes the transform. AgentState carries everything between steps, while
 * AgentStep holds the frame and the settings converted to surface units for one step. Polygon ids
 * are valid for a single build of a surface, so surfaceBuild is compared with the surface's build
 * and Reattach finds new ids after a rebuild. Planning runs through Replan, which needs the
 * polygon, position and filter to be current.
 */
#include "engine/nav/NavMeshAgent.h"

#include <DetourPathCorridor.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshDetour.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {

using nav_detail::Ptr;
using nav_detail::SurfaceFrame;

namespace {
// The path corridor drops corners closer than this (surface units): within it the end is reached.
constexpr float kArriveDistance = 0.01f;
// A transform that moved more than this since the agent wrote it was moved by someone else.
constexpr float kMovedTolerance = 1e-3f;
}  // namespace

namespace nav_detail {

// The members poly, pos and the corridor's start describe the same place and have to change
// together; EndPath, FollowCorridor and Replan keep them in step.
struct AgentState {
  AgentState() { corridor.init(kMaxPathPolys); }

  Ref<NavMeshSurface> surface;
  uint32_t surfaceBuild = 0;         // the surface's build the polygon ids belong to
  uint32_t seenSurfacesVersion = 0;  // the surface set last tried while off the mesh
  dtPolyRef poly = 0;
  Vec3 pos{0};        // on the mesh, surface frame
  Vec3 vel{0};        // surface frame
  Vec3 manualVel{0};  // world, for the next update
  // One-shot: Simulate clears it every step, so a velocity set once lasts one update.
  bool manualSet = false;

  bool hasDestination = false;
  Vec3 destination{0};  // surface frame
  bool hasPath = false;
  NavMeshPathStatus status = NavMeshPathStatus::Invalid;
  float remaining = 0;  // surface units
  dtPathCorridor corridor;
  // Rebuilt from areaMask before searches and at each walking step, because areaMask is a public
  // field that can change at any time.
  dtQueryFilter filter;
  float corners[kMaxCorners * 3] = {};
  unsigned char cornerFlags[kMaxCorners] = {};
  dtPolyRef cornerPolys[kMaxCorners] = {};
  int cornerCount = 0;
  // Scratch space for Replan; the corridor copies the polygons out of it.
  dtPolyRef path[kMaxPathPolys] = {};

  Vec3 nextWorld{0};
  Vec3 lastWritten{0};  // the transform's position right after the agent last set it
  // False means lastWritten is not comparable with the transform, so a difference between them is
  // not taken for a move by hand.
  bool wrote = false;
  Vec3 lastTry{0};  // where the agent last looked for a mesh while off one
  bool warned = false;

  Vec3 Corner(int i) const {
    const float* c = &corners[i * 3];
    return Vec3(c[0], c[1], c[2]);
  }
  // The buffer holds only the next few corners, so the end flag shows up on the last one only once
  // the path's end fits into it.
  bool EndKnown() const { return cornerCount > 0 && (cornerFlags[cornerCount - 1] & DT_STRAIGHTPATH_END); }

  // Drops the path (the destination stays); the corridor starts over where the agent stands.
  void EndPath() {
    hasPath = false;
    cornerCount = 0;
    remaining = 0;
    // Uses the current poly and pos, so callers that change them do so before calling.
    corridor.reset(poly, Ptr(pos));
  }
  // Moves along the corridor toward `target` (surface frame) as far as the mesh lets it.
  void FollowCorridor(const float* target, dtNavMeshQuery* query) {
    // The corridor clamps the move to the mesh and trims its polygons, so position and polygon are
    // read back from it instead of being taken from the target.
    corridor.movePosition(target, query, &filter);
    const float* p = corridor.getPos();
    pos = Vec3(p[0], p[1], p[2]);
    poly = corridor.getFirstPoly();
  }
};

// What one step of an agent works with: its surface's frame and query, and its settings in
// the surface's units.
struct AgentStep {
  // Needs a surface with nav data, since it reads the query at once. Lengths are divided by the
  // scale: a speed of 3.5 on a surface of scale 2 becomes 1.75 surface units per second.
  AgentStep(const NavMeshSurface& surface, const NavMeshAgent& agent)
      : frame(surface.transform()),
        query(surface.navData()->query),
        speed(std::max(agent.speed, 0.0f) * (1.0f / frame.scale)),
        acceleration(agent.acceleration * (1.0f / frame.scale)),
        stoppingDistance(std::max(agent.stoppingDistance, 0.0f) * (1.0f / frame.scale)) {}
  const SurfaceFrame frame;
  dtNavMeshQuery* const query;
  const float speed;
  const float acceleration;
  const float stoppingDistance;
};

}  // namespace nav_detail

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<nav_detail::AgentState>()) {}

// May run after the engine or its module is gone, hence both checks. Removing an agent that
// OnDisable already took out does nothing.
NavMeshAgent::~NavMeshAgent() {
  if (!Engine::HasCurrent()) return;
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>())
    NavMeshModule::RemoveItem(m->agents_, this);
}

void NavMeshAgent::Fields(FieldVisitor& v) {
  v("speed", speed);
  v("angularSpeed", angularSpeed);
  v("acceleration", acceleration);
  v("stoppingDistance", stoppingDistance);
  v("radius", radius);
  v("height", height);
  v("baseOffset", baseOffset);
  v("autoBraking", autoBraking);
  v("updatePosition", updatePosition);
  v("updateRotation", updateRotation);
  v("areaMask", areaMask);
}

void NavMeshAgent::OnEnable() {
  NavMeshModule& m = NavMeshModule::Current();
  NavMeshModule::AddUnique(m.agents_, this);
  // The version and position are noted before the attempt, so if no mesh is near, SurfaceToWalk
  // waits until one of them changes instead of searching again every frame.
  nav_detail::AgentState& s = *state_;
  s.seenSurfacesVersion = m.surfacesVersion();
  s.lastTry = transform().position();
  s.wrote = false;
  if (PlaceNear(s.lastTry, true)) WriteTransform();
}

void NavMeshAgent::OnDisable() {
  if (NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>())
    NavMeshModule::RemoveItem(m->agents_, this);
  // Also drops the destination, so an agent enabled again starts without a path.
  Detach();
}

// ---------------------------------------------------------------- placement

bool NavMeshAgent::PlaceNear(const Vec3& worldPosition, bool anySurface) {
  // When nothing is found, only the filter has changed; surface, position and path stay as they
  // were.
  nav_detail::AgentState& s = *state_;
  NavMeshModule* m = Engine::Current().FindModule<NavMeshModule>();
  if (!m) return false;
  nav_detail::MakeFilter(areaMask, s.filter);
  NavMeshSurface* const own[] = {s.surface.Get()};
  nav_detail::SurfacePoint found;
  if (!nav_detail::NearestOnSurfaces(anySurface ? m->surfaces() : std::span<NavMeshSurface* const>(own),
                                     worldPosition, NavMesh::kProjectionExtents, baseOffset, FLT_MAX,
                                     s.filter, found))
    return false;
  NavMeshSurface* chosen = found.surface;

  // Has to be worked out before the two assignments below overwrite what it compares. A rebuilt
  // surface counts as a different mesh, because the old polygon ids mean nothing in it.
  const bool sameSurface = s.surface.Get() == chosen && s.surfaceBuild == chosen->buildVersion();
  s.surface = chosen;
  s.surfaceBuild = chosen->buildVersion();
  s.poly = found.ref;
  s.pos = found.local;
  s.warned = false;
  // A path on the same mesh is planned again from here; one on another mesh cannot be kept.
  if (!(sameSurface && s.hasPath && Replan())) {
    s.EndPath();
    if (!sameSurface) s.hasDestination = false;
  }
  return true;
}

void NavMeshAgent::Detach() {
  nav_detail::AgentState& s = *state_;
  s.surface = nullptr;
  // Cleared ahead of EndPath, which resets the corridor to this polygon.
  s.poly = 0;
  s.vel = Vec3(0);
  s.hasDestination = false;
  s.EndPath();
}

// Recovers from a rebuild: the position in the surface frame still holds, so the nearest polygon
// to it in the new mesh takes over. Velocity and destination survive unless the agent has to
// detach.
void NavMeshAgent::Reattach() {
  nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  const nav_detail::SurfaceData* data = surf ? surf->navData() : nullptr;
  if (!data) {
    Detach();
    return;
  }
  s.surfaceBuild = surf->buildVersion();
  nav_detail::MakeFilter(areaMask, s.filter);
  const SurfaceFrame frame(surf->transform());
  dtPolyRef ref = 0;
  Vec3 p;
  // The extents are world lengths: 2 units at scale 0.5 become 4 surface units.
  if (!nav_detail::FindNearest(*data, s.pos, NavMesh::kProjectionExtents / frame.scale, s.filter, ref, p)) {
    Detach();
    return;
  }
  s.poly = ref;
  s.pos = p;
  if (!(s.hasPath && Replan())) s.EndPath();
}

// ---------------------------------------------------------------- paths

bool NavMeshAgent::Replan() {
  // Every failure returns before the corridor or hasPath is touched, so the caller decides whether
  // the old path goes on or is dropped.
  nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  const nav_detail::SurfaceData* data = surf ? surf->navData() : nullptr;
  if (!data || !s.hasDestination) return false;
  const SurfaceFrame frame(surf->transform());
  dtPolyRef endRef = 0;
  Vec3 end;
  if (!nav_detail::FindNearest(*data, s.destination, NavMesh::kProjectionExtents / frame.scale, s.filter,
                               endRef, end))
    return false;
  // A partial path leads to the reachable point nearest the destination, and the agent
  // stops there; the destination stays where it was asked for.
  int n = 0;
  Vec3 target;
  const NavMeshPathStatus status =
      nav_detail::FindPolyPath(*data->query, s.poly, endRef, s.pos, end, s.filter, s.path, n, target);
  if (status == NavMeshPathStatus::Invalid) return false;
  // setCorridor replaces only the target and the polygons; the start position comes from this
  // reset, so it goes first.
  s.corridor.reset(s.poly, Ptr(s.pos));
  s.corridor.setCorridor(Ptr(target), s.path, n);
  s.hasPath = true;
  s.status = status;
  UpdateCorners();
  // Lets remainingDistance answer correctly right after SetDestination, before the next step.
  s.remaining = PathRemaining();
  return true;
}

void NavMeshAgent::UpdateCorners() {
  nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  if (!surf || !surf->navData() || !s.hasPath) {
    s.cornerCount = 0;
    return;
  }
  s.cornerCount = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, nav_detail::kMaxCorners,
                                         surf->navData()->query, &s.filter);
}

// Adds up the legs from the agent through the known corners: legs of 3 and 4 give 7. While the end
// lies beyond the buffer, or when every corner was dropped as too close, the last leg is a
// straight line to the target, so a long winding path may read short.
float NavMeshAgent::PathRemaining() const {
  const nav_detail::AgentState& s = *state_;
  Vec3 p = s.pos;
  float d = 0;
  for (int i = 0; i < s.cornerCount; ++i) {
    const Vec3 c = s.Corner(i);
    d += glm::distance(p, c);
    p = c;
  }
  if (!s.EndKnown()) {
    const float* t = s.corridor.getTarget();
    d += glm::distance(p, Vec3(t[0], t[1], t[2]));
  }
  return d;
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
  nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  // The surface may have been rebuilt since the last step; the old polygon id must not reach the
  // planner.
  if (surf && surf->navData() && surf->buildVersion() != s.surfaceBuild) Reattach();
  // With updatePosition off the transform does not follow the agent, so the search starts from
  // nextWorld instead.
  if (!s.surface.Get() && isActiveAndEnabled())
    PlaceNear(updatePosition ? transform().position() : s.nextWorld, true);
  surf = s.surface.Get();
  const nav_detail::SurfaceData* data = surf ? surf->navData() : nullptr;
  if (!data || !isActiveAndEnabled()) {
    // Warns once; the flag is cleared when PlaceNear next succeeds, so calling this every frame
    // does not flood the log.
    if (!s.warned)
      LogWarning("NavMeshAgent '" + gameObject().Path() + "': not on a navigation mesh, no destination set");
    s.warned = true;
    return false;
  }
  nav_detail::MakeFilter(areaMask, s.filter);
  const SurfaceFrame frame(surf->transform());
  dtPolyRef ref = 0;
  Vec3 projected;
  if (!nav_detail::FindNearest(*data, frame.ToLocal(target), NavMesh::kProjectionExtents / frame.scale,
                               s.filter, ref, projected))
    return false;
  // Replan reads the destination from the state, so the new one is stored first and the old one
  // put back if planning fails, leaving the earlier path in force.
  const bool hadDestination = s.hasDestination;
  const Vec3 previous = s.destination;
  s.hasDestination = true;
  s.destination = projected;
  if (!Replan()) {
    s.hasDestination = hadDestination;
    s.destination = previous;
    return false;
  }
  return true;
}

void NavMeshAgent::ResetPath() {
  nav_detail::AgentState& s = *state_;
  s.hasDestination = false;
  // EndPath alone keeps the status, so after an arrival pathStatus still tells whether the path
  // was complete or partial; only a reset makes it Invalid.
  s.status = NavMeshPathStatus::Invalid;
  s.EndPath();
}

// ---------------------------------------------------------------- reading

bool NavMeshAgent::hasPath() const {
  return state_->hasPath;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  return state_->status;
}

float NavMeshAgent::remainingDistance() const {
  const nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  if (!s.hasPath || !surf) return 0;
  return s.remaining * SurfaceFrame(surf->transform()).scale;
}

Vec3 NavMeshAgent::destination() const {
  const nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  if (!s.hasDestination || !surf) return nextPosition();
  return SurfaceFrame(surf->transform()).ToWorld(s.destination);
}

Vec3 NavMeshAgent::steeringTarget() const {
  const nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  if (!surf) return nextPosition();
  const SurfaceFrame frame(surf->transform());
  return frame.ToWorld(s.hasPath && s.cornerCount > 0 ? s.Corner(0) : s.pos);
}

Vec3 NavMeshAgent::velocity() const {
  const nav_detail::AgentState& s = *state_;
  // A velocity waiting for the next update is reported as set; after that update the value is what
  // the mesh allowed.
  if (s.manualSet) return s.manualVel;
  NavMeshSurface* surf = s.surface.Get();
  if (!surf) return Vec3(0);
  return SurfaceFrame(surf->transform()).ToWorldVector(s.vel);
}

void NavMeshAgent::SetVelocity(const Vec3& v) {
  // The last call before the update wins. It stays in world space until then, so it is converted
  // with the surface's frame at the time of the move.
  state_->manualVel = v;
  state_->manualSet = true;
}

Vec3 NavMeshAgent::nextPosition() const {
  const nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  // Off every mesh there is no frame to convert from, so the last stored world position answers.
  if (!surf) return s.nextWorld;
  const SurfaceFrame frame(surf->transform());
  return frame.ToWorld(s.pos) + frame.up * baseOffset;
}

bool NavMeshAgent::isOnNavMesh() const {
  NavMeshSurface* surf = state_->surface.Get();
  return surf && surf->navData() && surf->isActiveAndEnabled();
}

NavMeshSurface* NavMeshAgent::surface() const {
  return state_->surface.Get();
}

bool NavMeshAgent::Warp(const Vec3& position) {
  nav_detail::AgentState& s = *state_;
  if (!PlaceNear(position, true)) return false;
  // PlaceNear may have planned the old path again from the new place, so the reset comes after it.
  ResetPath();
  s.vel = Vec3(0);
  s.manualSet = false;
  s.wrote = false;
  WriteTransform();
  return true;
}

// ---------------------------------------------------------------- simulation

void NavMeshAgent::WriteTransform() {
  nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  if (!surf) return;
  const SurfaceFrame frame(surf->transform());
  s.nextWorld = frame.ToWorld(s.pos) + frame.up * baseOffset;
  if (!updatePosition) {
    s.wrote = false;
    return;
  }
  transform().SetPosition(s.nextWorld);
  // Read back rather than copied from nextWorld, so that rounding in the transform does not later
  // look like a move by hand.
  s.lastWritten = transform().position();
  s.wrote = true;
}

NavMeshSurface* NavMeshAgent::SurfaceToWalk(NavMeshModule& m) {
  nav_detail::AgentState& s = *state_;
  NavMeshSurface* surf = s.surface.Get();
  if (surf && (!surf->isActiveAndEnabled() || !surf->navData())) {
    // Taken before Detach, as nextPosition needs the surface to work out where the agent last
    // stood.
    s.nextWorld = nextPosition();
    Detach();
    surf = nullptr;
  }
  if (!surf) {
    // Off every mesh: look again when the meshes changed or the agent was carried elsewhere.
    const Vec3 want = updatePosition ? transform().position() : s.nextWorld;
    if (m.surfacesVersion() != s.seenSurfacesVersion || glm::distance(want, s.lastTry) > kMovedTolerance) {
      s.seenSurfacesVersion = m.surfacesVersion();
      s.lastTry = want;
      if (PlaceNear(want, true)) {
        surf = s.surface.Get();
        // The transform has not been put on this mesh yet, so LandMovedTransform must not compare
        // it with an older write.
        s.wrote = false;
      }
    }
    if (!surf) return nullptr;
  }
  // Reattach can fail and detach, so the surface is read again and may be null.
  if (surf->buildVersion() != s.surfaceBuild) {
    Reattach();
    surf = s.surface.Get();
  }
  return surf;
}

NavMeshSurface* NavMeshAgent::LandMovedTransform(NavMeshModule& m, NavMeshSurface* surf) {
  nav_detail::AgentState& s = *state_;
  // Without a write by the agent there is nothing to compare the transform with.
  if (!updatePosition || !s.wrote) return surf;
  const Vec3 tp = transform().position();
  if (!(glm::distance(tp, s.lastWritten) > kMovedTolerance)) return surf;
  const SurfaceFrame frame(surf->transform());
  const Vec3 feet = frame.ToLocal(tp - frame.up * baseOffset);
  // A child of a moving surface is carried along, so its world position changes while its feet
  // stay at pos in the surface frame. That is no move by hand, and the path is kept.
  if (!(glm::distance(feet, s.pos) * frame.scale > kMovedTolerance)) return surf;
  if (!PlaceNear(tp, true)) {
    s.nextWorld = tp;
    Detach();
    // Records the failed spot, so SurfaceToWalk searches again only after another move or a change
    // of surfaces.
    s.lastTry = tp;
    s.seenSurfacesVersion = m.surfacesVersion();
    return nullptr;
  }
  return s.surface.Get();
}

Vec3 NavMeshAgent::PathSteering(const nav_detail::AgentStep& step) {
  nav_detail::AgentState& s = *state_;
  if (!s.hasPath) return Vec3(0);
  UpdateCorners();
  s.remaining = PathRemaining();
  if (isStopped || s.cornerCount <= 0) return Vec3(0);
  Vec3 to = s.Corner(0) - s.pos;
  // Steers in the surface's horizontal plane; height follows from the mesh during the move.
  to.y = 0;
  const float d = glm::length(to);
  float want = step.speed;
  // The highest speed that can still brake to zero in the distance left, v = sqrt(2as). With
  // acceleration 8 and 0.25 units to go it is 2, and a speed of 3.5 starts to drop about 0.77
  // units before the stop.
  if (autoBraking && s.EndKnown() && step.acceleration > 0)
    want = std::min(want,
                    std::sqrt(2 * step.acceleration * std::max(0.0f, s.remaining - step.stoppingDistance)));
  return d > 1e-6f ? to / d * want : Vec3(0);
}

void NavMeshAgent::ChooseVelocity(const nav_detail::AgentStep& step, const Vec3& desired, bool manual,
                                  float dt) {
  nav_detail::AgentState& s = *state_;
  if (manual) {
    // Neither speed nor acceleration limits a velocity set by hand.
    s.vel = step.frame.ToLocalVector(s.manualVel);
    s.vel.y = 0;
  } else {
    // Move leaves a vertical part in the velocity on slopes; it is removed so that it does not use
    // up the acceleration. At 8 units per second squared and a dt of 0.02, the velocity changes by
    // at most 0.16 a step.
    const Vec3 flat(s.vel.x, 0, s.vel.z);
    s.vel = step.acceleration > 0 ? MoveTowards(flat, desired, step.acceleration * dt) : desired;
  }
}

void NavMeshAgent::Move(const nav_detail::AgentStep& step, bool manual, float dt) {
  nav_detail::AgentState& s = *state_;
  // Also guards the division by dt below.
  if (!(dt > 0) || !(glm::dot(s.vel, s.vel) > 0)) return;
  Vec3 delta = s.vel * dt;
  bool landing = false;
  // Keeps a step from overshooting the path's end: at speed 3.5 and dt 0.1 the step is 0.35, but
  // with the last corner 0.2 away it is cut to 0.2. Movement by hand may pass the end.
  if (!manual && s.hasPath && s.cornerCount == 1 && s.EndKnown()) {
    Vec3 to = s.Corner(0) - s.pos;
    to.y = 0;
    if (glm::length(delta) >= glm::length(to)) {
      delta = to;
      landing = true;
    }
  }
  const Vec3 before = s.pos;
  const Vec3 target = s.pos + delta;
  if (s.hasPath) {
    s.FollowCorridor(Ptr(target), step.query);
  } else {
    Vec3 result = s.pos;
    dtPolyRef visited[nav_detail::kMaxVisited];
    int nvisited = 0;
    if (dtStatusSucceed(step.query->moveAlongSurface(s.poly, Ptr(s.pos), Ptr(target), &s.filter, Ptr(result),
                                                     visited, &nvisited, nav_detail::kMaxVisited)) &&
        nvisited > 0) {
      // The last polygon visited is the one the move ended in.
      s.poly = visited[nvisited - 1];
      // moveAlongSurface does not put its result on the surface's height, so the height is looked
      // up; if that fails, the result's own y stays.
      float h = result.y;
      if (dtStatusSucceed(step.query->getPolyHeight(s.poly, Ptr(result), &h))) result.y = h;
      s.pos = result;
    }
  }
  // What the mesh let it do is its velocity: pressed into a wall, only the slide remains.
  s.vel = landing ? Vec3(0) : (s.pos - before) / dt;
  // Pushed off its path by hand: plan again from where it is.
  if (manual && s.hasPath && !Replan()) ResetPath();
}

void NavMeshAgent::ArriveAtPathEnd(const nav_detail::AgentStep& step) {
  nav_detail::AgentState& s = *state_;
  if (!s.hasPath) return;
  UpdateCorners();
  s.remaining = PathRemaining();
  // The slack is needed because corners this close are dropped, so the remaining distance need not
  // reach exactly zero.
  if (!(s.remaining <= step.stoppingDistance + kArriveDistance)) return;
  // Without a real stopping distance the agent is set onto the target and halted. With one, it
  // keeps its velocity and brakes over the next steps, as PathSteering returns zero without a
  // path.
  if (step.stoppingDistance <= kArriveDistance) {
    s.FollowCorridor(s.corridor.getTarget(), step.query);
    s.vel = Vec3(0);
  }
  s.EndPath();
}

void NavMeshAgent::TurnTowardMotion(const nav_detail::AgentStep& step, float dt) {
  const nav_detail::AgentState& s = *state_;
  if (!updateRotation || !(dt > 0)) return;
  const Vec3 up = step.frame.up;
  Vec3 dir = step.frame.ToWorldVector(Vec3(s.vel.x, 0, s.vel.z));
  // Leaves only the part across the surface's up, so the agent stays upright on it. When it stands
  // still, the direction is near zero and it keeps its facing.
  dir -= up * glm::dot(dir, up);
  if (glm::dot(dir, dir) > 1e-6f)
    transform().SetRotation(RotateTowards(transform().rotation(), LookRotation(dir, up), angularSpeed * dt));
}

void NavMeshAgent::Simulate(float dt) {
  nav_detail::AgentState& s = *state_;
  NavMeshModule& m = NavMeshModule::Current();
  NavMeshSurface* surf = SurfaceToWalk(m);
  if (surf) {
    nav_detail::MakeFilter(areaMask, s.filter);
    surf = LandMovedTransform(m, surf);
  }
  const bool manual = s.manualSet;
  // Cleared even when there is no surface, so an old velocity does not push the agent once it
  // finds a mesh.
  s.manualSet = false;
  if (!surf) return;

  // Built only after the surface is settled, since landing may have switched to another one with
  // its own frame and query.
  const nav_detail::AgentStep step(*surf, *this);
  const Vec3 desired = PathSteering(step);
  ChooseVelocity(step, desired, manual, dt);
  Move(step, manual, dt);
  ArriveAtPathEnd(step);
  WriteTransform();
  TurnTowardMotion(step, dt);
}

}  // namespace engine
