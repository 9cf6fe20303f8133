#include "game/GameSetup.h"

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/data/SceneLoader.h"
#include "game/activities/DivePointController.h"
#include "game/activities/CookingController.h"
#include "game/activities/CrowNestController.h"
#include "game/activities/FishingController.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/RopeController.h"
#include "game/activities/ViewPointController.h"
#include "game/core/GameManager.h"
#include "game/core/GameStarter.h"
#include "game/core/LevelManager.h"
#include "game/core/SplashScreenController.h"
#include "game/economy/BaseCollectable.h"
#include "game/economy/CollectSeaGoods.h"
#include "game/economy/CollectibleSpawner.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/MealContainer.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/ResourceSpender.h"
#include "game/economy/ResourceVisual.h"
#include "game/economy/StackBallSource.h"
#include "game/economy/StackController.h"
#include "game/economy/StackPopulator.h"
#include "game/economy/StorageBallSource.h"
#include "game/economy/TradeAreaController.h"
#include "game/economy/TradeGoodsController.h"
#include "game/economy/TreasureCrossController.h"
#include "game/ui/MainMenuPanel.h"
#include "game/input/InputManager.h"
#include "game/input/JoystickManager.h"
#include "game/input/TouchSurface.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerAreaController.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/player/PlayerUnit.h"
#include "game/render/GameShapes.h"
#include "game/render/GameSprites.h"
#include "game/player/WalkableAreaManager.h"
#include "game/services/AdsManager.h"
#include "game/services/Analytics.h"
#include "game/services/EventAnalyticsController.h"
#include "game/ship/BaseVisibilityController.h"
#include "game/ship/HarborBridgeController.h"
#include "game/ship/HarborManager.h"
#include "game/ship/HelmController.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/SailAreaController.h"
#include "game/ship/ShipBridge.h"
#include "game/ship/ShipController.h"
#include "game/ship/ShipMovementFX.h"
#include "game/ship/ShipOccluderFader.h"
#include "game/ship/ShipSailVisualController.h"
#include "game/ship/ShipVisibilityManager.h"
#include "game/ship/VoyageManager.h"
#include "game/ship/VoyageSegmentController.h"
#include "game/ship/WaterPlaneController.h"
#include "game/ship/WorldTransform.h"
#include "game/ui/BirdViewingHandController.h"
#include "game/ui/CameraManager.h"
#include "game/ui/CanvasVisibilityController.h"
#include "game/ui/GameCamController.h"
#include "game/ui/OrbitCamController.h"
#include "game/ui/UIWindlines.h"
#include "game/ui/VoyageBarManager.h"
#include "game/ui/WorldPointFollower.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "game/upgrades/PurchaseCelebration.h"
#include "game/upgrades/RewardedButton.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "game/upgrades/UpgradeButton.h"
#include "game/upgrades/UpgradeManager.h"
#include "game/util/AmbianceManager.h"
#include "game/util/BramoMaterialOverrider.h"
#include "game/util/ColorBoxController.h"
#include "game/util/ParticlePoolable.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& r) {
  // Content names the game's shapes and sprites beside its classes, so whoever can load the one
  // can load the others.
  RegisterShapes();
  RegisterSprites();
  r.Register<GameManager>();
  r.Register<GameStarter>();
  r.Register<LevelManager>();
  r.Register<SplashScreenController>();
  r.Register<MainMenuPanel>();
  r.Register<HiddenUnderMenu>();
  r.Register<Analytics>();
  r.Register<EventAnalyticsController>();
  r.Register<AdsManager>();
  r.Register<PlayerShipManager>();
  r.Register<ShipController>();
  r.Register<ShipSailVisualController>();
  r.Register<ShipMovementFX>();
  r.Register<ShipVisibilityManager>();
  r.Register<GameObjectVisibilityController>();
  r.Register<RendererVisibilityController>();
  r.Register<ShipOccluder>();
  r.Register<ShipOccluderFader>();
  r.Register<WaterPlaneController>();
  r.Register<HarborManager>();
  r.Register<HarborBridgeController>();
  r.Register<ShipBridge>();
  r.Register<SailAreaController>();
  r.Register<HelmController>();
  r.Register<DivePointController>();
  r.Register<CrowNestController>();
  r.Register<ViewPointController>();
  r.Register<RopeController>();
  r.Register<BirdViewingHandController>();
  r.Register<VoyageManager>();
  r.Register<VoyageSegmentController>();
  r.Register<PlunderVoyage>();
  r.Register<VoyageBarManager>();
  r.Register<UIWindlines>();
  r.Register<WorldPointFollower>();
  r.Register<CanvasVisibilityController>();
  r.Register<WorldTransform>();
  r.Register<CameraManager>();
  r.Register<GameCamController>();
  r.Register<OrbitCamController>();
  r.Register<PoolingManager>();
  r.Register<StandardPoolable>();
  r.Register<ParticlePoolable>();
  r.Register<BramoMaterialOverrider>();
  r.Register<AmbianceManager>();
  r.Register<ColorBoxController>();
  r.Register<InputManager>();
  r.Register<TouchSurface>();
  r.Register<JoystickManager>();
  r.Register<AgentMover>();
  r.Register<WalkableAreaManager>();
  r.Register<PlayerUnit>();
  r.Register<PlayerController>();
  r.Register<PlayerInteractionHandler>();
  r.Register<PlayerCollisionSignaller>();
  r.Register<PlayerAreaController>();
  r.Register<ResourceManager>();
  r.Register<ResourceController>();
  r.Register<ResourceSpender>();
  r.Register<ResourceVisual>();
  r.Register<StackController>();
  r.Register<StackBallSource>();
  r.Register<StorageBallSource>();
  r.Register<StackPopulator>();
  r.Register<TradeAreaController>();
  r.Register<MealContainer>();
  r.Register<TreasureCrossController>();
  r.Register<BaseCollectable>();
  r.Register<DoubloonController>();
  r.Register<TradeGoodsController>();
  r.Register<CollectibleSpawner>();
  r.Register<NestCollectibleGoods>();
  r.Register<CollectSeaGoods>();
  r.Register<InteractionCanvasManager>();
  r.Register<InteractionCanvasController>();
  r.Register<UpgradeButton>();
  r.Register<RewardedButton>();
  r.Register<CaptainUpgradeController>();
  r.Register<FishingController>();
  r.Register<CookingController>();
  r.Register<UpgradeAreaController>();
  r.Register<PurchaseCelebration>();
  r.Register<UpgradeManager>();
}

