// Stored numbers as a damaged or foreign save may hold them, planted raw into a SQLite save: the
// doubloon counter, the day count and an upgrade area's level each load clamped into their range or,
// when the value cannot be read as a number at all, read their default while the row is set aside
// in kv_rejected. Each gives exactly one line, and nothing not understood is overwritten.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SqliteStore.h"
#include "game/core/StoredNumber.h"
#include "game/economy/ResourceController.h"
#include "game/ship/ShipController.h"
#include "game/ship/VoyageManager.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

constexpr const char* kDoubloonKey = "n_Doubloon_count";
constexpr const char* kDayKey = "vm_cumulativeVoyages";
constexpr const char* kLevelKey = "Sloop_Pad_currentLevel";
constexpr const char* kNeededKey = "Sloop_Pad_resourceNeeded";
// Differs from all the stored values below, so a counter that fell back to its scene value can be
// recognised.
constexpr int kSceneDoubloons = 25;
const std::vector<int> kAreaCosts = {5, 20};  // level 2 is the top one

// What one owner should end up with, and whether its key should appear in exactly one log line.
struct Loaded {
  int value;
  bool logged;
};

// One damaged row and its outcome. The same row is planted under all three keys, so `setAside`
// holds for all of them, while the value each owner loads depends on its own range or default.
struct StoredCase {
  const char* name;
  // The row's columns as SQL literals.
  const char* type;
  // These texts are pasted into the SQL as they stand, so a string value has to bring its own
  // quotes, as 'plenty' does.
  const char* ival;
  const char* fval;
  const char* sval;
  bool setAside;
  Loaded doubloons, day, level;
};

void PrintTo(const StoredCase& c, std::ostream* os) {
  *os << c.name;
}

// Gives the first column of the first row as text, "NULL" for a null value and an empty string
// when there is no row. The text is copied out before the statement is finalized, because the
// pointer dies with it.
std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  std::string out;
  if (statement && sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    out = text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(statement);
  return out;
}

class StoredNumbersTest : public gametest::GameFixture, public ::testing::WithParamInterface<StoredCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "stored_numbers_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the real directory
    // name can be read only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "progress.db").string();
  }
  void TearDown() override {
    // Prefs holds a plain pointer to the store, so it is unbound before the store is destroyed;
    // the directory goes last, once the database is closed.
    Prefs::Bind(nullptr);
    sqlite_.reset();
    fs::remove_all(dir_);
  }

  // Works through a connection of its own, past the store's checks, which is how values the store
  // would not write get into the file. The tests call it only while the store is closed.
  void Exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  std::string Query(const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    std::string out = QueryText(db, sql);
    sqlite3_close(db);
    return out;
  }
  // Rows of `table` under `key` holding exactly the case's columns, type for type.
  int RowsHolding(const char* table, const char* key) {
    const StoredCase& c = GetParam();
    // IS is used because NULL = NULL is not true in SQL and would miss the null columns. The
    // typeof comparison is needed as well, since SQLite takes 1 and 1.0 as equal and a converted
    // value would pass for the original.
    auto same = [](const char* column, const char* value) {
      return std::string(" AND ") + column + " IS " + value + " AND typeof(" + column + ") = typeof(" +
             value + ")";
    };
    // An aggregate count returns one row even when nothing matches, so there is a number to parse.
    return std::stoi(Query(std::string("SELECT count(*) FROM ") + table + " WHERE key = '" + key + "'" +
                           same("type", c.type) + same("ival", c.ival) + same("fval", c.fval) +
                           same("sval", c.sval)));
  }

  void OpenStore() {
    // The fixture owns the store and Prefs only borrows it, so each OpenStore must be matched by
    // CloseStore or TearDown.
    sqlite_ = SqliteStore::Open(path_);
    Prefs::Bind(sqlite_.get());
  }
  void CloseStore() {
    Prefs::Bind(nullptr);
    sqlite_.reset();
  }

  fs::path dir_;
  std::string path_;
  std::unique_ptr<SqliteStore> sqlite_;
};

