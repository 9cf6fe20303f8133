// Settings files reduced from the store fuzzer's findings (tests/data/fuzz/store): each is a file of the
// store's own layout that someone changed by hand, and the store must keep working on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/store/SqliteStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct HostileFile {
  const char* name;
  const char* file;
};

class StoreHostileFile : public testing::TestWithParam<HostileFile> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "store_hostile_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "progress.db").string();
    fs::copy_file(fs::path(BROADSIDE_TEST_DATA_DIR) / "fuzz" / "store" / GetParam().file, path_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string path_;
};

// A trigger in the file (one that never ends, one that aborts every update) must not run: the store
// keeps the file's values, and a save of a changed and a new key finishes and comes back on reopen.
TEST_P(StoreHostileFile, PlantedTriggersNeitherStallNorRefuseASave) {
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
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << "the file was moved aside";
}

INSTANTIATE_TEST_SUITE_P(Fuzz, StoreHostileFile,
                         testing::Values(HostileFile{"EndlessTrigger", "endless_trigger.db"},
                                         HostileFile{"RefusingTrigger", "refusing_trigger.db"}),
                         [](const testing::TestParamInfo<HostileFile>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine
