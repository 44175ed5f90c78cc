/*
 * Stateless helpers for splitting and joining delimited texts, writing and reading dates in five
 * layouts, reaching published properties by name, looking up dialog-button captions and converting
 * texts and variant arrays between code pages. Date reading and writing share ReadNumber, which
 * turns a part into an int or a fallback, and Parts, which splits a date and shifts the year for
 * layouts 4 and 5. Every property getter and setter first passes FindProp and a kind check, so a
 * missing or mismatched property gives a neutral result instead of an error. The two variant
 * conversions copy their input, walk it with ConvertVariantStrings and log a failure rather than
 * raise it.
 */
#include "lib/LibStrs.h"

#include <climits>
#include <exception>

#include "lib/LibSys.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/TypInfo.h"

namespace kv {

using vcl::TObject;
using vcl::TPropInfo;
using vcl::TTypeKind;

namespace {

// Character 3, which JoinCountedList writes after the prefix and after every element, element 0
// included.
constexpr char16_t kListMark = u'\x03';

// The separator as the date layouts use it: its first character, or nothing.
std::string_view DateSeparatorChar(std::string_view separator) {
  // For "/-" this is "/"; for "" substr(0, 0) is empty, so the date parts are written with nothing
  // between them.
  return separator.substr(0, separator.empty() ? 0 : 1);
}

// A date part: optional sign and decimal digits; `fallback` for anything else or a value
// beyond the integer range.
int ReadNumber(std::string_view text, int fallback) {
  // Sign first, then digits: "-12" gives -12; "", "+" and "1a" give the fallback. The check inside
  // the loop stops at "2147483648" before it can grow further, so INT_MIN is never read and gives
  // the fallback too.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return fallback;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fallback;
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return fallback;
  }
  return static_cast<int>(negative ? -value : value);
}

struct YMD {
  int year, month, day;
};

// The calendar parts of a date; years of layouts 4 and 5 count from 1911.
YMD Parts(TDateTime date, int dateType) {
  // For layouts 4 and 5 a date in 2024 gives year 113; other layouts keep the Gregorian year.
  YMD d{};
  vcl::DecodeDate(date, d.year, d.month, d.day);
  if (dateType == dt_YYMMDD || dateType == dt_YYYMMDD) d.year -= 1911;
  return d;
}

const TPropInfo* FindProp(TObject* object, std::string_view name) {
  // Null and empty are caught here, before the type information is queried.
  if (!object || name.empty()) return nullptr;
  return vcl::GetPropInfo(object, name);
}

bool IsOrdinalKind(TTypeKind kind) {
  // The kinds that GetOrdPropByName and SetOrdPropByName accept; any other kind makes them give 0
  // or do nothing.
  return kind == TTypeKind::tkInteger || kind == TTypeKind::tkChar ||
         kind == TTypeKind::tkEnumeration || kind == TTypeKind::tkSet;
}

bool IsIntegerVariant(const Variant& v) {
  // The mask removes the array and by-reference flags, so an integer behind a reference counts as
  // well. Int64, float and string variants return false and take the text path in
  // SetPropertyByPath.
  switch (v.VarType() & vcl::varTypeMask) {
    case vcl::varSmallint:
    case vcl::varInteger:
    case vcl::varByte:
      return true;
    default:
      return false;
  }
}

// An element of a counted list as wide text; null and values without a text form are empty.
WideString ElementText(const Variant& v) {
  const Variant& value = v.Deref();
  // An array element inside the list is written as empty text rather than raising, and so is any
  // value whose conversion throws.
  if (value.IsNull() || value.IsEmpty() || value.IsArray()) return WideString();
  try {
    return value.AsWideString();
  } catch (const std::exception&) {
    return WideString();
  }
}

}  // namespace

// ---- delimited texts ---------------------------------------------------------------------

