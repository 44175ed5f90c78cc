// A small attendance data set of a company of its own ("T1") in a copy of the demo suite
// database, with the figures a report of it must show computed here, apart from the module,
// and the job requests and argument arrays that ask for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Variant.h"
#include "suite/db/SuiteDb.h"
#include "tests/support/SuiteDbFixture.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// One attendance row: the day as YYYYMMDD text, clock times as "HH:MM" or empty, and a one-letter
// status that ExpectedRows sorts into present, late, leave or absent.
struct TDay {
  const char* employee;
  const char* day;
  const char* in;
  const char* out;
  const char* status;
};

// Held in one static list, so the rows inserted into the database and the figures expected from
// them come from the same data; E1's 20240701 row lies outside a June range and must not be
// counted.
inline const std::vector<TDay>& FixtureDays() {
  static const std::vector<TDay> days = {
      {"E1", "20240603", "08:20", "17:40", "N"}, {"E1", "20240604", "08:45", "17:30", "L"},
      {"E1", "20240605", "", "", "A"},           {"E1", "20240606", "08:30", "16:10", "E"},
      {"E1", "20240701", "08:00", "17:00", "N"},  // outside June
      {"E2", "20240603", "", "", "V"},           {"E2", "20240604", "09:05", "18:20", "L"},
      {"E2", "20240605", "08:29", "17:31", "N"}, {"E3", "20240603", "08:10", "17:50", "N"},
      {"E3", "20240604", "", "", "V"},           {"E3", "20240605", "", "", "A"},
  };
  return days;
}

// What one employee's row must show, computed from FixtureDays.
struct TExpectedRow {
  // Counts of days by status, and worked minutes summed over days that have both clock times.
  std::int64_t present = 0, late = 0, leave = 0, absent = 0, minutes = 0;
  // The five report figures as text, with hours to two decimals; for E1 in June, 560 + 525 + 460 =
  // 1545 minutes gives {"3", "1", "0", "1", "25.75"}.
  std::vector<std::string> Cells() const {
    char hours[32];
    std::snprintf(hours, sizeof hours, "%.2f", minutes / 60.0);
    return {std::to_string(present), std::to_string(late), std::to_string(leave),
            std::to_string(absent), hours};
  }
};

inline std::map<std::string, TExpectedRow> ExpectedRows(const std::string& from,
                                                        const std::string& to) {
  std::map<std::string, TExpectedRow> rows;
  for (const TDay& d : FixtureDays()) {
    // YYYYMMDD text compares in date order and both bounds are inclusive; an empty `to` makes
    // every day greater than it, so the map comes back empty.
    if (d.day < from || d.day > to) continue;
    // The entry is made only for an employee with a day in range, so E4, who has no rows, never
    // appears.
    TExpectedRow& r = rows[d.employee];
    const std::string s = d.status;
    // Each comparison adds 1 when true; "L" counts both as present and as late.
    r.present += s == "N" || s == "L" || s == "E";
    r.late += s == "L";
    r.leave += s == "V";
    r.absent += s == "A";
    // Rows with empty times (the "V" and "A" days here) add no minutes.
    if (*d.in && *d.out) {
      // Hours come from characters 0–1 and minutes from 3–4, so "08:20" gives 8 * 60 + 20 = 500.
      const int in = std::stoi(std::string(d.in, 2)) * 60 + std::stoi(std::string(d.in + 3, 2));
      const int out = std::stoi(std::string(d.out, 2)) * 60 + std::stoi(std::string(d.out + 3, 2));
      r.minutes += out - in;
    }
  }
  return rows;
}

// Turns a UTF-8 literal into code page 936 bytes, the form in which names go into the database and
// into the condition values.
inline std::string Gb(const char8_t* utf8) {
  return vcl::WideToCodePage(vcl::Utf8ToWide(reinterpret_cast<const char*>(utf8)), 936);
}

