// Reading what a run of the game program left in its folder: a file whole, and every stored key.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace gametest {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every stored key of a progress file with its whole row (type and values) as text.
inline std::map<std::string, std::string> StoredKeys(const std::filesystem::path& db) {
  std::map<std::string, std::string> out;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << db;
    sqlite3_close(handle);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(handle, "SELECT * FROM kv", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 1; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        row += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") + "|";
      }
      out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = row;
    }
  } else {
    ADD_FAILURE() << "no kv table in " << db << ": " << sqlite3_errmsg(handle);
  }
  sqlite3_finalize(st);
  sqlite3_close(handle);
  return out;
}

}  // namespace gametest
