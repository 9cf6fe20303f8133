/*
 * Exercises the settings stores through their public calls and, for the SQLite one, through what
 * lands on disk: raw SQL, WAL bytes and moved-aside files. The usual path is to open a store,
 * change it, save, destroy it and open the same path again, so that the values must come from the
 * file and not from memory. Foreign bytes or rows are planted before the Open under test, and a
 * LogCapture made before that Open counts the lines it logs. The last tests cover the static Prefs
 * calls, whose binding is shared by the whole process and has to be cleared after a test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, with no error. A caller for
// whom that matters has to check the size or the content.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, and closes it on return, so a store opened next sees all the bytes.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same size and seed give the same bytes on every run, so a failure on a garbage file can be
// repeated.
std::string Garbage(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator hardly vary: multiplier and
    // increment are both odd, so the lowest bit just flips at every step.
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Built in steps: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string.
std::string Numbered(std::string_view prefix, std::size_t n) {
  std::string key(prefix);
  key += std::to_string(n);
  return key;
}

// Reads four bytes with the highest first, as WAL headers store their fields: 00 00 10 00 gives
// 4096. The caller must make sure that at + 4 does not pass the end.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  auto b = [&](std::size_t i) {
    // Goes through unsigned char first, since plain char may be signed: 0xF0 would widen to
    // 0xFFFFFFF0 and its extra ones would spoil the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Counts committed transactions in a WAL file: every commit ends with a frame whose "database size after
// commit" field is non-zero. Frames from before the last WAL reset carry old salts and are not counted.
int WalCommits(const fs::path& wal) {
  const std::string bytes = ReadBytes(wal);
  // The WAL header takes 32 bytes, so a missing, empty or cut-off file counts as no commits.
  if (bytes.size() < 32) return 0;
  const std::size_t page_size = BigEndian32(bytes, 8);
  const std::uint32_t salt1 = BigEndian32(bytes, 16);
  const std::uint32_t salt2 = BigEndian32(bytes, 20);
  int commits = 0;
  // A frame is a 24-byte header and one page, so with 4096-byte pages the step is 4120. The bound
  // leaves out a last frame that was only partly written.
  for (std::size_t at = 32; at + 24 + page_size <= bytes.size(); at += 24 + page_size) {
    // The first frame with other salts ends the walk, since what follows it is also left over from
    // before the reset.
    if (BigEndian32(bytes, at + 8) != salt1 || BigEndian32(bytes, at + 12) != salt2) break;
    if (BigEndian32(bytes, at + 4) != 0) ++commits;
  }
  return commits;
}

// A raw connection to the file, for setting up foreign contents and for holding locks.
struct RawDb {
  // Uses EXPECT because an ASSERT returns from its function, which a constructor does not allow.
  // sqlite3_open creates a file that is not there, so tests can also start a foreign database this
  // way.
  explicit RawDb(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK); }
  // Closing also rolls back an open transaction and drops its locks. A null handle is a no-op, so
  // a test may close early if it then sets db to null. Statements must be finalized first, or the
  // close is refused.
  ~RawDb() { sqlite3_close(db); }
  // Runs several statements split by semicolons and stops at the first that fails. Just the result
  // code comes back, the error text is dropped.
  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
  sqlite3* db = nullptr;
};

// Gives a test its own directory, so that the file, its companions and anything moved aside can be
// counted without meeting another test's files.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "store_test_XXXXXX").string();
    // mkdtemp writes the unique letters over the XXXXXX in place, which is why the pattern is a
    // string of its own and is read back afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "prefs.db").string();
  }
  // Runs after the test body's own stores and connections are destroyed, so nothing in the
  // directory is still held open by them.
  void TearDown() override { fs::remove_all(dir_); }

  // Files in the temp dir whose name starts with the store's moved-aside prefix.
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().starts_with("prefs.db.corrupt-")) found.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting puts a name before the longer names that begin with
    // it, so the moved main file comes before its -shm and -wal, and callers can take element 0 as
    // the main file.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
  std::string path_;
};

// Behaviour every store shares, run against both implementations.
class StoreCacheTest : public StoreTest, public testing::WithParamInterface<const char*> {
 protected:
  // Any parameter other than "Memory" gives the SQLite store. Tests see just the KeyValueStore
  // interface, so whatever they check must hold for both.
  std::unique_ptr<KeyValueStore> Make() {
    if (std::string(GetParam()) == "Memory") return std::make_unique<MemoryStore>();
    return SqliteStore::Open(path_);
  }
};

TEST_P(StoreCacheTest, ReadsOfAbsentKeysAndOtherTypesReturnTheDefault) {
  auto store = Make();
  store->SetInt("int", 7);
  store->SetFloat("float", 2.5f);
  store->SetString("string", "seven");

  struct Row {
    const char* key;
    bool has;
    int as_int;
    float as_float;
    const char* as_string;
  };
  // Each key is read through all three getters, and just the one of its own type finds the value.
  // Numbers are not converted: "int" holds 7, yet GetFloat returns the default -1.5.
  const Row rows[] = {
      {"int", true, 7, -1.5f, "def"},
      {"float", true, -1, 2.5f, "def"},
      {"string", true, -1, -1.5f, "seven"},
      {"absent", false, -1, -1.5f, "def"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(store->HasKey(row.key), row.has);
    EXPECT_EQ(store->GetInt(row.key, -1), row.as_int);
    EXPECT_EQ(store->GetFloat(row.key, -1.5f), row.as_float);
    EXPECT_EQ(store->GetString(row.key, "def"), row.as_string);
  }
  EXPECT_EQ(store->GetInt("absent"), 0);
  EXPECT_EQ(store->GetFloat("absent"), 0.0f);
  EXPECT_EQ(store->GetString("absent"), "");
}

TEST_P(StoreCacheTest, WritingTheHeldValueLeavesTheStoreClean) {
  auto store = Make();
  EXPECT_FALSE(store->Dirty());
  store->SetInt("i", 3);
  // NaN is not equal to itself, so the second write of it below leaves the store clean only if
  // floats are compared in some other way than with ==.
  store->SetFloat("f", std::numeric_limits<float>::quiet_NaN());
  store->SetString("s", "abc");
  EXPECT_TRUE(store->Dirty());
  store->Save();
  EXPECT_FALSE(store->Dirty());

  store->SetInt("i", 3);
  store->SetFloat("f", std::numeric_limits<float>::quiet_NaN());
  store->SetString("s", "abc");
  // Deleting an absent key changes nothing, so it must not mark the store dirty.
  store->DeleteKey("never-set");
  EXPECT_FALSE(store->Dirty());

  // Same number, other type: the key changes type, so it must be written.
  store->SetFloat("i", 3.0f);
  EXPECT_TRUE(store->Dirty());
  EXPECT_EQ(store->GetInt("i", -1), -1);
  EXPECT_EQ(store->GetFloat("i"), 3.0f);
  store->Save();

  store->DeleteKey("s");
  EXPECT_TRUE(store->Dirty());
  EXPECT_FALSE(store->HasKey("s"));
  store->Save();
  store->DeleteKey("s");
  EXPECT_FALSE(store->Dirty());

  store->DeleteAll();
  EXPECT_TRUE(store->Dirty());
  EXPECT_FALSE(store->HasKey("i"));
  store->Save();
  // A wipe of a store that is already empty and saved counts as no change, unlike the one before
  // it.
  store->DeleteAll();
  EXPECT_FALSE(store->Dirty());
}

// Pending changes take effect in call order. The wipe comes after "k" was set anew, so "k" ends up
// absent, while "after", set later still, stays.
TEST_P(StoreCacheTest, DeleteThenSetAgainBeforeSaveKeepsTheNewValue) {
  auto store = Make();
  store->SetString("k", "old");
  store->Save();
  store->DeleteKey("k");
  store->SetInt("k", 5);
  store->DeleteAll();
  store->SetString("after", "x");
  store->Save();
  EXPECT_FALSE(store->HasKey("k"));
  EXPECT_EQ(store->GetString("after"), "x");
}

// The keys go in out of order and one is deleted again, so the expected text shows both the
// sorting and that a deleted key is gone even before a save has run.
TEST_P(StoreCacheTest, DescribeListsTheLiveKeysInKeyOrderWithTheirValues) {
  auto store = Make();
  store->SetInt("b_count", 7);
  store->SetFloat("a_zoom", 0.5f);
  store->SetString("c_name", "Sloop");
  store->SetInt("gone", 1);
  store->DeleteKey("gone");
  EXPECT_EQ(store->Describe(), "a_zoom = 0.5\nb_count = 7\nc_name = \"Sloop\"\n") << "before the save";
  store->Save();
  EXPECT_EQ(store->Describe(), "a_zoom = 0.5\nb_count = 7\nc_name = \"Sloop\"\n") << "after it";
  store->DeleteAll();
  EXPECT_EQ(store->Describe(), "");
}

INSTANTIATE_TEST_SUITE_P(Store, StoreCacheTest, testing::Values("Memory", "Sqlite"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                           return std::string(param_info.param);
                         });

// A save counts even when nothing has changed, so the clean one at the start and the one after the
// first change make two. Checkpoint also leaves the store clean but adds to its own count alone.
TEST(StoreMemory, CountsSavesAndCheckpointsApart) {
  MemoryStore store;
  store.Save();
  store.SetInt("a", 1);
  store.Save();
  EXPECT_FALSE(store.Dirty());
  store.SetInt("a", 2);
  store.Checkpoint();
  EXPECT_FALSE(store.Dirty());
  EXPECT_EQ(store.SaveCount(), 2);
  EXPECT_EQ(store.CheckpointCount(), 1);
  EXPECT_EQ(store.GetInt("a"), 2);
}

using StoreSqlite = StoreTest;

TEST_F(StoreSqlite, TypedValuesSurviveReopen) {
  // Values that a detour through decimal text or a loose comparison could change: 0.1f has no
  // exact binary form, -0.0f equals 0.0f, and NaN equals nothing.
  const float kFloats[] = {0.1f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  const int kInts[] = {0, -1, INT_MIN, INT_MAX};
  // The length 10 is given because a string built from the literal alone would end at the NUL and
  // hold just "nul". The same goes for the odd key in the next test.
  const std::string kStrings[] = {"", "plain", std::string("nul\0inside", 10), "\xF0\x9F\x9A\xA2 ahoy",
                                  std::string(100000, 'x')};
  {
    // The block destroys the store before the second Open, so the checks below read the file. No
    // log line may appear, since none of these values is unusual to the store.
    LogCapture log;
    auto store = SqliteStore::Open(path_);
    ASSERT_TRUE(store->Persistent());
    for (std::size_t i = 0; i < std::size(kFloats); ++i) store->SetFloat(Numbered("f", i), kFloats[i]);
    for (std::size_t i = 0; i < std::size(kInts); ++i) store->SetInt(Numbered("i", i), kInts[i]);
    for (std::size_t i = 0; i < std::size(kStrings); ++i) store->SetString(Numbered("s", i), kStrings[i]);
    store->Save();
    EXPECT_TRUE(log.Lines().empty());
  }
  auto store = SqliteStore::Open(path_);
  for (std::size_t i = 0; i < std::size(kFloats); ++i) {
    SCOPED_TRACE(i);
    // Compares the bits, because == would fail for an intact NaN and would accept 0.0f for -0.0f.
    // The default 1.0f is not among the values, so a lost key fails as well.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat(Numbered("f", i), 1.0f)),
              std::bit_cast<std::uint32_t>(kFloats[i]));
  }
  for (std::size_t i = 0; i < std::size(kInts); ++i) EXPECT_EQ(store->GetInt(Numbered("i", i), 1), kInts[i]);
  for (std::size_t i = 0; i < std::size(kStrings); ++i) {
    EXPECT_EQ(store->GetString(Numbered("s", i), "?"), kStrings[i]);
  }
  // Types survive too: an int read as float is still the default.
  EXPECT_EQ(store->GetFloat("i1", 9.0f), 9.0f);
  EXPECT_EQ(store->GetInt("s1", 9), 9);
}

TEST_F(StoreSqlite, InjectionShapedAndOddKeysAreJustKeys) {
  // Pasted into SQL text, these keys would end the quoted string early. The last two hold a NUL
  // byte and nothing at all, and must stay apart from the others like any key.
  const std::string kKeys[] = {"a'); DROP TABLE kv;--", "\"; DELETE FROM kv; --",
                               "key' OR '1'='1",        "%_*?",
                               std::string("k\0ey", 4), ""};
  {
    auto store = SqliteStore::Open(path_);
    for (std::size_t i = 0; i < std::size(kKeys); ++i) store->SetInt(kKeys[i], static_cast<int>(i) + 100);
    store->Save();
    // Built into a WHERE clause as text, this key would make the condition true for every row. The
    // count below shows that just one row went.
    store->DeleteKey("key' OR '1'='1");
    store->Save();
  }
  {
    RawDb raw(path_);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.db, "SELECT count(*) FROM kv", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // Six keys were written and one deleted, so five rows remain. If a key had dropped the table,
    // the prepare above would have failed already.
    EXPECT_EQ(sqlite3_column_int(count, 0), static_cast<int>(std::size(kKeys)) - 1);
    sqlite3_finalize(count);
  }
  auto store = SqliteStore::Open(path_);
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    SCOPED_TRACE(kKeys[i]);
    const bool deleted = kKeys[i] == "key' OR '1'='1";
    EXPECT_EQ(store->HasKey(kKeys[i]), !deleted);
    EXPECT_EQ(store->GetInt(kKeys[i], -1), deleted ? -1 : static_cast<int>(i) + 100);
  }
}

TEST_F(StoreSqlite, DeleteKeyAndDeleteAllPersist) {
  {
    auto store = SqliteStore::Open(path_);
    store->SetInt("keep", 1);
    store->SetInt("drop", 2);
    store->Save();
    store->DeleteKey("drop");
    store->Save();
  }
  {
    auto store = SqliteStore::Open(path_);
    EXPECT_TRUE(store->HasKey("keep"));
    EXPECT_FALSE(store->HasKey("drop"));
    // The wipe and the new key go out in one save. The wipe has to be applied first, or it would
    // take the new row with it.
    store->DeleteAll();
    store->SetString("fresh", "after wipe");
    store->Save();
  }
  auto store = SqliteStore::Open(path_);
  EXPECT_FALSE(store->HasKey("keep"));
  EXPECT_EQ(store->GetString("fresh"), "after wipe");
}

TEST_F(StoreSqlite, EachSaveIsOneTransactionAndACleanSaveWritesNothing) {
  const fs::path wal = path_ + "-wal";
  auto store = SqliteStore::Open(path_);
  for (int i = 0; i < 30; ++i) store->SetInt(Numbered("old", i), i);
  store->Save();
  // The first save and whatever Open itself committed are in this number, so the checks below look
  // at the difference. Counts can be compared only while the WAL is not restarted in between,
  // because WalCommits stops at old salts.
  const int before = WalCommits(wal);
  // Without a commit found here, a wrong path or an unreadable WAL could go unnoticed.
  ASSERT_GT(before, 0);

  for (int i = 0; i < 20; ++i)
    store->SetString(Numbered("key", i), std::string(50, static_cast<char>('a' + i)));
  store->DeleteKey("old3");
  store->SetFloat("old4", 4.5f);
  store->Save();
  // Twenty new strings, a delete and a change from int to float add exactly one commit.
  EXPECT_EQ(WalCommits(wal), before + 1);

  const std::string wal_bytes = ReadBytes(wal);
  store->Save();
  store->SetInt("old5", 5);  // unchanged
  store->Save();
  // Comparing the bytes is stricter than counting commits: it would also show frames that were
  // written but not committed.
  EXPECT_EQ(ReadBytes(wal), wal_bytes);

  store->DeleteAll();
  store->SetInt("survivor", 1);
  store->Save();
  EXPECT_EQ(WalCommits(wal), before + 2);
  store.reset();

  store = SqliteStore::Open(path_);
  EXPECT_EQ(store->GetInt("survivor"), 1);
  EXPECT_FALSE(store->HasKey("key0"));
  EXPECT_FALSE(store->HasKey("old4"));
}

TEST_F(StoreSqlite, TwentyChangedKeysAllArriveTogether) {
  {
    auto store = SqliteStore::Open(path_);
    // The values differ from key to key, so rows that got mixed up would show as well as rows that
    // got lost.
    for (int i = 0; i < 20; ++i) store->SetInt(Numbered("k", i), i * 11);
    store->Save();
  }
  auto store = SqliteStore::Open(path_);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(store->GetInt(Numbered("k", i), -1), i * 11) << i;
}

TEST_F(StoreSqlite, CheckpointSavesAndEmptiesTheWal) {
  auto store = SqliteStore::Open(path_);
  store->SetInt("level", 12);
  store->Checkpoint();
  EXPECT_FALSE(store->Dirty());
  // A WAL of zero length holds no frames, so the row read below through a second connection has to
  // come from the main file, although the store is still open.
  EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u);
  RawDb raw(path_);
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw.db, "SELECT ival FROM kv WHERE key = 'level'", -1, &read, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(read, 0), 12);
  sqlite3_finalize(read);
}

// The child saves in a loop and reports a number through the pipe only after that save has
// finished, and the parent kills it in the middle. What was reported must be in the file, and a
// half-done save must not show.
TEST_F(StoreSqlite, KilledWriterLosesNoReportedSave) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Opened after the fork, because an SQLite connection must not be carried from a parent into
    // its child.
    auto store = SqliteStore::Open(path_);
    for (int i = 1; i <= 1000000; ++i) {
      store->SetInt("n", i);
      store->SetString("s", std::to_string(i));
      store->SetInt("m", i);
      store->Save();
      // _exit ends the child without running the test framework's cleanup a second time. The codes
      // tell a failed save (2), a broken pipe (3) and a finished loop (0) apart in the status the
      // parent prints.
      if (store->Dirty()) _exit(2);
      if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
    }
    _exit(0);
  }
  // As long as the parent holds a write end, its read would block forever after an early death of
  // the child instead of returning 0.
  close(fds[1]);
  int reported = 0;
  int value = 0;
  while (reported < 200 && read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
    reported = value;
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(fds[0]);
  // Makes sure the child was still saving when the signal came. Had it ended by itself, the test
  // would prove nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended early, status " << status;
  ASSERT_EQ(reported, 200);

  LogCapture log;
  auto store = SqliteStore::Open(path_);
  ASSERT_TRUE(store->Persistent());
  const int n = store->GetInt("n");
  // The child keeps saving while the parent reads, so the file may be ahead of the 200 reported,
  // but not behind.
  EXPECT_GE(n, reported);
  // All three keys came from the same Save, so they can only be seen together.
  EXPECT_EQ(store->GetInt("m"), n);
  EXPECT_EQ(store->GetString("s"), std::to_string(n));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(MovedAside().empty());
}

// Runs one query and returns its first column of its first row as text ("" for none, "NULL" for NULL).
std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  std::string out;
  // After a failed prepare the statement is null. The step is then skipped, and finalizing null
  // does nothing.
  if (statement && sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    // The text belongs to the statement and is gone after finalize, so it is copied here first.
    out = text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(statement);
  return out;
}

// A save with the store's own tables and one row planted as other tools or older builds might leave it.
void PlantRow(const std::string& path, const std::string& key, const char* type, const char* ival,
              const char* fval, const char* sval) {
  // Opening and closing at once leaves a file with the store's tables and no connection to it.
  SqliteStore::Open(path).reset();
  RawDb raw(path);
  // The values go in as SQL literals, so text must bring its own quotes, as in "'lots'", while the
  // key is quoted here. OR REPLACE lets a loop plant the same key again.
  const std::string sql = "INSERT OR REPLACE INTO kv VALUES('" + key + "', " + type + ", " + ival + ", " +
                          fval + ", " + sval + ")";
  ASSERT_EQ(raw.Exec(sql.c_str()), SQLITE_OK) << sql;
}

// How many rows of `table` hold exactly the planted columns, type for type.
int RowsHolding(sqlite3* db, const char* table, const std::string& key, const char* type, const char* ival,
                const char* fval, const char* sval) {
  // IS matches NULL with NULL, which = does not. typeof is needed besides, because 5 and 5.0
  // compare equal although they are stored differently.
  auto same = [](const char* column, const char* value) {
    return std::string(" AND ") + column + " IS " + value + " AND typeof(" + column + ") = typeof(" + value +
           ")";
  };
  const std::string sql = std::string("SELECT count(*) FROM ") + table + " WHERE key = '" + key + "'" +
                          same("type", type) + same("ival", ival) + same("fval", fval) + same("sval", sval);
  return std::stoi(QueryText(db, sql));
}

TEST_F(StoreSqlite, WholeNumbersAreReadAtTheirFullWidthAndSaturateIntoAnInt) {
  // GetInt clamps what does not fit: 2147483648 is one above INT_MAX and reads as INT_MAX, and
  // -2147483649 reads as INT_MIN. Cutting off the high bits would turn the 40th power of two into
  // 0.
  const struct {
    const char* stored;
    std::int64_t full;
    int as_int;
  } cases[] = {
      {"1099511627776", std::int64_t{1} << 40, INT_MAX},
      {"2147483648", std::int64_t{1} << 31, INT_MAX},
      {"2147483647", INT_MAX, INT_MAX},
      {"-2147483649", std::int64_t{INT_MIN} - 1, INT_MIN},
      {"-9223372036854775808", INT64_MIN, INT_MIN},
      {"-1", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    PlantRow(path_, "wide", "1", c.stored, "NULL", "NULL");
    LogCapture log;
    auto store = SqliteStore::Open(path_);
    EXPECT_EQ(store->TypeOf("wide"), KeyValueStore::Type::kInt);
    EXPECT_EQ(store->GetInt64("wide", 7), c.full);
    EXPECT_EQ(store->GetInt("wide", 7), c.as_int);
    EXPECT_FALSE(store->Dirty()) << "reading changes nothing";
    EXPECT_TRUE(log.Lines().empty());
    // The store is closed before the row is read again, so a clamped value written on closing
    // would show up here.
    store.reset();
    RawDb raw(path_);
    EXPECT_EQ(QueryText(raw.db, "SELECT ival FROM kv WHERE key = 'wide'"), c.stored) << "kept as stored";
  }
}

// Rows this build cannot read are not served and not lost: one line each on opening, then the first
// save moves them to kv_rejected exactly as they were, in the transaction that writes their defaults.
TEST_F(StoreSqlite, UnreadableRowsAreSetAsideWithOneLineAndKeptAsTheyWereStored) {
  // Each row breaks one expectation: a missing value, text or a fraction where a whole number is
  // due, a float entry of 2 to the 32nd, which is one too large for 32 bits, and type tags that
  // are unknown or not a number.
  const struct {
    const char* key;
    const char* type;
    const char* ival;
    const char* fval;
    const char* sval;
  } rows[] = {
      {"int_null", "1", "NULL", "NULL", "NULL"},         {"int_text", "1", "'many'", "NULL", "NULL"},
      {"int_real", "1", "2.5", "NULL", "NULL"},          {"float_text", "2", "'x'", "NULL", "NULL"},
      {"float_wide", "2", "4294967296", "NULL", "NULL"}, {"string_null", "3", "NULL", "NULL", "NULL"},
      {"tag_unknown", "9", "5", "NULL", "NULL"},         {"tag_text", "'int'", "5", "NULL", "NULL"},
  };
  SqliteStore::Open(path_).reset();
  {
    RawDb raw(path_);
    for (const auto& r : rows) {
      const std::string sql = std::string("INSERT INTO kv VALUES('") + r.key + "', " + r.type + ", " +
                              r.ival + ", " + r.fval + ", " + r.sval + ")";
      ASSERT_EQ(raw.Exec(sql.c_str()), SQLITE_OK) << sql;
    }
    ASSERT_EQ(raw.Exec("INSERT INTO kv VALUES('fine', 1, 3, NULL, NULL)"), SQLITE_OK);
  }
  {
    LogCapture log;
    auto store = SqliteStore::Open(path_);
    ASSERT_TRUE(store->Persistent());
    // Eight bad rows give eight lines, and the ninth row, "fine", adds none.
    EXPECT_EQ(log.Lines().size(), std::size(rows));
    for (const auto& r : rows) {
      SCOPED_TRACE(r.key);
      EXPECT_EQ(log.Count(std::string("'") + r.key + "'"), 1);
      EXPECT_FALSE(store->HasKey(r.key));
      EXPECT_EQ(store->GetInt(r.key, -4), -4);
      EXPECT_TRUE(store->WasSetAside(r.key));
    }
    EXPECT_EQ(store->GetInt("fine"), 3);
    EXPECT_FALSE(store->WasSetAside("fine"));
    EXPECT_TRUE(store->Dirty()) << "the rows wait to be set aside";
    // Just this one key gets a replacement. The other seven are moved without one, which the row
    // count of kv shows later.
    store->SetInt("int_null", 0);  // the owner's default
    store->Save();
    EXPECT_FALSE(store->Dirty());
  }
  {
    RawDb raw(path_);
    for (const auto& r : rows) {
      SCOPED_TRACE(r.key);
      EXPECT_EQ(RowsHolding(raw.db, "kv_rejected", r.key, r.type, r.ival, r.fval, r.sval), 1);
      EXPECT_NE(QueryText(raw.db, std::string("SELECT why FROM kv_rejected WHERE key = '") + r.key + "'"),
                "");
    }
    EXPECT_EQ(QueryText(raw.db, "SELECT count(*) FROM kv_rejected WHERE rejected_at > 0"),
              std::to_string(std::size(rows)));
    EXPECT_EQ(QueryText(raw.db, "SELECT count(*) FROM kv"), "2") << "the default and the fine row";
    EXPECT_EQ(QueryText(raw.db, "SELECT ival FROM kv WHERE key = 'int_null'"), "0");
  }
  LogCapture log;
  auto store = SqliteStore::Open(path_);
  EXPECT_TRUE(log.Lines().empty()) << "nothing is set aside twice";
  EXPECT_FALSE(store->Dirty());
  EXPECT_EQ(store->GetInt("int_null", -1), 0);
}

// A reader that cannot use a value (NaN where a number is kept, text where a count is) sets it aside
// itself; the copy goes to kv_rejected with the save that stores what the reader wrote instead.
TEST_F(StoreSqlite, ARejectedValueIsCopiedAsStoredBeforeItsReplacementIsWritten) {
  {
    auto store = SqliteStore::Open(path_);
    store->SetFloat("speed", std::numeric_limits<float>::quiet_NaN());
    store->SetString("count", "12");
    store->Save();
  }
  // Stays open through the whole test. Outside a transaction it holds no lock, so it does not
  // hinder the store until BEGIN IMMEDIATE.
  RawDb raw(path_);
  // SQLite stores a NaN given as a REAL as NULL, so the float's exact form is looked for in ival
  // and compared with the set-aside copy at the end.
  const std::string nan_bits = QueryText(raw.db, "SELECT ival FROM kv WHERE key = 'speed'");
  {
    LogCapture log;
    auto store = SqliteStore::Open(path_);
    store->Reject("speed", "a speed is a finite number");
    store->Reject("count", "a count is a whole number");
    // A key that holds nothing has nothing to set aside, so three calls give two lines.
    store->Reject("absent", "never stored");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Count("'speed'"), 1);
    EXPECT_EQ(log.Count("a speed is a finite number"), 1);
    EXPECT_EQ(log.Count("\"12\""), 1) << "the line shows what was stored";
    EXPECT_FALSE(store->HasKey("speed"));
    EXPECT_EQ(store->GetString("count", "def"), "def");
    store->SetInt("count", 0);
    // Held by another connection, the save fails: nothing is copied and nothing overwritten yet.
    ASSERT_EQ(raw.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    store->Save();
    EXPECT_TRUE(store->Dirty());
    ASSERT_EQ(raw.Exec("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(QueryText(raw.db, "SELECT count(*) FROM kv_rejected"), "0");
    EXPECT_EQ(QueryText(raw.db, "SELECT sval FROM kv WHERE key = 'count'"), "12");
    store->Save();
    EXPECT_FALSE(store->Dirty());
  }
  EXPECT_EQ(RowsHolding(raw.db, "kv_rejected", "count", "3", "NULL", "NULL", "'12'"), 1);
  EXPECT_EQ(QueryText(raw.db, "SELECT ival FROM kv_rejected WHERE key = 'speed'"), nan_bits);
  EXPECT_EQ(QueryText(raw.db, "SELECT why FROM kv_rejected WHERE key = 'count'"),
            "a count is a whole number");
  EXPECT_EQ(QueryText(raw.db, "SELECT ival FROM kv WHERE key = 'count'"), "0");
  // "speed" got no new value after it was rejected, so its row leaves kv altogether, while "count"
  // is replaced by an int.
  EXPECT_EQ(QueryText(raw.db, "SELECT count(*) FROM kv WHERE key = 'speed'"), "0");
}

// Killed after the owner wrote its default but before the save, the store still has the row it could
// not read: the next launch sets it aside again, nothing lost.
TEST_F(StoreSqlite, AKillBeforeTheSaveLeavesTheUnreadableRowWhereItWas) {
  PlantRow(path_, "n", "1", "'lots'", "NULL", "NULL");
  // PlantRow has closed its connections by now, so the child inherits none.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = SqliteStore::Open(path_);
    store->SetInt("n", 0);
    // SIGKILL runs no destructors, so the store gets no chance to write its pending change on the
    // way out.
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  {
    RawDb raw(path_);
    EXPECT_EQ(RowsHolding(raw.db, "kv", "n", "1", "'lots'", "NULL", "NULL"), 1);
    EXPECT_EQ(QueryText(raw.db, "SELECT count(*) FROM kv_rejected"), "0");
  }
  LogCapture log;
  auto store = SqliteStore::Open(path_);
  EXPECT_EQ(log.Count("'n'"), 1);
  // Nothing was set in this run. The row waiting to be set aside is enough to make the save write.
  store->Save();
  RawDb raw(path_);
  EXPECT_EQ(RowsHolding(raw.db, "kv_rejected", "n", "1", "'lots'", "NULL", "NULL"), 1);
}

TEST_F(StoreSqlite, ASaveFromBeforeTheRejectedTableLoadsUnchangedAndGainsIt) {
  {
    RawDb raw(path_);
    // This layout has kv alone. The float sits in fval with a NULL ival and must still read as
    // 0.5.
    ASSERT_EQ(raw.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                       "ival INTEGER, fval REAL, sval TEXT);"
                       "INSERT INTO kv VALUES('n_Doubloon_count', 1, 420, NULL, NULL);"
                       "INSERT INTO kv VALUES('zoom', 2, NULL, 0.5, NULL);"
                       "INSERT INTO kv VALUES('name', 3, NULL, NULL, 'Sloop')"),
              SQLITE_OK);
  }
  LogCapture log;
  auto store = SqliteStore::Open(path_);
  ASSERT_TRUE(store->Persistent());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(MovedAside().empty());
  // Keys sort by byte value, so "n_Doubloon_count" comes before "name": the underscore is 0x5F and
  // the letter a is 0x61.
  EXPECT_EQ(store->Describe(), "n_Doubloon_count = 420\nname = \"Sloop\"\nzoom = 0.5\n");
  EXPECT_FALSE(store->Dirty());
  store.reset();
  RawDb raw(path_);
  // No save was asked for and the store was not dirty, so the table must come from opening the
  // file.
  EXPECT_EQ(QueryText(raw.db, "SELECT count(*) FROM sqlite_master WHERE name = 'kv_rejected'"), "1");
}

// One way to spoil the file. The make function is given the path and must have closed the file
// when it returns. With with_companions set, the test adds a garbage -wal and -shm beside it.
struct DamageCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  bool with_companions;
};

// Found by the test framework through the argument's namespace. Without it, failure messages would
// show the struct as raw bytes.
void PrintTo(const DamageCase& damage, std::ostream* os) {
  *os << damage.name;
}

void MakeForeignDb(const std::string& path, const char* sql) {
  RawDb raw(path);
  ASSERT_EQ(raw.Exec(sql), SQLITE_OK);
}

void MakeStoreWithBrokenPages(const std::string& path) {
  {
    auto store = SqliteStore::Open(path);
    // Save is not called: the size check below holds only because destroying the store writes what
    // is pending. Closing also brings the data into the main file, where the damage is to go.
    for (int i = 0; i < 300; ++i) store->SetString(Numbered("key", i), std::string(200, 'v'));
  }
  std::string bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 5u * 4096u);
  const std::string junk = Garbage(3 * 4096, 7);
  // Overwrites bytes 8192 to 20479, which are pages 3 to 5 at 4096 bytes each. The first page
  // stays whole, so the file still looks like a database until its contents are checked.
  bytes.replace(2 * 4096, junk.size(), junk);
  WriteBytes(path, bytes);
}

class StoreDamagedFile : public StoreTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(StoreDamagedFile, IsMovedAsideUntouchedAndReplacedByAFreshStore) {
  GetParam().make(path_);
  // The -shm is only an index SQLite may rebuild, so just the file and its -wal are compared byte for byte.
  std::vector<std::pair<std::string, std::string>> originals;  // suffix, bytes
  // Read before Open touches the file, so the later comparison shows that it was moved and not
  // changed.
  originals.emplace_back("", ReadBytes(path_));
  if (GetParam().with_companions) {
    WriteBytes(path_ + "-wal", Garbage(5000, 11));
    WriteBytes(path_ + "-shm", Garbage(32768, 13));
    originals.emplace_back("-wal", ReadBytes(path_ + "-wal"));
  }

  LogCapture log;
  auto store = SqliteStore::Open(path_);
  ASSERT_TRUE(store->Persistent());
  EXPECT_FALSE(store->HasKey("key1"));
  EXPECT_FALSE(store->Dirty());

  // Companions SQLite made while checking a WAL-mode file move along with it, so there may be extra ones.
  const std::vector<fs::path> moved = MovedAside();
  ASSERT_GE(moved.size(), originals.size());
  // Relies on the sorted order: the first entry is the main file, and the companions carry the
  // same name with a suffix.
  const std::string moved_name = moved[0].string();
  for (const fs::path& p : moved) EXPECT_TRUE(p.string().starts_with(moved_name)) << p;
  EXPECT_TRUE(std::regex_match(moved[0].filename().string(), std::regex(R"(prefs\.db\.corrupt-\d{8}-\d{6})")))
      << moved_name;
  if (GetParam().with_companions) {
    EXPECT_TRUE(fs::exists(moved_name + "-shm"));
  }
  for (const auto& [suffix, bytes] : originals) {
    // Compares inside EXPECT_TRUE so that a mismatch prints the message and not thousands of
    // garbage bytes.
    EXPECT_TRUE(ReadBytes(moved_name + suffix) == bytes)
        << "the moved " << (suffix.empty() ? "file" : suffix) << " changed";
  }

  // One line covers the whole move, however many companions went along, and it has to name both
  // the old and the new path.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Warning);
  EXPECT_NE(log.Lines()[0].find(path_), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find(moved_name), std::string::npos) << log.Lines()[0];

  store->SetString("after", "recovered");
  store->Save();
  store.reset();
  store = SqliteStore::Open(path_);
  EXPECT_EQ(store->GetString("after"), "recovered");
  // The second Open finds a sound file, so it adds no line and moves nothing.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(MovedAside().size(), moved.size());
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreDamagedFile,
    testing::Values(
        DamageCase{"Garbage", [](const std::string& p) { WriteBytes(p, Garbage(8192, 1)); }, false},
        DamageCase{"GarbageWithWalAndShm", [](const std::string& p) { WriteBytes(p, Garbage(8192, 2)); },
                   true},
        DamageCase{"ShortText", [](const std::string& p) { WriteBytes(p, "not a database\n"); }, false},
        DamageCase{"WrongColumns",
                   [](const std::string& p) {
                     // A valid database whose kv table has other columns. It is as foreign to the
                     // store as garbage is.
                     MakeForeignDb(p, "CREATE TABLE kv(k TEXT, v TEXT); INSERT INTO kv VALUES('a','b')");
                   },
                   false},
        DamageCase{"KeyNotUnique",
                   [](const std::string& p) {
                     // The columns have the right names, but without a primary key the table could
                     // hold two rows for one key.
                     MakeForeignDb(
                         p, "CREATE TABLE kv(key TEXT, type INTEGER, ival INTEGER, fval REAL, sval TEXT)");
                   },
                   false},
        DamageCase{"OtherTablesOnly",
                   [](const std::string& p) {
                     // There is no kv table here, but the file is not empty either. The store must
                     // not add its own tables to someone else's data.
                     MakeForeignDb(p, "CREATE TABLE scores(player TEXT, points INTEGER)");
                   },
                   false},
        DamageCase{"BrokenPages", MakeStoreWithBrokenPages, false},
        DamageCase{"BrokenPagesWithWal", MakeStoreWithBrokenPages, true}),
    [](const testing::TestParamInfo<DamageCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(StoreSqlite, DirectoryAtThePathIsMovedAsideAndTheStoreWorks) {
  // A directory cannot be opened as a database. It has to be moved whole, with the file inside it,
  // to free the path.
  fs::create_directory(path_);
  WriteBytes(fs::path(path_) / "inside.txt", "kept");
  LogCapture log;
  auto store = SqliteStore::Open(path_);
  EXPECT_TRUE(store->Persistent());
  store->SetInt("x", 1);
  store->Save();
  EXPECT_EQ(store->GetInt("x"), 1);
  EXPECT_FALSE(store->Dirty());

  const std::vector<fs::path> moved = MovedAside();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(ReadBytes(moved[0] / "inside.txt"), "kept");
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(StoreSqlite, NoWritableLocationFallsBackToMemory) {
  // The parent directory does not exist, and Open must not create it, as the last check shows.
  const std::string nowhere = (dir_ / "missing" / "prefs.db").string();
  LogCapture log;
  auto store = SqliteStore::Open(nowhere);
  EXPECT_FALSE(store->Persistent());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Error);
  EXPECT_NE(log.Lines()[0].find(nowhere), std::string::npos);

  store->SetInt("x", 4);
  EXPECT_TRUE(store->Dirty());
  store->Save();
  store->Checkpoint();
  // Without a file, a save still clears the dirty flag. Code that needs to know whether values
  // will outlive the process has to ask Persistent().
  EXPECT_FALSE(store->Dirty());
  EXPECT_EQ(store->GetInt("x"), 4);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(StoreSqlite, FileLockedByAnotherProcessIsLeftAlone) {
  {
    auto store = SqliteStore::Open(path_);
    store->SetInt("progress", 9);
  }
  RawDb other(path_);
  // In exclusive locking mode SQLite keeps the lock after COMMIT until the connection closes, so
  // Open finds the file busy although no transaction is running.
  ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;"), SQLITE_OK);

  LogCapture log;
  auto store = SqliteStore::Open(path_);
  // A locked file is not a damaged one. The store works without it for now and leaves it in place,
  // since moving it would take it away from its holder.
  EXPECT_FALSE(store->Persistent());
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(MovedAside().empty());
  store.reset();

  sqlite3_close(other.db);
  // The handle is closed by hand to release the lock, and null keeps RawDb's destructor from
  // closing it twice.
  other.db = nullptr;
  store = SqliteStore::Open(path_);
  EXPECT_EQ(store->GetInt("progress"), 9);
}

TEST_F(StoreSqlite, FailedSaveWarnsOnceKeepsChangesAndRetries) {
  auto store = SqliteStore::Open(path_);
  store->SetInt("a", 1);
  store->Save();

  RawDb other(path_);
  // Takes the write lock, so the store's saves fail until the ROLLBACK.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
  LogCapture log;
  store->SetInt("a", 2);
  store->SetString("b", "pending");
  // The wipe covers the stored "a" and the two changes pending before it, so "c" is all that may
  // be left once a save gets through.
  store->DeleteAll();
  store->SetInt("c", 3);
  store->Save();
  EXPECT_TRUE(store->Dirty());
  store->Save();
  store->Save();
  EXPECT_TRUE(store->Dirty());
  // Three saves failed in a row, but just the first is reported, so a store that saves often does
  // not flood the log.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Warning);
  EXPECT_NE(log.Lines()[0].find(path_), std::string::npos);

  ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
  store->Save();
  EXPECT_FALSE(store->Dirty());
  EXPECT_EQ(log.Lines().size(), 1u);
  store.reset();

  store = SqliteStore::Open(path_);
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetInt("c"), 3);
}

class StorePrefs : public testing::Test {
 protected:
  // The binding outlives the test, while a store made in the test body is already gone by now.
  // Left bound, it would be a dangling pointer for the next caller.
  void TearDown() override { Prefs::Bind(nullptr); }
};

TEST_F(StorePrefs, UnboundReadsReturnDefaultsWritesAreDroppedAndOneWarningIsLogged) {
  Prefs::Bind(nullptr);
  LogCapture log;
  Prefs::SetInt("a", 1);
  Prefs::SetFloat("b", 1.0f);
  Prefs::SetString("c", "x");
  EXPECT_EQ(Prefs::GetInt("a", 5), 5);
  EXPECT_EQ(Prefs::GetFloat("b", 0.5f), 0.5f);
  EXPECT_EQ(Prefs::GetString("c", "d"), "d");
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_FALSE(Prefs::Dirty());
  Prefs::DeleteKey("a");
  Prefs::DeleteAll();
  Prefs::Save();
  Prefs::Checkpoint();
  EXPECT_EQ(Prefs::Bound(), nullptr);
  // All the unbound calls above share a single warning.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Warning);
}

TEST_F(StorePrefs, ForwardsEveryCallToTheBoundStore) {
  MemoryStore store;
  Prefs::Bind(&store);
  LogCapture log;
  EXPECT_EQ(Prefs::Bound(), &store);
  Prefs::SetInt("i", 3);
  Prefs::SetFloat("f", 0.25f);
  Prefs::SetString("s", "sail");
  EXPECT_TRUE(Prefs::Dirty());
  EXPECT_EQ(store.GetInt("i"), 3);
  EXPECT_EQ(Prefs::GetInt("i"), 3);
  EXPECT_EQ(Prefs::GetFloat("f"), 0.25f);
  EXPECT_EQ(Prefs::GetString("s"), "sail");
  EXPECT_TRUE(Prefs::HasKey("s"));
  Prefs::Save();
  // Shows that Save reached the store itself. MemoryStore's counters are what tell a forwarded
  // Save from a forwarded Checkpoint here.
  EXPECT_EQ(store.SaveCount(), 1);
  EXPECT_FALSE(Prefs::Dirty());
  Prefs::DeleteKey("i");
  EXPECT_FALSE(store.HasKey("i"));
  Prefs::DeleteAll();
  EXPECT_FALSE(store.HasKey("s"));
  Prefs::Checkpoint();
  EXPECT_EQ(store.CheckpointCount(), 1);
  EXPECT_FALSE(store.Dirty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StorePrefs, RebindingAfterUnbindWarnsAgainOnNextUnboundUse) {
  MemoryStore store;
  LogCapture log;
  Prefs::Bind(nullptr);
  Prefs::SetInt("a", 1);
  Prefs::Bind(&store);
  Prefs::SetInt("a", 2);
  Prefs::Bind(nullptr);
  Prefs::SetInt("a", 3);
  Prefs::SetInt("a", 4);
  // One warning for the first unbound write and one for the first after the second unbind. The
  // write of 4 right after it is silent.
  EXPECT_EQ(log.Lines().size(), 2u);
  // Just the write made while bound arrived. 1, 3 and 4 were dropped and not kept for a later
  // store.
  EXPECT_EQ(store.GetInt("a"), 2);
}

}  // namespace
}  // namespace engine
