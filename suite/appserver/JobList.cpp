/*
 * Prints each row of the JOBS table as readable text for the --jobs listing: a header line, a
 * run-mode line with the periodic schedule in words, the last run and messages when present, then
 * one line per stored condition. Schedules and requests are stored as encoded variant arrays;
 * Schedule, Readable and PrintConditions walk them and fall back to item-by-item text for shapes
 * they do not recognise. Texts become UTF-8 through Utf8, which reads byte strings in the database
 * code page. A decoding failure raised as vcl::Exception is printed in place of the schedule or
 * the conditions instead of ending the listing.
 */
#include "suite/appserver/JobList.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/db/Wire.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "suite/appserver/ServerTexts.h"

namespace suite {

namespace {

using vcl::Variant;

// A value as UTF-8: wide texts as they are, byte texts read in the database code page.
std::string Utf8(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.VarType() == vcl::varOleStr) return vcl::WideToUtf8(v.AsWideString());
  if (vcl::VarIsStr(v)) return vcl::WideToUtf8(vcl::CodePageToWide(v.AsString(), kDbCodePage));
  if (v.IsEmpty() || v.IsNull()) return "";
  // Dates always come out as "yyyy-mm-dd hh:nn:ss".
  if (v.VarType() == vcl::varDate)
    return vcl::FormatDateTime("yyyy'-'mm'-'dd hh':'nn':'ss", v.AsDateTime());
  return vcl::VarToStr(v);
}

// One condition value: a range [#4, begin, final] as "begin .. final", a list [#5, rows] as
// the rows' captions, other arrays as their items.
std::string Readable(const Variant& value) {
  const Variant& v = value.Deref();
  const int n = vcl::VarArrayCount(v);
  // A negative count marks a value that is not an array, so it is printed as a single value.
  if (n < 0) return Utf8(v);
  const std::string mark = n > 0 && vcl::VarIsStr(vcl::VarArrayItem(v, 0))
                               ? Utf8(vcl::VarArrayItem(v, 0))
                               : std::string();
  // Only a three-item array whose first item is the text "\x04" is a range. For example, ["\x04",
  // 1, 10] prints "1 .. 10", and each bound is itself passed through Readable.
  if (mark == "\x04" && n == 3)
    return Readable(vcl::VarArrayItem(v, 1)) + " .. " + Readable(vcl::VarArrayItem(v, 2));
  std::string text;
  // A list skips its marker, joins the row captions with ", " and adds brackets: ["\x05", ["x",
  // 1], ["y"]] prints "[x, y]". Any other array joins every item from index 0 with " / ", so [a,
  // b] prints "a / b".
  const int first = mark == "\x05" ? 1 : 0;
  for (int i = first; i < n; ++i) {
    const Variant& item = vcl::VarArrayItem(v, i);
    // A list row is [caption, sub-items...]: its caption names it.
    const std::string part = mark == "\x05" && vcl::VarArrayCount(item) > 0
                                 ? Readable(vcl::VarArrayItem(item, 0))
                                 : Readable(item);
    text += (i > first ? (mark == "\x05" ? ", " : " / ") : "") + part;
  }
  return mark == "\x05" ? "[" + text + "]" : text;
}

const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kOrdinals[] = {"first", "second", "third", "fourth", "last"};

const char* Name(const char* const* names, int count, const Variant& index) {
  // The index is read from its text form. A non-numeric or out-of-range index gives "?", and "3"
  // with kWeekdays gives "Wednesday".
  const int i = vcl::StrToIntDef(vcl::VarToStr(index), -1);
  return i >= 0 && i < count ? names[i] : "?";
}

// The schedule record ["Y", "hh:nn", cycle style, range] in words.
std::string Schedule(const Variant& record) {
  // A record with fewer than four items is printed raw instead of in words.
  if (vcl::VarArrayCount(record) < 4) return Readable(record);
  const Variant& style = vcl::VarArrayItem(record, 2);
  std::string text;
  if (vcl::VarArrayCount(style) >= 2) {
    const Variant& d = vcl::VarArrayItem(style, 1);
    // Item 0 of the style picks the cycle kind. An unknown kind or data that is too short leaves
    // text empty, and the "cycle ..." fallback is used.
    switch (vcl::StrToIntDef(vcl::VarToStr(vcl::VarArrayItem(style, 0)), -1)) {
      case 0:
        text = "every " + Utf8(d) + " day(s)";
        break;
      case 1:
        if (vcl::VarArrayCount(d) >= 2)
          text = "every " + Utf8(vcl::VarArrayItem(d, 0)) + " week(s) on " +
                 Name(kWeekdays, 7, vcl::VarArrayItem(d, 1));
        break;
      case 2:
        // When d[0] is "0", the cycle is by day of the month: [0, 2, 15] prints "every 2 month(s)
        // on day 15". Otherwise d[2] is an ordinal and d[3] a weekday: [1, 1, 4, 5] prints "every
        // 1 month(s) on the last Friday".
        if (vcl::VarArrayCount(d) >= 3 && vcl::VarToStr(vcl::VarArrayItem(d, 0)) == "0")
          text = "every " + Utf8(vcl::VarArrayItem(d, 1)) + " month(s) on day " +
                 Utf8(vcl::VarArrayItem(d, 2));
        else if (vcl::VarArrayCount(d) >= 4)
          text = "every " + Utf8(vcl::VarArrayItem(d, 1)) + " month(s) on the " +
                 Name(kOrdinals, 5, vcl::VarArrayItem(d, 2)) + " " +
                 Name(kWeekdays, 7, vcl::VarArrayItem(d, 3));
        break;
      case 3:
        text = "every " + Utf8(d) + " hour(s)";
        break;
      default:
        break;
    }
  }
  if (text.empty()) text = "cycle " + Readable(style);
  text += " at " + Utf8(vcl::VarArrayItem(record, 1));
  const Variant& range = vcl::VarArrayItem(record, 3);
  if (vcl::VarArrayCount(range) >= 2) {
    text += ", from " + Utf8(vcl::VarArrayItem(range, 0));
    // Range kind 1 adds a run count and kind 2 adds an end. Any other kind prints only the start.
    const int kind = vcl::StrToIntDef(vcl::VarToStr(vcl::VarArrayItem(range, 1)), -1);
    if (kind == 1 && vcl::VarArrayCount(range) >= 3)
      text += ", " + Utf8(vcl::VarArrayItem(range, 2)) + " run(s)";
    if (kind == 2 && vcl::VarArrayCount(range) >= 3)
      text += " until " + Utf8(vcl::VarArrayItem(range, 2));
  }
  return text;
}

const char* RunMode(std::int64_t mode) {
  switch (mode) {
    case 0:
      return "job queue";
    case 1:
      return "now";
    case 2:
      return "at a time";
    default:
      return "?";
  }
}

void PrintConditions(const std::string& stored, std::ostream& out) {
  Variant request;
  try {
    request = vcl::DecodeVariant(stored);
  } catch (const vcl::Exception& e) {
    out << "  (the stored request cannot be read: " << e.Message() << ")\n";
    return;
  }
  // Item 1 of the request holds the condition texts and item 2 their values. Item 0 is not used
  // here.
  if (vcl::VarArrayCount(request) < 3) {
    out << "  (the stored request has no conditions)\n";
    return;
  }
  const Variant& texts = vcl::VarArrayItem(request, 1);
  const Variant& values = vcl::VarArrayItem(request, 2);
  // Taking the shorter length keeps a mismatched pair of arrays from being indexed past its end.
  const int n = std::min(vcl::VarArrayCount(texts), vcl::VarArrayCount(values));
  for (int i = 0; i < n; ++i) {
    const Variant& t = vcl::VarArrayItem(texts, i);
    // A text entry is either [caption, control, ...] or a plain caption.
    const std::string caption =
        vcl::VarArrayCount(t) >= 1 ? Utf8(vcl::VarArrayItem(t, 0)) : Utf8(t);
    const std::string control =
        vcl::VarArrayCount(t) >= 2 ? Utf8(vcl::VarArrayItem(t, 1)) : std::string();
    out << "  " << vcl::Trim(caption);
    if (!control.empty()) out << " (" << control << ")";
    out << " = " << Readable(vcl::VarArrayItem(values, i)) << "\n";
  }
}

}  // namespace

