#include "engine/store/SqliteStore.h"

#include <sqlite3.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Values of the kv.type column.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

constexpr const char* kCreateTable =
    "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "ival INTEGER, fval REAL, sval TEXT)";
// Rows a reader could not use, exactly as they stood in kv (the value columns have no affinity, so
// nothing is converted on the way), with when (Unix seconds) and why they were set aside.
constexpr const char* kCreateRejectedTable =
    "CREATE TABLE IF NOT EXISTS kv_rejected(key TEXT NOT NULL, type, ival, fval, sval, "
    "rejected_at INTEGER NOT NULL, why TEXT NOT NULL)";
constexpr const char* kSetAside =
    "INSERT INTO kv_rejected(key, type, ival, fval, sval, rejected_at, why) "
    "SELECT key, type, ival, fval, sval, ?2, ?3 FROM kv WHERE key = ?1";
constexpr const char* kSelectAll = "SELECT key, type, ival, fval, sval FROM kv";
// ON CONFLICT(key) only prepares when key is unique, so preparing it also checks the table's shape.
constexpr const char* kUpsert =
    "INSERT INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, fval = excluded.fval, "
    "sval = excluded.sval";
constexpr const char* kErase = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kClear = "DELETE FROM kv";

// Files SQLite keeps beside the database; they belong to it and move with it.
constexpr std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool AnyExists(const std::string& base) {
  if (Exists(base)) return true;
  for (const char* suffix : kCompanionSuffixes) {
    if (Exists(base + suffix)) return true;
  }
  return false;
}

// The collation the file's kv.key compares with when it is not plain bytes ("NOCASE", "RTRIM"); empty
// otherwise. Such a key column merges keys the store keeps apart, so one save would overwrite another key.
std::string ForeignKeyCollation(sqlite3* db) {
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", "kv", "key", nullptr, &collation, nullptr, nullptr,
                                    nullptr) != SQLITE_OK ||
      collation == nullptr || sqlite3_stricmp(collation, "BINARY") == 0)
    return {};
  return collation;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

struct MoveResult {
  bool ok;
  std::string detail;  // the new name, or why it could not be moved
};

// Renames the file and its companions to <path>.corrupt-<time>, keeping every byte for later inspection.
MoveResult MoveAside(const std::string& path) {
  const std::string base = path + ".corrupt-" + Timestamp();
  std::string target = base;
  for (int n = 2; AnyExists(target); ++n) target = base + "-" + std::to_string(n);

  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) return {false, "cannot rename it: " + ec.message()};
  for (const char* suffix : kCompanionSuffixes) {
    // A companion left behind would be replayed into the fresh database, so failing here is fatal too.
    if (!Exists(path + suffix)) continue;
    fs::rename(path + suffix, target + suffix, ec);
    if (ec)
      return {false, "moved it to '" + target + "' but cannot move its " + suffix + " file: " + ec.message()};
  }
  return {true, target};
}

}  // namespace

void SqliteStore::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {}

SqliteStore::~SqliteStore() {
  Checkpoint();
  Close();
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(path));
  Attempt attempt = store->TryOpen();
  if (attempt.outcome == Outcome::kOk) return store;
  store->Close();

  std::string why = attempt.reason;
  if (attempt.outcome == Outcome::kDamaged && Exists(path)) {
    MoveResult moved = MoveAside(path);
    if (moved.ok) {
      LogWarning("Settings file '" + path + "' is unusable (" + attempt.reason + "); moved it to '" +
                 moved.detail + "' and started a fresh one");
      attempt = store->TryOpen();
      if (attempt.outcome == Outcome::kOk) return store;
      store->Close();
      why = "a fresh file failed too: " + attempt.reason;
    } else {
      why += "; " + moved.detail;
    }
  }
  LogError("Settings file '" + path + "' cannot be used (" + why +
           "); settings will not be kept after this session");
  return store;
}

SqliteStore::Attempt SqliteStore::Failure(int rc) const {
  std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
      return {Outcome::kDamaged, std::move(reason)};
    default:
      return {Outcome::kUnavailable, std::move(reason)};
  }
}

int SqliteStore::Prepare(const char* sql, Statement& out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  out.reset(raw);
  return rc;
}

