/*
 * Moves the date conditions of a periodic job relative to its run date. An entry is a text of
 * fields separated by kEntrySeparator: kind ("0" range, "1" single), name, one or two offset rows
 * of five fields, the date kind ("M" for YYYYMM, otherwise YYYYMMDD), then the positions
 * DynamicDateList appends. DynamicDateList must run first, since EntryPosition raises without a
 * position; ApplyDynamicDates then rewrites the condition values at those positions through
 * ApplyOffset, ShiftDate and AddToDate.
 */
#include "lib/DynamicDates.h"

#include <cctype>

#include "lib/LibStrs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TStringList.h"

namespace kv {

namespace {

const AnsiString kSeparator(1, kEntrySeparator);

struct TYmd {
  int y = 0, m = 0, d = 0;
};

// A date text "YYYYMMDD" or a date-time value as year, month and day; false for no date.
bool ReadDate(const Variant& date, TYmd& out) {
  const Variant& v = date.Deref();
  if (v.VarType() == vcl::varDate) {
    const vcl::TDateTime t = v.AsDateTime();
    if (t < -693593) return false;  // before 0001-01-01
    vcl::DecodeDate(t, out.y, out.m, out.d);
    return true;
  }
  if (v.IsEmpty() || v.IsNull() || v.IsArray()) return false;
  const AnsiString text = v.AsString();
  // Only exactly eight digits are read; "20240229" gives 2024, 2, 29, while "20230229" fails the
  // validity check.
  if (text.size() != 8) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out.y = std::stoi(text.substr(0, 4));
  out.m = std::stoi(text.substr(4, 2));
  out.d = std::stoi(text.substr(6, 2));
  return out.y > 0 && out.m > 0 && out.d > 0 && vcl::IsValidDate(out.y, out.m, out.d);
}

AnsiString YmdText(const TYmd& date) {
  if (date.y < 1 || date.y > 9999) return "";
  return vcl::Format("%.4d%.2d%.2d", {date.y, date.m, date.d});
}

// The trimmed text as an integer; raises EConvertError for anything else.
int Number(const AnsiString& text) {
  return vcl::StrToInt(vcl::Trim(text));
}

// True only for a text that parses as 0; an empty or non-numeric text counts as not zero.
bool IsZero(const AnsiString& text) {
  int n = 0;
  return vcl::TryStrToInt(vcl::Trim(text), n) && n == 0;
}

// Days since 0001-01-01 of a valid date, and back: weekday and day steps without the
// platform's date range getting in the way.
vcl::TDateTime Serial(const TYmd& date) {
  return vcl::EncodeDate(date.y, date.m, date.d);
}

TYmd FromSerial(vcl::TDateTime serial) {
  TYmd out;
  vcl::DecodeDate(serial, out.y, out.m, out.d);
  return out;
}

}  // namespace

int DaysInMonth(int year, int month) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      // Gregorian leap rule: 2024 and 2000 give 29 days, 1900 gives 28; a month outside 1..12
      // gives 0.
      return ((year % 100 != 0 && year % 4 == 0) || year % 400 == 0) ? 29 : 28;
    default:
      return 0;
  }
}

// Gives the moved date as "YYYYMMDD", or empty for an unreadable date, an unknown unit or a result
// outside years 1..9999.
AnsiString AddToDate(const Variant& date, const AnsiString& unit, int n) {
  TYmd d;
  if (!ReadDate(date, d)) return "";
  if (vcl::SameText(unit, "D")) {
    const double serial = Serial(d) + n;
    // The platform's dates run from 0001-01-01 (-693593) to 9999-12-31 (2958465).
    if (serial < -693593 || serial > 2958465) return "";
    return YmdText(FromSerial(serial));
  }
  if (vcl::SameText(unit, "M")) {
    // Months counted from year 0: 2024-01-31 plus 1 gives 24290, month 2 of 2024, and the day is
    // clamped from 31 to 29, giving "20240229". A remainder of 0 means December of the year
    // before.
    const long long total = static_cast<long long>(d.y) * 12 + d.m + n;
    TYmd r;
    r.m = static_cast<int>(total % 12);
    r.y = static_cast<int>(total / 12);
    if (r.m == 0) {
      r.m = 12;
      r.y -= 1;
    }
    if (total < 0 || r.y < 1 || r.y > 9999) return "";
    r.d = d.d;
    while (r.d > DaysInMonth(r.y, r.m)) --r.d;
    return YmdText(r);
  }
  if (vcl::SameText(unit, "Y")) {
    TYmd r{d.y + n, d.m, d.d};
    if (r.y < 1 || r.y > 9999) return "";
    // A 29 February moved to a year without one returns the unmoved date.
    if (!vcl::IsValidDate(r.y, r.m, r.d)) return YmdText(d);
    return YmdText(r);
  }
  return "";
}

