// What the attendance report shows, independent of the file format: the header, one table
// per department with its subtotal, the grand total, the footer and sign-off blocks. Writers
// receive the rows one at a time in department order. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suite/servermodule/zkpr42s/AttendanceQuery.h"

namespace suite::zkpr42 {

// "员工出勤报表"
extern const char* const kReportTitle;

struct TFigureTotals {
  std::int64_t employees = 0, present = 0, late = 0, leave = 0, absent = 0, minutesWorked = 0;
  void Add(const TEmployeeFigures& f);
};

struct TReportHeader {
  std::string company;                  // "code name"
  std::vector<std::string> conditions;  // "caption: value", one per line
  std::string printDate;                // in the report's date type
  std::string footer[3], signOff[3];    // blank lines when a block is not used
  bool footerEveryPage = false, signOffEveryPage = false;
  bool pagePerDepartment = false;
};

// The table's column captions and a row's cells, shared by the writers.
inline constexpr int kColumns = 7;
const char* const* ColumnCaptions();
void RowCells(const std::string& code, const std::string& name, std::int64_t present,
              std::int64_t late, std::int64_t leave, std::int64_t absent, std::int64_t minutes,
              std::string (&cells)[kColumns]);

// Hours of `minutes`, two decimals ("7.50").
std::string HoursText(std::int64_t minutes);

// "YYYYMMDD" in date type 1..5 with `separator`: 1 YYYY/MM/DD, 2 MM/DD/YYYY, 3 DD/MM/YYYY,
// 4 YY/MM/DD and 5 YYY/MM/DD in years of the Republic of China (year - 1911, at least two
// or three digits).
std::string ReportDateText(const std::string& yyyymmdd, int dateType, const std::string& separator);

class TReportWriter {
 public:
  virtual ~TReportWriter() = default;
  virtual void Begin(const TReportHeader& header) = 0;
  // A department's table starts (texts UTF-8).
  virtual void Department(const std::string& code, const std::string& name) = 0;
  virtual void Row(const TEmployeeFigures& figures) = 0;  // texts database bytes
  virtual void DepartmentTotal(const TFigureTotals& totals) = 0;
  virtual void End(const TFigureTotals& grandTotal) = 0;
};

// Database bytes (GB2312) as UTF-8.
std::string Utf8Of(const std::string& dbText);

}  // namespace suite::zkpr42
