#include "suite/db/SuiteDb.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "suite/db/DemoData.h"
#include "suite/db/Schema.h"

namespace suite {

namespace fs = std::filesystem;

// Example: "/opt/suite" gives "/opt/suite/Data/suite.db".
std::string SuiteDbPath(const std::string& installDir) {
  return (fs::path(installDir) / "Data" / "suite.db").string();
}

namespace {

sqlite3* OpenConnection(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX drops SQLite's per-connection locking, which holds up only while each
  // connection is used from one thread at a time.
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still return a handle carrying the error text, and it must be closed
    // either way; without one, the text comes from the result code.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw ESuiteDbError("Cannot open the suite database " + path + ": " + message);
  }
  sqlite3_busy_timeout(db, TSuiteDb::kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  return db;
}

void Exec(sqlite3* db, std::string_view sql, const std::string& path) {
  char* error = nullptr;
  // sqlite3_exec needs a NUL-terminated string and runs every statement of the text in turn; its
  // own error text is freed before the throw.
  if (sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw ESuiteDbError("Suite database " + path + ": " + message);
  }
}

}  // namespace

TSuiteDb::TSuiteDb(std::string path, TOpenMode mode) : path_(std::move(path)) {
  std::error_code ec;
  // An error while checking existence counts as absent. A newly made file, or one another process
  // linked first, passes through the same checks in OpenExisting.
  if (mode == TOpenMode::CreateIfAbsent && !fs::exists(path_, ec)) CreateFile();
  OpenExisting(mode);
}

TSuiteDb::~TSuiteDb() {
  sqlite3_close_v2(db_);
}

// Checks that the file is a suite database of this schema before anything may write to it:
// a damaged or foreign file is reported and left untouched.
void TSuiteDb::OpenExisting(TOpenMode mode) {
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec))
    throw ESuiteDbError("The suite database " + path_ + " does not exist");
  db_ = OpenConnection(path_,
                       mode == TOpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  std::string application, version;
  try {
    // The 'application' row fills application and the other selected row fills version; a missing
    // row leaves its text empty and fails the check below, and a missing table fails the prepare.
    TStatement s(db_,
                 "SELECT NAME, VALUE FROM SCHEMA_INFO WHERE NAME IN ('application', 'schema')");
    while (s.Step()) (s.Text(0) == "application" ? application : version) = s.Text(1);
  } catch (const ESuiteDbError& e) {
    // The connection is closed and db_ cleared before the wrapped error leaves, so the file is
    // left as it was.
    sqlite3_close_v2(std::exchange(db_, nullptr));
    throw ESuiteDbError("The file " + path_ + " is damaged or not a suite database (" +
                        e.Message() + ")");
  }
  // Example: a file whose schema row holds "2" is refused, the message ending "(it has version
  // 2)".
  if (application != kSchemaApplication || version != std::to_string(kSchemaVersion)) {
    sqlite3_close_v2(std::exchange(db_, nullptr));
    throw ESuiteDbError("The file " + path_ + " is not a suite database of schema version " +
                        std::to_string(kSchemaVersion) +
                        (version.empty() ? std::string() : " (it has version " + version + ")"));
  }
  // WAL is set only on writable connections; foreign_keys is a per-connection setting, so every
  // open sets it.
  if (mode != TOpenMode::ReadOnly) Exec(db_, "PRAGMA journal_mode=WAL", path_);
  Exec(db_, "PRAGMA foreign_keys=ON", path_);
}

// Builds the database in a file of its own beside the target and links it into place only
// when complete: a crash leaves no half-made database, and of two processes making it at
// once one wins and the other opens the winner's file.
void TSuiteDb::CreateFile() {
  const fs::path target(path_);
  fs::create_directories(target.parent_path());
  std::random_device seed;
  // The process id and a random number keep the temporary names of concurrent creators apart.
  const fs::path temp =
      target.parent_path() / (target.filename().string() + ".new-" + std::to_string(::getpid()) +
                              "-" + std::to_string(seed()));
  // The guard removes the temporary file and any rollback journal on every exit, also after
  // success: by then the target is a second link to the same file and stays.
  struct TRemove {
    fs::path path;
    ~TRemove() {
      std::error_code ec;
      fs::remove(path, ec);
      fs::remove(path.string() + "-journal", ec);
    }
  } removeTemp{temp};

  sqlite3* db = OpenConnection(temp.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  try {
    // db_ is set only for the build and cleared before closing on both paths, so this object never
    // keeps the closed handle.
    TSuiteDb::db_ = db;  // FillDemoData works through this object's connection
    // Schema, version rows and demo data go in one transaction, so a failure commits nothing to
    // the temporary file.
    Exec(db, "BEGIN", path_);
    Exec(db, SchemaSql(), path_);
    Run("INSERT INTO SCHEMA_INFO (NAME, VALUE) VALUES ('application', ?), ('schema', ?)",
        std::string(kSchemaApplication), std::to_string(kSchemaVersion));
    FillDemoData(*this);
    Exec(db, "COMMIT", path_);
  } catch (...) {
    db_ = nullptr;
    sqlite3_close_v2(db);
    throw;
  }
  db_ = nullptr;
  sqlite3_close_v2(db);
  // link fails with EEXIST when the target already exists, so a file made meanwhile by another
  // process is never overwritten; created_ then stays false and that file is opened instead.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    created_ = true;
  } else if (errno != EEXIST) {
    throw ESuiteDbError("Cannot make the suite database " + path_ + ": " + std::strerror(errno));
  }
}

void TSuiteDb::ExecScript(std::string_view sql) const {
  Exec(db_, sql, path_);
}

int TSuiteDb::Changes() const {
  // sqlite3_changes counts the rows of this connection's most recent INSERT, UPDATE or DELETE.
  return sqlite3_changes(db_);
}

TTransaction::TTransaction(const TSuiteDb& db, bool immediate) : db_(db) {
  db_.ExecScript(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

TTransaction::~TTransaction() {
  // A destructor must not throw, so the rollback's outcome is ignored.
  if (open_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TTransaction::Commit() {
  // If COMMIT throws, open_ stays true and the destructor rolls the transaction back.
  db_.ExecScript("COMMIT");
  open_ = false;
}

}  // namespace suite