AnsiString ShiftDate(const AnsiString& base, const AnsiString& n, const AnsiString& unit,
                     const AnsiString& mode, const AnsiString& days) {
  const int count = Number(n);
  // A base shorter than seven characters is a month "YYYYMM": "202401" with n "-1" is read as
  // "20240101", moved to "20231201" and cut to "202312"; an empty move stays empty.
  if (base.size() < 7) return AddToDate(Variant(base + "01"), "M", count).substr(0, 6);
  // A unit other than "0" steps whole months; mode "0" then adds Days, "1" takes the month's first
  // day and any other mode its last day.
  if (unit != "0") {
    const AnsiString t = AddToDate(Variant(base), "M", count);
    if (t.empty()) return "";
    if (mode == "0") return AddToDate(Variant(t), "D", Number(days));
    TYmd r;
    ReadDate(Variant(t), r);
    r.d = mode == "1" ? 1 : DaysInMonth(r.y, r.m);
    return YmdText(r);
  }
  // Unit "0" steps weeks; a nonzero mode then moves within the week to the day DayOfWeek numbers 1
  // (mode "1") or 7 (other modes): from a day numbered 4 that is 3 days back or 3 forward.
  if (mode != "0") {
    const AnsiString t = AddToDate(Variant(base), "D", 7 * count);
    TYmd r;
    if (!ReadDate(Variant(t), r)) return "";
    const int dow = vcl::DayOfWeek(Serial(r));
    return AddToDate(Variant(t), "D", mode == "1" ? 1 - dow : 7 - dow);
  }
  return AddToDate(Variant(base), "D", 7 * count + Number(days));
}

// ---------------------------------------------------------------------------------------
// Entries

AnsiString EntryField(const AnsiString& entry, int n) {
  return GetField(entry, kSeparator, n);
}

bool IsRangeEntry(const AnsiString& entry) {
  return EntryField(entry, 1) == "0";
}

// Field 13 of a range entry, field 8 of a single one; any value but "M" counts as day kind.
char EntryDateKind(const AnsiString& entry) {
  return EntryField(entry, IsRangeEntry(entry) ? 13 : 8) == "M" ? 'M' : 'D';
}

// first is the field of the row's Changes flag: 3 for a single entry or a range's begin, 8 for a
// range's end.
TDateOffset EntryOffset(const AnsiString& entry, int first) {
  TDateOffset row;
  row.Changes = EntryField(entry, first) == "Y";
  row.Count = EntryField(entry, first + 1);
  row.Unit = EntryField(entry, first + 2);
  row.Mode = EntryField(entry, first + 3);
  row.Days = EntryField(entry, first + 4);
  return row;
}

namespace {

AnsiString RowFields(const TDateOffset& row) {
  return AnsiString(row.Changes ? "Y" : "N") + kSeparator + row.Count + kSeparator + row.Unit +
         kSeparator + row.Mode + kSeparator + row.Days;
}

}  // namespace

AnsiString MakeRangeEntry(const AnsiString& name, const TDateOffset& begin, const TDateOffset& end,
                          char dateKind) {
  return "0" + kSeparator + name + kSeparator + RowFields(begin) + kSeparator + RowFields(end) +
         kSeparator + AnsiString(1, dateKind == 'M' ? 'M' : 'D');
}

AnsiString MakeSingleEntry(const AnsiString& name, const TDateOffset& offset, char dateKind) {
  return "1" + kSeparator + name + kSeparator + RowFields(offset) + kSeparator +
         AnsiString(1, dateKind == 'M' ? 'M' : 'D');
}

// Keeps the first 13 (range) or 8 (single) fields, dropping the positions DynamicDateList
// appended.
AnsiString EntryWithoutPositions(const AnsiString& entry) {
  const int fields = IsRangeEntry(entry) ? 13 : 8;
  AnsiString out;
  for (int i = 1; i <= fields; ++i)
    out += (i > 1 ? kSeparator : AnsiString()) + EntryField(entry, i);
  return out;
}

// The first appended position, field 14 or 9; when several texts matched the name, the later
// positions are ignored.
int EntryPosition(const AnsiString& entry) {
  const AnsiString field = EntryField(entry, IsRangeEntry(entry) ? 14 : 9);
  int position = 0;
  if (!vcl::TryStrToInt(vcl::Trim(field), position))
    throw vcl::EConvertError("the date condition " + EntryField(entry, 2) +
                             " has no position in the condition values");
  return position;
}

AnsiString ApplyOffset(const AnsiString& base, const TDateOffset& offset) {
  // Count, mode and days all zero leave the base untouched whatever the unit; an empty field is
  // not zero, so it goes on to ShiftDate, where Number raises on an empty count.
  if (IsZero(offset.Count) && IsZero(offset.Mode) && IsZero(offset.Days)) return base;
  return ShiftDate(base, offset.Count, offset.Unit, offset.Mode, offset.Days);
}

// ---------------------------------------------------------------------------------------
// The list of a periodic job

