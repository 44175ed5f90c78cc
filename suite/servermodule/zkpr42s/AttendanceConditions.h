// The conditions of an attendance report job, read from the condition values the form sends:
// 1 [company code, name], 2 departments and 3 employees (range [#4, begin, final] or list
// [#5, [code, ...], ...]), 4 attendance dates [#4, "YYYYMMDD", "YYYYMMDD"], 5 "Y"/"N" new page
// per department, 6 sign-off and 7 footer [caption, every page, id, line 1, line 2, line 3],
// 8 date type [code 1..5, text], 9 print date ("YYYYMMDD" or "").
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

namespace suite::zkpr42 {

// A failure of the report whose message (UTF-8) is the text the job's caller sees.
class EReportError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  VCL_EXCEPTION_CLASS_BODY(EReportError, vcl::Exception)
};

// Codes chosen by a range (either side may be empty: open) or by a list of codes. An empty
// list limits nothing, like an empty range.
struct TCodeChoice {
  bool isList = false;
  std::string begin, final;
  std::vector<std::string> codes;
  bool Limits() const { return isList ? !codes.empty() : !begin.empty() || !final.empty(); }
};

// A footer or sign-off block: three lines, printed on every page or once at the end.
struct TNoteBlock {
  bool everyPage = false;
  std::string id, lines[3];
  bool Empty() const { return lines[0].empty() && lines[1].empty() && lines[2].empty(); }
};

// Texts are database bytes (GB2312) as the suite database keeps them.
struct TAttendanceConditions {
  std::string company, companyName;
  TCodeChoice departments, employees;
  std::string dateBegin, dateFinal;  // "YYYYMMDD"; "" when open
  bool pagePerDepartment = false;
  TNoteBlock signOff, footer;
  int dateType = 1;       // 1..5, as the report option says
  std::string printDate;  // "YYYYMMDD"; "" for today
};

// Reads condition values 1..9 (at least 5; the report options default when absent). Raises
// EReportError "选择条件无法读取: ..." naming the item that cannot be read.
TAttendanceConditions ReadAttendanceConditions(const vcl::Variant& values);

}  // namespace suite::zkpr42
