// Per-frame cost of the harbor economy on deck: twenty upgrade areas shown at the harbor, the
// captain standing on one and paying it a batch every quarter second (coins in the air all the
// time), and thirty spinning coins lying about in view. The same deck without the areas and the
// coins gives the frame they add to.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/Graphic.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/economy/ResourceVisual.h"
#include "game/ship/ShipController.h"
#include "game/upgrades/UpgradeAreaController.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::ResourceController;

constexpr double kDt = 1.0 / 64.0;
constexpr int kAreas = 20;
constexpr int kCoins = 30;
// Enough for hours of paying: neither the counter nor the price runs out while measuring.
constexpr int kPlenty = 1000000000;

struct Deck {
  Deck(bool withAreas, bool withCoins) {
    engine::Prefs::Bind(&store);
    engine::Services::InstallLocal({}, [this] { return e.time().time; });
    e.time().fixedDeltaTime = static_cast<float>(kDt);

    GameObject* hud = GameObject::Create("Hud");
    hud->SetActive(false);
    hud->AddComponent<game::ResourceManager>();
    auto* counter = GameObject::Create("Doubloons", &hud->transform())->AddComponent<ResourceController>();
    hud->SetActive(true);
    counter->SetResource(kPlenty);

    GameObject* shipGo = GameObject::Create("Sloop");
    shipGo->AddComponent<game::ShipController>();

    GameObject* coinTemplate = e.CreateTemplate("Coin");
    coinTemplate->AddComponent<game::ResourceVisual>();
    GameObject* captain = GameObject::Create("Captain");
    auto* body = captain->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    captain->AddComponent<engine::CapsuleCollider>()->height = 1.8f;
    auto* spender = captain->AddComponent<game::ResourceSpender>();
    spender->resourcePrefabs.push_back(
        {coinTemplate->GetComponent<game::ResourceVisual>(), ResourceController::ResourceType::Doubloon});

    if (withAreas) {
      // Two rows of pads along the deck; the captain stands on the first.
      for (int i = 0; i < kAreas; ++i) {
        GameObject* go = GameObject::Create("Area" + std::to_string(i), &shipGo->transform());
        go->SetActive(false);
        go->transform().SetLocalPosition({(i % 2) * 4.0f - 2.0f, 0, static_cast<float>(i / 2) * 3.0f});
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 2, 2};
        auto* area = go->AddComponent<game::UpgradeAreaController>();
        area->saveName = "Area" + std::to_string(i);
        area->upgradeCosts = {kPlenty};
        area->startShown = true;
        area->fillCooldown = 1;
        area->spendCooldown = 0.25f;
        engine::Transform* cradle = &GameObject::Create("Cradle", &go->transform())->transform();
        area->visualCradle = cradle;
        area->fillImage = GameObject::Create("Hold", cradle)->AddComponent<engine::ui::Image>();
        area->progressImage = GameObject::Create("Progress", cradle)->AddComponent<engine::ui::Image>();
        area->costText = GameObject::Create("Cost", &go->transform())->AddComponent<engine::ui::Text>();
        area->landingPos = &GameObject::Create("Landing", &go->transform())->transform();
        go->SetActive(true);
        areas.push_back(area);
      }
      captain->transform().SetPosition(areas[0]->transform().position());
    } else {
      captain->transform().SetPosition({-6, 0, 0});
    }
    if (withCoins) {
      // Coins lying off the pads, beside the deck, each with its pick-up trigger.
      for (int i = 0; i < kCoins; ++i) {
        GameObject* go = GameObject::Create("Doubloon", &shipGo->transform());
        go->SetActive(false);
        go->transform().SetLocalPosition({8.0f + (i % 5) * 1.5f, 0.5f, (i / 5) * 1.5f});
        go->AddComponent<engine::SphereCollider>()->isTrigger = true;
        auto* coin = go->AddComponent<game::DoubloonController>();
        coin->amount = 1;
        coin->meshCradle = &GameObject::Create("Mesh", &go->transform())->transform();
        go->SetActive(true);
      }
    }
    // Past the hold and into batches of ten, with coins landing every quarter second.
    e.RunFor(6.0, kDt);
  }
  ~Deck() {
    engine::Prefs::Bind(nullptr);
    engine::Services::Reset();
  }

  engine::Engine e;
  engine::MemoryStore store;
  std::vector<game::UpgradeAreaController*> areas;
};

void RunDeck(benchmark::State& state, bool withAreas, bool withCoins) {
  Deck deck(withAreas, withCoins);
  if (withAreas && deck.areas[0]->GetLevel() != 0) {
    state.SkipWithError("the paid area should still be paying");
    return;
  }
  if (withAreas && deck.areas[0]->resourcesInFlight == 0) {
    state.SkipWithError("the captain is not paying");
    return;
  }
  for (auto _ : state) deck.e.Step(kDt);
  state.counters["frames"] = static_cast<double>(state.iterations());
}

// The whole frame of the deck with the twenty areas, one being paid, and the thirty coins.
void BM_DeckWithUpgradeAreasAndCoins(benchmark::State& state) {
  RunDeck(state, true, true);
}
BENCHMARK(BM_DeckWithUpgradeAreasAndCoins);

// The twenty areas, one being paid, without the coins lying about.
void BM_DeckWithUpgradeAreas(benchmark::State& state) {
  RunDeck(state, true, false);
}
BENCHMARK(BM_DeckWithUpgradeAreas);

// The same deck, the captain and the counter only.
void BM_DeckWithoutAreasOrCoins(benchmark::State& state) {
  RunDeck(state, false, false);
}
BENCHMARK(BM_DeckWithoutAreasOrCoins);

}  // namespace