AnsiString XmlEscape(std::string_view text) {
  AnsiString out;
  // Only a lower bound: each escaped character adds four to five more bytes.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

AnsiString GetField(std::string_view text, std::string_view separator, int n) {
  if (n < 1) return AnsiString();
  // An empty separator would match at every position, so it never splits.
  if (separator.empty()) return n == 1 ? AnsiString(text) : AnsiString();
  size_t start = 0;
  for (int field = 1;; ++field) {
    size_t found = text.find(separator, start);
    // Checked before the npos test so that the last field runs to the end. GetField("a;b;c", ";",
    // 2): field 1 finds ";" at 1, start becomes 2, field 2 finds ";" at 3 and returns "b". With n
    // = 4 field 3 finds nothing and "" is returned.
    if (field == n)
      return AnsiString(text.substr(
          start, found == std::string_view::npos ? std::string_view::npos : found - start));
    if (found == std::string_view::npos) return AnsiString();
    start = found + separator.size();
  }
}

int CountFields(std::string_view text, std::string_view separator) {
  // "a;;b" counts 3 and "a;" counts 2, the empty last field included, matching what GetField can
  // return.
  if (text.empty()) return 0;
  int count = 1;
  if (separator.empty()) return count;
  for (size_t found = text.find(separator); found != std::string_view::npos;
       found = text.find(separator, found + separator.size()))
    ++count;
  return count;
}

AnsiString SplitFirst(AnsiString& text, std::string_view separator) {
  // An empty separator is treated as not found, so the whole text is returned.
  size_t found = separator.empty() ? AnsiString::npos : text.find(separator);
  AnsiString head;
  if (found == AnsiString::npos) {
    // The swap hands the text over without copying it; the clear leaves it empty whatever head
    // held.
    head.swap(text);
    text.clear();
    return head;
  }
  head = text.substr(0, found);
  text.erase(0, found + separator.size());
  return head;
}

AnsiString ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                      bool trim) {
  AnsiString result(text);
  if (!search.empty() && !vcl::SameText(search, replacement)) {
    if (replacement.size() < search.size()) {
      // Each replacement shortens the text, so searching again ends. The text before the
      // replaced place had no occurrence, so the next search may start where an occurrence
      // could overlap the new text.
      size_t found = result.find(search);
      while (found != AnsiString::npos) {
        result.replace(found, search.size(), replacement);
        // Searching "aaabb" for "aab" with replacement "a": the hit at 1 gives "aab", the next
        // search starts at 0 because 1 < 2, finds a hit at 0 and gives "a".
        size_t from = found >= search.size() - 1 ? found - (search.size() - 1) : 0;
        found = result.find(search, from);
      }
    } else {
      // One pass that never searches the inserted text: "a" replaced by "aa" in "aa" gives "aaaa"
      // and ends.
      AnsiString out;
      size_t start = 0;
      for (size_t found = result.find(search); found != AnsiString::npos;
           found = result.find(search, start)) {
        out.append(result, start, found - start);
        out.append(replacement);
        start = found + search.size();
      }
      out.append(result, start, AnsiString::npos);
      result.swap(out);
    }
  }
  return trim ? vcl::Trim(result) : result;
}

WideString JoinCountedList(std::string_view prefix, const Variant& list) {
  const Variant& array = list.Deref();
  if (vcl::VarArrayDimCount(array) != 1) return WideString();
  const int low = vcl::VarArrayLowBound(array, 1);
  const int high = vcl::VarArrayHighBound(array, 1);
  // low > 0 means the array has no element 0 to hold the count; high < 0 means it has no elements.
  if (low > 0 || high < 0) return WideString();

  WideString result = vcl::AnsiToWide(prefix);
  result += kListMark;
  result += ElementText(array[0]);
  result += kListMark;
  int count = 0;
  const Variant& head = array[0].Deref();
  if (!head.IsNull() && !head.IsEmpty() && !head.IsArray()) {
    try {
      // AsInteger throws for a value that cannot be read as an integer, such as a non-numeric
      // text.
      count = head.AsInteger();
    } catch (const std::exception&) {
      count = 0;  // element 0 holds no count
    }
  }
  // Never read beyond the array, whatever count it claims.
  if (count > high) count = high;
  // Element 0 holding 5 in an array with bounds 0..3 writes elements 1 to 3; a count of 0 or below
  // writes none.
  for (int i = 1; i <= count; ++i) {
    result += ElementText(array[i]);
    result += kListMark;
  }
  return result;
}