void RegisterGameAssets(engine::AssetRegistry& r) { r.Register<PoolRecipe>(); }

std::string ContentDir(const engine::AppOptions& options) {
  if (!options.contentDir.empty()) return options.contentDir;
  if (const char* env = std::getenv("BROADSIDE_CONTENT"); env && *env) return env;
  return BROADSIDE_CONTENT_DIR;
}

namespace {
// Registries and the load context live as long as the process: scene loads use them at any time.
struct Content {
  engine::ComponentRegistry components;
  engine::AssetRegistry assets;
  std::unique_ptr<engine::LoadContext> ctx;
};
Content& TheContent() {
  static Content content;
  return content;
}
}  // namespace

bool InstallGame(engine::Engine& engine, const engine::AppOptions& options) {
  Content& c = TheContent();
  if (c.components.size() == 0) {
    engine::RegisterEngineComponents(c.components);
    RegisterGameComponents(c.components);
    engine::RegisterEngineAssets(c.assets);
    RegisterGameAssets(c.assets);
  }
  std::string root = ContentDir(options);
  if (!std::filesystem::is_directory(root)) {
    engine::LogError("The content folder '" + root + "' does not exist; pass --content DIR");
    return false;
  }
  c.ctx = std::make_unique<engine::LoadContext>(root, c.components, &c.assets);
  engine.SetSceneList({engine::SceneFromFile("Entry", "scenes/entry.json", *c.ctx),
                       engine::SceneFromFile("Unused", "scenes/unused.json", *c.ctx),
                       engine::SceneFromFile("Stage1", "scenes/stage1.json", *c.ctx)});
  return engine.LoadSceneNow(0);
}

}  // namespace game
