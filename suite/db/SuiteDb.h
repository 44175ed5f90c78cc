// The suite database of one installation: a SQLite file, `<install>/Data/suite.db`, made
// with its schema and demo data when it is absent.
//
// One TSuiteDb is one connection: use it from one thread at a time, and give every thread
// and every process its own. The file is in WAL journal mode and each connection waits a few
// seconds for a lock, so several connections read and write at once. A file that exists but
// is damaged or is not a suite database is reported (ESuiteDbError naming its path) and left
// exactly as it is.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "suite/db/Statement.h"

namespace suite {

// The database file of the installation folder `installDir`.
std::string SuiteDbPath(const std::string& installDir);

enum class TOpenMode {
  CreateIfAbsent,  // an absent file is made with schema and demo data
  Existing,        // an absent file is an error
  ReadOnly,        // an existing file, opened for reading only
};

class TSuiteDb {
 public:
  // How long a connection waits for another one's lock before failing.
  static constexpr int kBusyTimeoutMs = 5000;

  explicit TSuiteDb(std::string path, TOpenMode mode = TOpenMode::CreateIfAbsent);
  ~TSuiteDb();
  TSuiteDb(const TSuiteDb&) = delete;
  TSuiteDb& operator=(const TSuiteDb&) = delete;

  const std::string& Path() const { return path_; }
  // True when this open made the file.
  bool Created() const { return created_; }
  sqlite3* Handle() const { return db_; }

  // One statement with its values bound by position.
  TStatement Prepare(std::string_view sql) const { return TStatement(db_, sql); }
  // Runs one statement that writes, with `values` bound to its parameters in order.
  template <class... Values>
  void Run(std::string_view sql, const Values&... values) const {
    TStatement s(db_, sql);
    s.BindAll(values...);
    s.Run();
  }
  // Runs fixed SQL text (several statements allowed); never with values from outside.
  void ExecScript(std::string_view sql) const;
  // Rows changed by the last statement.
  int Changes() const;

 private:
  void OpenExisting(TOpenMode mode);
  void CreateFile();
  std::string path_;
  sqlite3* db_ = nullptr;
  bool created_ = false;
};

// A transaction on one connection: rolled back unless committed. `immediate` takes the write
// lock at once (waiting up to the busy time-out), so two writers never deadlock on upgrade.
class TTransaction {
 public:
  explicit TTransaction(const TSuiteDb& db, bool immediate = true);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();

 private:
  const TSuiteDb& db_;
  bool open_ = true;
};

}  // namespace suite