// ---- dates -------------------------------------------------------------------------------

AnsiString FormatDateByType(int dateType, std::string_view separator, TDateTime date) {
  // A date of 0 counts as no date.
  if (date == 0 || dateType < dt_YYYYMMDD || dateType > dt_YYYMMDD) return AnsiString();
  const std::string_view sep = DateSeparatorChar(separator);
  const YMD d = Parts(date, dateType);
  switch (dateType) {
    case dt_YYYYMMDD:
      // 5 March 2024 in layout 1 with "/" gives "2024/03/05"; in layout 5 Parts has made the year
      // 113, and the default branch gives "113/03/05".
      return vcl::Format("%.4d%s%.2d%s%.2d", {d.year, sep, d.month, sep, d.day});
    case dt_MMDDYYYY:
      return vcl::Format("%.2d%s%.2d%s%.4d", {d.month, sep, d.day, sep, d.year});
    case dt_DDMMYYYY:
      return vcl::Format("%.2d%s%.2d%s%.4d", {d.day, sep, d.month, sep, d.year});
    case dt_YYMMDD:
      return vcl::Format("%.2d%s%.2d%s%.2d", {d.year, sep, d.month, sep, d.day});
    default:
      return vcl::Format("%.3d%s%.2d%s%.2d", {d.year, sep, d.month, sep, d.day});
  }
}

AnsiString FormatYearMonthByType(int dateType, std::string_view separator, TDateTime date) {
  if (date == 0 || dateType < dt_YYYYMMDD || dateType > dt_YYYMMDD) return AnsiString();
  const std::string_view sep = DateSeparatorChar(separator);
  const YMD d = Parts(date, dateType);
  switch (dateType) {
    case dt_YYYYMMDD:
      return vcl::Format("%.4d%s%.2d", {d.year, sep, d.month});
    case dt_MMDDYYYY:
    case dt_DDMMYYYY:
      // Both layouts with the year last write the month first, so layouts 2 and 3 give the same
      // text.
      return vcl::Format("%.2d%s%.4d", {d.month, sep, d.year});
    case dt_YYMMDD:
      return vcl::Format("%.2d%s%.2d", {d.year, sep, d.month});
    default:
      return vcl::Format("%.3d%s%.2d", {d.year, sep, d.month});
  }
}

TDateTime ParseDateByType(std::string_view text, int dateType, std::string_view separator) {
  AnsiString rest = vcl::Trim(text);
  if (rest.empty()) return 0;
  const std::string_view sep = DateSeparatorChar(separator);
  // "2024/3/5" with separator "/" reads 2024, 3 and 5. With an empty separator the first part
  // takes the whole text and the second is empty, so 0 is returned. "1/2/3/4" leaves "3/4" as the
  // last part, which is no number, so it gives 0 as well.
  const int p1 = ReadNumber(vcl::Trim(SplitFirst(rest, sep)), -1);
  const int p2 = ReadNumber(vcl::Trim(SplitFirst(rest, sep)), -1);
  const int p3 = ReadNumber(vcl::Trim(rest), -1);
  if (p1 <= 0 || p2 <= 0 || p3 <= 0) return 0;

  int year, month, day;
  switch (dateType) {
    case dt_YYYYMMDD:
      year = p1, month = p2, day = p3;
      break;
    case dt_MMDDYYYY:
      year = p3, month = p1, day = p2;
      break;
    case dt_DDMMYYYY:
      year = p3, month = p2, day = p1;
      break;
    case dt_YYMMDD:
    case dt_YYYMMDD:
      // Keeps the addition of 1911 from overflowing int.
      if (p1 > INT_MAX - 1911) return 0;
      year = p1 + 1911, month = p2, day = p3;
      break;
    default:
      return 0;
  }
  TDateTime first;
  // The year and month are checked on day 1; the day is then added as a count of days, so 2024, 2,
  // 30 gives 1 February plus 29 days, which is 1 March.
  if (!vcl::TryEncodeDate(year, month, 1, first)) return 0;
  // A day beyond the month's end rolls over; the result must stay inside the calendar.
  const TDateTime result = first + (day - 1);
  // A large day can carry the date past the last date the calendar encodes.
  if (result > vcl::EncodeDate(9999, 12, 31)) return 0;
  return result;
}

