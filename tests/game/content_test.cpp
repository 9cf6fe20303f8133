// The shipped content: the scene list loads, the splash leads to the stage, and the
// stage waits for its first touch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GameStarter.h"
#include "game/util/PoolingManager.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {
// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ContentTest : public gametest::GameFixture {};
}  // namespace

TEST_F(ContentTest, EverySceneOfTheListLoadsWithoutAContentError) {
  // Starts capturing before the game is installed, so errors from loading the first scene are
  // checked along with the rest.
  LogCapture cap;
  AppOptions options;
  ASSERT_TRUE(InstallGame(engine, options)) << (cap.Lines().empty() ? "" : cap.Lines().back());
  // Starts at 1 because installing the game already brings up scene 0.
  for (int i = 1; i < engine.SceneCount(); ++i) {
    EXPECT_TRUE(engine.LoadSceneNow(i)) << "scene " << i;
  }
  // A content error begins with the path of its file, so any captured line that mentions ".json"
  // is taken as one. This also catches errors that did not make a load return false.
  for (const std::string& line : cap.Lines()) EXPECT_EQ(line.find(".json"), std::string::npos) << line;
}

TEST_F(ContentTest, EveryPrefabLoadsWithoutAContentError) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  RegisterGameComponents(registry);
  AssetRegistry assets;
  RegisterEngineAssets(assets);
  RegisterGameAssets(assets);
  const std::string root = ContentDir(AppOptions{});
  LoadContext ctx(root, registry, &assets);
  std::vector<std::string> prefabs;
  // Looks only at the top level of the directory, and builds names relative to the content root,
  // the form that LoadPrefab is given.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / "prefabs"))
    if (entry.path().extension() == ".json") prefabs.push_back("prefabs/" + entry.path().filename().string());
  // Directory order is unspecified, so sorting keeps the order of loads and failures the same on
  // each machine.
  std::sort(prefabs.begin(), prefabs.end());
  // Without this, a wrong or nearly empty directory would let the loop below pass with little or
  // nothing checked.
  ASSERT_GT(prefabs.size(), 10u);
  for (const std::string& prefab : prefabs) {
    // One capture per prefab, so the last line shown on a failure belongs to that prefab.
    LogCapture cap;
    EXPECT_NE(LoadPrefab(prefab, ctx), nullptr) << prefab << ": " << (cap.Lines().empty() ? "" : cap.Lines().back());
  }
}

// A manager the game needs one of is refused when a file holds a second, before anything is built
// (at run time MonoSingleton would destroy the copy, but a file that says two is a broken file).
TEST_F(ContentTest, AFileWithTwoGameManagersIsRefusedNamingBoth) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  RegisterGameComponents(registry);
  // The refusal rests on this mark in the registry, so it is checked first to tell a missing mark
  // from a loader that ignores it.
  ASSERT_TRUE(registry.OnePerFile(GameManager::kTypeName));
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("broadside_two_managers_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "scenes");
  // The two managers sit on different objects, which shows that the rule counts across the file
  // and not per object.
  std::ofstream(root / "scenes/two.json") << R"({ "objects": [
      { "name": "Managers", "components": [ { "type": "GameManager" } ] },
      { "name": "Spare", "components": [ { "type": "GameManager" } ] } ] })";
  LoadContext ctx(root.string(), registry);
  LogCapture cap;
  EXPECT_FALSE(LoadScene("scenes/two.json", engine.ActiveScene(), ctx));
  ASSERT_EQ(ctx.errors.size(), 1u);
  // The whole line is compared: the error is placed at the second holder, "Spare", and names the
  // first, "Managers".
  EXPECT_EQ(ctx.errors[0], (root / "scenes/two.json").string() +
                               ": Spare: GameManager: a second GameManager in one file (one per file; the "
                               "first is on \"Managers\")");
  EXPECT_EQ(engine.ActiveScene().rootCount(), 0);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

TEST_F(ContentTest, TheSplashLeadsToTheStageWhichWaitsForTheFirstTouch) {
  AppOptions options;
  ASSERT_TRUE(InstallGame(engine, options));
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 0);
  // Runs 5.5 seconds of game time, enough for the splash to finish and scene 2 to become active.
  engine.RunFor(5.5, kDt);
  ASSERT_EQ(engine.ActiveScene().buildIndex(), 2);
  ASSERT_TRUE(GameManager::instance);
  engine.Run(2, kDt);
  EXPECT_FALSE(GameManager::instance->isLevelActive) << "nothing moves before the first touch";
  int started = 0;
  // The listener holds `started` by reference, and is added before the first tap so that the start
  // is counted.
  GameManager::instance->LevelStartedEvent.Add([&] { ++started; });

  testtouch::Finger finger(engine, kDt);
  finger.Tap({270, 480});
  EXPECT_TRUE(GameManager::instance->isLevelActive);
  finger.Tap({100, 100});  // a second touch does not start the session again
  EXPECT_EQ(started, 1);
  EXPECT_EQ(NamedEvents("event_analytics", "log_event", "session_start").size(), 1u);
}

TEST_F(ContentTest, ThePersistentPoolSurvivesARestartAndIsReused) {
  AppOptions options;
  ASSERT_TRUE(InstallGame(engine, options));
  engine.RunFor(5.5, kDt);
  ASSERT_TRUE(PoolingManager::instance);
  // Keeps a handle on the manager from before the restart, to tell the same object surviving from
  // a new one taking its place.
  Ref<PoolingManager> pools = PoolingManager::instance;
  GameManager::instance->RestartStage();
  // The restart is followed by a step because the checks below need the new stage to be loaded.
  engine.Step(kDt);
  EXPECT_TRUE(pools) << "the persistent pooling manager outlives the stage";
  EXPECT_EQ(PoolingManager::instance.Get(), pools.Get()) << "the new stage's copy removed itself";
}
