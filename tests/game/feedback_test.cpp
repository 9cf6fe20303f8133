// The feedback a player expects: a bought upgrade pad is celebrated (a burst, a pop of what it
// opens, its name on screen for a moment) once, when it is bought; a joystick push at a slant into an
// obstacle or the deck's edge slides the captain along it; and the cargo seen from the crow's nest is
// big enough to see and tap from its first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/input/TouchSurface.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/upgrades/PurchaseCelebration.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;

namespace {

// ---------------------------------------------------------------- a purchase celebrated

// A pad of the sloop: the spot it opens and the name shown when it is bought.
struct PadCase {
  const char* spot;
  const char* title;
};

std::ostream& operator<<(std::ostream& os, const PadCase& c) {
  return os << c.spot;
}

class CelebrationTest : public gametest::StageFixture, public ::testing::WithParamInterface<PadCase> {
 protected:
  // Launched with money enough for both pads and moored, the pads shown and the harbor preview shot
  // handed back to the game camera.
  void LaunchAtTheHarbor() {
    Prefs::SetInt("n_Doubloon_count", 150);
    Launch();
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(3.5, kDt);
  }
  PurchaseCelebration& Celebration(const char* spot) {
    const Transform* t = Ship().Find(std::string(spot) + "/Celebration");
    EXPECT_NE(t, nullptr) << spot << " has no celebration";
    return *t->gameObject().GetComponent<PurchaseCelebration>();
  }
  // Stands on the pad until its first level is bought; false when it is not bought in `seconds`.
  bool BuyAt(UpgradeAreaController& area, double seconds) {
    PlaceCaptain(area.transform().position());
    for (double t = 0; t < seconds && area.GetLevel() == 0; t += kDt) engine.Step(kDt);
    return area.GetLevel() == 1;
  }
  // The screen rectangle of a UI element, in pixels.
  static void ScreenRect(const GameObject& element, Vec2& lo, Vec2& hi) {
    std::array<Vec3, 4> corners;
    element.GetComponent<ui::RectTransform>()->GetWorldCorners(corners);
    lo = glm::min(Vec2(corners[0]), Vec2(corners[2]));
    hi = glm::max(Vec2(corners[0]), Vec2(corners[2]));
  }
};

TEST_P(CelebrationTest, APaidOffPadBurstsPopsWhatItOpensAndNamesItOnScreenForAMoment) {
  const PadCase& c = GetParam();
  LaunchAtTheHarbor();
  PurchaseCelebration& party = Celebration(c.spot);
  ASSERT_NE(party.area.Get(), nullptr);
  ASSERT_NE(party.popTarget.Get(), nullptr);
  ParticleSystem& burst = *party.burst;
  GameObject& banner = *party.banner;
  Transform& spot = *party.popTarget;
  const Vec3 rest = spot.localScale();
  EXPECT_FALSE(banner.activeInHierarchy()) << "nothing shows before the purchase";
  EXPECT_FALSE(burst.isPlaying());

  ASSERT_TRUE(BuyAt(*party.area, 8)) << "bought by standing on the pad";
  EXPECT_TRUE(burst.isPlaying()) << "the burst goes off the frame it is bought";
  EXPECT_TRUE(banner.activeInHierarchy());
  EXPECT_EQ(party.label->text, c.title);
  EXPECT_TRUE(party.IsCelebrating());

  const ui::CanvasGroup& fade = *banner.GetComponent<ui::CanvasGroup>();
  const GameObject& ribbon = party.label->transform().parent()->gameObject();
  const Camera& cam = *Camera::main();
  float biggest = 0, clearest = 0, firstAlpha = fade.alpha;
  bool coveredTheCaptain = false;
  for (int frame = 0; frame < 64; ++frame) {
    engine.Step(kDt);
    biggest = std::max(biggest, spot.localScale().x / rest.x);
    clearest = std::max(clearest, fade.alpha);
    Vec2 lo, hi;
    ScreenRect(ribbon, lo, hi);
    const Vec3 feet = PlayerController::instance->transform().position();
    for (const Vec3 p : {feet, feet + Vec3(0, 0.9f, 0), feet + Vec3(0, 1.8f, 0)}) {
      const Vec2 s = Vec2(cam.WorldToScreenPoint(p));
      if (glm::all(glm::greaterThanEqual(s, lo - Vec2(8))) && glm::all(glm::lessThanEqual(s, hi + Vec2(8))))
        coveredTheCaptain = true;
    }
  }
  EXPECT_LT(firstAlpha, 0.5f) << "the name fades in";
  EXPECT_GT(biggest, 1.15f) << "the spot swells past its size";
  EXPECT_NEAR(spot.localScale().x, rest.x, 1e-3f) << "and settles at it";
  EXPECT_FALSE(tween::IsTweening(&spot));
  EXPECT_GT(clearest, 0.99f) << "the name shows in full";
  EXPECT_FALSE(coveredTheCaptain) << "the name is clear of the captain";
  const float pixels =
      static_cast<float>(party.label->fontSize) * ribbon.GetComponentInParent<ui::Canvas>()->scaleFactor();
  EXPECT_GE(pixels, 32.0f) << "readable on a phone";

  engine.RunFor(PurchaseCelebration::kTitleHoldSeconds + PurchaseCelebration::kTitleOutSeconds, kDt);
  EXPECT_FALSE(banner.activeInHierarchy()) << "the name is gone after a moment";
  EXPECT_FALSE(party.IsCelebrating());
  EXPECT_FALSE(burst.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Sloop, CelebrationTest,
                         ::testing::Values(PadCase{"FishingSpot", "FISHING SPOT"},
                                           PadCase{"CookingSpot", "GALLEY"}));

TEST_F(CelebrationTest, PadsBoughtBeforeTheLaunchAreNotCelebratedAgain) {
  Prefs::SetInt("Sloop_FishingSpot_currentLevel", 1);
  Prefs::SetInt("Sloop_CookingSpot_currentLevel", 1);
  LaunchAtTheHarbor();
  for (const char* spot : {"FishingSpot", "CookingSpot"}) {
    SCOPED_TRACE(spot);
    PurchaseCelebration& party = Celebration(spot);
    EXPECT_TRUE(party.popTarget->gameObject().activeInHierarchy()) << "the spot is open";
    EXPECT_FALSE(party.burst->IsAlive()) << "no burst";
    EXPECT_FALSE(party.banner->activeInHierarchy()) << "no name on screen";
    EXPECT_FALSE(party.IsCelebrating());
  }
}

TEST_F(CelebrationTest, ACelebrationEndsWithItsOwnerAndLeavesTheSpotAtItsSize) {
  LaunchAtTheHarbor();
  PurchaseCelebration& party = Celebration("FishingSpot");
  Transform& spot = *party.popTarget;
  const Vec3 rest = spot.localScale();
  ASSERT_TRUE(BuyAt(*party.area, 8));
  engine.RunFor(0.1, kDt);
  ASSERT_TRUE(tween::IsTweening(&spot)) << "mid-pop";
  Destroy(&party.gameObject());
  engine.Step(kDt);
  EXPECT_FALSE(tween::IsTweening(&spot)) << "its pop ends with it";
  EXPECT_NEAR(spot.localScale().x, rest.x, 1e-4f);
  engine.RunFor(3.0, kDt);
  EXPECT_NEAR(spot.localScale().x, rest.x, 1e-4f);
}

// ---------------------------------------------------------------- sliding along walls

constexpr float kDtf = 1.0f / 64.0f;
constexpr float kSpeed = 5;
constexpr float kRadius = 0.3f;
// Walkable edges lie the agent radius inside walls, give or take a voxel.
constexpr float kVoxel = 0.12f;
// The obstacle: x in [-3.5, 3.5], z in [-1, 1]; the deck: x and z in [-7, 7], its top at y = 0.
constexpr float kBoxHalfX = 3.5f, kBoxHalfZ = 1, kDeckHalf = 7;

ui::RectTransform* Element(const char* name, Transform* parent, Vec2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->sizeDelta = size;
  go->AddComponent<ui::Image>()->raycastTarget = false;
  return rt;
}

// A flat deck with a box standing on it, a captain on a navigation agent, and the stage's input:
// the game camera's slant over the deck (screen up is +z), the full-screen touch surface and the
// floating joystick on a 540 x 960 screen.
class SlideRig : public gametest::GameFixture {
 protected:
  SlideRig() {
    Screen::SetSize(540, 960);
    GameObject* managers = GameObject::Create("Managers");
    gm = managers->AddComponent<GameManager>();
    managers->AddComponent<InputManager>();

    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 15, -12});
    cam->transform().SetRotation(Euler({50, 0, 0}));
    cam->AddComponent<Camera>();

    Transform* canvas = &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform();
    GameObject* surface = GameObject::Create("TouchSurface", canvas);
    surface->AddComponent<ui::RectTransform>()->Stretch();
    surface->AddComponent<ui::Image>()->color = Color::Clear();
    surface->AddComponent<TouchSurface>();
    GameObject* stickRoot = GameObject::Create("Joystick", canvas);
    stickRoot->SetActive(false);
    stickRoot->AddComponent<ui::RectTransform>()->Stretch();
    stickRoot->AddComponent<ui::CanvasGroup>()->blocksRaycasts = false;
    auto* joystick = stickRoot->AddComponent<JoystickManager>();
    joystick->cradle = Element("Cradle", &stickRoot->transform(), {420, 420});
    joystick->stick = Element("Stick", &joystick->cradle->transform(), {180, 180});
    joystick->directionIndicator = Element("Direction", &joystick->cradle->transform(), {96, 96});
    stickRoot->SetActive(true);

    GameObject* deck = GameObject::Create("Deck");
    Box(deck, "Planks", {0, -0.25f, 0}, {2 * kDeckHalf, 0.5f, 2 * kDeckHalf}, NavArea::Walkable);
    Box(deck, "Crate", {0, 1, 0}, {2 * kBoxHalfX, 2, 2 * kBoxHalfZ}, NavArea::NotWalkable);
    auto* area = deck->AddComponent<NavMeshSurface>();
    area->size = {16, 6, 16};
    area->agentRadius = kRadius;

    GameObject* c = GameObject::Create("Captain");
    agent = c->AddComponent<NavMeshAgent>();
    mover = c->AddComponent<AgentMover>();
    mover->movementSpeed = kSpeed;
    engine.Step(kDt);
    EXPECT_TRUE(area->BuildNavMesh());
    gm->StartGame();
    engine.Step(kDt);
  }

