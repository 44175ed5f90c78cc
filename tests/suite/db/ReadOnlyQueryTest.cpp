/*
 * Drives QueryFirstRowReadOnly against a fresh suite database from ScopedSuiteDb. A single
 * read-only statement yields the column names and text values of its first row, or a result that
 * tests false when no row matches. Writes, several statements, empty text, functions with side
 * effects and runaway queries all throw. Each refusal is then checked against the file itself
 * through separate connections opened by Count.
 */
#include "suite/db/ReadOnlyQuery.h"

#include <gtest/gtest.h>

#include "suite/db/SuiteDb.h"
#include "tests/support/SuiteDbFixture.h"

namespace suite {
namespace {

// Opens its own connection in Existing mode, so the check reads what is in the file rather than
// anything held by the query under test. It returns the first column of the first row, and a query
// with no row fails the expectation.
std::int64_t Count(const std::string& path, std::string_view sql) {
  TSuiteDb db(path, TOpenMode::Existing);
  TStatement s = db.Prepare(sql);
  EXPECT_TRUE(s.Step());
  return s.Int(0);
}

TEST(ReadOnlyQuery, OneSelectGivesItsFirstRow) {
  testsupport::ScopedSuiteDb db;
  auto row =
      QueryFirstRowReadOnly(db.Path(), "SELECT MA003 FROM KVLINTMA WHERE MA001='StartupPortal' ");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->names, std::vector<std::string>{"MA003"});
  EXPECT_EQ(row->values, std::vector<std::string>{"N"});
  row = QueryFirstRowReadOnly(
      db.Path(),
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
      "SELECT SUM(i), COUNT(*) FROM n;");
  ASSERT_TRUE(row);
  // The recursive CTE counts from 1 to 10, so its one row is the sum 55 and the count 10, both
  // given back as text.
  EXPECT_EQ(row->values, (std::vector<std::string>{"55", "10"}));
  // A select that matches nothing gives a result that tests false rather than throwing.
  EXPECT_FALSE(QueryFirstRowReadOnly(db.Path(), "SELECT * FROM TAXMA WHERE MA001 = 'x'"));
}

// Nothing that could write, or reach beyond the database, runs: the statement is refused
// and the data stays as it was.
TEST(ReadOnlyQuery, EverythingThatCouldWriteIsRefusedAndNeverRuns) {
  testsupport::ScopedSuiteDb db;
  const std::string attached = db.InstallDir() + "/other.db";
  const char* refused[] = {
      "INSERT INTO TAXMA (MA001, MA002) VALUES ('99', 'x')",
      "UPDATE TAXMA SET MA002 = 'x'",
      "DELETE FROM TAXMA",
      "DROP TABLE TAXMA",
      "CREATE TABLE X (A)",
      "SELECT 1; DELETE FROM TAXMA",
      "SELECT 1; SELECT 2",
      "SELECT 1; -- trailing comment",
      "WITH t AS (SELECT MA001 FROM TAXMA) DELETE FROM TAXMA WHERE MA001 IN t",
      "PRAGMA journal_mode = DELETE",
      "PRAGMA user_version = 7",
      "BEGIN",
      "VACUUM",
      "REPLACE INTO TAXMA (MA001, MA002) VALUES ('01', 'x')",
      "SELECT load_extension('/tmp/evil.so')",
      "SELECT writefile('/tmp/x', 'y')",
      "",
      "   ",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(QueryFirstRowReadOnly(db.Path(), sql), ESuiteDbError);
  }
  // ATTACH must throw ESqlRefused, and the file it names must not exist afterwards, so the
  // statement never ran.
  const std::string attach = "ATTACH DATABASE '" + attached + "' AS other";
  EXPECT_THROW(QueryFirstRowReadOnly(db.Path(), attach), ESqlRefused);
  EXPECT_FALSE(std::filesystem::exists(attached));
  // The demo data holds three TAXMA rows, table X is absent and user_version is still 0, so none
  // of the refused statements took effect.
  EXPECT_EQ(Count(db.Path(), "SELECT COUNT(*) FROM TAXMA"), 3);
  EXPECT_EQ(Count(db.Path(), "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'X'"), 0);
  EXPECT_EQ(Count(db.Path(), "PRAGMA user_version"), 0);
  // Reading a pragma is fine.
  EXPECT_TRUE(QueryFirstRowReadOnly(db.Path(), "PRAGMA user_version"));
}

TEST(ReadOnlyQuery, ARunawayStatementIsStopped) {
  testsupport::ScopedSuiteDb db;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(
      QueryFirstRowReadOnly(db.Path(),
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                            "SELECT COUNT(*) FROM n"),
      ESuiteDbError);
  // The recursion has no end of its own, so the query only finishes if something stops it; the
  // 20-second bound checks that this happened well before then.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace suite