// A demo database copy with company T1: departments D01 (E1, E2) and D02 (E3, and E4 without
// attendance); a registry file naming the installation.
class AttendanceInstallation {
 public:
  // db_ is declared before registry_, so the copy and its folder already exist when the registry
  // path is built; the variable points at steward.reg, which the body writes next.
  AttendanceInstallation()
      : registry_("STEWARD_REGISTRY",
                  (std::filesystem::path(db_.InstallDir()) / "steward.reg").string()) {
    std::string install = db_.InstallDir(), escaped;
    // Backslashes are doubled because registry file text escapes them inside quoted values.
    for (char c : install) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    TempDirWrite(db_.InstallDir() + "/steward.reg",
                 "Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\KVL\\Steward]\r\n\"InstallPath\"=\"" +
                     escaped + "\"\r\n");
    // Opens the copied database without creating it, then adds company T1, its departments and
    // employees, and the fixture days.
    suite::TSuiteDb db(db_.Path(), suite::TOpenMode::Existing);
    db.Run("INSERT INTO TAXMA (MA001, MA002) VALUES ('T1', ?)", Gb(u8"测试公司"));
    db.Run("INSERT INTO CMSME (COMPANY, ME001, ME002) VALUES ('T1', 'D01', ?), ('T1', 'D02', ?)",
           Gb(u8"一部"), Gb(u8"二部"));
    db.Run(
        "INSERT INTO CMSMV (COMPANY, MV001, MV002, MV003) VALUES ('T1', 'E1', ?, 'D01'), "
        "('T1', 'E2', ?, 'D01'), ('T1', 'E3', ?, 'D02'), ('T1', 'E4', ?, 'D02')",
        Gb(u8"张三"), Gb(u8"李四"), Gb(u8"王五"), Gb(u8"赵六"));
    // Empty times are inserted as empty strings, and the July row goes in too, so only the
    // report's date range can leave it out.
    for (const TDay& d : FixtureDays())
      db.Run(
          "INSERT INTO ATTENDANCE (COMPANY, EMPLOYEE, DAY, CLOCK_IN, CLOCK_OUT, STATUS) "
          "VALUES ('T1', ?, ?, ?, ?, ?)",
          d.employee, d.day, d.in, d.out, d.status);
  }

  std::string InstallDir() const { return db_.InstallDir(); }
  const std::string& DbPath() const { return db_.Path(); }

 private:
  // Writes the bytes unchanged, keeping the "\r\n" line ends of the registry text.
  static void TempDirWrite(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // Destroyed after registry_, so the environment variable is restored before the folder holding
  // the file is removed.
  ScopedSuiteDb db_;
  ScopedEnv registry_;
};

// Every text condition is passed as an AnsiString variant.
inline vcl::Variant Text(const std::string& s) {
  return vcl::Variant(vcl::AnsiString(s));
}

// Three elements, the "\x04" marker and then both bounds; the tests pass Range("", "") where every
// department is wanted.
inline vcl::Variant Range(const std::string& begin, const std::string& final) {
  return vcl::VarArrayOf({Text("\x04"), Text(begin), Text(final)});
}

// Condition values 1..9 of an attendance report.
inline vcl::Variant AttendanceValues(const std::string& company, const vcl::Variant& departments,
                                     const std::string& from, const std::string& to,
                                     const std::string& pagePerDepartment = "N") {
  // Six elements: caption, the `every` flag, then the line text between empty strings.
  const auto block = [](const char8_t* caption, bool every, const std::string& line) {
    return vcl::VarArrayOf(
        {Text(Gb(caption)), vcl::Variant(every), Text(""), Text(line), Text(""), Text("")});
  };
  // The nine values in order: company pair, departments, an empty range, the date range, the
  // page-per-department flag, two caption blocks, the date type pair {1, ""} and the print date.
  return vcl::VarArrayOf({vcl::VarArrayOf({Text(company), Text("")}), departments, Range("", ""),
                          Range(from, to), Text(pagePerDepartment),
                          block(u8"签核", false, Gb(u8"核准")),
                          block(u8"页脚", true, Gb(u8"机密资料")),
                          vcl::VarArrayOf({vcl::Variant(1), Text("")}), Text("20240701")});
}

}  // namespace testsupport