  static void Box(GameObject* parent, const char* name, Vec3 center, Vec3 size, int area) {
    auto* box = GameObject::Create(name, &parent->transform())->AddComponent<NavMeshBoxSource>();
    box->center = center;
    box->size = size;
    box->area = area;
  }

  Vec3 Position() const { return agent->transform().position(); }
  void PlaceAt(Vec3 at) {
    ASSERT_TRUE(agent->Warp(at));
    engine.RunFor(0.25, kDt);
  }
  // Where no agent may stand: the box grown by most of the agent radius.
  static bool InBox(const Vec3& p) {
    const float grow = kRadius - kVoxel;
    return std::fabs(p.x) < kBoxHalfX + grow && std::fabs(p.z) < kBoxHalfZ + grow;
  }

  GameManager* gm = nullptr;
  NavMeshAgent* agent = nullptr;
  AgentMover* mover = nullptr;
  testtouch::Finger finger{engine, kDt};
};

// A joystick held at `degrees` off a wall's normal, from `start`, until the captain is at the wall.
struct SlideCase {
  const char* what;
  Vec3 start;
  Vec3 normal;  // into the wall
  Vec3 along;   // the way a slant push slides
  float degrees;
  float wall;  // where the walkable area ends along `normal`, measured as dot(p, normal)
};

