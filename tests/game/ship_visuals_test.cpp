// The ship's visuals and what the player sees of them: the sails' fades and the harbor preview,
// deck-level visibility (the quay changes nothing, reversed controllers, the boarding plane of a new
// ship), the wake, the voyage bar's wind lines, and on the shipped stage a captain the game camera
// always sees (nothing opaque in front of him at the bow) and an island stop with the island on
// screen on either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
#include "game/ship/BaseVisibilityController.h"
#include "game/ship/ShipController.h"
#include "game/ship/ShipMovementFX.h"
#include "game/ship/ShipOccluderFader.h"
#include "game/ship/ShipSailVisualController.h"
#include "game/ship/ShipVisibilityManager.h"
#include "game/ship/WaterPlaneController.h"
#include "game/ship/WorldTransform.h"
#include "game/ui/UIWindlines.h"
#include "game/ui/VoyageBarManager.h"
#include "game/util/BramoMaterialOverrider.h"
#include "game/util/BramoShaderUtilities.h"
#include "game/util/StandardPoolable.h"
#include "tests/game/ShipSceneFixture.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;
using Toon = game::BramoShaderUtilities::BramoToonKeywords;

namespace {

// ---- sails and hull ----

// A ship with two sails, one hull part and a preview camera, as content would build it.
class ShipVisualsTest : public gametest::GameFixture {
 protected:
  void Build(bool startWithSails) {
    GameObject* go = GameObject::Create("Ship");
    go->SetActive(false);
    ship = go->AddComponent<ShipController>();
    sails = go->AddComponent<ShipSailVisualController>();
    sails->startWithSails = startWithSails;
    cam = GameObject::Create("PreviewCam", &go->transform())->AddComponent<VirtualCamera>();
    cam->priority = 0;
    sails->previewCam = cam;
    for (const char* name : {"MainSail", "Jib"}) sails->sailOverriders.emplace_back(Part(go, name));
    sails->hullOverriders.emplace_back(Part(go, "Hull"));
    go->SetActive(true);
    engine.Step(kDt);  // Start
  }
  BramoMaterialOverrider* Part(GameObject* ship, const char* name) {
    GameObject* go = GameObject::Create(name, &ship->transform());
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(Material::Create(Shader::Find("Shader Graphs/Toon-v4"), name));
    return go->AddComponent<BramoMaterialOverrider>();
  }
  std::vector<BramoMaterialOverrider*> Sails() const {
    std::vector<BramoMaterialOverrider*> out;
    for (const auto& s : sails->sailOverriders) out.push_back(s.Get());
    return out;
  }
  static bool Shown(const BramoMaterialOverrider& sail) { return sail.overriddenRenderer->enabled(); }
  static float Alpha(const BramoMaterialOverrider& part) {
    return part.overriddenRenderer->ResolveFloat(Toon::alpha);
  }
  static float Pulse(const BramoMaterialOverrider& part) {
    return part.overriddenRenderer->ResolveFloat(Toon::pulse);
  }