TDateTime YYYYMMDDToDate(std::string_view text) {
  // "20240230" has valid parts, but TryEncodeDate rejects it, so 0 is returned.
  if (text.size() != 8) return 0;
  const int year = ReadNumber(text.substr(0, 4), 0);
  const int month = ReadNumber(text.substr(4, 2), 0);
  const int day = ReadNumber(text.substr(6, 2), 0);
  if (year <= 0 || month <= 0 || day <= 0) return 0;
  TDateTime date;
  return vcl::TryEncodeDate(year, month, day, date) ? date : 0;
}

bool IsValidDateText(std::string_view text) {
  if (text.empty()) return true;
  // A text shorter than eight characters yields a shorter view, which YYYYMMDDToDate rejects;
  // "20240101x" passes this test and the string comparison below.
  if (YYYYMMDDToDate(text.substr(0, 8)) == 0) return false;
  return text >= std::string_view("17530101") && text <= std::string_view("99991231");
}

// ---- variants and numbers ----------------------------------------------------------------

Variant IIf(bool condition, const Variant& ifTrue, const Variant& ifFalse) {
  // Both values are built by the caller before the call, unlike the ?: operator applied to
  // expressions.
  return condition ? ifTrue : ifFalse;
}

bool VarIsEmptyOrNull(const Variant& value) {
  const Variant& v = value.Deref();
  return v.IsEmpty() || v.IsNull();
}

double StrToFloatDef(std::string_view text, double defaultValue) {
  return vcl::StrToFloatDef(text, defaultValue);
}

// ---- system ------------------------------------------------------------------------------

AnsiString GetLongTempPath() {
  return vcl::GetTempPath();
}

bool IsLocalHost(std::string_view host) {
  return host == "127.0.0.1";
}

void SimulateClick(vcl::TControl* control, vcl::WPARAM wParam, vcl::LPARAM lParam) {
  if (!control) return;
  // Perform delivers each message straight to the control's window procedure; the press is sent
  // first so that the release completes a click.
  control->Perform(vcl::WM_LBUTTONDOWN, wParam, lParam);
  control->Perform(vcl::WM_LBUTTONUP, wParam, lParam);
}

// ---- published properties by name -------------------------------------------------------

bool HasProperty(TObject* object, std::string_view name) {
  return FindProp(object, name) != nullptr;
}

AnsiString GetStrPropByName(TObject* object, std::string_view name) {
  const TPropInfo* p = FindProp(object, name);
  // The kind and the presence of a getter are checked first, so a property of another kind or one
  // without a read accessor gives "" instead of an error.
  if (!p || p->Kind() != TTypeKind::tkString || !p->GetStr) return AnsiString();
  return vcl::GetStrProp(object, name);
}

void SetStrPropByName(TObject* object, std::string_view name, std::string_view value) {
  const TPropInfo* p = FindProp(object, name);
  if (!p || p->Kind() != TTypeKind::tkString || !p->SetStr) return;
  vcl::SetStrProp(object, name, value);
}

std::int64_t GetOrdPropByName(TObject* object, std::string_view name) {
  const TPropInfo* p = FindProp(object, name);
  if (!p || !IsOrdinalKind(p->Kind()) || !p->GetOrd) return 0;
  return vcl::GetOrdProp(object, name);
}

void SetOrdPropByName(TObject* object, std::string_view name, std::int64_t value) {
  const TPropInfo* p = FindProp(object, name);
  if (!p || !IsOrdinalKind(p->Kind()) || !p->SetOrd) return;
  vcl::SetOrdProp(object, name, value);
}

vcl::TMethod GetMethodPropByName(TObject* object, std::string_view name) {
  const TPropInfo* p = FindProp(object, name);
  if (!p || p->Kind() != TTypeKind::tkMethod || !p->GetMethod) return vcl::TMethod();
  return vcl::GetMethodProp(object, name);
}