std::ostream& operator<<(std::ostream& os, const SlideCase& c) {
  return os << c.what << " at " << c.degrees << " degrees";
}

class SlideTest : public SlideRig, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideTest, APushAtASlantSlidesAlongTheWallWithItsTangentialPartAndNeverPassesIt) {
  const SlideCase& c = GetParam();
  PlaceAt(c.start);
  const float rad = c.degrees * mathf::kDeg2Rad;
  const Vec3 push = c.normal * std::cos(rad) + c.along * std::sin(rad);
  // The screen shows the deck from behind: screen right is +x, screen up is +z.
  const Vec2 origin{270, 200};
  const Vec2 held = origin + Vec2(push.x, push.z) * 150.0f;
  finger.Down(origin);
  for (int i = 1; i <= 6; ++i) finger.Move(origin + (held - origin) * (static_cast<float>(i) / 6));

  // Walk on until he is at the wall, then measure how he goes on along it.
  int frames = 0;
  while (glm::dot(Position(), c.normal) < c.wall - kVoxel && frames < 4 * 64) {
    finger.Move(held);
    ++frames;
    ASSERT_FALSE(InBox(Position())) << "frame " << frames;
  }
  ASSERT_LT(frames, 4 * 64) << "he never reached the wall";
  for (int i = 0; i < 4; ++i) finger.Move(held);
  const Vec3 from = Position();
  constexpr int kWindow = 12;
  for (int i = 0; i < kWindow; ++i) {
    finger.Move(held);
    const Vec3 p = Position();
    ASSERT_FALSE(InBox(p)) << "inside the box at " << p.x << ", " << p.z;
    ASSERT_LE(glm::dot(p, c.normal), c.wall + kVoxel) << "through the wall at " << p.x << ", " << p.z;
  }
  const Vec3 moved = Position() - from;
  finger.Up(held);
  const float seconds = kWindow * kDtf;
  const float slide = glm::dot(moved, c.along) / seconds;
  const float tangential = kSpeed * std::sin(rad);
  if (c.degrees == 0) {
    EXPECT_LT(glm::length(moved) / seconds, 0.05f) << "straight into it, he stops";
  } else {
    EXPECT_GT(slide, 0.8f * tangential) << "slid at " << slide << " of a tangential " << tangential;
    EXPECT_LT(slide, 1.05f * tangential) << "slid at " << slide << " of a tangential " << tangential;
  }
  EXPECT_LT(std::fabs(glm::dot(moved, c.normal)) / seconds, 0.1f) << "along the wall, not off it";
}

