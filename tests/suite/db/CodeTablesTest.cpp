/*
 * Tests the code-table helpers: ParseDataLimitation reading both list forms, ContainsDbcs matching
 * only on whole double-byte characters, FindCodeDefinition refusing definitions that name unknown
 * tables or columns, and FindCodeRecord finding saved scheme names per user and program. The
 * database tests each work on a fresh copy from ScopedSuiteDb, so the rows they insert do not
 * reach other tests.
 */
#include "suite/db/CodeTables.h"

#include <gtest/gtest.h>

#include "platform/rtl/CodePages.h"
#include "suite/db/SuiteDb.h"
#include "tests/support/SuiteDbFixture.h"

namespace suite {
namespace {

using vcl::DesignText;

TEST(CodeTables, DataLimitationReadsCountedAndCommaLists) {
  using List = std::vector<std::string>;
  EXPECT_EQ(ParseDataLimitation(""), List{});
  // Entries are trimmed, and the empty entry after the trailing comma is dropped.
  EXPECT_EQ(ParseDataLimitation("01, 02 ,"), (List{"01", "02"}));
  // The counted form is a kind, a count of 2, then the two items; only the items are returned.
  EXPECT_EQ(ParseDataLimitation(std::string("COMPANY\x03"
                                            "2\x03"
                                            "01\x03"
                                            "03\x03")),
            (List{"01", "03"}));
  EXPECT_EQ(ParseDataLimitation(std::string("\x03\x03")), List{}) << "an empty counted list";
}

TEST(CodeTables, ContainsMatchesWholeDoubleByteCharactersOnly) {
  // "蹋" (CC A3) then "惦" (B5 EB): the bytes A3 B5 straddling them are "５", which the text
  // does not hold.
  const std::string text = DesignText(u8"蹋惦");
  ASSERT_EQ(text, "\xCC\xA3\xB5\xEB");
  EXPECT_FALSE(ContainsDbcs(text, DesignText(u8"５")));
  EXPECT_TRUE(ContainsDbcs(text, DesignText(u8"惦")));
  // Two single-byte characters in front keep the text aligned, so the whole text is still found
  // after them.
  EXPECT_TRUE(ContainsDbcs("AB" + text, text));
  EXPECT_TRUE(ContainsDbcs(text, ""));
}

// A definition naming something the schema lacks is refused, whatever it holds.
TEST(CodeTables, DefinitionsNamingUnknownTablesOrColumnsAreRefused) {
  testsupport::ScopedSuiteDb copy;
  TSuiteDb db(copy.Path(), TOpenMode::Existing);
  // BAD1 carries a second statement in SOURCE, BAD2 extra SQL in COLUMNS, BAD3 a table the schema
  // lacks, and BAD4 no columns; each must throw.
  db.Run(
      "INSERT INTO LOOKUPDEF (TABLENAME, KEYNO, SOURCE, MATCHCOLS, CODECOL, COLUMNS) "
      "VALUES ('BAD1', '01', 'TAXMA; DROP TABLE TAXMA', 'MA001', 'MA001', 'MA002'), "
      "('BAD2', '01', 'TAXMA', 'MA001', 'MA001', 'MA002 FROM KVLMA --'), "
      "('BAD3', '01', 'NOSUCH', 'A', 'A', 'B'), "
      "('BAD4', '01', 'TAXMA', 'MA001', 'MA001', '')");
  for (const char* table : {"BAD1", "BAD2", "BAD3", "BAD4"}) {
    SCOPED_TRACE(table);
    EXPECT_THROW(FindCodeDefinition(db, table, "01"), ESuiteDbError);
  }
  // An unknown table name with a quote in it finds nothing rather than throwing.
  EXPECT_FALSE(FindCodeDefinition(db, "TAXMA'--", "01"));
  // A lower-case name still finds TAXMA, and its first caption is read back.
  const auto def = FindCodeDefinition(db, "taxma", "01");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->source, "TAXMA");
  EXPECT_EQ(def->captions.front(), DesignText(u8"公司代号"));
  TStatement count = db.Prepare("SELECT COUNT(*) FROM TAXMA");
  ASSERT_TRUE(count.Step());
  // TAXMA still has its three demo rows after BAD1 was refused.
  EXPECT_EQ(count.Int(0), 3);
}

TEST(CodeTables, SchemeNamesAreFoundPerUserAndProgram) {
  testsupport::ScopedSuiteDb copy;
  TSuiteDb db(copy.Path(), TOpenMode::Existing);
  db.Run("INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE) VALUES (?, ?, ?, ?)",
         DesignText(u8"月报"), "ADMIN", "ZKPR42", "20261130");
  // The GENES definition looks up CONSAVE schemes by name, user and program.
  const auto def = FindCodeDefinition(db, "GENES", "01");
  ASSERT_TRUE(def);
  const TCodeScope scope{"01", {}};
  EXPECT_TRUE(FindCodeRecord(db, *def, {DesignText(u8"月报"), "ADMIN", "ZKPR42"}, scope));
  EXPECT_FALSE(FindCodeRecord(db, *def, {DesignText(u8"月报"), "DS", "ZKPR42"}, scope));
  // A key with two of the three values finds nothing, even though the name and user match.
  EXPECT_FALSE(FindCodeRecord(db, *def, {DesignText(u8"月报"), "ADMIN"}, scope))
      << "too few values match nothing";
}

}  // namespace
}  // namespace suite