void SetMethodPropByName(TObject* object, std::string_view name, const vcl::TMethod& value) {
  const TPropInfo* p = FindProp(object, name);
  if (!p || p->Kind() != TTypeKind::tkMethod || !p->SetMethod) return;
  vcl::SetMethodProp(object, name, value);
}

TObject* GetClassProp(TObject* object, std::string_view name) {
  const TPropInfo* p = FindProp(object, name);
  // Only object-type properties with a read accessor; any other kind gives null.
  if (!p || p->Kind() != TTypeKind::tkClass || !p->GetObj) return nullptr;
  return vcl::GetObjectProp(object, name);
}

bool HasPropertyOfType(TObject* object, std::string_view name, std::string_view typeName) {
  // Checked here because this function does not go through FindProp.
  if (!object || name.empty()) return false;
  return vcl::PropIsTypeName(object, name, typeName);
}

void SetPropertyByPath(TObject* object, std::string_view path, const Variant& value) {
  if (!object || path.empty()) return;
  TObject* holder = nullptr;
  const TPropInfo* p = vcl::FindPropPath(object, path, holder);
  // An unknown path raises, unlike the ByName helpers, which ignore it.
  if (!p) throw vcl::EPropertyError("Unknown property: '" + AnsiString(path) + "'");
  const Variant& v = value.Deref();
  switch (p->Kind()) {
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
      // An integer variant is stored as the ordinal value itself; any other value is turned into
      // text and read as a name or set literal.
      if (IsIntegerVariant(v)) {
        vcl::SetOrdProp(object, path, v.AsInt64());
      } else {
        AnsiString text;
        try {
          text = vcl::VarToStr(v);
        } catch (const vcl::Exception&) {
          // Any failure to turn the value into text is raised as a conversion error on the
          // property.
          throw vcl::EPropertyConvertError("Invalid property value");
        }
        vcl::SetPropAsString(object, path, vcl::Trim(text));
      }
      return;
    default:
      // Integers with named values read a known name as its value and any other text as a
      // number; every other kind takes the value as it is.
      vcl::SetPropValue(object, path, v);
      return;
  }
}

bool TrySetPropertyByPath(TObject* object, std::string_view path, const Variant& value) {
  if (!object || path.empty()) return false;
  try {
    // Any exception derived from std::exception becomes false; the property may be left as it was.
    SetPropertyByPath(object, path, value);
    return true;
  } catch (const std::exception&) {
    // Unknown property, a value that does not fit, or a setter that refused the value.
    return false;
  }
}

// ---- message-dialog buttons --------------------------------------------------------------

AnsiString TranslateButtonCaption(std::string_view buttonName) {
  struct Caption {
    std::string_view name;
    const char8_t* caption;
  };
  // Searched in order for the first exact, case-sensitive name; DesignText turns the UTF-8 caption
  // into the returned text.
  static const Caption kCaptions[] = {
      {"Yes", u8"是(&Y)"},        {"No", u8"否(&N)"},      {"OK", u8"确定"},
      {"Cancel", u8"取消"},       {"Abort", u8"中断(&A)"}, {"Retry", u8"重试(&R)"},
      {"Ignore", u8"忽略(&I)"},   {"All", u8"全部(&A)"},   {"NoToAll", u8"全否(&o)"},
      {"YesToAll", u8"全是(&A)"}, {"Help", u8"帮助(&H)"},
  };
  for (const Caption& c : kCaptions)
    if (c.name == buttonName) return vcl::DesignText(std::u8string_view(c.caption));
  return AnsiString(buttonName);
}

// ---- texts in Windows code pages ---------------------------------------------------------

AnsiString WideToCodePage(const WideString& text, vcl::UINT codePage) {
  if (text.empty()) return AnsiString();
  // CP_ACP and any code page the system rejects take the plain ANSI conversion.
  if (codePage != vcl::CP_ACP && vcl::IsValidCodePage(codePage))
    return vcl::WideToCodePage(text, codePage);
  return vcl::WideToAnsi(text);
}