const Vec3 kForward{0, 0, 1}, kRight{1, 0, 0}, kLeft{-1, 0, 0};
const float kBoxWall = -(kBoxHalfZ + kRadius);
const float kEdge = kDeckHalf - kRadius;
INSTANTIATE_TEST_SUITE_P(
    Walls, SlideTest,
    ::testing::Values(SlideCase{"the box's face", {-2.5f, 0, -3.5f}, kForward, kRight, 0, kBoxWall},
                      SlideCase{"the box's face", {-2.5f, 0, -3.5f}, kForward, kRight, 30, kBoxWall},
                      SlideCase{"the box's face", {-2.5f, 0, -3.5f}, kForward, kRight, 45, kBoxWall},
                      SlideCase{"the box's face", {-3.2f, 0, -2.5f}, kForward, kRight, 60, kBoxWall},
                      SlideCase{"the box's face", {2.5f, 0, -3.5f}, kForward, kLeft, 45, kBoxWall},
                      SlideCase{"the deck's edge", {4.5f, 0, -4}, kRight, kForward, 0, kEdge},
                      SlideCase{"the deck's edge", {4.5f, 0, -4}, kRight, kForward, 30, kEdge},
                      SlideCase{"the deck's edge", {4.5f, 0, -4}, kRight, kForward, 60, kEdge}));

