// Hostile game content: each size, count, duration, speed and price past its bound is refused at
// load with one line naming the file and the field, and the refused file builds nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "game/GameSetup.h"
#include "game/util/Pool.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One scene object with the given components, written as the file "scenes/deck.json".
std::string Deck(const std::string& components) {
  // The literal closes the component list, the object, the object list and the file, so the
  // argument is the inside of a JSON array: one component object, or several with commas between
  // them. The text goes in unchecked, so a slip in it would make a broken file instead of a bad
  // value.
  return R"({"objects": [{"name": "Deck", "components": [)" + components + "]}]}";
}

// Stand-in content for the captain's tables that passes, so a case can break one table alone.
std::string Captain(const std::string& moveSpeed) {
  // The argument is spliced in as raw JSON and must be a whole array, such as "[]" or "[5, -2,
  // 6]". The other three tables are filled with passing values because the refusal test accepts
  // exactly one error per file.
  return R"({"type": "CaptainUpgradeController", "MoveSpeed": )" + moveSpeed +
         R"(, "StackAmount": [5, 5, 6], "fishes": [2, 3, 4], "meals": [3, 4, 5], "barrels": [3, 4, 5]})";
}

// Gives each test a content root of its own under the temp directory and registries that know both
// engine and game types. A test hands Load a set of files as text, gets back the result and the
// context, and reads the errors from that context.
class ContentBoundsTest : public gametest::GameFixture {
 protected:
  ContentBoundsTest() {
    // The clock stamp joined to the test's name keeps a run away from files that an earlier or
    // parallel run left in the temp directory.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ =
        std::filesystem::temp_directory_path() / ("broadside_bounds_" + test + "_" + std::to_string(stamp));
    // Content finds its component and asset types by name, so engine and game types must both be
    // registered before the first load. Otherwise a case could be refused for an unknown type and
    // not for its value.
    RegisterEngineComponents(components_);
    game::RegisterGameComponents(components_);
    RegisterEngineAssets(assets_);
    game::RegisterGameAssets(assets_);
  }
  ~ContentBoundsTest() override {
    // The error_code overload reports a failed removal through ec and does not throw for it. An
    // exception leaving a destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Writes `files` under a content root of their own (the loader keeps each file it has read) and
  // loads the scene of the set.
  bool Load(const std::string& name, const Files& files, LoadContext** ctxOut) {
    // The name becomes a directory, so within one test each call needs a different name that is
    // also valid as a path.
    const std::filesystem::path dir = root_ / name;
    for (const auto& [path, text] : files) {
      // An ofstream does not create missing directories, and the paths carry one, as in
      // "pools/huge.json".
      std::filesystem::create_directories((dir / path).parent_path());
      // The stream is a temporary that closes at the end of this statement, so the text is on disk
      // before the loader opens the file.
      std::ofstream(dir / path) << text;
    }
    // Each context is held by pointer, so the address handed out through ctxOut stays good when
    // the vector grows on a later call.
    contexts_.push_back(std::make_unique<LoadContext>(dir.string(), components_, &assets_));
    *ctxOut = contexts_.back().get();
    // The scene path is fixed, so each set of files must contain "scenes/deck.json"; the other
    // files count only through what it refers to.
    return LoadScene("scenes/deck.json", engine.ActiveScene(), **ctxOut);
  }

  std::filesystem::path root_;
  ComponentRegistry components_;
  AssetRegistry assets_;
  // Declared after the registries and so destroyed before them, since each context is built on a
  // reference to one and a pointer to the other.
  std::vector<std::unique_ptr<LoadContext>> contexts_;
};

// One refused set of files. The name serves as the trace label and as the directory of the set, so
// it must be unique among the cases.
struct Hostile {
  const char* name;
  Files files;
  // The one error line's place: file, object, component and field.
  std::string where;
  // A part of its reason.
  std::string why;
};

TEST_F(ContentBoundsTest, EachValuePastItsBoundIsRefusedWithOneLineAndBuildsNothing) {
  // Valid by itself, with one cost of 50, so in the override case the empty list in the scene is
  // the only thing to refuse.
  const std::string prefab =
      R"({"objects": [{"name": "Pad", "components": [{"type": "UpgradeAreaController", "upgradeCosts": [50]}]}]})";
  // Each row breaks one value. A bad pool recipe is reported at the scene field that refers to it,
  // so `where` names poolRecipes[0] while `why` names the recipe's file and field. Some bounds
  // depend on a neighbour: 8 starting copies make a cap of 4 too low, and a randomization of 6 on
  // a travelTime of 6 is refused because it must stay below it, while 1 on 9 passes, hence
  // timers[1].
  const std::vector<Hostile> cases = {
      {"pool_of_a_billion",
       {{"pools/huge.json",
         R"({"type": "PoolRecipe", "startingPoolSize": 1000000000, "poolType": "Dynamic"})"},
        {"scenes/deck.json",
         Deck(R"({"type": "PoolingManager", "poolRecipes": [{"asset": "pools/huge.json"}]})")}},
       "scenes/deck.json: Deck: PoolingManager.poolRecipes[0]",
       "pools/huge.json: startingPoolSize must be at most 4096, got 1000000000"},
      {"negative_pool",
       {{"pools/minus.json", R"({"type": "PoolRecipe", "startingPoolSize": -1})"},
        {"scenes/deck.json",
         Deck(R"({"type": "PoolingManager", "poolRecipes": [{"asset": "pools/minus.json"}]})")}},
       "scenes/deck.json: Deck: PoolingManager.poolRecipes[0]",
       "startingPoolSize must be at least 0"},
      {"cap_below_the_starting_copies",
       {{"pools/capped.json", R"({"type": "PoolRecipe", "startingPoolSize": 8, "maxPoolSize": 4})"},
        {"scenes/deck.json",
         Deck(R"({"type": "PoolingManager", "poolRecipes": [{"asset": "pools/capped.json"}]})")}},
       "scenes/deck.json: Deck: PoolingManager.poolRecipes[0]",
       "pools/capped.json: maxPoolSize must be at least 8, got 4"},
      {"negative_lifetime",
       {{"pools/ageless.json", R"({"type": "PoolRecipe", "startingPoolSize": 1, "lifetime": -2})"},
        {"scenes/deck.json",
         Deck(R"({"type": "PoolingManager", "poolRecipes": [{"asset": "pools/ageless.json"}]})")}},
       "scenes/deck.json: Deck: PoolingManager.poolRecipes[0]",
       "pools/ageless.json: lifetime"},
      {"empty_area_costs",
       {{"scenes/deck.json", Deck(R"({"type": "UpgradeAreaController", "upgradeCosts": []})")}},
       "scenes/deck.json: Deck: UpgradeAreaController.upgradeCosts",
       "empty table"},
      {"empty_costs_in_an_override",
       {{"prefabs/pad.json", prefab},
        {"scenes/deck.json",
         R"({"objects": [{"name": "Deck", "prefab": "prefabs/pad.json",
             "overrides": {"UpgradeAreaController": {"upgradeCosts": []}}}]})"}},
       "scenes/deck.json: Deck: UpgradeAreaController.upgradeCosts",
       "empty table"},
      {"empty_button_costs",
       {{"scenes/deck.json", Deck(R"({"type": "UpgradeButton", "costs": []})")}},
       "scenes/deck.json: Deck: UpgradeButton.costs",
       "empty table"},
      {"empty_captain_table",
       {{"scenes/deck.json", Deck(Captain("[]"))}},
       "scenes/deck.json: Deck: CaptainUpgradeController.MoveSpeed",
       "empty table"},
      {"negative_duration",
       {{"scenes/deck.json", Deck(R"({"type": "PlayerController", "seaJumpDuration": -0.5})")}},
       "scenes/deck.json: Deck: PlayerController.seaJumpDuration",
       "above 0 seconds, got -0.5"},
      {"year_long_cooldown",
       {{"scenes/deck.json",
         Deck(R"({"type": "UpgradeAreaController", "upgradeCosts": [5], "spendCooldown": 3e7})")}},
       "scenes/deck.json: Deck: UpgradeAreaController.spendCooldown",
       "from 0 to 3600 seconds"},
      {"huge_speed",
       {{"scenes/deck.json", Deck(R"({"type": "AgentMover", "movementSpeed": 1e30})")}},
       "scenes/deck.json: Deck: AgentMover.movementSpeed",
       "must be at most 10000, got 1e+30"},
      {"negative_speed_in_a_table",
       {{"scenes/deck.json", Deck(Captain("[5, -2, 6]"))}},
       "scenes/deck.json: Deck: CaptainUpgradeController.MoveSpeed[1]",
       "must be at least 0, got -2"},
      {"stack_past_its_bound",
       {{"scenes/deck.json", Deck(R"({"type": "StackController", "elementLimit": 100000})")}},
       "scenes/deck.json: Deck: StackController.elementLimit",
       "must be at most 64, got 100000"},
      {"negative_ball_count",
       {{"scenes/deck.json", Deck(R"({"type": "StorageBallSource", "maxBallCount": -4})")}},
       "scenes/deck.json: Deck: StorageBallSource.maxBallCount",
       "must be at least 0, got -4"},
      {"segment_that_may_last_no_time",
       {{"scenes/deck.json",
         Deck(R"({"type": "VoyageSegmentController", "timers": [{"travelTime": 9, "randomization": 1},
                  {"travelTime": 6, "randomization": 6}]})")}},
       "scenes/deck.json: Deck: VoyageSegmentController.timers[1].randomization",
       "below the segment's travelTime"},
      {"trade_past_any_counter",
       {{"scenes/deck.json",
         Deck(R"({"type": "TradeAreaController", "doubloonValue": 5000000, "tradeGoodsValue": 10})")}},
       "scenes/deck.json: Deck: TradeAreaController.doubloonValue",
       "must be at most 1000000, got 5000000"},
      {"fog_of_no_depth",
       {{"scenes/deck.json", Deck(R"({"type": "AmbianceManager", "linearFogDepth": 0})")}},
       "scenes/deck.json: Deck: AmbianceManager.linearFogDepth",
       "must be at least 0.001, got 0"},
      {"spawner_that_spawns_every_frame",
       {{"scenes/deck.json", Deck(R"({"type": "CollectibleSpawner", "minSpawn": 0, "maxSpawn": 2})")}},
       "scenes/deck.json: Deck: CollectibleSpawner.minSpawn",
       "above 0 seconds"},
  };
  for (const Hostile& c : cases) {
    // The cases share the same assertions, so a failure needs the case's name to show which row it
    // came from.
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the count below sees only the lines of this load.
    LogCapture log;
    // Taken before each load because the scene is shared by all cases and a prefab template from
    // an earlier one may still be counted. The checks compare against these numbers, not against
    // zero.
    const size_t objects = engine.ObjectCount();
    const int roots = engine.ActiveScene().rootCount();
    LoadContext* ctx = nullptr;
    EXPECT_FALSE(Load(c.name, c.files, &ctx));
    // Fatal, because errors[0] is read next. The message tests for an empty list first, since
    // back() on an empty vector is undefined.
    ASSERT_EQ(ctx->errors.size(), 1u) << (ctx->errors.empty() ? "" : ctx->errors.back());
    const std::string& line = ctx->errors[0];
    // The loader prefixes the content root, so the full start of a line is the case's directory,
    // then for example "/scenes/deck.json: Deck: AmbianceManager.linearFogDepth: ".
    const std::string where = (root_ / c.name).string() + "/" + c.where + ": ";
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // starts-with test.
    EXPECT_EQ(line.rfind(where, 0), 0u) << line;
    EXPECT_NE(line.find(c.why), std::string::npos) << line;
    EXPECT_EQ(log.Count(c.where), 1) << "the refusal is logged once";
    EXPECT_EQ(engine.ActiveScene().rootCount(), roots) << "a refused file builds nothing";
    // A prefab the scene names is a good file of its own: its template stays loaded.
    if (!c.files.front().first.starts_with("prefabs/")) {
      // Only the first file of the set is looked at to decide this, so a case that uses a prefab
      // must list the prefab first.
      EXPECT_EQ(engine.ObjectCount(), objects) << "a refused file builds nothing";
    }
  }
}

