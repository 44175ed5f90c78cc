/*
 * Holds the format-independent pieces the report writers share: the title, the column captions,
 * the cells of a row, the running totals, and the text of hours, dates and database strings.
 * RowCells fills its cells in the same order as the captions ColumnCaptions returns, so a writer
 * can put caption i and cell i in one column. The hours column goes through HoursText.
 * TFigureTotals::Add counts one employee per call, so feeding it each row gives both a department
 * subtotal and the grand total.
 */
#include "suite/servermodule/zkpr42s/ReportWriter.h"

#include <cstdio>

#include "platform/rtl/CodePages.h"

namespace suite::zkpr42 {

const char* const kReportTitle = reinterpret_cast<const char*>(u8"员工出勤报表");

// Each call counts one employee and adds that row's figures, so calling it twice for the same row
// counts that row twice.
void TFigureTotals::Add(const TEmployeeFigures& f) {
  ++employees;
  present += f.present;
  late += f.late;
  leave += f.leave;
  absent += f.absent;
  minutesWorked += f.minutesWorked;
}

// The array is a function-local static, built on first call; the returned pointer stays valid for
// the life of the program and holds kColumns entries.
const char* const* ColumnCaptions() {
  static const char* const captions[kColumns] = {
      reinterpret_cast<const char*>(u8"员工编号"),  reinterpret_cast<const char*>(u8"姓名"),
      reinterpret_cast<const char*>(u8"出勤天数"),  reinterpret_cast<const char*>(u8"迟到次数"),
      reinterpret_cast<const char*>(u8"请假天数"),  reinterpret_cast<const char*>(u8"缺勤天数"),
      reinterpret_cast<const char*>(u8"工时(小时)")};
  return captions;
}

// Fills the cells in caption order: code, name, the four day or count figures as plain integers,
// then the worked minutes as hours.
void RowCells(const std::string& code, const std::string& name, std::int64_t present,
              std::int64_t late, std::int64_t leave, std::int64_t absent, std::int64_t minutes,
              std::string (&cells)[kColumns]) {
  cells[0] = code;
  cells[1] = name;
  cells[2] = std::to_string(present);
  cells[3] = std::to_string(late);
  cells[4] = std::to_string(leave);
  cells[5] = std::to_string(absent);
  cells[6] = HoursText(minutes);
}

std::string HoursText(std::int64_t minutes) {
  // Minutes / 60 has a third or two thirds as its only fractions: rounding is never a tie.
  char text[32];
  // For example, 100 minutes gives 1.666… and prints "1.67"; the 32-byte buffer holds any int64
  // minute count.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(minutes) / 60.0);
  return text;
}

std::string ReportDateText(const std::string& d, int dateType, const std::string& separator) {
  // Any text that is not exactly eight characters long, empty text included, comes back unchanged.
  if (d.size() != 8) return d;
  const std::string y = d.substr(0, 4), m = d.substr(4, 2), day = d.substr(6, 2);
  const auto roc = [&](int width) {
    // The year field is parsed only for types 4 and 5, and std::stoi throws if it has no leading
    // digits. Year 1920 gives 9, which is padded to "09" for type 4 and "009" for type 5. Year
    // 2024 gives 113, which type 4 keeps at three digits because padding never cuts.
    std::string year = std::to_string(std::stoi(y) - 1911);
    while (static_cast<int>(year.size()) < width) year.insert(0, "0");
    return year;
  };
  switch (dateType) {
    case 2:
      return m + separator + day + separator + y;
    case 3:
      return day + separator + m + separator + y;
    case 4:
      return roc(2) + separator + m + separator + day;
    case 5:
      return roc(3) + separator + m + separator + day;
    default:
      return y + separator + m + separator + day;
  }
}

std::string Utf8Of(const std::string& dbText) {
  // Decodes through code page 936 into wide text, then encodes that as UTF-8.
  return vcl::WideToUtf8(vcl::CodePageToWide(dbText, 936));
}

}  // namespace suite::zkpr42
