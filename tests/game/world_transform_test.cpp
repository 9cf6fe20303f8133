// The world anchor: clamped translation, reset, roll, world ↔ world-local conversions,
// placing content ahead of the ship, and the anchor position handed to the shaders.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Shader.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/WorldTransform.h"
#include "game/ship/WorldTransformExtensions.h"

using namespace engine;
using game::PlayerShipManager;
using game::WorldTransform;
using game::WorldTransformExtensions;

namespace {

// Each test gets a freshly built scene from the fixture, moves the anchor through WorldTransform,
// and compares the resulting transforms with values worked out separately. The static helpers take
// only a transform, so the tests check them against wt's own conversions or against the ship's
// converted position. The ship stands outside the anchor's hierarchy, so moving the anchor changes
// the ship's world-local position but not its world position. Only the shader test steps the
// engine; the others call the methods directly.
constexpr double kDt = 1.0 / 64.0;

// Moves the anchor during Update, as the ship's movement does.
class AnchorMover : public Component {
  ENGINE_COMPONENT(AnchorMover)

 public:
  // Moves one unit per Update whatever the time step, so the number of steps alone fixes the
  // distance. It goes through the static instance because the component holds no reference to the
  // fixture.
  void Update() override { WorldTransform::instance->Translate({0, 0, -1}); }
};

// The tolerance applies to each axis, not to the distance. A failure is reported at these lines,
// not at the caller, so looping callers need a trace to show which case failed.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A sea root (offset and turned, so the frames really differ), the anchor under it,
// the roll transform, and the ship outside the anchor.
class WorldTransformTest : public ::testing::Test {
 protected:
  Engine e;
  Transform* sea = nullptr;
  Transform* anchor = nullptr;
  Transform* roll = nullptr;
  Transform* ship = nullptr;
  WorldTransform* wt = nullptr;

  void SetUp() override {
    sea = &GameObject::Create("Sea")->transform();
    sea->SetPosition({3, -1, 5});
    sea->SetRotation(Euler(0, 30, 0));
    anchor = &GameObject::Create("WorldAnchor", sea)->transform();
    anchor->SetLocalPosition({10, 0, -50});
    anchor->SetLocalRotation(Euler(0, 45, 0));
    roll = &GameObject::Create("Roll")->transform();
    GameObject* holder = GameObject::Create("World");
    // The holder stays inactive until both targets are assigned, so the component is never active
    // with a null target.
    holder->SetActive(false);
    wt = holder->AddComponent<WorldTransform>();
    wt->positionTarget = anchor;
    wt->rotationTarget = roll;
    holder->SetActive(true);
    GameObject* shipObject = GameObject::Create("PlayerShip");
    shipObject->AddComponent<PlayerShipManager>();
    ship = &shipObject->transform();
    ship->SetPosition({1, 2, 8});
  }
};

TEST_F(WorldTransformTest, TranslateKeepsTheAnchorWithinNinetyThousandOfItsParent) {
  struct Case {
    Vec3 start, delta, expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 1, 1}, {2, 3, 4}},
      {{0, 0, 89990}, {0, 0, 10}, {0, 0, 90000}},  // exactly at the limit: unchanged
      {{0, 0, 0}, {0, 0, -90001}, {0, 0, -90000}},
      {{60000, 0, 0}, {0, 0, 80000}, {54000, 0, 72000}},  // length 100000, shortened along itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start z " << c.start.z << " delta z " << c.delta.z);
    // The start is written straight to the transform, so the limit is tested only on the sum that
    // Translate makes. In the last case that sum is (60000, 0, 80000), which is scaled by 0.9.
    anchor->SetLocalPosition(c.start);
    wt->Translate(c.delta);
    ExpectNear(anchor->localPosition(), c.expected, 0.05f);
    // Floats near 90000 lie about 0.008 apart, so the limit gets about 0.09 units of slack for
    // rounding.
    EXPECT_LE(glm::length(anchor->localPosition()), 90000.0f * (1 + 1e-6f));
  }
}

TEST_F(WorldTransformTest, SetResetAndRotateWriteOnlyTheirOwnTransform) {
  const Quat anchorTurn = anchor->localRotation();
  wt->SetPosition({4, 5, 6});
  ExpectNear(anchor->localPosition(), {4, 5, 6});
  wt->ResetAnchor();
  ExpectNear(anchor->localPosition(), {0, 0, -400});

  const Quat sway = Euler(0, 0, 7.5f);
  wt->SetRotation(sway);
  EXPECT_NEAR(Angle(roll->localRotation(), sway), 0.0f, 1e-3f);
  EXPECT_NEAR(Angle(anchor->localRotation(), anchorTurn), 0.0f, 1e-3f);
  // Checked again after the roll, since a rotation written to the wrong target could also disturb
  // the anchor.
  ExpectNear(anchor->localPosition(), {0, 0, -400});
}

