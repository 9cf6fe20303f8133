// Hostile settings files (tests/data/fuzz/store) that stalled, failed or mixed up the store fuzzer's
// open, save and reopen: each is a file of the store's own layout that someone changed by hand.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class StoreHostileFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "store_hostile_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "progress.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Plant(const std::string& file) {
    fs::copy_file(fs::path(BROADSIDE_TEST_DATA_DIR) / "fuzz" / "store" / file, path_);
  }
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with("progress.db.corrupt-")) found.push_back(entry.path());
    return found;
  }

  fs::path dir_;
  std::string path_;
};

struct HostileFile {
  const char* name;
  const char* file;
};

class StorePlantedTrigger : public StoreHostileFileTest, public testing::WithParamInterface<HostileFile> {};

// A trigger in the file (one that never ends, one that aborts every update) must not run: the store
// keeps the file's values, and a save of a changed and a new key finishes and comes back on reopen.
TEST_P(StorePlantedTrigger, NeitherStallsNorRefusesASave) {
  Plant(GetParam().file);
  auto store = SqliteStore::Open(path_);
  ASSERT_TRUE(store->Persistent());
  EXPECT_EQ(store->GetInt("vm_voyageIndex"), 4);
  store->SetInt("vm_voyageIndex", 5);
  store->SetString("captain", "Ada");
  store->Save();
  EXPECT_FALSE(store->Dirty()) << "the save failed";
  store.reset();

  store = SqliteStore::Open(path_);
  EXPECT_EQ(store->GetInt("vm_voyageIndex"), 5);
  EXPECT_EQ(store->GetString("captain"), "Ada");
  EXPECT_TRUE(MovedAside().empty());
}

INSTANTIATE_TEST_SUITE_P(Fuzz, StorePlantedTrigger,
                         testing::Values(HostileFile{"Endless", "endless_trigger.db"},
                                         HostileFile{"Refusing", "refusing_trigger.db"}),
                         [](const testing::TestParamInfo<HostileFile>& p) {
                           return std::string(p.param.name);
                         });

// Keys that compare without case would let a save of "fuzz.int" overwrite "FUZZ.INT": the file is
// refused as a foreign layout (moved aside, one line), and the fresh store keeps the two apart.
TEST_F(StoreHostileFileTest, KeysComparedWithoutCaseAreAForeignLayout) {
  Plant("nocase_keys.db");
  LogCapture log;
  auto store = SqliteStore::Open(path_);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("keys compare as NOCASE"), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find(path_), std::string::npos) << log.Lines()[0];
  EXPECT_EQ(MovedAside().size(), 1u);
  EXPECT_FALSE(store->HasKey("FUZZ.INT"));

  store->SetInt("FUZZ.INT", 4);
  store->SetInt("fuzz.int", 8);
  store->Save();
  store.reset();
  store = SqliteStore::Open(path_);
  EXPECT_EQ(store->GetInt("FUZZ.INT"), 4);
  EXPECT_EQ(store->GetInt("fuzz.int"), 8);
}

}  // namespace
}  // namespace engine