// On the sloop as shipped, whose cannons take their walls from their models: a slant push slides
// along a cannon and along the rail too.
class DeckSlideTest : public gametest::StageFixture {
 protected:
  // Moves the finger, down at kOrigin, so that the joystick drives the captain along `direction`
  // (in the ship's frame) as the game camera shows the deck now.
  void Hold(Vec3 direction) {
    const Transform& cam = Camera::main()->transform();
    const Vec3 f = glm::normalize(Vec3(cam.forward().x, 0, cam.forward().z));
    const Vec3 r = glm::normalize(Vec3(cam.right().x, 0, cam.right().z));
    const Vec3 w = Ship().TransformDirection(direction);
    finger.Move(kOrigin + glm::normalize(Vec2(glm::dot(w, r), glm::dot(w, f))) * 150.0f);
  }
  Vec3 Captain() const {
    return Ship().InverseTransformPoint(PlayerController::instance->transform().position());
  }
  static constexpr Vec2 kOrigin{270, 200};
};

TEST_F(DeckSlideTest, ASlantPushIntoACannonOrTheRailSlidesAlongIt) {
  struct Case {
    const char* what;
    Vec3 start;   // on the deck, in the ship's frame
    Vec3 normal;  // into the face
    Vec3 along;   // the way a slant push slides
  };
  const Case cases[] = {
      // The inboard end of the cannon at x = 1.45, z = -0.6, turned across the deck.
      {"a cannon's end", {-0.1f, 0.8f, 0.3f}, {1, 0, 0}, {0, 0, -1}},
      // The rail abaft that cannon.
      {"the rail", {1.4f, 0.8f, -2.7f}, {1, 0, 0}, {0, 0, 1}},
  };
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  engine.RunFor(3.5, kDt);  // the harbor preview shot hands back to the game camera
  const float speed = AgentMover::instance->movementSpeed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceCaptain(Ship().TransformPoint(c.start));
    engine.RunFor(0.25, kDt);
    const float rad = 30 * mathf::kDeg2Rad;
    const Vec3 push = c.normal * std::cos(rad) + c.along * std::sin(rad);
    finger.Down(kOrigin);
    // On until the face holds him.
    float reached = glm::dot(Captain(), c.normal);
    int still = 0;
    for (int i = 0; i < 64 && still < 3; ++i) {
      Hold(push);
      const float now = glm::dot(Captain(), c.normal);
      still = now - reached < 0.002f ? still + 1 : 0;
      reached = now;
    }
    ASSERT_EQ(still, 3) << "he never met the face";
    const Vec3 from = Captain();
    for (int i = 0; i < 8; ++i) Hold(push);
    const Vec3 moved = Captain() - from;
    finger.Up(kOrigin);
    engine.RunFor(0.25, kDt);
    const float seconds = 8 * kDtf;
    EXPECT_GT(glm::dot(moved, c.along) / seconds, 0.6f * speed * std::sin(rad)) << "slides on along the face";
    EXPECT_LT(std::fabs(glm::dot(moved, c.normal)) / seconds, 0.2f) << "and stays at it";
  }
}

// ---------------------------------------------------------------- cargo from the crow's nest

// A box on the screen, in pixels.
struct ScreenBox {
  Vec2 min{1e9f}, max{-1e9f};
  float width() const { return std::max(0.0f, max.x - min.x); }
  float height() const { return std::max(0.0f, max.y - min.y); }
};

