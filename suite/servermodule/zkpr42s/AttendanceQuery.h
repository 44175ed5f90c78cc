// The attendance figures of a report, read from the suite database one employee at a time
// (departments in code order, employees in code order within them): SQLite aggregates each
// employee's days, and the caller sees one row at a time, so no report holds its rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "suite/db/SuiteDb.h"
#include "suite/servermodule/zkpr42s/AttendanceConditions.h"

namespace suite::zkpr42 {

// One employee's figures over the date range. Texts are database bytes.
struct TEmployeeFigures {
  std::string department, departmentName, employee, employeeName;
  std::int64_t present = 0;        // days with a clock-in: on time, late or leaving early
  std::int64_t late = 0;           // days arrived late
  std::int64_t leave = 0;          // days on leave
  std::int64_t absent = 0;         // days absent
  std::int64_t minutesWorked = 0;  // clock-out minus clock-in, summed over the days with both
};

// The company's name; raises EReportError "公司编号不存在: <code>" when there is none.
std::string CompanyName(const TSuiteDb& db, const std::string& company);

// Calls `row` for every employee of the company that the conditions choose and that has
// attendance in the date range; returns the number of rows.
std::int64_t ReadAttendance(const TSuiteDb& db, const TAttendanceConditions& conditions,
                            const std::function<void(const TEmployeeFigures&)>& row);

// The SQL of ReadAttendance for the conditions (values bound in the order of the "?").
std::string AttendanceSql(const TAttendanceConditions& conditions);

}  // namespace suite::zkpr42