Variant DynamicDateList(vcl::TStrings& entries, const Variant& texts) {
  const int n = entries.Count();
  // Element 0 holds the entry count, elements 1..n the entries with their positions; the entries
  // list is rewritten with the same texts.
  Variant list = vcl::VarArrayCreate({0, n}, vcl::varVariant);
  list[0] = n;
  const Variant& t = texts.Deref();
  const bool hasTexts = t.IsArray();
  const int low = hasTexts ? vcl::VarArrayLowBound(t, 1) : 0;
  const int high = hasTexts ? vcl::VarArrayHighBound(t, 1) : -1;
  for (int i = 0; i < n; ++i) {
    AnsiString entry = entries.Get(i);
    const AnsiString name = EntryField(entry, 2);
    for (int j = low; j <= high; ++j) {
      const Variant& item = t[j].Deref();
      // A text item takes part only if it is an array with a second element; that element, when
      // not itself an array, is compared with the entry name ignoring case, and each match appends
      // its index j.
      if (!item.IsArray() || vcl::VarArrayHighBound(item, 1) < vcl::VarArrayLowBound(item, 1) + 1)
        continue;
      const Variant& control = item[vcl::VarArrayLowBound(item, 1) + 1];
      if (!control.IsArray() && vcl::SameText(vcl::VarToStr(control), name))
        entry += kSeparator + vcl::IntToStr(j);
    }
    entries.Put(i, entry);
    list[i + 1] = entry;
  }
  return list;
}

Variant ApplyDynamicDates(const Variant& values, const Variant&, const Variant& list,
                          const AnsiString& runDate) {
  Variant result = values.Deref();
  const Variant& l = list.Deref();
  if (!l.IsArray()) throw vcl::EConvertError("the dynamic-date list is no array");
  const int low = vcl::VarArrayLowBound(l, 1), high = vcl::VarArrayHighBound(l, 1);
  // The first list element is the count; a count of 3 with low bound 0 needs a high bound of at
  // least 3.
  const int count = Number(vcl::VarToStr(l[low]));
  if (count < 0 || low + count > high)
    throw vcl::EConvertError("the dynamic-date list holds fewer entries than it counts");
  const bool valuesOk = result.IsArray();
  auto slot = [&](const AnsiString& entry) -> Variant& {
    const int e = EntryPosition(entry);
    if (!valuesOk || e < vcl::VarArrayLowBound(result, 1) || e > vcl::VarArrayHighBound(result, 1))
      throw vcl::EConvertError("the date condition " + EntryField(entry, 2) +
                               " lies outside the condition values");
    return result[e];
  };
  for (int i = low + 1; i <= low + count; ++i) {
    const AnsiString entry = vcl::VarToStr(l[i]);
    const AnsiString base = EntryDateKind(entry) == 'M' ? runDate.substr(0, 6) : runDate;
    if (IsRangeEntry(entry)) {
      const TDateOffset begin = EntryOffset(entry, 3), end = EntryOffset(entry, 8);
      if (!begin.Changes && !end.Changes) continue;
      Variant& d = slot(entry).Deref();
      // A range value must be an array covering indexes 1 and 2 whose first element is the marker
      // character checked here; begin and end are then written to indexes 1 and 2.
      const bool range = d.IsArray() && vcl::VarArrayLowBound(d, 1) <= 1 &&
                         vcl::VarArrayHighBound(d, 1) >= 2 &&
                         vcl::VarToStr(d[vcl::VarArrayLowBound(d, 1)]) == AnsiString(1, '\x04');
      // A panel in list input holds the dates the user listed: there is no begin or end to move.
      if (!range) {
        if (d.IsArray() && vcl::VarToStr(d[vcl::VarArrayLowBound(d, 1)]) == AnsiString(1, '\x05'))
          continue;
        throw vcl::EConvertError("the date condition " + EntryField(entry, 2) +
                                 " holds no date range");
      }
      if (begin.Changes) d[1] = ApplyOffset(base, begin);
      if (end.Changes) d[2] = ApplyOffset(base, end);
    } else {
      const TDateOffset offset = EntryOffset(entry, 3);
      if (!offset.Changes) continue;
      // A single entry replaces the whole value at its position.
      slot(entry) = ApplyOffset(base, offset);
    }
  }
  return result;
}

// Elements low+2 and low+4 of the request are the condition values and the dynamic-date list; a
// request with fewer than five elements comes back as it was.
Variant ApplyDynamicDatesToRequest(const Variant& request, const AnsiString& runDate) {
  Variant result = request.Deref();
  if (!result.IsArray()) return result;
  const int low = vcl::VarArrayLowBound(result, 1), high = vcl::VarArrayHighBound(result, 1);
  if (high < low + 4) return result;
  // An empty list (or none at all) moves nothing.
  const Variant& list = result[low + 4].Deref();
  if (!list.IsArray() || vcl::VarArrayHighBound(list, 1) < vcl::VarArrayLowBound(list, 1))
    return result;
  result[low + 2] = ApplyDynamicDates(result[low + 2], result[low + 3], result[low + 4], runDate);
  return result;
}

}  // namespace kv