// Grows `box` by the screen points of what shows of `shape` above the water (y = 0).
void AddAboveWater(const Camera& cam, const MeshRenderer& shape, ScreenBox& box) {
  const Mesh* mesh = MeshLibrary::Current().Get(shape.mesh);
  if (!mesh) return;
  const Mat4& toWorld = shape.transform().localToWorldMatrix();
  const Vec3 lo = mesh->bounds.min(), hi = mesh->bounds.max();
  for (int i = 0; i < 8; ++i) {
    Vec3 corner = Vec3(toWorld * Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1));
    if (corner.y < 0) corner.y = 0;
    const Vec3 s = cam.WorldToScreenPoint(corner);
    box.min = glm::min(box.min, Vec2(s));
    box.max = glm::max(box.max, Vec2(s));
  }
}

class LookoutCargoTest : public gametest::StageFixture {};

TEST_F(LookoutCargoTest, EachCrateIsSeenAndTappedFromItsFirstFrameOnTheLookoutScreen) {
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 10));
  engine.RunFor(0.5, kDt);
  PlaceCaptain(Ship().Find("CrowNest")->position());
  const GameObject& climb = Prompt(Kind::Viewing).button->gameObject();
  for (double t = 0; t < 2 && !testtouch::Finger::Pressable(climb); t += kDt) engine.Step(kDt);
  TapPrompt(Kind::Viewing);
  ASSERT_TRUE(PlayerInteractionHandler::instance->BirdViewing);
  for (double t = 0; t < 6 && !Prompt(Kind::Landing).isShown; t += kDt) engine.Step(kDt);
  ASSERT_TRUE(Prompt(Kind::Landing).isShown) << "seated in the nest";

  ResourceController* goods =
      ResourceManager::instance->GetController(ResourceController::ResourceType::TradeGoods);
  const Transform& spawner = CollectibleSpawner::instance->transform();
  for (int crate = 0; crate < 3; ++crate) {
    SCOPED_TRACE("crate " + std::to_string(crate));
    // The frame a new part appears.
    const int before = spawner.childCount();
    for (double t = 0; t < 5 && spawner.childCount() <= before; t += kDt) engine.Step(kDt);
    ASSERT_GT(spawner.childCount(), before);
    NestCollectibleGoods* floating = spawner.GetChild(spawner.childCount() - 1)
                                         ->gameObject()
                                         .GetComponentInChildren<NestCollectibleGoods>();
    ASSERT_NE(floating, nullptr);
    const Camera& cam = *Camera::main();
    ASSERT_EQ(PlayerInteractionHandler::instance->nestCam->priority,
              PlayerInteractionHandler::kNestCamPriority);
    std::vector<MeshRenderer*> shown;
    floating->gameObject().GetComponentsInChildren(shown);
    ASSERT_FALSE(shown.empty());
    ScreenBox box;
    for (const MeshRenderer* shape : shown) AddAboveWater(cam, *shape, box);
    box.min = glm::max(box.min, Vec2(0));
    box.max = glm::min(box.max, Vec2(Screen::size()));
    EXPECT_GE(box.width(), 30.0f) << "wide enough to make out on its first frame";
    EXPECT_GE(box.height(), 20.0f) << "tall enough to make out on its first frame";

    // Where a touch finds this crate first: what shows of it, less what a nearer crate covers.
    Vec2 sum{0};
    int pixels = 0;
    for (float y = box.min.y; y < box.max.y; y += 1)
      for (float x = box.min.x; x < box.max.x; x += 1) {
        const Ray ray = cam.ScreenPointToRay({x, y});
        RaycastHit hit;
        if (!Physics::Raycast(ray.origin, ray.direction, Physics::kInfinity, hit)) continue;
        if (hit.collider->transform().parent() != &floating->transform()) continue;
        sum += Vec2(x, y);
        ++pixels;
      }
    EXPECT_GE(pixels, 400) << "a fingertip's worth of screen takes a tap on it";
    if (pixels == 0) continue;

    const int held = goods->GetResource();
    finger.Tap(sum / static_cast<float>(pixels));
    EXPECT_TRUE(floating->isCollected) << "a tap on it the frame after it appeared collects it";
    engine.RunFor(1.0, kDt);
    EXPECT_GT(goods->GetResource(), held);
  }
}

}  // namespace
