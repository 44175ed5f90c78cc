/*
 * Computes a periodic job's first run date from a start text and a cycle record. ComputeFirstRun
 * checks the record through Item and Number, which throw EConvertError via Refuse on a wrong shape
 * or an out-of-range number. It then parses the start with ReadDate and dispatches to Weekly,
 * MonthlyOnDay or MonthlyOnWeekday. Each returns its date through Text as yyyymmdd.
 */
#include "jobs/FirstRun.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace kv {

namespace {

using vcl::AnsiString;
using vcl::TDateTime;
using vcl::Variant;

[[noreturn]] void Refuse(const AnsiString& what) {
  throw vcl::EConvertError("Invalid cycle: " + what);
}

// Element `offset` (from the low bound) of a one-dimensional array of at least `count`.
const Variant& Item(const Variant& array, int offset, int count) {
  const Variant& a = array.Deref();
  if (!a.IsArray() || vcl::VarArrayDimCount(a) != 1 ||
      vcl::VarArrayHighBound(a, 1) - vcl::VarArrayLowBound(a, 1) + 1 < count)
    Refuse("record of the wrong shape");
  return a[vcl::VarArrayLowBound(a, 1) + offset].Deref();
}

// An integer that travels as a number or as its text, within [low, high].
int Number(const Variant& value, int low, int high, const char* what) {
  int n = 0;
  // The value is compared as trimmed text, so 3 and " 3" both give 3, while a fraction such as 2.5
  // is refused.
  const AnsiString text = vcl::Trim(vcl::VarToStr(value));
  if (!vcl::TryStrToInt(text, n) || n < low || n > high) Refuse(AnsiString(what) + " " + text);
  return n;
}

TDateTime ReadDate(const AnsiString& text) {
  const AnsiString t = vcl::Trim(text);
  int y = 0, m = 0, d = 0;
  // Exactly eight digits are needed. The month and day are checked by IsValidDate, and years
  // before 1753 are refused.
  if (t.size() != 8 || !vcl::TryStrToInt(t.substr(0, 4), y) ||
      !vcl::TryStrToInt(t.substr(4, 2), m) || !vcl::TryStrToInt(t.substr(6, 2), d) || y < 1753 ||
      !vcl::IsValidDate(y, m, d))
    throw vcl::EConvertError("'" + text + "' is not a valid date");
  return vcl::EncodeDate(y, m, d);
}

AnsiString Text(TDateTime date) {
  return vcl::FormatDateTime("yyyymmdd", date);
}

TDateTime FirstOfMonth(TDateTime date) {
  int y, m, d;
  vcl::DecodeDate(date, y, m, d);
  return vcl::EncodeDate(y, m, 1);
}

TDateTime LastOfMonth(TDateTime date) {
  int y, m, d;
  vcl::DecodeDate(date, y, m, d);
  return vcl::EncodeDate(y, m, vcl::DaysInAMonth(y, m));
}

AnsiString Weekly(TDateTime start, int every, int weekday) {
  // DayOfWeek counts Sunday as 1, hence weekday + 1.
  const int c = weekday + 1, b = vcl::DayOfWeek(start);
  // Example: start on a Tuesday (b 3), weekday 1 (Monday, c 2), every 2. Since c < b, p is 2 and
  // the run is start + 14 - 1, the Monday two weeks after the start's week.
  const int p = c >= b ? every - 1 : every;
  return Text(start + 7 * p + (c - b));
}

AnsiString MonthlyOnDay(TDateTime start, int every, int day) {
  int y, m, d;
  vcl::DecodeDate(start, y, m, d);
  // Example: start on the 20th, day 10, every 1. Since 10 < 20, p is 1 and the run is the 10th of
  // the next month; for day 25 p would be 0.
  const int p = day >= d ? every - 1 : every;
  vcl::DecodeDate(vcl::IncMonth(start, p), y, m, d);
  // A month without that day runs on its last day.
  return Text(vcl::EncodeDate(y, m, vcl::IsValidDate(y, m, day) ? day : vcl::DaysInAMonth(y, m)));
}

// The k-th (0..3) or last (4) weekday w of the month of `date`.
TDateTime WeekdayOfMonth(TDateTime date, int ordinal, int weekday) {
  if (ordinal == 4) {
    const TDateTime last = LastOfMonth(date);
    // g is how far the last day lies after the wanted weekday, and a negative g wraps by a week.
    // Example: last day a Wednesday (4), weekday Friday (6): g is -2, and last - 5 is the Friday
    // before.
    const int g = vcl::DayOfWeek(last) - (weekday + 1);
    return g >= 0 ? last - g : last - (g + 7);
  }
  const TDateTime first = FirstOfMonth(date);
  // A negative c puts the weekday before the first, so one more week is added. Example: first a
  // Thursday (5), Monday (2), ordinal 0: c is -3, and first - 3 + 7 gives first + 4, the first
  // Monday.
  const int c = (weekday + 1) - vcl::DayOfWeek(first);
  return first + c + 7 * (c < 0 ? ordinal + 1 : ordinal);
}

AnsiString MonthlyOnWeekday(TDateTime start, int every, int ordinal, int weekday) {
  // The start's own cycle is every - 1 months on, as in MonthlyOnDay.
  TDateTime run = WeekdayOfMonth(vcl::IncMonth(start, every - 1), ordinal, weekday);
  // The candidate of the start's own cycle has passed: the next cycle's one.
  if (run < start) run = WeekdayOfMonth(vcl::IncMonth(start, every), ordinal, weekday);
  return Text(run);
}

}  // namespace

AnsiString ComputeFirstRun(const AnsiString& startDate, const Variant& cycleStyle) {
  const int kind = Number(Item(cycleStyle, 0, 2), ck_Days, ck_Hours, "style");
  const Variant& detail = Item(cycleStyle, 1, 2);
  // Hour cycles return before the start is parsed, so an invalid start date is not reported for
  // them.
  if (kind == ck_Hours) return "";
  const TDateTime start = ReadDate(startDate);
  switch (kind) {
    case ck_Days:
      // The day count is only checked; the first run is the start itself.
      Number(detail, 1, 999, "days");
      return Text(start);
    case ck_Weeks:
      return Weekly(start, Number(Item(detail, 0, 2), 1, 99, "weeks"),
                    Number(Item(detail, 1, 2), 0, 6, "weekday"));
    default:
      break;
  }
  // For a month cycle, element 0 picks day style (0) or weekday style (1). The weekday style then
  // needs four elements, not three.
  if (Number(Item(detail, 0, 3), 0, 1, "month style") == 0)
    return MonthlyOnDay(start, Number(Item(detail, 1, 3), 1, 99, "months"),
                        Number(Item(detail, 2, 3), 1, 31, "day"));
  return MonthlyOnWeekday(start, Number(Item(detail, 1, 4), 1, 99, "months"),
                          Number(Item(detail, 2, 4), 0, 4, "ordinal"),
                          Number(Item(detail, 3, 4), 0, 6, "weekday"));
}

}  // namespace kv
