/*
 * Tests the demo database the suite builds: table sizes, that employees and departments refer to
 * each other, three months of working-day attendance whose times agree with each status, the
 * program and rights rows, and the message catalogue. A second database built in a temp directory
 * must give the same employee and attendance digests, so the data is the same every time. Each
 * test opens its own copy of the database through the fixture.
 */
#include "suite/db/DemoData.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/rtl/CodePages.h"
#include "suite/db/MessageCatalogue.h"
#include "suite/db/SuiteDb.h"
#include "tests/support/SuiteDbFixture.h"

namespace suite {
namespace {

using vcl::DesignText;

// Returns the first column of the first row, or "<no row>"; the value is bound to the first
// placeholder only when it is non-empty.
std::string One(const TSuiteDb& db, std::string_view sql, const std::string& value = "") {
  TStatement s = db.Prepare(sql);
  if (!value.empty()) s.Bind(1, value);
  return s.Step() ? s.Text(0) : "<no row>";
}

struct DemoData : ::testing::Test {
  // copy is declared first, so its file exists before db opens it, and it outlives db.
  testsupport::ScopedSuiteDb copy;
  TSuiteDb db{copy.Path(), TOpenMode::Existing};
};

TEST_F(DemoData, HasTheShapeTheReportsNeed) {
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM TAXMA"), "3");
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM CMSME WHERE COMPANY = '01'"), "40");
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM CMSMV WHERE COMPANY = '01'"), "2000");
  // Every employee belongs to an existing department, and every department has people.
  EXPECT_EQ(One(db,
                "SELECT COUNT(*) FROM CMSMV V LEFT JOIN CMSME E ON E.COMPANY = V.COMPANY AND "
                "E.ME001 = V.MV003 WHERE E.ME001 IS NULL"),
            "0");
  EXPECT_EQ(One(db,
                "SELECT COUNT(*) FROM CMSME E WHERE NOT EXISTS (SELECT 1 FROM CMSMV V WHERE "
                "V.COMPANY = E.COMPANY AND V.MV003 = E.ME001)"),
            "0");
  // Three whole months before the period's end, working days only, a row per employee.
  EXPECT_EQ(One(db, "SELECT COUNT(DISTINCT substr(DAY, 1, 6)) FROM ATTENDANCE"), "3");
  EXPECT_EQ(One(db, "SELECT MIN(DAY) >= '20260901' AND MAX(DAY) < '20261201' FROM ATTENDANCE"),
            "1");
  const std::string days = One(db, "SELECT COUNT(DISTINCT DAY) FROM ATTENDANCE");
  // Three months of working days fall between 55 and 66 days.
  EXPECT_GE(std::stoi(days), 55);
  EXPECT_LE(std::stoi(days), 66);
  // One row per employee per day: 2000 employees times the number of days.
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM ATTENDANCE WHERE COMPANY = '01'"),
            std::to_string(2000 * std::stoi(days)));
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM ATTENDANCE WHERE DAY = '20261005'"), "0")
      << "national holiday";
  // Lateness, early leave, leave and absence all occur, and times agree with the status.
  for (const char* status : {"N", "L", "E", "V", "A"})
    EXPECT_NE(One(db, "SELECT COUNT(*) FROM ATTENDANCE WHERE STATUS = ?", status), "0") << status;
  // Every late day has positive late minutes and a clock-in later than 08:30.
  EXPECT_EQ(One(db,
                "SELECT COUNT(*) FROM ATTENDANCE WHERE STATUS = 'L' AND "
                "(LATE_MINUTES <= 0 OR CLOCK_IN <= '08:30')"),
            "0");
  // Leave and absence days have no clock times.
  EXPECT_EQ(One(db,
                "SELECT COUNT(*) FROM ATTENDANCE WHERE STATUS IN ('V', 'A') AND "
                "(CLOCK_IN <> '' OR CLOCK_OUT <> '')"),
            "0");
  // The ZKPR42 program row joins its name, flag and English title with '|'.
  EXPECT_EQ(
      One(db, "SELECT MB002 || '|' || MB006 || '|' || MB009 FROM ADMMB WHERE MB001 = ?", "ZKPR42"),
      DesignText(u8"员工出勤报表") + "|Y|Attendance Report");
  // ADMIN's general '*' row, which GetPower falls back to.
  EXPECT_EQ(One(db, "SELECT FIELDS FROM RIGHTS WHERE USERID = 'ADMIN' AND PROGRAMME = '*'"),
            "A,Y,Y,YYYYYYYY,,");
  // Every KVLMA row has an '@' in MA004.
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM KVLMA WHERE MA004 LIKE '%@%'"),
            One(db, "SELECT COUNT(*) FROM KVLMA"));
  for (const char* item : {"KVL002", "Sys001", "Sys002", "SYS026", "SYS181"})
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM SYSITEMS WHERE NAME = ?", item), "3") << item;
}