  ShipController* ship = nullptr;
  ShipSailVisualController* sails = nullptr;
  VirtualCamera* cam = nullptr;
};

TEST_F(ShipVisualsTest, SailsStartHiddenUnlessTheShipStartsWithThem) {
  for (bool startWithSails : {false, true}) {
    SCOPED_TRACE(startWithSails ? "starting with sails" : "starting bare");
    Build(startWithSails);
    ASSERT_EQ(ship->sailVisual.Get(), sails) << "the ship finds its sail visual";
    for (BramoMaterialOverrider* sail : Sails()) {
      EXPECT_EQ(Shown(*sail), startWithSails);
      EXPECT_FLOAT_EQ(Alpha(*sail), startWithSails ? 1.0f : 0.0f);
    }
    EXPECT_TRUE(sails->hullOverriders[0]->overriddenRenderer->enabled()) << "the hull always shows";
    EXPECT_EQ(sails->allOverriders.size(), 3u) << "sails, then hull";
    EXPECT_EQ(sails->allOverriders.back(), sails->hullOverriders[0]);
  }
}

// The harbor preview through the ship's own call: the shot goes live, the sails fade in linearly,
// hold, fade out and switch off, and the shot ends.
TEST_F(ShipVisualsTest, HarborSequenceShowsTheSailsForThePreviewShot) {
  Build(false);
  ship->ShowHarborSequence();
  struct Moment {
    double at;
    int priority;
    float alpha;
    bool shown;
  };
  const Moment moments[] = {{0.25, 99, 0.5f, true},
                            {1.0, 99, 1.0f, true},
                            {1.5, 99, 1.0f, true},
                            {1.75, 99, 0.5f, true},
                            {2.0 + 2 * kDt, 0, 0.0f, false}};
  double t = 0;
  for (const Moment& m : moments) {
    engine.RunFor(m.at - t, kDt);
    t = m.at;
    SCOPED_TRACE("at " + std::to_string(m.at) + " s");
    EXPECT_EQ(cam->priority, m.priority);
    for (BramoMaterialOverrider* sail : Sails()) {
      EXPECT_NEAR(Alpha(*sail), m.alpha, 0.04f);
      EXPECT_EQ(Shown(*sail), m.shown);
    }
  }
}

// The fault a player saw: climbing down from the crow's nest fades the sails out, the ship moors
// before that fade is over, and the fade-out's end switched the sails off under the preview.
TEST_F(ShipVisualsTest, AFadeInDropsTheFadeOutStillRunning) {
  Build(true);
  EXPECT_FLOAT_EQ(ship->AnimateSailVisibility(false), 0.5f) << "the wait for the fade";
  engine.RunFor(0.25, kDt);
  ship->ShowHarborSequence();
  engine.RunFor(0.75, kDt);  // past the end of the dropped fade-out, inside the preview's hold
  for (BramoMaterialOverrider* sail : Sails()) {
    EXPECT_TRUE(Shown(*sail)) << "the preview shows its sails";
    EXPECT_FLOAT_EQ(Alpha(*sail), 1.0f);
  }
  engine.RunFor(1.25, kDt);
  for (BramoMaterialOverrider* sail : Sails()) EXPECT_FALSE(Shown(*sail)) << "and puts them away after";

  // And the other way round: a fade-in cut short by a fade-out leaves them hidden.
  ship->AnimateSailVisibility(true);
  engine.RunFor(0.25, kDt);
  ship->AnimateSailVisibility(false);
  engine.RunFor(0.75, kDt);
  for (BramoMaterialOverrider* sail : Sails()) {
    EXPECT_FALSE(Shown(*sail));
    EXPECT_FLOAT_EQ(Alpha(*sail), 0.0f);
  }
}

TEST_F(ShipVisualsTest, ShipFadeGlowsEverySailAndHullPartOverTwoSeconds) {
  Build(false);
  struct Case {
    bool direction;
    float from, to;
  };
  for (const Case c : {Case{false, 0, 1}, Case{true, 1, 0}}) {
    SCOPED_TRACE(c.direction ? "fading in" : "fading out");
    EXPECT_FLOAT_EQ(ship->ShipFade(c.direction), 2.0f);
    engine.RunFor(1.0, kDt);
    for (const auto& part : sails->allOverriders) EXPECT_NEAR(Pulse(*part), (c.from + c.to) / 2, 0.02f);
    engine.RunFor(1.0 + kDt, kDt);
    for (const auto& part : sails->allOverriders) EXPECT_FLOAT_EQ(Pulse(*part), c.to);
  }
}

// ---- occluders ----

// A platform high over the deck, a camera above and behind it, the captain walking under it.
TEST_F(ShipVisualsTest, AnOccluderFadesWhileItHidesTheCaptainAndNotWhileHeStandsInIt) {
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<Camera>();
  cameraObject->transform().SetPosition({0, 15, -12});
  Transform* captain = &GameObject::Create("Captain")->transform();
  GameObject* go = GameObject::Create("Ship");
  go->SetActive(false);
  auto* fader = go->AddComponent<ShipOccluderFader>();
  fader->player = captain;
  GameObject* nest = GameObject::Create("Nest", &go->transform());
  nest->transform().SetLocalPosition({0, 7, 1});
  auto* occluder = nest->AddComponent<ShipOccluder>();
  occluder->boxes.push_back({Vec3(0), Vec3(2, 0.6f, 2)});
  BramoMaterialOverrider* rim = Part(nest, "Rim");
  go->SetActive(true);
  ASSERT_EQ(fader->Occluders().size(), 1u);
  ASSERT_EQ(occluder->overriders.size(), 1u) << "its own renderers when none are named";

  struct Case {
    const char* where;
    Vec3 at;
    bool faded;
  };
  const Case cases[] = {
      {"at the bow, behind the nest", {0, 0.8f, 6.5f}, true},
      {"aft, in full view", {0, 0.8f, -3}, false},
      {"in the nest itself", {0, 6.75f, 1}, false},
      {"out to the side", {4, 0.8f, 6.5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    captain->SetPosition(c.at);
    engine.RunFor(0.5, kDt);
    EXPECT_EQ(occluder->IsFaded(), c.faded);
    EXPECT_FLOAT_EQ(rim->currentAlpha, c.faded ? fader->fadedAlpha : 1.0f);
  }
}

// ---- deck visibility ----

class DeckVisibilityTest : public gametest::ShipSceneFixture {
 protected:
  using Limit = BaseVisibilityController::VisibilityLimit;

  // Two hulls: the second one wider (boarding limit further out) and with its deck limits higher.
  void Build() {
    BuildShip({ShipType::Sloop, ShipType::Schooner});
    for (size_t i = 0; i < hulls.size(); ++i) {
      GameObject* hull = &hulls[i]->gameObject();
      const float lift = static_cast<float>(i) * 2.0f;
      hulls[i]->upperVisbilityLimit = Point(hull, "Upper", {0, 0.5f + lift, 0});
      hulls[i]->lowerVisibilityLimit = Point(hull, "Lower", {0, -0.6f + lift, 0});
    }
    hulls[1]->boardingLimit->SetLocalPosition({6, 0, 0});
    // He starts on the quay, beyond the first ship's boarding line.
    captain = &GameObject::Create("Captain")->transform();
    captain->SetPosition({1.5f, 1, 0});
    GameObject* go = GameObject::Create("DeckVisibility");
    go->SetActive(false);
    manager = go->AddComponent<ShipVisibilityManager>();
    manager->player = captain;
    go->SetActive(true);
    manager->UpperVisibilityChangedEvent.Add(
        [this](bool v) { raised.push_back(std::string("upper ") + (v ? "on" : "off")); });
    manager->LowerVisibilityChangedEvent.Add(
        [this](bool v) { raised.push_back(std::string("lower ") + (v ? "on" : "off")); });
  }
  // A deck object with a renderer and its controller, on whichever ship is active.
  RendererVisibilityController* Controller(Limit limit, bool reverse) {
    GameObject* go = GameObject::Create("DeckPart");
    go->SetActive(false);
    go->AddComponent<MeshRenderer>();
    auto* c = go->AddComponent<RendererVisibilityController>();
    c->targetVisibilityLimit = limit;
    c->reverse = reverse;
    go->SetActive(true);
    return c;
  }
  void StandAt(Vec3 at) {
    captain->SetPosition(at);
    engine.Step(kDt);
  }
  static bool Shown(const RendererVisibilityController* c) { return c->mr->enabled(); }

  ShipVisibilityManager* manager = nullptr;
  Transform* captain = nullptr;
  std::vector<std::string> raised;
};

TEST_F(DeckVisibilityTest, OnTheQuayTheCaptainChangesNoDeckVisibilityHoweverHighOrLow) {
  Build();
  RendererVisibilityController* upper = Controller(Limit::Upper, false);
  RendererVisibilityController* lower = Controller(Limit::Lower, false);
  engine.Step(kDt);
  // The boarding limit stands at x = 2.5: aboard is x < 0.5. The quay lies beyond it.
  for (float y : {-8.0f, -1.0f, 0.0f, 0.4f, 1.0f, 12.0f}) {
    SCOPED_TRACE("standing at height " + std::to_string(y));
    StandAt({1.5f, y, 0});
    EXPECT_FALSE(manager->IsPlayerBoarded());
    EXPECT_TRUE(manager->IsVisible(Limit::Upper));
    EXPECT_TRUE(manager->IsVisible(Limit::Lower));
    EXPECT_TRUE(manager->IsDynamicVisible({0, -3, 0}));
    EXPECT_TRUE(Shown(upper));
    EXPECT_TRUE(Shown(lower));
  }
  EXPECT_TRUE(raised.empty()) << "no plane crossed off the ship";

  // Aboard on deck, then below the lower deck: both levels hide. Back on the quay, they keep that.
  StandAt({0, 1, 0});
  StandAt({0, -1, 0});
  EXPECT_EQ(raised, (std::vector<std::string>{"upper on", "lower on", "upper off", "lower off"}));
  EXPECT_FALSE(Shown(upper));
  EXPECT_FALSE(Shown(lower));
  for (float y : {5.0f, -5.0f}) StandAt({3, y, 0});
  EXPECT_FALSE(Shown(upper)) << "off the ship nothing changes, not even back";
  EXPECT_EQ(raised.size(), 4u);
  EXPECT_TRUE(manager->IsVisible(Limit::Upper)) << "but a new query sees him off the ship";
}

// Aboard at each height, a reversed controller answers the opposite of an ordinary one of its limit.
TEST_F(DeckVisibilityTest, AReversedControllerHidesExactlyWhenAnOrdinaryOneShows) {
  Build();
  struct Pair {
    RendererVisibilityController* plain;
    RendererVisibilityController* reversed;
  };
  const Pair pairs[] = {{Controller(Limit::Upper, false), Controller(Limit::Upper, true)},
                        {Controller(Limit::Lower, false), Controller(Limit::Lower, true)}};
  const struct {
    float y;
    bool upperShown, lowerShown;
  } heights[] = {{1.0f, true, true}, {0.0f, false, true}, {-1.0f, false, false}, {0.8f, true, true}};
  for (const auto& h : heights) {
    SCOPED_TRACE("aboard at height " + std::to_string(h.y));
    StandAt({0, h.y, 0});
    EXPECT_EQ(Shown(pairs[0].plain), h.upperShown);
    EXPECT_EQ(Shown(pairs[1].plain), h.lowerShown);
    for (const Pair& p : pairs) EXPECT_NE(Shown(p.plain), Shown(p.reversed));
  }
  // One that is ignored never listens.
  RendererVisibilityController* ignored = Controller(Limit::Upper, false);
  ignored->isIgnored = true;
  StandAt({0, -1, 0});
  engine.Step(kDt);
  EXPECT_TRUE(Shown(ignored));
}

TEST_F(DeckVisibilityTest, SwitchingShipsMovesTheBoardingPlaneAndTheLimitsFollowTheNewShip) {
  Build();
  RendererVisibilityController* upper = Controller(Limit::Upper, false);
  StandAt({0, 1, 0});
  // x = 2 is beyond the first ship's line (x < 0.5) but inside the second's (x < 4).
  StandAt({2, 1.5f, 0});
  EXPECT_FALSE(manager->IsPlayerBoarded());
  ship->UpgradeToNextShip();
  bool changed = false;
  ship->ActiveShipChangedEvent.Add([&](ShipController&) { changed = true; });
  StepUntil([&] { return changed; }, 64 * 5);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(manager->IsPlayerBoarded()) << "the plane went with the new ship's boarding limit";
  // The new ship's upper limit stands 2 higher (y = 2.5): at 1.5 he is below it from the next frame.
  EXPECT_TRUE(Shown(upper));
  engine.Step(kDt);
  EXPECT_FALSE(manager->IsVisible(BaseVisibilityController::VisibilityLimit::Upper));
  EXPECT_FALSE(Shown(upper));
  EXPECT_EQ(raised, (std::vector<std::string>{"upper on", "lower on", "upper off"}))
      << "the new lower limit (y = 1.4) is still below him";
}

TEST_F(DeckVisibilityTest, WhileBlockedNothingChanges) {
  Build();
  RendererVisibilityController* upper = Controller(Limit::Upper, false);
  StandAt({0, 1, 0});
  manager->BlockVisibilityChanges(true);
  StandAt({0, -1, 0});
  EXPECT_TRUE(Shown(upper));
  EXPECT_TRUE(raised.empty() || raised.back() != "upper off");
  manager->BlockVisibilityChanges(false);
  engine.Step(kDt);
  EXPECT_FALSE(Shown(upper));
}

// ---- wind lines ----

TEST_F(ShipVisualsTest, AWindLineFlashesInRunsAcrossAndGoes) {
  ComponentRegistry components;
  RegisterEngineComponents(components);
  RegisterGameComponents(components);
  AssetRegistry assets;
  RegisterEngineAssets(assets);
  LoadContext ctx(BROADSIDE_CONTENT_DIR, components, &assets);
  GameObject* bar = LoadPrefab("prefabs/voyage_bar.json", ctx);
  ASSERT_NE(bar, nullptr);
  Transform* templ = bar->transform().Find("Cradle/Windline");
  ASSERT_NE(templ, nullptr);
  UIWindlines* shipped = templ->gameObject().GetComponent<UIWindlines>();
  ASSERT_NE(shipped, nullptr) << "the shipped template runs its own streak";
  EXPECT_EQ(shipped->image.Get(), templ->gameObject().GetComponent<ui::Image>());

  GameObject* canvas = GameObject::Create("HUD");
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>();
  GameObject* line = Instantiate(templ->gameObject(), &canvas->transform());
  line->SetActive(true);
  UIWindlines* streak = line->GetComponent<UIWindlines>();
  ASSERT_EQ(streak->image.Get(), line->GetComponent<ui::Image>()) << "the copy fades its own image";
  auto* rect = line->GetComponent<ui::RectTransform>();
  streak->Move(-300, 300);
  engine.Run(8, kDt);  // 0.125 s
  EXPECT_NEAR(streak->image->color.a, 1.0f, 1e-2f) << "flashed in";
  EXPECT_NEAR(rect->anchoredPosition.x, -225, 1e-2f) << "an eighth of the way, linear";
  engine.Run(32, kDt);  // 0.625 s
  EXPECT_NEAR(rect->anchoredPosition.x, 75, 1e-2f);
  EXPECT_LT(streak->image->color.a, 0.75f) << "fading as it runs";
  EXPECT_GT(streak->image->color.a, 0.25f);
  engine.Run(24, kDt);  // 1 s
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 300);
  EXPECT_FALSE(line->activeSelf()) << "off at the end of its run";
  Ref<GameObject> gone(line);
  engine.Run(12, kDt);
  EXPECT_TRUE(gone) << "kept a little while";
  engine.Run(6, kDt);
  EXPECT_FALSE(gone) << "and destroyed a quarter second after its run";
}

// The shipped bar keeps copies of its wind line: while the boost runs it shows four a second, every
// one a pooled copy put in before the day label, each back in the pool a quarter second after its
// run, and a long boost makes no objects.
TEST_F(ShipVisualsTest, TheBarsWindLinesArePooledCopiesThatComeBackAfterTheirRun) {
  ComponentRegistry components;
  RegisterEngineComponents(components);
  RegisterGameComponents(components);
  AssetRegistry assets;
  RegisterEngineAssets(assets);
  LoadContext ctx(BROADSIDE_CONTENT_DIR, components, &assets);
  GameObject* prefab = LoadPrefab("prefabs/voyage_bar.json", ctx);
  ASSERT_NE(prefab, nullptr);
  GameObject* canvas = GameObject::Create("HUD");
  canvas->AddComponent<ui::RectTransform>();
  canvas->AddComponent<ui::Canvas>();
  GameObject* bar = Instantiate(*prefab, &canvas->transform());
  bar->SetActive(true);
  auto* manager = bar->GetComponent<VoyageBarManager>();
  ASSERT_NE(manager, nullptr);
  Transform* cradle = bar->transform().Find("Cradle");
  Transform* idle = cradle->Find("Windline_Parent");
  ASSERT_NE(idle, nullptr) << "the copies wait beside the template";
  EXPECT_EQ(idle->childCount(), VoyageBarManager::kWindlineCopies);
  engine.Step(kDt);
  const size_t objects = engine.ObjectCount();
  auto running = [cradle] {
    std::vector<const GameObject*> out;
    for (const Transform* c : cradle->children())
      if (c->gameObject().name == "Windline" && c->gameObject().activeSelf()) out.push_back(&c->gameObject());
    return out;
  };

  manager->ToggleBoostIndicator(true);
  engine.RunFor(4.0, kDt);
  const std::vector<const GameObject*> shown = running();
  EXPECT_GE(shown.size(), 3u) << "a second's run of lines spawned a quarter second apart";
  EXPECT_LE(shown.size(), 4u);
  const int day = cradle->Find("Day")->GetSiblingIndex();
  for (const GameObject* g : shown) {
    EXPECT_NE(g->GetComponent<game::StandardPoolable>()->pool, nullptr);
    EXPECT_LT(g->transform().GetSiblingIndex(), day) << "drawn under the day label";
  }
  EXPECT_EQ(engine.ObjectCount(), objects);

  manager->ToggleBoostIndicator(false);
  engine.RunFor(1.25 + 2 * kDt, kDt);
  EXPECT_TRUE(running().empty());
  EXPECT_EQ(idle->childCount(), VoyageBarManager::kWindlineCopies) << "every copy is back";
  EXPECT_EQ(engine.ObjectCount(), objects);
}

// ---- the shipped stage ----

class StageVisualsTest : public gametest::StageFixture {
 protected:
  static bool WakeEmitting() {
    const Transform* wake = Ship().Find("Wake");
    if (!wake) return false;
    std::vector<ParticleSystem*> fx;
    wake->gameObject().GetComponentsInChildren(fx);
    bool all = !fx.empty();
    for (const ParticleSystem* p : fx) all = all && p->isEmitting();
    return all;
  }
  static bool WakeSilent() {
    std::vector<ParticleSystem*> fx;
    Ship().Find("Wake")->gameObject().GetComponentsInChildren(fx);
    return std::none_of(fx.begin(), fx.end(), [](const ParticleSystem* p) { return p->isEmitting(); });
  }
  // Steps frames until the frame in which the ship sets off, then the first frame after it.
  void StepToFirstSailingFrame() {
    ASSERT_TRUE(StepUntil(State::Voyaging, 10));
    engine.Step(kDt);
  }
  // Moored, with the harbor preview over and the game camera live again.
  void MooredWithTheGameCamera() {
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(3.5, kDt);
    ASSERT_EQ(&CameraBrain::Current().ActiveVirtualCamera()->gameObject(), &Object("Cameras/GameCam"));
  }
  static Vec3 OnScreen(const Vec3& world) {
    const Camera* cam = Camera::main();
    const Vec3 p = cam->WorldToScreenPoint(world);
    return {p.x / static_cast<float>(Camera::pixelWidth()), p.y / static_cast<float>(Camera::pixelHeight()),
            p.z};
  }
  static bool Inside(const Vec3& s, float margin) {
    return s.z > 0 && s.x >= margin && s.x <= 1 - margin && s.y >= margin && s.y <= 1 - margin;
  }
  static Vec3 CaptainFeet() { return PlayerController::instance->transform().position(); }

  // Every opaque mesh drawn between the main camera and `target`, stopping `clearance` short of it,
  // tested against the meshes' own triangles.
  std::vector<std::string> OpaqueBetweenCameraAnd(const Vec3& target, float clearance) {
    const Vec3 eye = Camera::main()->transform().position();
    const Vec3 dir = target - eye;
    const float reach = glm::length(dir) - clearance;
    const Vec3 d = glm::normalize(dir);
    std::vector<std::string> blockers;
    const Transform& captain = PlayerController::instance->transform();
    std::vector<MeshRenderer*> renderers;
    for (GameObject* root : engine.ActiveScene().GetRootGameObjects())
      root->GetComponentsInChildren(renderers);
    for (const MeshRenderer* r : renderers) {
      if (!r->enabled() || r->transform().IsChildOf(&captain)) continue;
      const Material* m = r->renderMaterial();
      if (!m || m->shader() != BramoShaderUtilities::opaqueShader()) continue;
      if (r->ResolveFloat(Toon::alpha) < 0.99f) continue;
      const Mesh* mesh = MeshLibrary::Current().Get(r->mesh);
      if (!mesh) continue;
      const Mat4& toWorld = r->transform().localToWorldMatrix();
      for (size_t i = 0; i + 2 < mesh->indexCount(); i += 3) {
        const Vec3 a(toWorld * Vec4(mesh->positions[mesh->Index(i)], 1));
        const Vec3 b(toWorld * Vec4(mesh->positions[mesh->Index(i + 1)], 1));
        const Vec3 c(toWorld * Vec4(mesh->positions[mesh->Index(i + 2)], 1));
        // Moller-Trumbore, both faces.
        const Vec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-9f) continue;
        const Vec3 s = eye - a;
        const float u = glm::dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        const Vec3 q = glm::cross(s, e1);
        const float v = glm::dot(d, q) / det;
        if (v < 0 || u + v > 1) continue;
        const float t = glm::dot(e2, q) / det;
        if (t > 0 && t < reach) {
          blockers.push_back(r->gameObject().name);
          break;
        }
      }
    }
    return blockers;
  }
};

// The wake runs exactly while the ship sails and starts again on the first frame of sailing, out of
// the harbor and out of an island stop.
TEST_F(StageVisualsTest, TheWakeRunsWhileSailingAndRestartsOnTheFirstFrameOfSailing) {
  Launch();
  engine.Step(kDt);
  EXPECT_TRUE(WakeEmitting()) << "sailing into the harbor";
  ASSERT_TRUE(StepUntil(State::IdleAtHarbor, 60));
  engine.Step(kDt);
  EXPECT_TRUE(WakeSilent()) << "moored";
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  StepToFirstSailingFrame();
  EXPECT_TRUE(WakeEmitting()) << "the first frame out of the harbor";

  ASSERT_TRUE(StepUntil(State::Plundering, 120));
  engine.Step(kDt);
  EXPECT_TRUE(WakeSilent()) << "stopping at the island";
  engine.RunFor(2.0, kDt);
  TapSail();
  StepToFirstSailingFrame();
  EXPECT_TRUE(WakeEmitting()) << "the first frame away from the island";
}

// The sea lies under the captain wherever the world has taken him.
TEST_F(StageVisualsTest, TheSeaFollowsTheCaptain) {
  Launch();
  ASSERT_TRUE(WaterPlaneController::instance);
  engine.RunFor(3.0, kDt);
  const Vec3 water = Object("Sea/Water").transform().position();
  EXPECT_NEAR(water.x, CaptainFeet().x, 1e-3f);
  EXPECT_NEAR(water.z, CaptainFeet().z, 1e-3f);
  EXPECT_FLOAT_EQ(WaterPlaneController::instance->GetWaterLimit(), 0.0f);
}

// At the bow the crow's nest, the mast and its yard stand between the game camera and the captain
// on the 40 pad and at the fishing spot: none of them may be drawn opaque in front of him.
TEST_F(StageVisualsTest, TheCaptainAtTheBowIsNotHiddenFromTheGameCamera) {
  Launch();
  MooredWithTheGameCamera();
  const Vec3 pad = Ship().Find("FishingSpot")->position();
  const Vec3 spot = Ship().Find("FishingSpot/FishingPoint")->position();
  for (const Vec3& at : {pad, spot, Vec3(0.6f, pad.y, pad.z - 1.0f)}) {
    SCOPED_TRACE("the captain at z " + std::to_string(at.z));
    PlaceCaptain(at);
    engine.RunFor(0.5, kDt);
    for (float height : {1.65f, 1.0f, 0.4f}) {
      SCOPED_TRACE("looking at height " + std::to_string(height));
      const Vec3 point = CaptainFeet() + Vec3(0, height, 0);
      EXPECT_TRUE(Inside(OnScreen(point), 0.05f));
      EXPECT_EQ(OpaqueBetweenCameraAnd(point, 0.45f), std::vector<std::string>{});
    }
  }
  // Back behind the mast, nothing is in the way and the nest shows again.
  PlaceCaptain(Ship().Find("PlayerSpawn")->position());
  engine.RunFor(0.5, kDt);
  const auto* rim = Ship().Find("CrowNest/Cradle/Rim")->gameObject().GetComponent<BramoMaterialOverrider>();
  EXPECT_FLOAT_EQ(rim->currentAlpha, 1.0f);
}

// A stop's island lies well on screen, to port as to starboard, with the captain still in view.
class IslandViewTest : public StageVisualsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IslandViewTest, AnIslandStopHasTheIslandAndTheCaptainOnScreen) {
  const bool port = GetParam();
  if (port) {
    // Day 2 sails the second voyage, whose first stop lies to port.
    store.SetInt("vm_voyageIndex", 1);
    store.SetInt("vm_cumulativeVoyages", 1);
  }
  Launch();
  SailToFirstIsland();
  const PlunderVoyage* plunder = PlayerShipManager::instance->activePlunder.Get();
  ASSERT_NE(plunder, nullptr);
  ASSERT_EQ(plunder->hasIslandOnLeft, port);
  engine.RunFor(2.5, kDt);  // the camera eases round to the island
  const Transform* island = plunder->transform().Find("Island");
  ASSERT_NE(island, nullptr);
  const Vec3 centre = island->position();
  EXPECT_TRUE(Inside(OnScreen(centre), 0.15f)) << "its middle well inside the screen";
  // Most of its shore (a ring of 11 around the middle) is in view.
  int seen = 0;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * 2 * 3.14159265f / 16;
    if (Inside(OnScreen(centre + Vec3(11 * std::cos(a), 0.5f, 11 * std::sin(a))), 0.0f)) ++seen;
  }
  EXPECT_GE(seen, 10) << "of 16 points round its shore";
  // The captain, on deck and out on the island, stays in view.
  EXPECT_TRUE(Inside(OnScreen(CaptainFeet()), 0.1f));
  EXPECT_TRUE(Inside(OnScreen(CaptainFeet() + Vec3(0, 1.7f, 0)), 0.1f));

  // Over the side he swims below the deck's upper limit, and the deck does not hide from him.
  DiveIn();
  engine.RunFor(1.0, kDt);
  EXPECT_TRUE(Inside(OnScreen(CaptainFeet()), 0.1f));
  EXPECT_TRUE(Ship().Find("Quarterdeck")->gameObject().GetComponent<MeshRenderer>()->enabled())
      << "the deck stays shown while he is over the side";
}

INSTANTIATE_TEST_SUITE_P(Sides, IslandViewTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Port" : "Starboard";
                         });

}  // namespace
