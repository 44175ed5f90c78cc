/*
 * Opens a fresh read-only SQLite connection for each query and limits it: no extensions, no
 * attached databases, values up to 1 MiB, defensive mode and untrusted schema. It installs an
 * authorizer that allows only reads and counts progress callbacks to stop long statements. The
 * authorizer's refusals surface when the statement is prepared, and QueryFirstRowReadOnly turns
 * them into ESqlRefused.
 */
#include "suite/db/ReadOnlyQuery.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <string>

#include "suite/db/SuiteDb.h"

namespace suite {

namespace {

// Virtual-machine steps a statement may take (checked every 1,000 steps).
constexpr int kProgressStep = 1000;
// The handler runs every kProgressStep steps, so a statement is interrupted after 20,000 × 1,000 =
// 20,000,000 steps.
constexpr int kMaxProgressCalls = 20000;

// Only `a` is lower-cased, so `b` must already be lower case; a null `a` never matches.
bool SameNoCase(const char* a, std::string_view b) {
  if (!a) return false;
  std::string_view s(a);
  if (s.size() != b.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != b[i]) return false;
  return true;
}

// Functions that reach files, load code or change the connection.
constexpr std::array<std::string_view, 6> kRefusedFunctions = {
    "load_extension", "readfile", "writefile", "edit", "fts3_tokenizer", "sqlite_dbpage"};

int Authorize(void*, int action, const char*, const char* a4, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      for (std::string_view f : kRefusedFunctions)
        if (SameNoCase(a4, f)) return SQLITE_DENY;
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      // Reading a pragma is harmless; giving it a value changes the connection or the file.
      return a4 == nullptr ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;  // writes, schema changes, ATTACH, DETACH, transactions ...
  }
}

// The count lives in the connection's own field, so the budget applies per connection and
// therefore per query.
int Progress(void* calls) {
  return ++*static_cast<int*>(calls) > kMaxProgressCalls ? 1 : 0;
}

class TReadOnlyConnection {
 public:
  explicit TReadOnlyConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw ESuiteDbError("Cannot open the suite database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, TSuiteDb::kBusyTimeoutMs);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_set_authorizer(db_, Authorize, nullptr);
    sqlite3_progress_handler(db_, kProgressStep, Progress, &progressCalls_);
  }
  ~TReadOnlyConnection() { sqlite3_close_v2(db_); }
  TReadOnlyConnection(const TReadOnlyConnection&) = delete;
  TReadOnlyConnection& operator=(const TReadOnlyConnection&) = delete;
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  int progressCalls_ = 0;
};

}  // namespace

std::optional<TQueryRow> QueryFirstRowReadOnly(const std::string& path, std::string_view sql) {
  TReadOnlyConnection connection(path);
  // Declared after the connection, so the statement is destroyed before the connection is closed.
  std::optional<TStatement> statement;
  try {
    statement.emplace(connection.Handle(), sql);
  } catch (const ESuiteDbError& e) {
    throw ESqlRefused("Statement refused: " + e.Message());
  }
  if (!statement->ReadOnly()) throw ESqlRefused("Statement refused: it would write");
  if (!statement->Step()) return std::nullopt;
  TQueryRow row;
  for (int i = 0; i < statement->ColumnCount(); ++i) {
    row.names.push_back(statement->ColumnName(i));
    row.values.push_back(statement->Text(i));
  }
  return row;
}

}  // namespace suite
