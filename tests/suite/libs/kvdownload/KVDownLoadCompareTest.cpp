// Comparing a local file with the published modification stamp.
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/suite/libs/kvdownload/KvdlTestKit.h"

namespace {

using testsupport::KvdlTest;

// Sets the file's modification time to the given local time.
void Touch(const std::string& path, int year, int month, int day, int hour, int minute,
           int second) {
  // Builds the broken-down local time that mktime expects: the year counts from 1900 and the month
  // from 0, so 2024/3/5 becomes tm_year 124, tm_mon 2, tm_mday 5.
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A value of -1 lets mktime work out whether daylight saving applies on that date, so the stamp
  // the library reads back in local time matches the one written here.
  local.tm_isdst = -1;
  // utimes takes the access time first and the modification time second; both get the same whole
  // second, with no microseconds.
  const timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  // A failed ASSERT in a void helper leaves only Touch, not the test, so the cases below still run
  // against an untouched file.
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST_F(KvdlTest, CompareDecidesByStampAndPresence) {
  const std::string file = dir_.Write("S_PKG/zkpr42s.dll", "module");
  Touch(file, 2024, 3, 5, 14, 7, 9);
  struct Case {
    const char* name;
    const char* stamp;
    std::string path;
    bool replace;
    const char* reason;
  };
  // The rules the table pins down: leading and trailing blanks and dashes are accepted in the
  // published stamp. A difference of even one second, newer or older, means replace, and the
  // reason shows the local stamp first. A missing path or a folder means replace even with no
  // stamp. A stamp that cannot be read in full keeps the local file.
  const Case cases[] = {
      {"same stamp", "2024/03/05 14:07:09", file, false, "current"},
      {"blanks and dashes", "  2024-03-05 14:07:09 ", file, false, "current"},
      {"one second newer", "2024/03/05 14:07:10", file, true,
       "stamp differs (local 2024/03/05 14:07:09, published 2024/03/05 14:07:10)"},
      {"older", "2023/12/31 23:59:59", file, true,
       "stamp differs (local 2024/03/05 14:07:09, published 2023/12/31 23:59:59)"},
      {"path with backslashes", "2024/03/05 14:07:09",
       dir_.path().string() + "\\S_PKG\\zkpr42s.dll", false, "current"},
      {"missing file", "2024/03/05 14:07:09", dir_.File("S_PKG/none.dll"), true, "missing"},
      {"a folder is no file", "2024/03/05 14:07:09", dir_.File("S_PKG"), true, "missing"},
      {"missing file, no stamp", "", dir_.File("S_PKG/none.dll"), true, "missing"},
      // Nothing usable published: the local file is kept.
      {"empty stamp", "", file, false, "no published stamp"},
      {"not a stamp", "yesterday", file, false, "no published stamp"},
      {"stamp with trailing text", "2024/03/05 14:07:09</Path>", file, false, "no published stamp"},
      {"impossible month", "2024/13/05 14:07:09", file, false, "no published stamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both entry points must reach the same decision; only compareEx also fills the reason buffer.
    EXPECT_EQ(compare(c.stamp, c.path.c_str()), c.replace);
    char reason[KVDL_REASON_SIZE];
    EXPECT_EQ(compareEx(c.stamp, c.path.c_str(), reason), c.replace);
    EXPECT_STREQ(reason, c.reason);
  }
  // Null stamp and null path are treated like a missing file: replace.
  EXPECT_TRUE(compare(nullptr, nullptr));
}

TEST_F(KvdlTest, NeedDownLoadReadsBothDescriptionForms) {
  const std::string file = dir_.Write("zkpr42s.dll", "module");
  Touch(file, 2024, 3, 5, 14, 7, 9);
  struct Case {
    const char* description;
    bool replace;
  };
  const Case cases[] = {
      {"<File><Modify>2024/03/05 14:07:09</Modify><Path>x</Path></File>", false},
      {"Modify = '2024/03/05 14:07:09' Path = 'x'", false},
      {"<Modify>2024/03/05 14:07:10</Modify>", true},
      {"Modify = '2024/03/06 14:07:09'", true},
      // No closing marker: no stamp, so the existing file is kept.
      {"<Modify>2024/03/06 14:07:09<Path>x</Path>", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(need(c.description, file.c_str()), c.replace);
  }
  EXPECT_TRUE(need("<Modify>2024/03/05 14:07:09</Modify>", dir_.File("none.dll").c_str()));
}

TEST_F(KvdlTest, GetFileListPublishesWhatCompareReads) {
  const std::string file = dir_.Write("zkpr42s.dll", "module");
  Touch(file, 2024, 3, 5, 14, 7, 9);
  char text[512];
  ASSERT_TRUE(fileList(file.c_str(), text, sizeof text));
  EXPECT_EQ(std::string(text), "<Modify>2024/03/05 14:07:09</Modify><Path>" + file + "</Path>");
  EXPECT_FALSE(need(text, file.c_str()));

  // Too small a buffer, a missing file: false and nothing but "".
  char small[20] = "untouched";
  EXPECT_FALSE(fileList(file.c_str(), small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(fileList(dir_.File("none.dll").c_str(), text, sizeof text));
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(fileList(file.c_str(), nullptr, 0));
}

}  // namespace
