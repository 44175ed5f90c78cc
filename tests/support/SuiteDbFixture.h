// A fresh demo suite database for a test: the demo database is made once per test process
// and each ScopedSuiteDb is a copy of it in an installation folder of its own, so tests get
// a private database quickly.
#pragma once

#include <filesystem>
#include <string>

#include "suite/db/SuiteDb.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// The path of the process's demo database, made on first use.
inline const std::string& DemoSuiteDbTemplate() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string p = suite::SuiteDbPath(dir.path().string());
    suite::TSuiteDb db(p);  // closing the last connection folds the WAL into the file
    return p;
  }();
  return path;
}

class ScopedSuiteDb {
 public:
  ScopedSuiteDb() : path_(suite::SuiteDbPath(dir_.path().string())) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::filesystem::copy_file(DemoSuiteDbTemplate(), path_);
  }
  ScopedSuiteDb(const ScopedSuiteDb&) = delete;
  ScopedSuiteDb& operator=(const ScopedSuiteDb&) = delete;

  // The database file, and the installation folder holding it (in "Data/").
  const std::string& Path() const { return path_; }
  std::string InstallDir() const { return dir_.path().string(); }

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace testsupport
