/*
 * Fills the component and asset registries, settles on a content folder and hands the engine a
 * scene list built from it. InstallGame drives the sequence: registration, folder check, load
 * context, scene list, then the load of the first scene. Each step relies on the one before, since
 * the context is made from the registries and the scene entries from the context. A missing folder
 * ends the sequence before the engine is touched.
 */
#include "game/GameSetup.h"

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/data/SceneLoader.h"
#include "game/activities/ActivitiesSetup.h"
#include "game/combat/CombatSetup.h"
#include "game/core/CoreSetup.h"
#include "game/economy/EconomySetup.h"
#include "game/input/InputSetup.h"
#include "game/player/PlayerSetup.h"
#include "game/render/GameShapes.h"
#include "game/render/GameSprites.h"
#include "game/screens/ScreensSetup.h"
#include "game/services/ServicesSetup.h"
#include "game/ship/ShipSetup.h"
#include "game/tutorial/TutorialSetup.h"
#include "game/ui/UiSetup.h"
#include "game/upgrades/UpgradesSetup.h"
#include "game/util/UtilSetup.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& r) {
  // Content names the game's shapes and sprites beside its classes, so whoever can load the one
  // can load the others.
  RegisterShapes();
  RegisterSprites();
  RegisterCoreComponents(r);
  RegisterUtilComponents(r);
  RegisterServicesComponents(r);
  RegisterInputComponents(r);
  RegisterPlayerComponents(r);
  RegisterShipComponents(r);
  RegisterUiComponents(r);
  RegisterEconomyComponents(r);
  RegisterUpgradesComponents(r);
  RegisterActivitiesComponents(r);
  RegisterScreensComponents(r);
  RegisterCombatComponents(r);
  RegisterTutorialComponents(r);
}

void RegisterGameAssets(engine::AssetRegistry& r) {
  RegisterUtilAssets(r);
}

// The command option wins, then the BROADSIDE_CONTENT variable, then the path compiled in. A
// variable that is set but empty counts as unset, so it falls through to the compiled path. The
// result is not checked here; InstallGame does that.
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
// The static is built on the first call, so it does not depend on the order in which globals of
// different source files are initialised.
Content& TheContent() {
  static Content content;
  return content;
}
}  // namespace

bool InstallGame(engine::Engine& engine, const engine::AppOptions& options) {
  Content& c = TheContent();
  // The registries outlast a call, so a non-empty one means registration has been done. A second
  // call after a missing folder therefore goes straight to the folder check instead of registering
  // the classes twice.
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
  // Position in this list is the scene index: Entry is 0, Unused 1 and Stage1 2. The load below
  // asks for 0, so putting another scene first would change where the game starts.
  engine.SetSceneList({engine::SceneFromFile("Entry", "scenes/entry.json", *c.ctx),
                       engine::SceneFromFile("Unused", "scenes/unused.json", *c.ctx),
                       engine::SceneFromFile("Stage1", "scenes/stage1.json", *c.ctx)});
  return engine.LoadSceneNow(0);
}

}  // namespace game
