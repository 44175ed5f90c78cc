/*
 * Exercises TSuiteDb, TStatement and TTransaction on temporary directories: where the database
 * file lives, and creation of an absent file with its schema and demo rows in WAL journal mode. It
 * checks that foreign, damaged or newer-schema files are refused without being touched, that
 * values are bound and only one statement is prepared, and that uncommitted transactions roll
 * back. It also runs several connections that write or create at once. Each test builds its files
 * under a TempDir, and later connections reopen the same path to see what earlier ones left
 * behind.
 */
#include "suite/db/SuiteDb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "suite/db/DemoData.h"
#include "tests/support/TestSupport.h"

namespace suite {
namespace {

// Reads the whole file as raw bytes, so a test can compare it exactly before and after an open
// attempt.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns column 0 of the first row of sql on an already open connection, and flags a query that
// yields no row.
std::int64_t Count(const TSuiteDb& db, std::string_view sql) {
  TStatement s = db.Prepare(sql);
  EXPECT_TRUE(s.Step());
  return s.Int(0);
}

TEST(SuiteDbTest, PathIsBelowTheInstallationsDataFolder) {
  EXPECT_EQ(SuiteDbPath("/opt/steward"), "/opt/steward/Data/suite.db");
}

TEST(SuiteDbTest, AbsentFileIsCreatedAndReopenedWithItsData) {
  testsupport::TempDir dir;
  const std::string path = SuiteDbPath(dir.path().string());
  {
    const auto start = std::chrono::steady_clock::now();
    TSuiteDb db(path);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(db.Created());
    EXPECT_LT(elapsed, std::chrono::seconds(5));  // made in one transaction
    // Run binds the trailing arguments to the ? placeholders in order, here a text and an integer.
    db.Run("INSERT INTO JOBSEQ (DAY, LAST) VALUES (?, ?)", "20261130", 7);
  }
  // The reopen must find the row written before the first connection closed, plus the three demo
  // TAXMA rows, and the file must still be in WAL mode.
  TSuiteDb again(path);
  EXPECT_FALSE(again.Created());
  EXPECT_EQ(Count(again, "SELECT LAST FROM JOBSEQ WHERE DAY = '20261130'"), 7);
  EXPECT_EQ(Count(again, "SELECT COUNT(*) FROM TAXMA"), 3);
  TStatement mode = again.Prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.Text(0), "wal");

