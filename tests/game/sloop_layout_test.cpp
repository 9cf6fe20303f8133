// The sloop's deck as shipped, every pad bought: the areas of different activities never overlap,
// each use point lies inside its own area, and the captain can walk from the gangway into every area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/store/KeyValueStore.h"
#include "tests/game/StageFixture.h"

using namespace engine;

namespace gametest {
namespace {

// A trigger's box in the ship's own frame (the deck's rotations are quarter turns, so it stays a box).
struct Area {
  std::string path;
  std::string activity;  // the sloop's part it belongs to
  Vec3 min, max;
};

class SloopLayoutTest : public StageFixture {
 protected:
  void LaunchAllBought() {
    for (const char* pad : {"CannonPort", "CannonStarboard", "FishingSpot", "CookingSpot", "HullDoor"}) {
      Prefs::SetInt(std::string("Sloop_") + pad + "_currentLevel", 1);
      Prefs::SetInt(std::string("Sloop_") + pad + "_resourceNeeded", 0);
    }
    Launch();
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(2.0, kDt);  // the sail pad has grown in
  }
  static const Transform& Sloop() { return Ship(); }
  // The sloop's part an object belongs to; a hull spot is mended from inside its hatch.
  static std::string ActivityOf(const Transform& t) {
    const Transform* part = &t;
    while (part->parent() && part->parent() != &Sloop()) part = part->parent();
    const std::string name = part->gameObject().name;
    return name.rfind("RepairHull", 0) == 0 ? "HullDoor" : name;
  }
  static Area AreaOf(const BoxCollider& box) {
    const Transform& t = box.transform();
    Area a{box.gameObject().Path(), ActivityOf(t), Vec3(1e9f), Vec3(-1e9f)};
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
      const Vec3 p = Sloop().InverseTransformPoint(t.TransformPoint(box.center + sign * box.size));
      a.min = glm::min(a.min, p);
      a.max = glm::max(a.max, p);
    }
    return a;
  }
  static std::vector<Area> DeckAreas() {
    std::vector<BoxCollider*> boxes;
    Sloop().gameObject().GetComponentsInChildren(boxes, true);
    std::vector<Area> areas;
    for (const BoxCollider* box : boxes)
      if (box->isTrigger) areas.push_back(AreaOf(*box));
    return areas;
  }
  static bool Overlap(const Area& a, const Area& b) {
    constexpr float kTouch = 0.01f;
    for (int axis = 0; axis < 3; ++axis)
      if (std::min(a.max[axis], b.max[axis]) - std::max(a.min[axis], b.min[axis]) <= kTouch) return false;
    return true;
  }
  static bool Inside(const Vec3& p, const Area& a) {
    return p.x >= a.min.x && p.x <= a.max.x && p.y >= a.min.y && p.y <= a.max.y && p.z >= a.min.z &&
           p.z <= a.max.z;
  }
  // A spot of the walkable deck inside the area, walked to from `from`, or false.
  static bool WalkableInside(const Area& a, const Vec3& from) {
    constexpr int kSteps = 6;
    for (int i = 0; i <= kSteps; ++i)
      for (int k = 0; k <= kSteps; ++k) {
        const Vec3 local(a.min.x + (a.max.x - a.min.x) * i / kSteps, a.min.y + 0.05f,
                         a.min.z + (a.max.z - a.min.z) * k / kSteps);
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(Sloop().TransformPoint(local), hit, 1.0f)) continue;
        const Vec3 onDeck = Sloop().InverseTransformPoint(hit.position);
        if (onDeck.x < a.min.x || onDeck.x > a.max.x || onDeck.z < a.min.z || onDeck.z > a.max.z ||
            onDeck.y < a.min.y - 0.05f || onDeck.y > a.max.y)
          continue;
        NavMeshPath path;
        if (NavMesh::CalculatePath(from, hit.position, path) && path.status == NavMeshPathStatus::Complete)
          return true;
      }
    return false;
  }
};

TEST_F(SloopLayoutTest, NoTwoActivitiesAreasOverlapOnDeck) {
  LaunchAllBought();
  const std::vector<Area> areas = DeckAreas();
  ASSERT_GE(areas.size(), 20u) << "the dive points, pads, guns, spots and the rest";
  for (size_t i = 0; i < areas.size(); ++i)
    for (size_t j = i + 1; j < areas.size(); ++j)
      if (areas[i].activity != areas[j].activity) {
        EXPECT_FALSE(Overlap(areas[i], areas[j])) << areas[i].path << " and " << areas[j].path;
      }
}

// Where he lands coming down from the nest or climbing back aboard from the sea offers him nothing
// at once, and he walks on from there.
TEST_F(SloopLayoutTest, TheCaptainLandsOnOpenDeckFromTheNestAndFromTheSea) {
  LaunchAllBought();
  const Vec3 gangway = Sloop().Find("BoardingPoint")->position();
  for (const char* landingPath : {"CrowNest/Landing", "ClimbStarboard/Target", "ClimbPort/Target"}) {
    SCOPED_TRACE(landingPath);
    const Vec3 at = Sloop().Find(landingPath)->position();
    const Vec3 landing = Sloop().InverseTransformPoint(at) + Vec3(0, 0.05f, 0);
    for (const Area& a : DeckAreas()) EXPECT_FALSE(Inside(landing, a)) << "he lands in " << a.path;
    NavMeshPath path;
    EXPECT_TRUE(NavMesh::CalculatePath(gangway, at, path) && path.status == NavMeshPathStatus::Complete);
  }
}

TEST_F(SloopLayoutTest, EveryUsePointLiesInsideItsOwnArea) {
  LaunchAllBought();
  std::vector<Transform*> all;
  Sloop().gameObject().GetComponentsInChildren(all, true);
  int checked = 0;
  for (const Transform* t : all) {
    if (t->gameObject().name != "UsePoint") continue;
    const auto* box = t->parent()->gameObject().GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr) << t->gameObject().Path();
    EXPECT_TRUE(Inside(Sloop().InverseTransformPoint(t->position()) + Vec3(0, 0.05f, 0), AreaOf(*box)))
        << t->gameObject().Path();
    ++checked;
  }
  EXPECT_EQ(checked, 6) << "the helm, the galley, two deck guns and two swivel guns";
}

TEST_F(SloopLayoutTest, TheCaptainWalksFromTheGangwayIntoEveryAreaOnDeck) {
  LaunchAllBought();
  const Vec3 gangway = Sloop().Find("BoardingPoint")->position();
  int reached = 0;
  for (const Area& a : DeckAreas()) {
    // The sea beside the hull and the nest up the mast are reached by diving and climbing.
    if (a.activity == "ClimbStarboard" || a.activity == "ClimbPort" ||
        a.path.find("ViewPointSpot") != std::string::npos)
      continue;
    EXPECT_TRUE(WalkableInside(a, gangway)) << a.path;
    ++reached;
  }
  EXPECT_GE(reached, 20);
}

}  // namespace
}  // namespace gametest