int SqliteStore::RunOnce(const char* sql, std::string* first_value) {
  Statement statement;
  int rc = Prepare(sql, statement);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    if (first && first_value) {
      const unsigned char* text = sqlite3_column_text(statement.get(), 0);
      *first_value = text ? reinterpret_cast<const char*>(text) : "";
    }
    first = false;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

SqliteStore::Attempt SqliteStore::TryOpen() {
  ResetCache();
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Failure(rc);

  // Until the file has passed every check nothing may write to it, so that a rejected file (and its
  // -wal) is moved aside exactly as it was found: checks run before the journal mode changes, and closing
  // a rejected file must not checkpoint or delete its WAL.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The store makes no triggers, so any in the file were planted; one that loops would stall every Save.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

  std::string check;
  if ((rc = RunOnce("PRAGMA quick_check", &check)) != SQLITE_OK) return Failure(rc);
  if (check != "ok") return {Outcome::kDamaged, "integrity check failed: " + check};

  std::string tables;
  if ((rc = RunOnce("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kv'", &tables)) !=
      SQLITE_OK)
    return Failure(rc);
  const bool fresh = tables == "0";
  if (fresh) {
    std::string objects;
    if ((rc = RunOnce("SELECT count(*) FROM sqlite_master", &objects)) != SQLITE_OK) return Failure(rc);
    if (objects != "0") return {Outcome::kDamaged, "a database of something else: it has no kv table"};
  } else {
    if (std::string collation = ForeignKeyCollation(db_); !collation.empty())
      return {Outcome::kDamaged, "unexpected table layout: its keys compare as " + collation};
    if ((rc = PrepareStatements()) != SQLITE_OK || (rc = Load()) != SQLITE_OK) return LayoutFailure(rc);
  }

  // WAL makes each Save one append; NORMAL skips the fsync per commit, which loses nothing when the
  // process dies, only on power loss since the last Checkpoint.
  if ((rc = RunOnce("PRAGMA journal_mode=WAL", nullptr)) != SQLITE_OK) return Failure(rc);
  if ((rc = RunOnce("PRAGMA synchronous=NORMAL", nullptr)) != SQLITE_OK) return Failure(rc);
  if (fresh) {
    if ((rc = RunOnce(kCreateTable, nullptr)) != SQLITE_OK) return Failure(rc);
    if ((rc = PrepareStatements()) != SQLITE_OK) return Failure(rc);
  }
  // Saves from before rows could be set aside have only kv; the table is added beside it.
  if ((rc = RunOnce(kCreateRejectedTable, nullptr)) != SQLITE_OK) return Failure(rc);
  if ((rc = Prepare(kSetAside, set_aside_)) != SQLITE_OK) return LayoutFailure(rc);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {Outcome::kOk, {}};
}

SqliteStore::Attempt SqliteStore::LayoutFailure(int rc) const {
  // A plain SQL error on statements that match our own table means the table is not ours.
  if ((rc & 0xff) == SQLITE_ERROR)
    return {Outcome::kDamaged, std::string("unexpected table layout: ") + sqlite3_errmsg(db_)};
  return Failure(rc);
}

int SqliteStore::PrepareStatements() {
  const std::pair<const char*, Statement*> statements[] = {
      {"BEGIN IMMEDIATE", &begin_}, {"COMMIT", &commit_}, {"ROLLBACK", &rollback_},
      {kUpsert, &upsert_},          {kErase, &erase_},    {kClear, &clear_},
  };
  for (const auto& [sql, statement] : statements) {
    if (int rc = Prepare(sql, *statement); rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

namespace {

// One column of a stored row as a log line shows it.
std::string ColumnText(sqlite3_stmt* s, int column) {
  char number[40];
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT:
      std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(s, column));
      return number;
    case SQLITE_TEXT: {
      constexpr std::size_t kShown = 40;
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
      std::string shown(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
      if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
      return "text \"" + shown + "\"";
    }
    default:
      return "a blob of " + std::to_string(sqlite3_column_bytes(s, column)) + " bytes";
  }
}

// The row's type tag and the first of its value columns that holds anything.
std::string RowText(sqlite3_stmt* s) {
  int value_column = 2;
  while (value_column < 4 && sqlite3_column_type(s, value_column) == SQLITE_NULL) ++value_column;
  return "type " + ColumnText(s, 1) + ", " + ColumnText(s, value_column);
}

}  // namespace

int SqliteStore::Load() {
  Statement select;
  int rc = Prepare(kSelectAll, select);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* s = select.get();
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (key == nullptr) continue;
    std::string name(key, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    const std::int64_t tag = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int64(s, 1) : 0;
    const int ival_type = sqlite3_column_type(s, 2);
    switch (tag) {
      case kTypeInt:
        if (ival_type != SQLITE_INTEGER) {
          RejectRow(std::move(name), RowText(s), "a whole number is stored as something else");
          break;
        }
        LoadEntry(std::move(name), std::int64_t{sqlite3_column_int64(s, 2)});
        break;
      case kTypeFloat: {
        // This build writes the exact bits in ival; a row written by other tools may hold only fval.
        const std::int64_t bits = sqlite3_column_int64(s, 2);
        const int fval_type = sqlite3_column_type(s, 3);
        if (ival_type == SQLITE_INTEGER && bits >= 0 && bits <= UINT32_MAX) {
          LoadEntry(std::move(name), std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        } else if (ival_type == SQLITE_NULL && (fval_type == SQLITE_FLOAT || fval_type == SQLITE_INTEGER)) {
          LoadEntry(std::move(name), static_cast<float>(sqlite3_column_double(s, 3)));
        } else {
          RejectRow(std::move(name), RowText(s), "a float is stored as something else");
        }
        break;
      }
      case kTypeString: {
        if (sqlite3_column_type(s, 4) != SQLITE_TEXT) {
          RejectRow(std::move(name), RowText(s), "a string is stored as something else");
          break;
        }
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
        LoadEntry(std::move(name), std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 4))));
        break;
      }
      default:
        RejectRow(std::move(name), RowText(s), "a type tag this build does not know");
        break;
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqliteStore::Close() {
  for (Statement* statement : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &clear_, &set_aside_})
    statement->reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

namespace {

bool StepDone(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

}  // namespace

bool SqliteStore::WriteEntry(const Entry& entry) {
  const auto& [key, slot] = entry;
  const Value& value = slot.value;
  if (std::holds_alternative<std::monostate>(value)) {
    sqlite3_bind_text64(erase_.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return StepDone(erase_.get());
  }
  sqlite3_stmt* s = upsert_.get();
  sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_null(s, 3);
  sqlite3_bind_null(s, 4);
  sqlite3_bind_null(s, 5);
  if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
    sqlite3_bind_int(s, 2, kTypeInt);
    sqlite3_bind_int64(s, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    // A REAL column turns -0 into 0 and NaN into NULL, so the exact bits ride along in ival; fval keeps
    // the number readable for anyone opening the file with other tools.
    sqlite3_bind_int(s, 2, kTypeFloat);
    sqlite3_bind_int64(s, 3, std::bit_cast<std::uint32_t>(*f));
    sqlite3_bind_double(s, 4, *f);
  } else {
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_int(s, 2, kTypeString);
    sqlite3_bind_text64(s, 5, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  return StepDone(s);
}

bool SqliteStore::SetAside(const Rejection& rejection, std::int64_t now) {
  sqlite3_stmt* s = set_aside_.get();
  sqlite3_bind_text64(s, 1, rejection.key.data(), rejection.key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_int64(s, 2, now);
  sqlite3_bind_text64(s, 3, rejection.why.data(), rejection.why.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (!StepDone(s)) return false;
  // The copy and the removal commit with the frame's writes: a kill before the commit leaves the row in
  // kv to be rejected again on the next launch, one after it finds the row in kv_rejected.
  sqlite3_bind_text64(erase_.get(), 1, rejection.key.data(), rejection.key.size(), SQLITE_STATIC,
                      SQLITE_UTF8);
  return StepDone(erase_.get());
}

bool SqliteStore::WriteChanges() {
  bool ok = StepDone(begin_.get());
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  for (const Rejection& rejection : Rejections()) {
    if (!ok) break;
    ok = SetAside(rejection, now);
  }
  if (ok && ClearPending()) ok = StepDone(clear_.get());
  for (const Entry* entry : Changes()) {
    if (!ok) break;
    ok = WriteEntry(*entry);
  }
  if (ok) ok = StepDone(commit_.get());
  if (!ok) {
    // Taken before the rollback, which would replace the message.
    if (!save_failing_) save_error_ = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) StepDone(rollback_.get());
  }
  return ok;
}

void SqliteStore::Save() {
  if (!Dirty()) return;
  if (db_ == nullptr) {
    MarkSaved();
    return;
  }
  if (WriteChanges()) {
    MarkSaved();
    save_failing_ = false;
    return;
  }
  if (!save_failing_) {
    save_failing_ = true;
    LogWarning("Saving settings to '" + path_ + "' failed (" + save_error_ +
               "); the changes are kept and saved again next time");
  }
}

void SqliteStore::Checkpoint() {
  Save();
  if (db_ == nullptr) return;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    checkpoint_failing_ = false;
  } else if (!checkpoint_failing_) {
    checkpoint_failing_ = true;
    LogWarning("Checkpointing settings file '" + path_ + "' failed (" + sqlite3_errmsg(db_) + ")");
  }
}

}  // namespace engine