  // Removing the file makes a fresh one.
  std::filesystem::remove(path);
  // The -wal and -shm side files are removed as well, so the next open finds no trace of the old
  // database.
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  TSuiteDb fresh(path);
  EXPECT_TRUE(fresh.Created());
  EXPECT_EQ(Count(fresh, "SELECT COUNT(*) FROM JOBSEQ"), 0);
}

TEST(SuiteDbTest, ExistingModeDoesNotCreate) {
  testsupport::TempDir dir;
  const std::string path = dir.File("none.db");
  // Existing mode throws on an absent file and must not leave an empty file behind.
  EXPECT_THROW(TSuiteDb(path, TOpenMode::Existing), ESuiteDbError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A damaged file, an empty one, and a database of another program are all refused with the
// path in the message, and left exactly as they were.
TEST(SuiteDbTest, ForeignOrDamagedFileIsReportedAndLeftUnchanged) {
  testsupport::TempDir dir;
  std::string foreign;
  {
    // A SQLite database that is not a suite database.
    const std::string path = dir.File("foreign.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE T (A); INSERT INTO T VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    foreign = ReadBytes(path);
  }
  // A 100-byte buffer that starts with the 16-byte SQLite header string, with nothing valid after
  // it, makes a file that looks like a truncated database.
  std::string header(100, 'x');
  header.replace(0, 16, std::string("SQLite format 3\0", 16));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text.db", "this is not a database\n"},
      {"empty.db", ""},
      {"truncated.db", header},
      {"foreign.db", foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file is written under Data/ and then opened in all three modes. Every attempt must
    // throw an error whose message holds the path.
    const std::string path = dir.Write(std::string("Data/") + c.name, c.bytes);
    for (TOpenMode mode : {TOpenMode::CreateIfAbsent, TOpenMode::Existing, TOpenMode::ReadOnly}) {
      try {
        TSuiteDb db(path, mode);
        ADD_FAILURE() << "opened";
      } catch (const ESuiteDbError& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
      }
    }
    // After all the attempts the bytes are unchanged and no -wal file exists, so no mode wrote to
    // the file.
    EXPECT_EQ(ReadBytes(path), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

TEST(SuiteDbTest, NewerSchemaVersionIsRefused) {
  testsupport::TempDir dir;
  const std::string path = dir.File("suite.db");
  {
    TSuiteDb db(path);
    // The stored schema version is raised to 99, so the next open meets a database newer than it
    // supports; the error must mention that version.
    db.Run("UPDATE SCHEMA_INFO SET VALUE = '99' WHERE NAME = 'schema'");
  }
  try {
    TSuiteDb db(path);
    FAIL() << "opened";
  } catch (const ESuiteDbError& e) {
    EXPECT_NE(e.Message().find("99"), std::string::npos) << e.Message();
  }
}

TEST(SuiteDbTest, StatementsBindValuesAndRefuseSecondStatements) {
  testsupport::TempDir dir;
  TSuiteDb db(dir.File("suite.db"));
  // A value that looks like SQL stays a value.
  const std::string tricky = "x'); DROP TABLE JOBSEQ; --";
  // The value 1 << 40 does not fit in 32 bits, so reading it back checks that integers are bound
  // and read as 64-bit values.
  db.Run("INSERT INTO JOBSEQ VALUES (?, ?)", tricky, std::int64_t{1} << 40);
  TStatement s = db.Prepare("SELECT DAY, LAST, NULL FROM JOBSEQ WHERE DAY = ?");
  s.Bind(1, tricky);
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Text(0), tricky);
  EXPECT_EQ(s.Int(1), std::int64_t{1} << 40);
  EXPECT_TRUE(s.IsNull(2));
  EXPECT_EQ(s.ColumnName(0), "DAY");
  EXPECT_FALSE(s.Step());
  EXPECT_TRUE(s.ReadOnly());

  // Prepare throws on a second statement and on an unknown table. A trailing semicolon followed
  // only by whitespace still counts as one statement.
  EXPECT_THROW(db.Prepare("SELECT 1; DELETE FROM JOBSEQ"), ESuiteDbError);
  EXPECT_THROW(db.Prepare("SELECT * FROM NO_SUCH_TABLE"), ESuiteDbError);
  EXPECT_NO_THROW(db.Prepare("SELECT 1;  \n"));
  // A failing write raises and changes nothing.
  EXPECT_THROW(db.Run("INSERT INTO JOBSEQ VALUES (?, ?)", tricky, 2), ESuiteDbError);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM JOBSEQ"), 1);
}

TEST(SuiteDbTest, UncommittedTransactionIsRolledBack) {
  testsupport::TempDir dir;
  TSuiteDb db(dir.File("suite.db"));
  {
    // Leaving the scope without Commit rolls the insert back.
    TTransaction t(db);
    db.Run("INSERT INTO JOBSEQ VALUES ('20261201', 1)");
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM JOBSEQ"), 0);
  {
    TTransaction t(db);
    db.Run("INSERT INTO JOBSEQ VALUES ('20261201', 1)");
    t.Commit();
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM JOBSEQ"), 1);
}

// Writers on their own connections (threads here; processes work the same way) wait for each
// other's locks instead of failing, and every increment lands.
TEST(SuiteDbTest, ConcurrentWritersLoseNothing) {
  testsupport::TempDir dir;
  const std::string path = dir.File("suite.db");
  { TSuiteDb make(path); }
  // Four threads each commit 50 transactions. Each transaction bumps one shared counter row and
  // adds one CONSAVE row, so a lost update or a lock that was not waited out shows up as a total
  // below 200 or as a failure.
  constexpr int kThreads = 4, kIncrements = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      try {
        // Each thread opens its own connection, and no connection is shared between threads.
        TSuiteDb db(path, TOpenMode::Existing);
        for (int i = 0; i < kIncrements; ++i) {
          TTransaction tx(db);
          // The upsert creates the row with LAST = 1 on first use and adds 1 each time after that,
          // so after all commits LAST equals the number of transactions.
          db.Run(
              "INSERT INTO JOBSEQ (DAY, LAST) VALUES ('20261201', 1) "
              "ON CONFLICT (DAY) DO UPDATE SET LAST = LAST + 1");
          // NCONDITION joins the thread number and the loop number, so each of the 200 rows gets a
          // different text.
          db.Run(
              "INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE) "
              "VALUES (?, 'ADMIN', 'ZKPR42', '20261201')",
              std::to_string(t) + "-" + std::to_string(i));
          tx.Commit();
        }
      } catch (const std::exception&) {
        // Any exception, such as a busy lock, is counted rather than escaping the thread.
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  TSuiteDb db(path);
  EXPECT_EQ(Count(db, "SELECT LAST FROM JOBSEQ WHERE DAY = '20261201'"), kThreads * kIncrements);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM CONSAVE"), kThreads * kIncrements);
}

// Two openers of an absent file at once: one makes it, both end up on the same database.
TEST(SuiteDbTest, ConcurrentCreationMakesOneDatabase) {
  testsupport::TempDir dir;
  const std::string path = SuiteDbPath(dir.path().string());
  std::atomic<int> created{0}, failures{0};
  std::vector<std::thread> threads;
  // Both threads open the absent path at the same time in the default creating mode.
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      try {
        TSuiteDb db(path);
        created += db.Created() ? 1 : 0;
      } catch (const std::exception&) {
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Exactly one of the two reports Created; the other opened the database the first one made.
  EXPECT_EQ(created, 1);
  // Nothing left beside it but the database and its WAL files.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "Data"))
    EXPECT_EQ(entry.path().filename().string().rfind("suite.db", 0), 0u);
  // A second pass rejects any entry whose path holds .new-, even one that also starts with
  // suite.db.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "Data"))
    EXPECT_EQ(entry.path().string().find(".new-"), std::string::npos);
}

}  // namespace
}  // namespace suite