TEST_F(WorldTransformTest, ConversionsUseTheAnchorsFullWorldTransform) {
  const Vec3 world{12, 3, -7};
  const Vec3 local = wt->ToLocalPoint(world);
  // Recomputed by hand from the parent chain: sea pose, then the anchor's local pose.
  const Quat anchorWorldRot = Euler(0, 30, 0) * Euler(0, 45, 0);
  const Vec3 anchorWorldPos = Vec3(3, -1, 5) + Euler(0, 30, 0) * Vec3(10, 0, -50);
  ExpectNear(local, glm::inverse(anchorWorldRot) * (world - anchorWorldPos));
  ExpectNear(wt->FromLocalPoint(local), world);

  const Vec3 dir{0, 0, 1};
  // Directions take the rotation only; the anchor's offset must not enter.
  ExpectNear(wt->ToLocalDirection(dir), glm::inverse(anchorWorldRot) * dir);
  ExpectNear(wt->FromLocalDirection(wt->ToLocalDirection(dir)), dir);
  ExpectNear(wt->FromLocalDirection({0, 0, 1}), anchorWorldRot * Vec3(0, 0, 1));
}

TEST_F(WorldTransformTest, WorldLocalPositionRoundTripLeavesATransformWhereItWas) {
  Transform* crate = &GameObject::Create("Crate", anchor)->transform();
  crate->SetPosition({-4, 1.5f, 22});
  Transform* gull = &GameObject::Create("Gull")->transform();
  gull->SetPosition({7, 9, -3});
  // The crate is a child of the anchor and the gull has no parent, so the round trip must hold
  // whether or not the anchor is in the parent chain.
  for (Transform* t : {crate, gull}) {
    const Vec3 before = t->position();
    WorldTransformExtensions::SetWorldLocalPosition(*t, WorldTransformExtensions::GetWorldLocalPosition(*t));
    ExpectNear(t->position(), before);
  }
  WorldTransformExtensions::SetWorldLocalPosition(*gull, {1, 2, 3});
  ExpectNear(wt->ToLocalPoint(gull->position()), {1, 2, 3});
}

TEST_F(WorldTransformTest, AfterAResetTheHarborIsPlacedSeventyAheadOfTheShip) {
  Transform* harbor = &GameObject::Create("Harbor", anchor)->transform();
  harbor->SetLocalPosition({6, -2, 900});
  wt->ResetAnchor();
  const Vec3 before = WorldTransformExtensions::GetWorldLocalPosition(*harbor);
  // Read after the reset, because moving the anchor changes the ship's world-local position. The
  // harbor's stays (6, -2, 900), as it hangs directly under the anchor.
  const Vec3 shipLocal = WorldTransformExtensions::GetWorldLocalPosition(*ship);

  WorldTransformExtensions::PlaceTransformInFrontOfShip(*harbor);

  const Vec3 after = WorldTransformExtensions::GetWorldLocalPosition(*harbor);
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.y, before.y, 1e-3f);
  // The old z of 900 is replaced, not added to.
  EXPECT_NEAR(after.z, shipLocal.z + 70.0f, 1e-3f);
  // A descendant of the anchor streams past with it.
  const Vec3 world = harbor->position();
  wt->Translate({0, 0, -5});
  // No parent is scaled, so the harbor should move 5 units in world space; 4 leaves a margin.
  EXPECT_GT(glm::length(harbor->position() - world), 4.0f);
}

TEST_F(WorldTransformTest, ContentOutsideTheAnchorIsPlacedOnceThenStaysInWorldSpace) {
  Transform* buoy = &GameObject::Create("Buoy")->transform();
  buoy->SetPosition({2, 0, 2});
  WorldTransformExtensions::PlaceTransformInFrontOfShip(*buoy);
  // The 70 units run along the anchor's z axis, which is turned 75 degrees (30 + 45) from the
  // world's, so a difference in world z would not be 70.
  EXPECT_NEAR(WorldTransformExtensions::GetWorldLocalPosition(*buoy).z,
              WorldTransformExtensions::GetWorldLocalPosition(*ship).z + 70.0f, 1e-3f);
  const Vec3 world = buoy->position();
  wt->Translate({0, 0, -25});
  ExpectNear(buoy->position(), world);
}

TEST_F(WorldTransformTest, TheAnchorsWorldPositionReachesTheShadersAfterTheUpdates) {
  GameObject::Create("Mover")->AddComponent<AnchorMover>();
  e.Step(kDt);
  e.Step(kDt);
  const int id = Shader::PropertyToID("_worldAnchorPos");
  EXPECT_EQ(id, WorldTransform::anchorPosID);
  const Vec4 published = Shader::GetGlobalVector(id);
  const Vec3 expected = anchor->position();
  // The anchor has moved in the second step too, so a value published before that step's Update
  // would lag one unit behind.
  EXPECT_NEAR(published.x, expected.x, 1e-3f);
  EXPECT_NEAR(published.y, expected.y, 1e-3f);
  EXPECT_NEAR(published.z, expected.z, 1e-3f);
  EXPECT_EQ(published.w, 0.0f);
  // Two steps of -1 take z from -50 to -52, which proves the mover ran exactly once per step.
  ExpectNear(anchor->localPosition(), {10, 0, -52});
}

}  // namespace