TEST_F(DemoData, IsTheSameEveryTime) {
  testsupport::TempDir dir;
  // Opening a new file with the default mode gives the second database that the digests are
  // compared against.
  TSuiteDb other(dir.File("suite.db"));
  const char* digest = "SELECT group_concat(MV001 || MV002 || MV003 || MV005, ',') FROM CMSMV";
  EXPECT_EQ(One(db, digest), One(other, digest));
  const char* attendance =
      "SELECT SUM(LATE_MINUTES) || '/' || SUM(EARLY_MINUTES) || '/' || "
      "group_concat(STATUS, '') FROM ATTENDANCE WHERE EMPLOYEE = 'E01234'";
  EXPECT_EQ(One(db, attendance), One(other, attendance));
}

// The ids the framework and the module report, with the kinds they are shown with; each has
// a Chinese and an English text, and "%s" places for the arguments its callers pass.
TEST_F(DemoData, TheCatalogueHoldsEveryMessageTheClientReports) {
  const struct {
    const char* kind;
    const char* number;
    int arguments;  // at least this many "%s" places
  } reported[] = {
      {"E", "000001", 1}, {"E", "000005", 0}, {"E", "000006", 0}, {"E", "000013", 1},
      {"E", "000015", 0}, {"E", "000016", 0}, {"E", "000030", 1}, {"E", "000036", 0},
      {"E", "000037", 0}, {"E", "000038", 0}, {"E", "100082", 2}, {"I", "000003", 0},
      {"I", "000004", 1}, {"I", "000005", 0}, {"I", "000008", 0}, {"I", "000009", 0},
      {"I", "000010", 0}, {"I", "000011", 0}, {"W", "000002", 3}, {"W", "000003", 3},
      {"W", "000004", 1}, {"W", "000014", 0}, {"R", "100235", 0}, {"R", "100236", 0},
      {"R", "200235", 0},
  };
  // Counts non-overlapping "%s" places by searching again two bytes after each match; "%s%s"
  // counts as 2.
  auto places = [](const std::string& text) {
    int n = 0;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++n;
    return n;
  };
  for (const auto& m : reported) {
    SCOPED_TRACE(std::string(m.kind) + ";" + m.number);
    TStatement s = db.Prepare("SELECT TEXT, ENGLISH FROM MESSAGES WHERE KIND = ? AND NUMBER = ?");
    s.BindAll(m.kind, m.number);
    ASSERT_TRUE(s.Step());
    const std::string chinese = s.Text(0), english = s.Text(1);
    EXPECT_FALSE(chinese.empty());
    EXPECT_FALSE(english.empty());
    EXPECT_GE(places(chinese), m.arguments);
    EXPECT_EQ(places(chinese), places(english)) << "both texts take the same arguments";
    // Stored in GB2312: it reads back as the catalogue's text.
    bool listed = false;
    // The last catalogue entry with the same kind and number decides; a message absent from the
    // catalogue leaves listed false.
    for (const TCatalogueMessage& c : CatalogueMessages())
      if (c.kind == m.kind && c.number == m.number) listed = DesignText(c.chinese) == chinese;
    EXPECT_TRUE(listed);
  }
  // Beyond the listed ids, no message has an empty text in either language.
  EXPECT_EQ(One(db, "SELECT COUNT(*) FROM MESSAGES WHERE TEXT = '' OR ENGLISH = ''"), "0");
}

}  // namespace
}  // namespace suite