int PrintJobList(const TSuiteDb& db, std::ostream& out) {
  // Rows are listed in creation order, with JOBNO breaking ties.
  TStatement jobs = db.Prepare(
      "SELECT JOBNO, PROGRAMME, USERID, STATUS, NEXT_RUN, START_AT, RUNMODE, SCHEDULE, REQUEST, "
      "LAST_RUN, REPORT_PATH, MESSAGES FROM JOBS ORDER BY CREATED, JOBNO");
  int count = 0;
  while (jobs.Step()) {
    ++count;
    // NEXT_RUN is shown when it is set, otherwise START_AT. When both are empty, "-" is printed.
    const std::string next = !jobs.Text(4).empty() ? jobs.Text(4) : jobs.Text(5);
    out << jobs.Text(0) << "  " << jobs.Text(1) << "  " << Utf8(Variant(jobs.Text(2))) << "  "
        << jobs.Text(3) << "  next run " << (next.empty() ? "-" : next) << "\n";
    out << "  run mode " << jobs.Int(6) << " (" << RunMode(jobs.Int(6)) << ")";
    // A NULL SCHEDULE means the job is not periodic, so no schedule is printed.
    if (!jobs.IsNull(7)) {
      try {
        out << "; periodic: " << Schedule(vcl::DecodeVariant(jobs.Blob(7)));
      } catch (const vcl::Exception& e) {
        out << "; periodic (unreadable schedule: " << e.Message() << ")";
      }
    }
    out << "\n";
    // What the job runner did: the last run, the report it wrote, the reason of a failure.
    if (!jobs.Text(9).empty()) {
      out << "  last run " << jobs.Text(9);
      if (!jobs.Text(10).empty()) out << "; report " << jobs.Text(10);
      out << "\n";
    }
    // Messages made only of whitespace are not printed.
    if (!vcl::Trim(jobs.Text(11)).empty())
      out << "  messages: " << Utf8(Variant(jobs.Text(11))) << "\n";
    PrintConditions(jobs.Blob(8), out);
  }
  if (count == 0) out << "no jobs\n";
  // Returns the number of jobs listed; "no jobs" has already been printed when it is 0.
  return count;
}

}  // namespace suite
