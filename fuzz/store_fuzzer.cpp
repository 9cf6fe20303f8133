// Opens a settings database the way the game opens its save (SqliteStore::Open on the file), reads every
// key through the store's API, then checks that what it holds survives a save and a reopen unchanged.
//
// Built twice: fuzz_store takes each input as the raw bytes of the database file; fuzz_store_rows
// (FUZZ_STORE_ROWS) builds a valid database whose kv table, in one of a few layouts, holds rows made
// from the input (any key, type tag and column values), since random bytes are rarely a SQLite file.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"

namespace fs = std::filesystem;

namespace {

std::string& Dir() {
  static std::string dir;
  return dir;
}

void RemoveDir() {
  std::error_code ec;
  fs::remove_all(Dir(), ec);
}

// Leaves the scratch folder empty: the database, its companions and every moved-aside copy.
void ClearDir() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Dir(), ec)) fs::remove_all(entry.path(), ec);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "store fuzzer: %s\n", what.c_str());
  std::abort();
}

// The keys of the file's kv table, read without touching the file (it may be any bytes).
std::vector<std::string> KeysOf(const std::string& path) {
  std::vector<std::string> keys;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + path + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key FROM kv", -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW && keys.size() < 10000) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (text) keys.emplace_back(text, static_cast<size_t>(sqlite3_column_bytes(s, 0)));
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  return keys;
}

// Every read the game can make of each key, the way it reads its settings.
void ReadAll(const engine::SqliteStore& store, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (store.HasKey(key)) {
      (void)store.GetInt(key, -1);
      (void)store.GetFloat(key, -1);
      (void)store.GetString(key, "none");
    }
  }
}

void OpenReadAndReopen(const std::string& path, const std::string& planted_key) {
  std::vector<std::string> keys = KeysOf(path);
  for (const char* key : {"vm_voyageIndex", "vm_cumulativeVoyages", "ci_activeShip", "n_lastPlayedStage"})
    keys.emplace_back(key);

  std::string before;
  bool persistent = false;
  {
    std::unique_ptr<engine::SqliteStore> store = engine::SqliteStore::Open(path);
    ReadAll(*store, keys);
    before = store->Describe();
    persistent = store->Persistent();
  }
  if (!persistent) return;
  std::string written;
  {
    std::unique_ptr<engine::SqliteStore> store = engine::SqliteStore::Open(path);
    if (store->Describe() != before)
      Fail("reopening changed what the store holds:\n" + before + "---\n" + store->Describe());
    // A save on top of what the file held must come back too.
    store->SetInt("fuzz.int", static_cast<int>(planted_key.size()));
    store->SetFloat("fuzz.float", -0.0f);
    store->SetString(planted_key.empty() ? std::string("fuzz.string") : planted_key, planted_key);
    store->Save();
    if (!store->Dirty()) written = store->Describe();
  }
  if (written.empty()) return;  // the save failed and said so
  std::unique_ptr<engine::SqliteStore> store = engine::SqliteStore::Open(path);
  if (store->Describe() != written)
    Fail("a saved value did not come back:\n" + written + "---\n" + store->Describe());
}

#ifdef FUZZ_STORE_ROWS

// Layouts of the kv table: the game's own, and near misses it must refuse or read with care.
struct Layout {
  const char* create;
  const char* insert;
  int columns;
};
constexpr Layout kLayouts[] = {
    {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
     "TEXT)",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
    {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
     "TEXT) "
     "WITHOUT ROWID",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
    {"CREATE TABLE kv(key PRIMARY KEY, type, ival, fval, sval)",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
    {"CREATE TABLE kv(key TEXT, type INTEGER, ival INTEGER, fval REAL, sval TEXT)",
     "INSERT INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
    {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
     "TEXT, "
     "extra BLOB)",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
    {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL)",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval) VALUES(?1, ?2, ?3, ?4)", 4},
    {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, ival INTEGER, "
     "fval REAL, sval TEXT)",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
    {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
     "TEXT); "
     "CREATE TABLE other(x)",
     "INSERT OR REPLACE INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)", 5},
};

// The game's real keys, so planted rows land on what the game reads.
constexpr const char* kGameKeys[] = {"vm_voyageIndex",    "vm_cumulativeVoyages", "ci_activeShip",
                                     "n_lastPlayedStage", "n_cumulativeStages",   "ci_tutTouch"};

void BindValue(sqlite3_stmt* s, int column, FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
      sqlite3_bind_null(s, column);
      break;
    case 1:
      sqlite3_bind_int64(s, column, in.ConsumeIntegral<int64_t>());
      break;
    case 2:
      sqlite3_bind_int64(s, column, in.ConsumeIntegralInRange<int64_t>(-3, 3));
      break;
    case 3: {
      // Any bits, NaNs and infinities included.
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double d;
      static_assert(sizeof d == sizeof bits);
      __builtin_memcpy(&d, &bits, sizeof d);
      sqlite3_bind_double(s, column, d);
      break;
    }
    case 4:
      sqlite3_bind_double(s, column, in.ConsumeFloatingPoint<double>());
      break;
    case 5: {
      const std::string text = in.ConsumeRandomLengthString(64);
      sqlite3_bind_text64(s, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    default: {
      const std::vector<uint8_t> blob = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 16));
      sqlite3_bind_blob64(s, column, blob.data(), blob.size(), SQLITE_TRANSIENT);
      break;
    }
  }
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A valid database of the chosen layout with the input's rows; the key planted last, for the save.
std::string PlantRows(const std::string& path, FuzzedDataProvider& in) {
  const Layout& layout = kLayouts[in.ConsumeIntegralInRange<size_t>(0, std::size(kLayouts) - 1)];
  sqlite3* db = nullptr;
  std::string last_key;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      !Exec(db, layout.create)) {
    sqlite3_close_v2(db);
    return last_key;
  }
  if (in.ConsumeBool()) Exec(db, "PRAGMA journal_mode=WAL");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, layout.insert, -1, &s, nullptr);
  Exec(db, "BEGIN");
  for (int row = 0; row < 64 && in.remaining_bytes() > 0; ++row) {
    std::string key = in.ConsumeBool()
                          ? kGameKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kGameKeys) - 1)]
                          : in.ConsumeRandomLengthString(32);
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    // The type tag: mostly the three the store knows, sometimes anything at all.
    if (in.ConsumeBool())
      sqlite3_bind_int(s, 2, in.ConsumeIntegralInRange(1, 3));
    else
      BindValue(s, 2, in);
    for (int column = 3; column <= layout.columns; ++column) BindValue(s, column, in);
    sqlite3_step(s);
    sqlite3_reset(s);
    last_key = std::move(key);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(s);
  // A trigger that refuses writes makes the store's saves fail on a file it accepted.
  if (in.ConsumeBool())
    Exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON kv BEGIN SELECT RAISE(ABORT, 'no'); END");
  sqlite3_close_v2(db);
  return last_key;
}

#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/broadside-store-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Dir() = pattern;
  std::atexit(RemoveDir);
  if (!std::getenv("FUZZ_VERBOSE")) engine::SetLogSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearDir();
  const std::string path = Dir() + "/progress.db";
#ifdef FUZZ_STORE_ROWS
  FuzzedDataProvider in(data, size);
  const std::string key = PlantRows(path, in);
#else
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string key(reinterpret_cast<const char*>(data), size < 8 ? size : 8);
#endif
  OpenReadAndReopen(path, key);
  return 0;
}
