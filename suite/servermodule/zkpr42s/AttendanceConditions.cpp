/*
 * Turns the form's condition values into a TAttendanceConditions, checking each item as it is
 * read. Each helper below reads one shape: a text, a date, a code range or list, or a note block.
 * Through Unreadable, each raises EReportError carrying the item number, so the caller learns
 * which condition is bad. ReadAttendanceConditions calls them item by item and turns any other
 * library exception into the same error under item 0.
 */
#include "suite/servermodule/zkpr42s/AttendanceConditions.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "suite/appserver/ServerTexts.h"

namespace suite::zkpr42 {

namespace {

using vcl::Variant;

// Every reading failure ends here; `item` is the 1-based condition number, or 0 for the array as a
// whole.
[[noreturn]] void Unreadable(int item, const std::string& what) {
  throw EReportError(reinterpret_cast<const char*>(u8"选择条件无法读取: 第 ") +
                     std::to_string(item) + reinterpret_cast<const char*>(u8" 项, ") + what);
}

// An array in a text place is refused rather than converted, so a nested list sent where a code
// belongs fails with its item number.
std::string Text(const Variant& v, int item) {
  if (v.IsArray()) Unreadable(item, "an array where a text belongs");
  return DbText(v);
}

// True only for a string whose whole text is the single character `mark`; numbers and longer
// strings never match.
bool IsMark(const Variant& v, char mark) {
  return vcl::VarIsStr(v) && DbText(v) == std::string(1, mark);
}

// "YYYYMMDD" or "": anything else cannot be a date condition.
std::string DateText(const Variant& v, int item) {
  std::string text = vcl::Trim(Text(v, item));
  if (text.empty()) return text;
  // Only exactly eight ASCII digits pass, and month and day are parsed only then, so stoi never
  // sees a non-digit. The day is checked against 31 for every month: "20240230" passes, while
  // "20241301" fails on month 13.
  bool digits = text.size() == 8;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  const int month = digits ? std::stoi(text.substr(4, 2)) : 0;
  const int day = digits ? std::stoi(text.substr(6, 2)) : 0;
  if (!digits || month < 1 || month > 12 || day < 1 || day > 31)
    Unreadable(item, "\"" + text + "\" is no date YYYYMMDD");
  return text;
}

TCodeChoice Codes(const Variant& v, int item) {
  TCodeChoice choice;
  const int n = vcl::VarArrayCount(v);
  if (n < 1) Unreadable(item, "neither a range nor a list");
  // A range must be exactly [mark, begin, final]; either side may trim to "" and then stays open.
  if (IsMark(vcl::VarArrayItem(v, 0), '\x04')) {
    if (n != 3) Unreadable(item, "a range of " + std::to_string(n) + " elements");
    choice.begin = vcl::Trim(Text(vcl::VarArrayItem(v, 1), item));
    choice.final = vcl::Trim(Text(vcl::VarArrayItem(v, 2), item));
    return choice;
  }
  if (!IsMark(vcl::VarArrayItem(v, 0), '\x05')) Unreadable(item, "neither a range nor a list");
  choice.isList = true;
  // Element 0 is the list mark, so rows start at 1. Rows whose code trims to "" are dropped, and a
  // list left with no codes limits nothing.
  for (int i = 1; i < n; ++i) {
    const Variant& row = vcl::VarArrayItem(v, i);
    // A list row is [code, sub-items...]; a bare text is taken as the code.
    std::string code = vcl::Trim(vcl::VarArrayCount(row) > 0 ? Text(vcl::VarArrayItem(row, 0), item)
                                                             : Text(row, item));
    if (!code.empty()) choice.codes.push_back(std::move(code));
  }
  return choice;
}

TNoteBlock Note(const Variant& v, int item) {
  TNoteBlock block;
  // An absent block (empty or null) gives an empty TNoteBlock rather than an error.
  if (v.IsEmpty() || v.IsNull()) return block;
  if (vcl::VarArrayCount(v) != 6) Unreadable(item, "a footer or sign-off block needs 6 elements");
  const Variant& every = vcl::VarArrayItem(v, 1);
  // An empty or null every-page flag counts as false.
  block.everyPage = !every.IsEmpty() && !every.IsNull() && every.AsBoolean();
  block.id = Text(vcl::VarArrayItem(v, 2), item);
  for (int i = 0; i < 3; ++i)
    block.lines[i] = vcl::TrimRight(Text(vcl::VarArrayItem(v, 3 + i), item));
  return block;
}

}  // namespace

TAttendanceConditions ReadAttendanceConditions(const Variant& values) {
  const Variant& v = values.Deref();
  const int n = vcl::VarArrayCount(v);
  // A negative count, as for a value that is no array, is reported as 0 sent.
  if (n < 5)
    Unreadable(0, "5 condition values expected, " + std::to_string(n < 0 ? 0 : n) + " sent");
  TAttendanceConditions c;
  try {
    const Variant& company = vcl::VarArrayItem(v, 0);
    // The company may come as [code, name] or as a bare text.
    c.company = vcl::Trim(vcl::VarArrayCount(company) > 0 ? Text(vcl::VarArrayItem(company, 0), 1)
                                                          : Text(company, 1));
    if (vcl::VarArrayCount(company) > 1) c.companyName = Text(vcl::VarArrayItem(company, 1), 1);
    c.departments = Codes(vcl::VarArrayItem(v, 1), 2);
    c.employees = Codes(vcl::VarArrayItem(v, 2), 3);
    const Variant& dates = vcl::VarArrayItem(v, 3);
    if (vcl::VarArrayCount(dates) != 3 || !IsMark(vcl::VarArrayItem(dates, 0), '\x04'))
      Unreadable(4, "not a date range");
    c.dateBegin = DateText(vcl::VarArrayItem(dates, 1), 4);
    c.dateFinal = DateText(vcl::VarArrayItem(dates, 2), 4);
    // Reversed dates are swapped, so "20240131" to "20240101" reads as January 1 to 31; a range
    // with an open side is left as is.
    if (!c.dateBegin.empty() && !c.dateFinal.empty() && c.dateBegin > c.dateFinal)
      std::swap(c.dateBegin, c.dateFinal);
    // An empty answer counts as "N", and a lowercase "y" is accepted through UpperCase.
    const std::string page = vcl::UpperCase(vcl::Trim(Text(vcl::VarArrayItem(v, 4), 5)));
    if (page != "Y" && page != "N" && !page.empty())
      Unreadable(5, "\"" + page + "\" is not Y or N");
    c.pagePerDepartment = page == "Y";
    if (n >= 6) c.signOff = Note(vcl::VarArrayItem(v, 5), 6);
    if (n >= 7) c.footer = Note(vcl::VarArrayItem(v, 6), 7);
    if (n >= 8) {
      const Variant& type = vcl::VarArrayItem(v, 7);
      const Variant& code = vcl::VarArrayCount(type) > 0 ? vcl::VarArrayItem(type, 0) : type;
      // An empty or null date type keeps the default 1. A text that is no number becomes 0 through
      // StrToIntDef and fails the 1..5 check.
      if (!code.IsEmpty() && !code.IsNull()) {
        const int t = vcl::StrToIntDef(vcl::Trim(Text(code, 8)), 0);
        if (t < 1 || t > 5) Unreadable(8, "date type " + Text(code, 8));
        c.dateType = t;
      }
    }
    if (n >= 9) c.printDate = DateText(vcl::VarArrayItem(v, 8), 9);
  } catch (const EReportError&) {
    throw;
  } catch (const vcl::Exception& e) {
    Unreadable(0, e.Message());
  }
  // Checked after the try, so a company that trims to "" is refused even when every other item
  // read.
  if (c.company.empty()) Unreadable(1, "no company");
  return c;
}

}  // namespace suite::zkpr42