WideString CodePageToWide(std::string_view text, vcl::UINT codePage) {
  if (text.empty()) return WideString();
  if (codePage != vcl::CP_ACP && vcl::IsValidCodePage(codePage))
    return vcl::CodePageToWide(text, codePage);
  return vcl::AnsiToWide(text);
}

namespace {

// An array element that refers to another variant is replaced by a copy of that variant, so
// that converting it leaves the variant referred to alone.
Variant& OwnElement(Variant& slot) {
  // Without this copy, converting the element would write into the variant it refers to, outside
  // the copy being converted.
  if (slot.IsByRef()) {
    Variant copy(slot.Deref());
    slot = std::move(copy);
  }
  return slot;
}

// Converts the strings of `value` in place, one conversion per element, so that a failure
// leaves what was converted so far. `scalar` converts a top-level string; `element` tells
// whether an array element is converted and converts it.
template <typename Scalar, typename Element>
void ConvertVariantStrings(Variant& value, bool topLevel, Scalar scalar, Element element) {
  // Only the top-level call uses `scalar`; a non-array element inside an array goes to `element`,
  // which decides whether to convert it. Arrays with more than two dimensions are left as they
  // are.
  if (!value.IsArray()) {
    if (topLevel && vcl::VarIsStr(value)) value = scalar(value);
    return;
  }
  const int dims = vcl::VarArrayDimCount(value);
  if (dims == 1) {
    // The bounds are read again on every pass of the loop.
    for (int i = vcl::VarArrayLowBound(value, 1); i <= vcl::VarArrayHighBound(value, 1); ++i) {
      Variant& item = OwnElement(value[i]);
      if (item.IsArray())
        ConvertVariantStrings(item, false, scalar, element);
      else
        element(item);
    }
  } else if (dims == 2) {
    for (int i = vcl::VarArrayLowBound(value, 1); i <= vcl::VarArrayHighBound(value, 1); ++i)
      for (int j = vcl::VarArrayLowBound(value, 2); j <= vcl::VarArrayHighBound(value, 2); ++j) {
        Variant& item = OwnElement(value.At({i, j}));
        if (item.IsArray())
          ConvertVariantStrings(item, false, scalar, element);
        else
          element(item);
      }
  }
}

void LogConversionError(std::string_view line, const char* message) {
  // The message is appended to the line text and logged at level "D".
  WriteAlertLog("libstrs", AnsiString(line) + message, "D");
}

}  // namespace

Variant VarWideToCodePage(const Variant& value, vcl::UINT codePage) {
  // A copy of the value, so the caller's variant and anything it refers to stay as they were.
  Variant result = value.Deref();
  try {
    auto toBytes = [codePage](const Variant& v) -> Variant {
      return WideToCodePage(v.AsWideString(), codePage);
    };
    ConvertVariantStrings(result, true, toBytes, [codePage](Variant& item) {
      // Only wide-string elements are converted; byte-string elements of an array stay, though a
      // top-level byte string is converted through AsWideString.
      if (vcl::VarType(item) == vcl::varOleStr)
        item = WideToCodePage(item.AsWideString(), codePage);
    });
  } catch (const std::exception& e) {
    // The exception is only logged; the caller gets the elements converted before the failure.
    LogConversionError("LINE[2735] ", e.what());
  }
  return result;
}

Variant VarCodePageToWide(const Variant& value, vcl::UINT codePage) {
  Variant result = value.Deref();
  try {
    auto toWide = [codePage](const Variant& v) -> Variant {
      // A wide text is first taken back to bytes in the ANSI code page.
      return CodePageToWide(v.AsString(), codePage);
    };
    ConvertVariantStrings(result, true, toWide, [codePage](Variant& item) {
      // Only byte-string elements; wide-string elements of an array are left as they are.
      if (vcl::VarType(item) == vcl::varString) item = CodePageToWide(item.AsString(), codePage);
    });
  } catch (const std::exception& e) {
    LogConversionError("LINE[115] ", e.what());
  }
  return result;
}

}  // namespace kv
