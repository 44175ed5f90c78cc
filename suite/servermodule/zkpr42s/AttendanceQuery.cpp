/*
 * Builds and runs the one SQL query of the attendance report. Build writes the statement and, in
 * the same pass, appends each value in the order of its "?", so AttendanceSql and ReadAttendance
 * always agree. ReadAttendance binds those values 1-based, then hands each grouped row to the
 * callback, reusing one TEmployeeFigures whose fields are all overwritten per row.
 */
#include "suite/servermodule/zkpr42s/AttendanceQuery.h"

#include <vector>

#include "platform/rtl/CodePages.h"

namespace suite::zkpr42 {

namespace {

// Minutes of a "hh:nn" column, as SQL.
std::string Minutes(const char* column) {
  // Takes characters 1-2 as hours and 4-5 as minutes, e.g. "08:30" gives 8 * 60 + 30 = 510.
  return std::string("(CAST(substr(") + column + ", 1, 2) AS INTEGER) * 60 + CAST(substr(" +
         column + ", 4, 2) AS INTEGER))";
}

// The condition on `column` for a choice of codes, with its values appended to `values`.
std::string CodeCondition(const char* column, const TCodeChoice& choice,
                          std::vector<std::string>& values) {
  std::string sql;
  if (choice.isList) {
    // An empty list adds no condition and binds nothing.
    if (choice.codes.empty()) return sql;
    // Each code gets its own placeholder, e.g. three codes give " AND v.MV003 IN (?, ?, ?)" with
    // three values appended.
    sql = std::string(" AND ") + column + " IN (";
    for (size_t i = 0; i < choice.codes.size(); ++i) {
      sql += i ? ", ?" : "?";
      values.push_back(choice.codes[i]);
    }
    return sql + ")";
  }
  // Each open side of a range adds nothing, so a range with only a final gives just " <= ?".
  if (!choice.begin.empty()) {
    sql += std::string(" AND ") + column + " >= ?";
    values.push_back(choice.begin);
  }
  if (!choice.final.empty()) {
    sql += std::string(" AND ") + column + " <= ?";
    values.push_back(choice.final);
  }
  return sql;
}

std::string Build(const TAttendanceConditions& c, std::vector<std::string>& values) {
  // A day counts only when both times have five characters and clock-out is later. For example,
  // 08:30 to 17:45 gives 1065 - 510 = 555 minutes; any other day adds 0.
  const std::string worked = "CASE WHEN length(a.CLOCK_IN) = 5 AND length(a.CLOCK_OUT) = 5 AND " +
                             Minutes("a.CLOCK_OUT") + " > " + Minutes("a.CLOCK_IN") + " THEN " +
                             Minutes("a.CLOCK_OUT") + " - " + Minutes("a.CLOCK_IN") + " ELSE 0 END";
  // Each sum over a comparison adds 1 per matching day. The LEFT JOIN keeps employees whose
  // department has no CMSME row, giving them an empty department name.
  std::string sql =
      "SELECT v.MV003, coalesce(d.ME002, ''), v.MV001, v.MV002, "
      "sum(a.STATUS IN ('N', 'L', 'E')), sum(a.STATUS = 'L'), sum(a.STATUS = 'V'), "
      "sum(a.STATUS = 'A'), sum(" +
      worked +
      ") "
      "FROM CMSMV v JOIN ATTENDANCE a ON a.COMPANY = v.COMPANY AND a.EMPLOYEE = v.MV001 "
      "LEFT JOIN CMSME d ON d.COMPANY = v.COMPANY AND d.ME001 = v.MV003 "
      "WHERE v.COMPANY = ?";
  // The company is appended first, matching the first "?" in the WHERE.
  values.push_back(c.company);
  sql += CodeCondition("v.MV003", c.departments, values);
  sql += CodeCondition("v.MV001", c.employees, values);
  if (!c.dateBegin.empty()) {
    sql += " AND a.DAY >= ?";
    values.push_back(c.dateBegin);
  }
  if (!c.dateFinal.empty()) {
    sql += " AND a.DAY <= ?";
    values.push_back(c.dateFinal);
  }
  // Grouping and ordering by department, then employee, is what lets RunAttendanceReport detect a
  // department change from one row to the next.
  return sql + " GROUP BY v.MV003, v.MV001 ORDER BY v.MV003, v.MV001";
}

}  // namespace

std::string CompanyName(const TSuiteDb& db, const std::string& company) {
  TStatement s = db.Prepare("SELECT MA002 FROM TAXMA WHERE MA001 = ?");
  s.Bind(1, company);
  if (!s.Step())
    throw EReportError(reinterpret_cast<const char*>(u8"公司编号不存在: ") +
                       vcl::WideToUtf8(vcl::CodePageToWide(company, 936)));
  return s.Text(0);
}

std::string AttendanceSql(const TAttendanceConditions& conditions) {
  std::vector<std::string> values;
  return Build(conditions, values);
}

std::int64_t ReadAttendance(const TSuiteDb& db, const TAttendanceConditions& conditions,
                            const std::function<void(const TEmployeeFigures&)>& row) {
  std::vector<std::string> values;
  TStatement s = db.Prepare(Build(conditions, values));
  // Values bind in the order Build appended them.
  for (size_t i = 0; i < values.size(); ++i) s.Bind(static_cast<int>(i + 1), values[i]);
  std::int64_t count = 0;
  TEmployeeFigures f;
  while (s.Step()) {
    f.department = s.Text(0);
    f.departmentName = s.Text(1);
    f.employee = s.Text(2);
    f.employeeName = s.Text(3);
    f.present = s.Int(4);
    f.late = s.Int(5);
    f.leave = s.Int(6);
    f.absent = s.Int(7);
    f.minutesWorked = s.Int(8);
    row(f);
    ++count;
  }
  return count;
}

}  // namespace suite::zkpr42
