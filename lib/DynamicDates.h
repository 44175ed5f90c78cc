// Relative date conditions: dates given as "the scheduled run day" moved by weeks or months
// and then by days or to the first or last day of that week or month. The option form keeps
// one entry per date condition of a periodic job and sends the list with the job; the job
// runner recomputes the job's condition values from that list for every run; the save dialog
// of condition schemes applies the same offsets to the dates a scheme stores.
//
// Entry texts: fields separated by character 3.
//   Range entry (a date selection panel):
//     1 "0", 2 control name,
//     3 begin changes "Y"/"N", 4 count N (weeks or months), 5 unit ("0" week, "1" month),
//     6 mode ("0" add/subtract days, "1" first day, "2" last day), 7 days,
//     8..12 the same five fields for the end date,
//     13 date kind ("D" "YYYYMMDD", "M" "YYYYMM"),
//     14 (in a job) position of the control in the condition arrays; further position fields
//        may follow, the first one counts.
//   Single entry (a date edit):
//     1 "1", 2 control name, 3 changes, 4 count, 5 unit, 6 mode, 7 days, 8 date kind,
//     9 (in a job) position, further positions may follow.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace vcl {
class TStrings;
}

namespace kv {

using vcl::AnsiString;
using vcl::Variant;

// The separator of an entry's fields.
inline constexpr char kEntrySeparator = '\x03';

// ---- date arithmetic ------------------------------------------------------------------

// Days of a month: 31, 30, 28 or 29 (leap years: multiples of 4 that are not multiples of
// 100, and multiples of 400). 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// `date` ("YYYYMMDD", exactly 8 characters with non-zero year, month and day, or a date-time
// value) moved by n units, as "YYYYMMDD":
//   "D" n days;
//   "M" n months, the day kept and lowered while it does not exist in the month reached;
//   "Y" n years, the month and day kept; when that day does not exist the input date.
// "" for no date, another unit, or a result outside the years 1..9999.
AnsiString AddToDate(const Variant& date, const AnsiString& unit, int n);

// The relative date of `base` ("YYYYMMDD", or "YYYYMM" for a year-month condition):
//   a base shorter than 7 characters: n months later, as "YYYYMM" (unit, mode, days ignored);
//   unit not "0" (months): n months later, then `days` days later (mode "0"), the first day of
//     that month (mode "1") or its last day (mode "2");
//   unit "0" with mode not "0": 7n days later, then that week's Sunday (mode "1") or Saturday
//     (any other mode), weeks running Sunday to Saturday;
//   unit "0", mode "0": 7n + days days later.
// `n` and `days` are decimal texts; raises vcl::EConvertError when one is no integer. A base
// that is no date gives "".
AnsiString ShiftDate(const AnsiString& base, const AnsiString& n, const AnsiString& unit,
                     const AnsiString& mode, const AnsiString& days);

// ---- entries ---------------------------------------------------------------------------

// One row of offsets: whether the date changes, and its count, unit, mode and days as they
// stand in an entry.
struct TDateOffset {
  bool Changes = false;
  AnsiString Count = "0", Unit = "0", Mode = "0", Days = "0";
  bool operator==(const TDateOffset&) const = default;
};

// Field n (from 1) of an entry; "" when it has fewer fields.
AnsiString EntryField(const AnsiString& entry, int n);
// A range entry is one whose first field is "0"; any other entry is a single one.
bool IsRangeEntry(const AnsiString& entry);
// The entry's date kind: 'M' for a year-month condition, otherwise 'D'.
char EntryDateKind(const AnsiString& entry);
// The row starting at field `first` (3 for the single row and the begin row, 8 for the end).
TDateOffset EntryOffset(const AnsiString& entry, int first);
// Entries without position fields.
AnsiString MakeRangeEntry(const AnsiString& name, const TDateOffset& begin, const TDateOffset& end,
                          char dateKind);
AnsiString MakeSingleEntry(const AnsiString& name, const TDateOffset& offset, char dateKind);
// The entry without the position fields that a job submission appended.
AnsiString EntryWithoutPositions(const AnsiString& entry);
// The first position field of the entry (field 14 of a range entry, 9 of a single one);
// raises vcl::EConvertError when there is none or it is no integer.
int EntryPosition(const AnsiString& entry);

// `base` moved by a row: the base itself when the row's count, mode and days are all zero,
// otherwise ShiftDate. The row's Changes flag is not looked at.
AnsiString ApplyOffset(const AnsiString& base, const TDateOffset& offset);

// ---- the list of a periodic job -------------------------------------------------------

// The list sent with a periodic job (bounds 0..n: item 0 the count n, items 1..n the entries)
// made from `entries`, each with one position field appended per condition text item (in
// `texts`, items [caption, control name]) naming its control, in ascending order. The
// positions are appended to `entries` themselves (an entry sent again carries them twice;
// the first one counts).
Variant DynamicDateList(vcl::TStrings& entries, const Variant& texts);

// The condition values of a periodic job recomputed for the run on `runDate` ("YYYYMMDD";
// "" for hourly jobs, whose changing dates then become ""). For each entry of `list` (as
// DynamicDateList makes it) whose row changes, the value at the entry's position gets the
// run date (or its year and month for a "M" entry) moved by the row; a range value
// [mark, begin, end] gets its begin (item 1) and end (item 2). Values of rows that do not
// change are kept. The schedule record is not needed for the computation and may be empty.
// Raises vcl::EConvertError when an entry does not fit the values (no such position, a range
// entry on a value that is no range, a count that is no number); nothing is changed then.
Variant ApplyDynamicDates(const Variant& values, const Variant& schedule, const Variant& list,
                          const AnsiString& runDate);

// A periodic job's request (items 0..4: environment, condition texts, condition values,
// schedule record, dynamic-date list) with its condition values recomputed for the run on
// `runDate`, as ApplyDynamicDates does; the other items unchanged. A request without a list
// comes back unchanged. Raises vcl::EConvertError as ApplyDynamicDates does.
Variant ApplyDynamicDatesToRequest(const Variant& request, const AnsiString& runDate);

}  // namespace kv