TEST_P(StoredNumbersTest, EachOwnerLoadsItClampedOrSetAsideWithOneLine) {
  const StoredCase& c = GetParam();
  SqliteStore::Open(path_).reset();  // the store's own tables
  for (const char* key : {kDoubloonKey, kDayKey, kLevelKey}) {
    Exec(std::string("INSERT INTO kv VALUES('") + key + "', " + c.type + ", " + c.ival + ", " + c.fval +
         ", " + c.sval + ")");
  }
  // What the area owes beside its level fits the level it loads, so only the level is in question.
  const int owed = c.level.value == static_cast<int>(kAreaCosts.size()) ? 0 : kAreaCosts[0];
  // An area at level 0 owes its first cost of 5, and one at the top level owes nothing. A mismatch
  // here could bring a log line of its own and upset the count.
  Exec(std::string("INSERT INTO kv VALUES('") + kNeededKey + "', 1, " + std::to_string(owed) +
       ", NULL, NULL)");

  // Capturing starts before the store is opened, so lines from the opening and from the owners'
  // loading are both counted.
  LogCapture log;
  OpenStore();
  GameObject* counterGo = GameObject::Create("Doubloons");
  // The counter is kept inactive until its type and scene count are set, because the type decides
  // which key it loads when it wakes.
  counterGo->SetActive(false);
  auto* counter = counterGo->AddComponent<game::ResourceController>();
  counter->resourceType = game::ResourceController::ResourceType::Doubloon;
  counter->resourceCount = kSceneDoubloons;
  counterGo->SetActive(true);

  auto* voyages = GameObject::Create("Voyages")->AddComponent<game::VoyageManager>();

  // The area's key is built from the ship's type and its own save name, so the pad must hang under
  // a sloop and be named before it is activated.
  GameObject* shipGo = GameObject::Create("Sloop");
  shipGo->AddComponent<game::ShipController>()->shipType = game::ShipType::Sloop;
  GameObject* padGo = GameObject::Create("Pad", &shipGo->transform());
  padGo->SetActive(false);
  auto* area = padGo->AddComponent<game::UpgradeAreaController>();
  area->saveName = "Pad";
  area->upgradeCosts = kAreaCosts;
  padGo->SetActive(true);

  EXPECT_EQ(counter->GetResource(), c.doubloons.value);
  EXPECT_EQ(voyages->GetDay(), c.day.value);
  EXPECT_EQ(area->GetLevel(), c.level.value);
  EXPECT_EQ(area->GetNeededCost(), owed);
  EXPECT_EQ(log.Count(kDoubloonKey), c.doubloons.logged ? 1 : 0);
  EXPECT_EQ(log.Count(kDayKey), c.day.logged ? 1 : 0);
  EXPECT_EQ(log.Count(kLevelKey), c.level.logged ? 1 : 0);
  // The total must equal the expected lines together, so no owner may log something that doesn't
  // mention its key.
  EXPECT_EQ(log.Lines().size(), static_cast<size_t>(c.doubloons.logged) + c.day.logged + c.level.logged);

  engine.Run(4, kDt);  // the counter writes its scene value in place of one set aside; the frames save
  CloseStore();
  // The planted row must be in exactly one of the two tables, unchanged in every column. A clamped
  // number therefore stays in the save as it was, although the game runs with the clamped one.
  for (const char* key : {kDoubloonKey, kDayKey, kLevelKey}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(RowsHolding("kv_rejected", key), c.setAside ? 1 : 0);
    EXPECT_EQ(RowsHolding("kv", key), c.setAside ? 0 : 1) << "a clamped value is not written over";
  }
  // The row set aside left its key free, and the counter has since filled it with its scene value
  // of 25.
  if (c.setAside) {
    EXPECT_EQ(Query(std::string("SELECT ival FROM kv WHERE key = '") + kDoubloonKey + "'"),
              std::to_string(kSceneDoubloons));
  }

  // Opening the same file again must be quiet about these keys: a row already set aside is not
  // reported a second time.
  LogCapture reopened;
  OpenStore();
  for (const char* key : {kDoubloonKey, kDayKey, kLevelKey}) EXPECT_EQ(reopened.Count(key), 0) << key;
}

