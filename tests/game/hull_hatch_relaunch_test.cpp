// The hull hatches across launches of the game program: the bot buys them in its first days, and a
// second launch on the same save folder comes up with them open, their leaves folded back and their
// obstacles gone from the walkable deck.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/game/GameProcess.h"
#include "tests/game/SaveFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDoor = "World/Sway/PlayerShip/Sloop/HullDoor";

// The stored integer of a key in a progress file's rows; -1 when absent.
int StoredInt(const std::map<std::string, std::string>& keys, const std::string& key) {
  const auto it = keys.find(key);
  if (it == keys.end()) return -1;
  const std::string& row = it->second;
  const size_t from = row.find('|') + 1;
  return std::stoi(row.substr(from, row.find('|', from) - from));
}

// The line a state dump gives an object: "path active (position) (rotation)".
std::string StateLine(const std::string& dump, const std::string& path) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(path + " ", 0) == 0) return line.substr(path.size() + 1);
  return {};
}

class HullHatchRelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "broadside_hatch_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    save = dir / "save";
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> Env() const {
    return {"XDG_DATA_HOME=" + (dir / "xdg").string(), "HOME=" + dir.string()};
  }

  fs::path dir, save;
};

TEST_F(HullHatchRelaunchTest, HatchesBoughtInAnEarlierLaunchAreOpenWhenTheGameComesUpAgain) {
  {
    gametest::GameProcess bot({"--headless", "--bot", "--days", "3", "--seed", "7", "--save-dir",
                               save.string(), "--report", (dir / "days.csv").string()},
                              Env());
    ASSERT_EQ(bot.Wait(), 0) << bot.log();
  }
  ASSERT_EQ(StoredInt(gametest::StoredKeys(save / "progress.db"), "Sloop_HullDoor_currentLevel"), 1)
      << "the bot bought the hatches";

  const fs::path dump = dir / "state.txt";
  {
    gametest::GameProcess again(
        {"--headless", "--save-dir", save.string(), "--frames", "400", "--state-out", dump.string()}, Env());
    ASSERT_EQ(again.Wait(), 0) << again.log();
  }
  const std::string state = gametest::ReadFile(dump);
  const std::string obstacle = StateLine(state, std::string(kDoor) + "/Obstacle");
  ASSERT_FALSE(obstacle.empty()) << "no hatches in the stage";
  EXPECT_EQ(obstacle.substr(0, 2), "0 ") << "the obstacle is off: " << obstacle;
  const std::string leaf = StateLine(state, std::string(kDoor) + "/LeftLeaf");
  ASSERT_FALSE(leaf.empty());
  EXPECT_EQ(leaf.find("(1.00000 0.00000 0.00000"), std::string::npos) << "the leaf has turned open: " << leaf;
}

}  // namespace
