/*
 * Tests the dynamic date helpers. ShiftDate and AddToDate compute one date from offsets given as
 * text or numbers. MakeRangeEntry and MakeSingleEntry write a control name, its offsets and a type
 * letter as one separator-joined entry. DynamicDateList appends to each entry the 1-based
 * positions of the request texts that carry its name. ApplyDynamicDatesToRequest and
 * ApplyDynamicDates then use those positions to recompute the values for a run date, so entries
 * must be listed before they can be applied.
 */
#include "lib/DynamicDates.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TStringList.h"

namespace {

using kv::AddToDate;
using kv::ShiftDate;
using kv::TDateOffset;
using vcl::AnsiString;
using vcl::VarArrayOf;
using vcl::Variant;

// One-character marker placed as element 0 of a value array that holds a begin and an end date;
// the apply functions are expected to leave it in place.
const AnsiString kRange(1, '\x04');

TEST(DynamicDates, ShiftDateMovesByWeeksAndMonths) {
  struct Case {
    // All inputs are text. In the cases, unit "1" shifts months and "0" weeks; mode "2" moves to
    // the last day, "1" to the first, "0" leaves the day; days are added last.
    const char *base, *n, *unit, *mode, *days, *expected;
  };
  // Trace of the third case: 20240115 plus one month is 20240215, mode 0 keeps that day, and -1
  // day gives 20240214. In the minus-one-week case, 20240108 plus 3 days gives 20240111.
  const Case cases[] = {
      // months: to the last day, the first day, then days added
      {"20240115", "1", "1", "2", "0", "20240229"},
      {"20240115", "1", "1", "1", "0", "20240201"},
      {"20240115", "1", "1", "0", "-1", "20240214"},
      // weeks around Monday 2024-01-15: its Sunday and Saturday
      {"20240115", "0", "0", "1", "0", "20240114"},
      {"20240115", "0", "0", "2", "0", "20240120"},
      // minus one week plus three days
      {"20240115", "-1", "0", "0", "3", "20240111"},
      // a year and month: months only, whatever the unit and mode
      {"202401", "2", "0", "2", "5", "202403"},
      {"202401", "-1", "1", "1", "0", "202312"},
      // no date in, no date out
      {"2024011", "1", "1", "0", "0", ""},
      {"20240230", "0", "0", "0", "1", ""},
      {"", "0", "1", "2", "0", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShiftDate(c.base, c.n, c.unit, c.mode, c.days), c.expected)
        << c.base << " " << c.n << " " << c.unit << " " << c.mode << " " << c.days;
  // A non-numeric count throws instead of giving the empty result that bad dates give.
  EXPECT_THROW(ShiftDate("20240115", "x", "1", "0", "0"), vcl::EConvertError);
}

TEST(DynamicDates, AddToDateKeepsTheDayWithinTheMonth) {
  struct Case {
    Variant date;
    const char* unit;
    int n;
    const char* expected;
  };
  // Month steps keep the day inside the target month: 20240331 minus 13 months lands in February
  // 2023, so day 31 becomes 28. Unit "W" is not accepted and gives empty text, as do year 0 and a
  // null Variant.
  const Case cases[] = {
      {"20240131", "M", 1, "20240229"},
      {"20241215", "M", 1, "20250115"},
      {"20240115", "M", -1, "20231215"},
      {"20241215", "M", -12, "20231215"},
      {"20240331", "M", -13, "20230228"},
      {"20240229", "Y", 1, "20240229"},
      {"20240228", "Y", 1, "20250228"},
      {"20241231", "D", 1, "20250101"},
      {"20240301", "D", -1, "20240229"},
      {Variant::FromDate(vcl::EncodeDate(2024, 1, 31)), "D", 1, "20240201"},
      {"00000101", "D", 1, ""},
      {"2024013", "D", 1, ""},
      {"20240115", "W", 1, ""},
      {Variant(), "D", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddToDate(c.date, c.unit, c.n), c.expected) << vcl::VarToStr(c.date) << c.unit;
  // Gregorian leap rule: 1900 is divisible by 100 but not by 400, so 28 days; 2000 is divisible by
  // 400, so 29.
  EXPECT_EQ(kv::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(kv::DaysInMonth(2000, 2), 29);
  EXPECT_EQ(kv::DaysInMonth(2024, 2), 29);
  EXPECT_EQ(kv::DaysInMonth(2023, 4), 30);
}

TEST(DynamicDates, EntriesKeepTheirFieldsAndPositions) {
  const TDateOffset begin{true, "-1", "1", "1", "0"}, end{true, "-1", "1", "2", "0"};
  // Expected field order: a leading "0", the name, the begin offset (its flag as Y or N, then four
  // texts), the end offset in the same shape, and the type letter.
  const AnsiString range = kv::MakeRangeEntry("sp04", begin, end, 'D');
  EXPECT_EQ(range,
            "0\x03sp04\x03Y\x03-1\x03"
            "1\x03"
            "1\x03"
            "0\x03Y\x03-1\x03"
            "1\x03"
            "2\x03"
            "0\x03"
            "D");
  // Field 8 is the start of the end offset: field 1 is "0", field 2 the name, and fields 3 to 7
  // the begin offset.
  EXPECT_EQ(kv::EntryOffset(range, 8), end);
  vcl::TStringList entries;
  entries.Add(range);
  entries.Add(kv::MakeSingleEntry("ed01", TDateOffset{}, 'M'));
  const Variant texts = VarArrayOf(
      {VarArrayOf({"Date", "sp04"}), VarArrayOf({"Month", "ed01"}), VarArrayOf({"Again", "ed01"})});
  // Texts with bounds 1..3 as the request has them.
  Variant shifted = vcl::VarArrayCreate({1, 3}, vcl::varVariant);
  // VarArrayOf is indexed from 0, so element i-1 goes into slot i.
  for (int i = 1; i <= 3; ++i) shifted[i] = texts[i - 1];
  Variant list = kv::DynamicDateList(entries, shifted);
  // Element 0 of the list holds the number of entries, here 2.
  EXPECT_EQ(list[0].AsInteger(), 2);
  // The single entry starts with "1", has one offset whose unset fields come out as N and zeros,
  // and ends with positions 2 and 3, because "ed01" names the second and the third text.
  EXPECT_EQ(vcl::VarToStr(list[2]),
            "1\x03"
            "ed01\x03N\x03"
            "0\x03"
            "0\x03"
            "0\x03"
            "0\x03M\x03"
            "2\x03"
            "3");
  EXPECT_EQ(kv::EntryPosition(vcl::VarToStr(list[2])), 2);
  // A second submission appends the positions again; the first still counts.
  list = kv::DynamicDateList(entries, shifted);
  // DynamicDateList also appends to the entries passed in, so after two calls the range entry
  // carries position 1 twice.
  EXPECT_EQ(entries.Get(0), range +
                                "\x03"
                                "1\x03"
                                "1");
  EXPECT_EQ(kv::EntryPosition(entries.Get(0)), 1);
  EXPECT_EQ(kv::EntryWithoutPositions(entries.Get(0)), range);
}

// A monthly job whose range runs over the month before the run, and whose single month
// condition is the run's month.
class PeriodicRuns : public ::testing::Test {
 protected:
  // The request has five elements: a name array, the 1-based texts of caption and control-name
  // pairs, their values, a one-element array, and the list built from the entries. "ed01" has no
  // entry, so its value is never recomputed.
  Variant Request() {
    const AnsiString range =
        kv::MakeRangeEntry("sp04", {true, "-1", "1", "1", "0"}, {true, "-1", "1", "2", "0"}, 'D');
    const AnsiString month = kv::MakeSingleEntry("ed05", {true, "0", "1", "0", "0"}, 'M');
    const AnsiString fixed = kv::MakeSingleEntry("ed06", {}, 'D');
    Variant texts = vcl::VarArrayCreate({1, 4}, vcl::varVariant);
    texts[1] = VarArrayOf({"Code", "ed01"});
    texts[2] = VarArrayOf({"Dates", "sp04"});
    texts[3] = VarArrayOf({"Month", "ed05"});
    texts[4] = VarArrayOf({"Day", "ed06"});
    Variant values = vcl::VarArrayCreate({1, 4}, vcl::varVariant);
    values[1] = "A01";
    values[2] = VarArrayOf({kRange, "20240101", "20240131"});
    values[3] = "202402";
    values[4] = "20240210";
    vcl::TStringList entries;
    entries.Add(range);
    entries.Add(month);
    entries.Add(fixed);
    const Variant list = kv::DynamicDateList(entries, texts);
    return VarArrayOf({VarArrayOf({"ZKPR42"}), texts, values, VarArrayOf({"Y"}), list});
  }
};

TEST_F(PeriodicRuns, LaterRunsGetTheMonthsTheirEntriesSay) {
  const Variant request = Request();
  struct Run {
    const char *date, *begin, *end, *month;
  };
  // For run 20240305 the range offsets are -1 month to the first and to the last day, giving
  // 20240201 and 20240229. The month entry with offset 0 gives 202403, in the six-digit shape of
  // its value "202402".
  const Run runs[] = {{"20240305", "20240201", "20240229", "202403"},
                      {"20240405", "20240301", "20240331", "202404"},
                      {"20250105", "20241201", "20241231", "202501"}};
  for (const Run& run : runs) {
    const Variant again = kv::ApplyDynamicDatesToRequest(request, run.date);
    const Variant& values = again[2];
    EXPECT_EQ(vcl::VarToStr(values[1]), "A01");
    EXPECT_EQ(vcl::VarToStr(values[2][0]), kRange);
    EXPECT_EQ(vcl::VarToStr(values[2][1]), run.begin) << run.date;
    EXPECT_EQ(vcl::VarToStr(values[2][2]), run.end) << run.date;
    EXPECT_EQ(vcl::VarToStr(values[3]), run.month) << run.date;
    // "ed06" was made with a default offset, so its date stays 20240210 for every run.
    EXPECT_EQ(vcl::VarToStr(values[4]), "20240210") << "a date that does not change";
    EXPECT_EQ(vcl::VarToStr(again[1][2][1]), "sp04") << "the other items stay";
  }
  // Hourly jobs have no run date: the changing dates become empty.
  const Variant hourly = kv::ApplyDynamicDatesToRequest(request, "");
  EXPECT_EQ(vcl::VarToStr(hourly[2][2][1]), "");
  EXPECT_EQ(vcl::VarToStr(hourly[2][3]), "");
  EXPECT_EQ(vcl::VarToStr(hourly[2][4]), "20240210");
}

TEST_F(PeriodicRuns, AnAllZeroRowTakesTheRunDateAndBrokenListsAreRefused) {
  Variant values = vcl::VarArrayCreate({1, 1}, vcl::varVariant);
  values[1] = VarArrayOf({kRange, "20240101", "20240131"});
  // The position "1" is appended by hand to stand in for what DynamicDateList writes. The end
  // offset is left unset, so the end date 20240131 is kept.
  const AnsiString entry = kv::MakeRangeEntry("sp04", {true, "0", "1", "0", "0"}, {}, 'D') +
                           "\x03"
                           "1";
  // Begin offset 0 months with mode 0 gives the run date itself.
  Variant out = kv::ApplyDynamicDates(values, Variant(), VarArrayOf({1, entry}), "20240305");
  EXPECT_EQ(vcl::VarToStr(out[1][1]), "20240305");
  EXPECT_EQ(vcl::VarToStr(out[1][2]), "20240131");

  // A panel in list input keeps its listed dates.
  Variant listed = vcl::VarArrayCreate({1, 1}, vcl::varVariant);
  // This value has a different one-character marker and keeps its dates in a nested array.
  listed[1] = VarArrayOf({AnsiString(1, '\x05'), VarArrayOf({"20240101"})});
  out = kv::ApplyDynamicDates(listed, Variant(), VarArrayOf({1, entry}), "20240305");
  EXPECT_EQ(vcl::VarToStr(out[1][1][0]), "20240101");

  const AnsiString nowhere = kv::MakeRangeEntry("sp04", {true, "0", "1", "0", "0"}, {}, 'D');
  // Position 7 lies outside the values' bounds 1..1.
  const AnsiString outside = nowhere +
                             "\x03"
                             "7";
  const AnsiString single = kv::MakeSingleEntry("sp04", {true, "0", "1", "0", "0"}, 'D') +
                            "\x03"
                            "1";
  // Also refused: an entry without positions, a count of 2 with only one entry, and a list that is
  // not an array.
  for (const Variant& list :
       {VarArrayOf({1, nowhere}), VarArrayOf({1, outside}), VarArrayOf({2, entry}), Variant("0")})
    EXPECT_THROW(kv::ApplyDynamicDates(values, Variant(), list, "20240305"), vcl::EConvertError);
  // A single entry replaces the whole value, a range entry on a plain text is refused.
  Variant plain = vcl::VarArrayCreate({1, 1}, vcl::varVariant);
  plain[1] = "20240101";
  EXPECT_THROW(kv::ApplyDynamicDates(plain, Variant(), VarArrayOf({1, entry}), "20240305"),
               vcl::EConvertError);
  out = kv::ApplyDynamicDates(plain, Variant(), VarArrayOf({1, single}), "20240305");
  EXPECT_EQ(vcl::VarToStr(out[1]), "20240305");
  // Nothing to do: the values as they were.
  out = kv::ApplyDynamicDates(plain, Variant(), VarArrayOf({0}), "20240305");
  EXPECT_EQ(vcl::VarToStr(out[1]), "20240101");
}

}  // namespace