// The day is one more than the stored count. A stored INT_MAX thus fits the doubloons unchanged
// but is clamped and logged for the day, which could not go one higher.
constexpr int kMax = INT_MAX;
// Must stay equal to the number of entries in kAreaCosts.
constexpr int kTop = 2;

// The first four cases are whole numbers and get clamped where needed. The two powers of two need
// the full 64-bit value to be examined: cut to 32 bits, 2^40 would read as 0 and 2^31 as a
// negative number. The other cases are set aside even where a number could be made out, such as
// the text '12' or the 5 under an unknown type tag.
INSTANTIATE_TEST_SUITE_P(
    Stored, StoredNumbersTest,
    ::testing::Values(
        StoredCase{"TwoToTheForty",
                   "1",
                   "1099511627776",
                   "NULL",
                   "NULL",
                   false,
                   {kMax, true},
                   {kMax, true},
                   {kTop, true}},
        StoredCase{"TwoToTheThirtyOne",
                   "1",
                   "2147483648",
                   "NULL",
                   "NULL",
                   false,
                   {kMax, true},
                   {kMax, true},
                   {kTop, true}},
        StoredCase{"MinusOne", "1", "-1", "NULL", "NULL", false, {0, true}, {1, true}, {0, true}},
        StoredCase{
            "IntMax", "1", "2147483647", "NULL", "NULL", false, {kMax, false}, {kMax, true}, {kTop, true}},
        StoredCase{"Null", "1", "NULL", "NULL", "NULL", true, {kSceneDoubloons, true}, {1, true}, {0, true}},
        StoredCase{"TextInTheNumber",
                   "1",
                   "'plenty'",
                   "NULL",
                   "NULL",
                   true,
                   {kSceneDoubloons, true},
                   {1, true},
                   {0, true}},
        StoredCase{
            "AStringRow", "3", "NULL", "NULL", "'12'", true, {kSceneDoubloons, true}, {1, true}, {0, true}},
        StoredCase{
            "NaN", "2", "2143289344", "NULL", "NULL", true, {kSceneDoubloons, true}, {1, true}, {0, true}},
        StoredCase{
            "UnknownTypeTag", "7", "5", "NULL", "NULL", true, {kSceneDoubloons, true}, {1, true}, {0, true}}),
    [](const ::testing::TestParamInfo<StoredCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The flags kept as 0 or 1 (a coin found, the first interstitial seen, the tutorial's touch, the
// randomizers): any other number means neither, so it is set aside rather than guessed at.
using StoredFlagTest = gametest::GameFixture;

// The cases share one key, each overwriting what the last one left, so every round checks the
// store right after its own load.
TEST_F(StoredFlagTest, OnlyZeroOrOneIsReadAndAnythingElseIsSetAside) {
  const struct {
    const char* what;
    int stored;  // -2: a string
    bool read;
    bool setAside;
  } cases[] = {
      {"zero", 0, false, false}, {"one", 1, true, false},     {"seven", 7, false, true},
      {"minus one", -1, false, true}, {"a string", -2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The text stored is "1", which looks like a valid flag, to show that the row's type counts
    // and not only its content.
    if (c.stored == -2) {
      store.SetString("flag", "1");
    } else {
      store.SetInt("flag", c.stored);
    }
    LogCapture log;
    EXPECT_EQ(game::LoadStoredFlag("Owner", "flag"), c.read);
    // Setting aside takes the key out of the store, while a readable flag stays where it was.
    EXPECT_EQ(store.HasKey("flag"), !c.setAside);
    EXPECT_EQ(log.Count("'flag'"), c.setAside ? 1 : 0);
    // The line has to name the owner as well as the key, so that the log tells who met the bad
    // value.
    EXPECT_EQ(log.Count("Owner"), c.setAside ? 1 : 0);
  }
  LogCapture log;
  // The last case has been set aside already; deleting the key makes its absence certain whatever
  // the table above ends with.
  store.DeleteKey("flag");
  EXPECT_FALSE(game::LoadStoredFlag("Owner", "flag"));
  EXPECT_TRUE(log.Lines().empty()) << "an absent flag is simply not set";
}

}  // namespace
