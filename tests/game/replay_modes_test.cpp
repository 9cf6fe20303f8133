// One recording plays the same game however the frames are drawn. A player's first island is played
// here by touch (set sail, walk to the rail, dive, walk to the treasure, dig, claim) with the finger
// recorder on; the game program then replays that recording headless and offscreen for a screenshot,
// and both runs must apply the same finger events on the same frames, store the same keys and end in
// the same state.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/FingerRecording.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "game/activities/TreasureCrossController.h"
#include "game/economy/ResourceManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "tests/game/GameProcess.h"
#include "tests/game/SaveFolder.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

using gametest::ReadFile;
using gametest::StoredKeys;

// Runs the game program with `args` and the offscreen video driver; its exit code, its log kept in `log`.
int RunGame(const std::vector<std::string>& args, const fs::path& log) {
  gametest::GameProcess game(args);
  const int code = game.Wait();
  std::ofstream(log, std::ios::binary) << game.log();
  return code;
}

class ReplayModesTest : public gametest::StageFixture {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("broadside_replay_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

}  // namespace

TEST_F(ReplayModesTest, TheFirstIslandPlayedByTouchReplaysAlikeHeadlessAndOffscreen) {
  // Played here as the game program plays: its default seed, a recorder on the finger list.
  Random::InitState(Random::kDefaultSeed);
  const fs::path recording = dir / "first-island.txt";
  InputModule::Current().SetRecorder(FingerRecorder::Open(recording.string()));
  Launch();
  ASSERT_TRUE(StepUntilMoored());
  TapSail();
  ASSERT_TRUE(StepUntil(State::Plundering, 120));
  engine.RunFor(2.0, kDt);
  const PlunderVoyage* island = PlayerShipManager::instance->activePlunder.Get();
  ASSERT_NE(island, nullptr);
  ASSERT_TRUE(WalkTo(Ship().Find(island->hasIslandOnLeft ? "DivePort" : "DiveStarboard")->position()));
  engine.RunFor(0.5, kDt);
  TapPrompt(Kind::Dive);
  engine.RunFor(1.5, kDt);
  ASSERT_TRUE(PlayerController::instance->onPlunder) << "over the side";
  auto* cross = island->clonedHolder->transform()
                    .Find("TreasureCross")
                    ->gameObject()
                    .GetComponent<TreasureCrossController>();
  ASSERT_TRUE(WalkTo(cross->transform().position(), 0.5f, 30));
  engine.RunFor(0.5, kDt);
  TapPrompt(Kind::Dig);
  engine.RunFor(TreasureCrossController::kDigSeconds + TreasureCrossController::kChestRiseSeconds + 0.5, kDt);
  ASSERT_TRUE(cross->chestSpawned);
  Tap(cross->regularClaimButton->gameObject());
  engine.RunFor(4.0, kDt);
  ASSERT_TRUE(cross->treasureTaken);
  const int doubloons =
      ResourceManager::instance->GetController(ResourceController::ResourceType::Doubloon)->GetResource();
  EXPECT_GE(doubloons, 125) << "the claim landed";
  InputModule::Current().SetRecorder(nullptr);
  const std::string seconds = std::to_string(engine.time().unscaledTime);

  struct Mode {
    const char* name;
    std::vector<std::string> args;
  };
  const Mode modes[] = {{"headless", {"--headless", "--seconds", seconds}},
                        {"offscreen", {"--screenshot", (dir / "shot.png").string(), "--at", seconds}}};
  std::map<std::string, std::string> states, applied;
  std::map<std::string, std::map<std::string, std::string>> keys;
  for (const Mode& mode : modes) {
    const fs::path save = dir / mode.name;
    std::vector<std::string> args = mode.args;
    for (const std::string& a :
         std::vector<std::string>{"--save-dir", save.string(), "--replay", recording.string(), "--record",
                                  (dir / (std::string(mode.name) + "-applied.txt")).string(), "--state-out",
                                  (dir / (std::string(mode.name) + "-state.txt")).string()})
      args.push_back(a);
    ASSERT_EQ(RunGame(args, dir / (std::string(mode.name) + ".log")), 0)
        << mode.name << ":\n"
        << ReadFile(dir / (std::string(mode.name) + ".log"));
    states[mode.name] = ReadFile(dir / (std::string(mode.name) + "-state.txt"));
    applied[mode.name] = ReadFile(dir / (std::string(mode.name) + "-applied.txt"));
    keys[mode.name] = StoredKeys(save / "progress.db");
  }

  EXPECT_EQ(applied["headless"], ReadFile(recording)) << "every finger event on the frame it was recorded";
  EXPECT_EQ(applied["offscreen"], applied["headless"]);
  EXPECT_FALSE(states["headless"].empty());
  EXPECT_EQ(states["offscreen"], states["headless"]);
  EXPECT_EQ(keys["offscreen"], keys["headless"]);
  ASSERT_TRUE(keys["headless"].count("n_Doubloon_count"));
  // The row is the value's type tag, then the integer: the counter the touch play ended with.
  EXPECT_EQ(keys["headless"]["n_Doubloon_count"].rfind("1|" + std::to_string(doubloons) + "|", 0), 0u)
      << "the replay dug up the same treasure: " << keys["headless"]["n_Doubloon_count"];
}
