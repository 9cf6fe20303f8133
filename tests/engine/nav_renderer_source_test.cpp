// Navigation surfaces built from what renderers draw and from colliders.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshColliderSource.h"
#include "engine/nav/NavMeshRendererSource.h"
#include "engine/physics/Collider.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {
// The position is relative to the parent. The size goes into the mesh and not the transform's
// scale, so the surface must take its extents from the drawn mesh.
GameObject* Drawn(const char* name, Transform* parent, MeshShape shape, Vec3 size, Vec3 position) {
  auto* g = GameObject::Create(name, parent);
  g->transform().SetLocalPosition(position);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh.shape = shape;
  r->mesh.size = size;
  g->AddComponent<NavMeshRendererSource>();
  return g;
}
}  // namespace

TEST(NavRendererSourceTest, ADrawnTopIsWalkableAtItsHeightAndAPostIsNot) {
  Engine e;
  auto* stage = GameObject::Create("Stage");
  stage->transform().SetPosition({0, 0, 50});  // not at the origin: the surface works in its own frame
  // A height of 1.6 centred at y = -0.2 puts the top at 0.6. In the world it covers x from -2 to 2
  // and z from 44 to 56.
  Drawn("Platform", &stage->transform(), MeshShape::Cube, {4, 1.6f, 12}, {0, -0.2f, 0});
  // 8 high and centred at 4.6, the post starts at y = 0.6, right on the platform.
  Drawn("Post", &stage->transform(), MeshShape::Cylinder, {0.6f, 8, 0.6f}, {0, 4.6f, 1});
  auto* surface = stage->AddComponent<NavMeshSurface>();
  surface->collect = NavCollect::Children;
  surface->BuildNavMesh();
  ASSERT_TRUE(surface->hasNavMesh());

  NavMeshHit hit;
  // The sample starts 1.4 above the top, within the search distance of 2, and four units from the
  // post.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 2, 47}, hit, 2.0f, ~0));
  EXPECT_NEAR(hit.position.y, 0.6f, 0.06f) << "the walkable top is the drawn box's top";
  // The post stands at z = 51: the nearest walkable point to its centre lies outside it.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0.6f, 51}, hit, 2.0f));
  // Height is left out of the distance; 0.3 is the post's radius.
  EXPECT_GT(glm::distance(Vec2(hit.position.x, hit.position.z), Vec2(0, 51)), 0.3f)
      << "the post's footprint is cut out of the top";
  // The edge is at x = 2, four units away, with a search distance of only 1.
  EXPECT_FALSE(NavMesh::SamplePosition({6, 0.6f, 50}, hit, 1.0f)) << "nothing walkable beyond the edge";
}

TEST(NavColliderSourceTest, ABoxColliderIsGroundAndACapsuleAndATriggerAreNot) {
  Engine e;
  auto* root = GameObject::Create("Dock");
  auto* floor = GameObject::Create("Floor", &root->transform());
  floor->AddComponent<BoxCollider>()->size = {10, 1, 10};  // top at y = 0.5
  floor->AddComponent<NavMeshColliderSource>();
  auto* post = GameObject::Create("Post", &root->transform());
  // A capsule 2 high centred at y = 1.5 stands on the floor's top at 0.5.
  post->transform().SetLocalPosition({2, 1.5f, 0});
  auto* capsule = post->AddComponent<CapsuleCollider>();
  capsule->radius = 0.4f;
  capsule->height = 2;
  post->AddComponent<NavMeshColliderSource>();
  auto* zone = GameObject::Create("Zone", &root->transform());
  zone->transform().SetLocalPosition({-2, 1.5f, 0});
  auto* trigger = zone->AddComponent<BoxCollider>();
  trigger->isTrigger = true;
  zone->AddComponent<NavMeshColliderSource>();

  auto* surface = root->AddComponent<NavMeshSurface>();
  surface->collect = NavCollect::Children;
  surface->BuildNavMesh();
  ASSERT_TRUE(surface->hasNavMesh());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({-4, 1, 3}, hit, 1.0f));
  EXPECT_NEAR(hit.position.y, 0.5f, 0.06f);
  ASSERT_TRUE(NavMesh::SamplePosition({2, 0.5f, 0}, hit, 2.0f));
  // The limit is above the capsule's radius of 0.4, so the walkable area must keep some distance
  // from the post.
  EXPECT_GT(glm::distance(Vec2(hit.position.x, hit.position.z), Vec2(2, 0)), 0.5f) << "the post blocks";
  // The search distance is kept to 0.3 so that a hole cut under the zone would not be bridged by
  // floor further away.
  ASSERT_TRUE(NavMesh::SamplePosition({-2, 0.5f, 0}, hit, 0.3f)) << "a trigger is no obstacle";
  EXPECT_NEAR(hit.position.y, 0.5f, 0.06f);
}
