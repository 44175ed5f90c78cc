#include "suite/servermodule/zkpr42s/AttendanceConditions.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "suite/appserver/ServerTexts.h"

namespace suite::zkpr42 {

namespace {

using vcl::Variant;

int Count(const Variant& v) {
  return vcl::VarArrayCount(v);
}

const Variant& At(const Variant& array, int offset) {
  return vcl::VarArrayItem(array, offset);
}

[[noreturn]] void Unreadable(int item, const std::string& what) {
  throw EReportError(reinterpret_cast<const char*>(u8"选择条件无法读取: 第 ") +
                     std::to_string(item) + reinterpret_cast<const char*>(u8" 项, ") + what);
}

std::string Text(const Variant& v, int item) {
  if (v.IsArray()) Unreadable(item, "an array where a text belongs");
  return DbText(v);
}

bool IsMark(const Variant& v, char mark) {
  return vcl::VarIsStr(v) && DbText(v) == std::string(1, mark);
}

// "YYYYMMDD" or "": anything else cannot be a date condition.
std::string DateText(const Variant& v, int item) {
  std::string text = vcl::Trim(Text(v, item));
  if (text.empty()) return text;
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
  const int n = Count(v);
  if (n < 1) Unreadable(item, "neither a range nor a list");
  if (IsMark(At(v, 0), '\x04')) {
    if (n != 3) Unreadable(item, "a range of " + std::to_string(n) + " elements");
    choice.begin = vcl::Trim(Text(At(v, 1), item));
    choice.final = vcl::Trim(Text(At(v, 2), item));
    return choice;
  }
  if (!IsMark(At(v, 0), '\x05')) Unreadable(item, "neither a range nor a list");
  choice.isList = true;
  for (int i = 1; i < n; ++i) {
    const Variant& row = At(v, i);
    // A list row is [code, sub-items...]; a bare text is taken as the code.
    std::string code = vcl::Trim(Count(row) > 0 ? Text(At(row, 0), item) : Text(row, item));
    if (!code.empty()) choice.codes.push_back(std::move(code));
  }
  return choice;
}

TNoteBlock Note(const Variant& v, int item) {
  TNoteBlock block;
  if (v.IsEmpty() || v.IsNull()) return block;
  if (Count(v) != 6) Unreadable(item, "a footer or sign-off block needs 6 elements");
  const Variant& every = At(v, 1);
  block.everyPage = !every.IsEmpty() && !every.IsNull() && every.AsBoolean();
  block.id = Text(At(v, 2), item);
  for (int i = 0; i < 3; ++i) block.lines[i] = vcl::TrimRight(Text(At(v, 3 + i), item));
  return block;
}

}  // namespace

TAttendanceConditions ReadAttendanceConditions(const Variant& values) {
  const Variant& v = values.Deref();
  const int n = Count(v);
  if (n < 5)
    Unreadable(0, "5 condition values expected, " + std::to_string(n < 0 ? 0 : n) + " sent");
  TAttendanceConditions c;
  try {
    const Variant& company = At(v, 0);
    c.company = vcl::Trim(Count(company) > 0 ? Text(At(company, 0), 1) : Text(company, 1));
    if (Count(company) > 1) c.companyName = Text(At(company, 1), 1);
    c.departments = Codes(At(v, 1), 2);
    c.employees = Codes(At(v, 2), 3);
    const Variant& dates = At(v, 3);
    if (Count(dates) != 3 || !IsMark(At(dates, 0), '\x04')) Unreadable(4, "not a date range");
    c.dateBegin = DateText(At(dates, 1), 4);
    c.dateFinal = DateText(At(dates, 2), 4);
    if (!c.dateBegin.empty() && !c.dateFinal.empty() && c.dateBegin > c.dateFinal)
      std::swap(c.dateBegin, c.dateFinal);
    const std::string page = vcl::UpperCase(vcl::Trim(Text(At(v, 4), 5)));
    if (page != "Y" && page != "N" && !page.empty())
      Unreadable(5, "\"" + page + "\" is not Y or N");
    c.pagePerDepartment = page == "Y";
    if (n >= 6) c.signOff = Note(At(v, 5), 6);
    if (n >= 7) c.footer = Note(At(v, 6), 7);
    if (n >= 8) {
      const Variant& type = At(v, 7);
      const Variant& code = Count(type) > 0 ? At(type, 0) : type;
      if (!code.IsEmpty() && !code.IsNull()) {
        const int t = vcl::StrToIntDef(vcl::Trim(Text(code, 8)), 0);
        if (t < 1 || t > 5) Unreadable(8, "date type " + Text(code, 8));
        c.dateType = t;
      }
    }
    if (n >= 9) c.printDate = DateText(At(v, 8), 9);
  } catch (const EReportError&) {
    throw;
  } catch (const vcl::Exception& e) {
    Unreadable(0, e.Message());
  }
  if (c.company.empty()) Unreadable(1, "no company");
  return c;
}

}  // namespace suite::zkpr42
