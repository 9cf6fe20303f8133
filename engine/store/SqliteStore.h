// The game's on-disk store: one SQLite file in WAL mode, loaded whole into the cache at startup. Opening
// always yields a usable store: a damaged file is moved aside and replaced by a fresh one, and when no file
// can be written at all the store keeps its values in memory for the session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/store/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStore : public KeyValueStore {
 public:
  static std::unique_ptr<SqliteStore> Open(const std::string& path);
  ~SqliteStore() override;

  // A failed Save logs once, keeps every change pending and tries again on the next call.
  void Save() override;
  void Checkpoint() override;

  // False when no file could be used, so values live only as long as this object.
  bool Persistent() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  enum class Outcome {
    kOk,
    kDamaged,      // not a usable store file: move it aside and start over
    kUnavailable,  // the file may be fine (locked, disk full, I/O error): leave it alone
  };
  struct Attempt {
    Outcome outcome;
    std::string reason;
  };

  explicit SqliteStore(std::string path);

  Attempt TryOpen();
  Attempt Failure(int rc) const;
  Attempt LayoutFailure(int rc) const;
  int PrepareStatements();
  int Prepare(const char* sql, Statement& out);
  int RunOnce(const char* sql, std::string* first_value);
  int Load();
  void Close();
  bool WriteChanges();
  bool WriteEntry(const Entry& entry);
  bool SetAside(const Rejection& rejection, std::int64_t now);

  std::string path_;
  sqlite3* db_ = nullptr;
  Statement begin_;
  Statement commit_;
  Statement rollback_;
  Statement upsert_;
  Statement erase_;
  Statement clear_;
  Statement set_aside_;
  bool save_failing_ = false;
  std::string save_error_;
  bool checkpoint_failing_ = false;
};

}  // namespace engine