TEST_F(ContentBoundsTest, ATableLongerThanTheTopLevelIsRefusedOnceNotPerEntry) {
  std::string costs = "1";
  // The string already holds one entry, so counting from 1 adds 999 more and makes 1000. Each cost
  // is a plain 1, which leaves the length as the only fault.
  for (int i = 1; i < 1000; ++i) costs += ", 1";
  LoadContext* ctx = nullptr;
  EXPECT_FALSE(Load("long_table",
                    {{"scenes/deck.json", Deck(R"({"type": "UpgradeButton", "costs": [)" + costs + "]}")}},
                    &ctx));
  // 900 entries lie past the limit of 100, yet a single error is expected for the table.
  ASSERT_EQ(ctx->errors.size(), 1u);
  EXPECT_NE(ctx->errors[0].find("UpgradeButton.costs: has 1000 levels, more than the 100"), std::string::npos)
      << ctx->errors[0];
}

TEST_F(ContentBoundsTest, ValuesAtTheirBoundsLoadAndAnOverrideKeepsThePrefabsTable) {
  // Values sit on their limits: 64 elements, 3600 seconds, a speed of 10000 and a rotation speed
  // of 0, with 5.9 just under a travelTime of 6. The override sets only saveName, so the cost
  // table must come from the prefab; if it were taken as empty, the load would fail as in the
  // override case above.
  const Files files = {
      {"prefabs/pad.json",
       R"({"objects": [{"name": "Pad", "components": [{"type": "UpgradeAreaController", "upgradeCosts": [50]}]}]})"},
      {"prefabs/copy.json",
       R"({"objects": [{"name": "Copy", "components": [{"type": "StandardPoolable"}]}]})"},
      {"pools/full.json",
       R"({"type": "PoolRecipe", "startingPoolSize": 3, "poolablePrefab": {"prefab": "prefabs/copy.json"}})"},
      {"scenes/deck.json", R"({"objects": [
         {"name": "Pad", "prefab": "prefabs/pad.json", "overrides": {"UpgradeAreaController": {"saveName": "Bow"}}},
         {"name": "Pools", "components": [{"type": "PoolingManager", "poolRecipes": [{"asset": "pools/full.json"}]}]},
         {"name": "Deck", "components": [
           {"type": "StackController", "elementLimit": 64},
           {"type": "PlayerController", "seaJumpDuration": 3600},
           {"type": "AgentMover", "movementSpeed": 10000, "rotationSpeed": 0},
           {"type": "VoyageSegmentController", "timers": [{"travelTime": 6, "randomization": 5.9}]}]}]})"}};
  LoadContext* ctx = nullptr;
  ASSERT_TRUE(Load("at_bounds", files, &ctx)) << (ctx->errors.empty() ? "" : ctx->errors.back());
  EXPECT_TRUE(ctx->errors.empty());
  ASSERT_TRUE(game::PoolingManager::instance);
  // Asked of the same context that loaded the scene, so the recipe is the one already read for the
  // manager. The cast gives null if the asset is of another type.
  const auto* recipe = dynamic_cast<const game::PoolRecipe*>(
      LoadAsset("pools/full.json", *ctx, RefTypeOf<game::PoolRecipe>()));
  ASSERT_NE(recipe, nullptr);
  const game::Pool* pool = game::PoolingManager::instance->GetPool(*recipe);
  ASSERT_NE(pool, nullptr);
  // Matches the startingPoolSize of 3 in pools/full.json, with nothing taken from the pool yet.
  EXPECT_EQ(pool->queue.size(), 3u) << "the starting copies wait idle in the pool";
}

}  // namespace
