/*
 * Reads a periodic job's schedule record into TJobSchedule, checking each field's range, and
 * computes the run after a given one. ReadJobSchedule reads the run time, the cycle kind with its
 * kind-specific details, and the range. NextRunMoment either steps an hourly cycle directly or
 * calls NextRunDate repeatedly for date cycles, then applies the range limits. Every unreadable or
 * out-of-range value throws EConvertError through Bad.
 */
#include "suite/appserver/JobSchedule.h"

#include <cmath>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"

namespace suite {

namespace {

using vcl::Variant;

[[noreturn]] void Bad(const std::string& what) {
  throw vcl::EConvertError("Unreadable schedule: " + what);
}

int Number(const Variant& v, int low, int high, const char* what) {
  // A value that is not a number becomes low - 1, which fails the range check. For example, "ab"
  // with low 0 gives -1 and is refused.
  const int n = vcl::StrToIntDef(vcl::Trim(vcl::VarToStr(v)), low - 1);
  if (n < low || n > high) Bad(std::string(what) + " " + std::string(vcl::VarToStr(v)));
  return n;
}

vcl::TDateTime DateOf(const std::string& d) {
  vcl::TDateTime t = 0;
  // The text must have exactly 8 characters and form a real calendar date, so a month 02 with day
  // 30 is refused by TryEncodeDate.
  if (d.size() != 8 ||
      !vcl::TryEncodeDate(vcl::StrToIntDef(d.substr(0, 4), 0), vcl::StrToIntDef(d.substr(4, 2), 0),
                          vcl::StrToIntDef(d.substr(6, 2), 0), t))
    Bad("date \"" + d + "\"");
  return t;
}

std::string Text(vcl::TDateTime t) {
  // Texts in this fixed-width form compare as strings in date order; the end-date check in
  // NextRunMoment relies on that.
  return vcl::FormatDateTime("yyyymmdd", t);
}

int DaysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years divisible by 100 are leap years only when they are also divisible by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

TJobSchedule ReadJobSchedule(const Variant& record) {
  const Variant& r = record.Deref();
  // Item 0 is not read.
  if (vcl::VarArrayCount(r) < 4) Bad("not a record of 4 items");
  TJobSchedule s;
  const std::string time = vcl::Trim(vcl::VarToStr(vcl::VarArrayItem(r, 1)));
  // The time must be exactly "hh:nn", so "9:30" is refused for its length.
  if (time.size() != 5 || time[2] != ':') Bad("run time \"" + time + "\"");
  s.hour = Number(time.substr(0, 2), 0, 23, "hour");
  s.minute = Number(time.substr(3, 2), 0, 59, "minute");
  const Variant& style = vcl::VarArrayItem(r, 2);
  if (vcl::VarArrayCount(style) < 2) Bad("cycle style");
  s.kind = Number(vcl::VarArrayItem(style, 0), 0, 3, "cycle");
  const Variant& d = vcl::VarArrayItem(style, 1);
  switch (s.kind) {
    case 0:
      s.every = Number(d, 1, 9999, "count");
      break;
    case 1:
      if (vcl::VarArrayCount(d) < 2) Bad("weekly cycle");
      s.every = Number(vcl::VarArrayItem(d, 0), 1, 9999, "count");
      s.weekday = Number(vcl::VarArrayItem(d, 1), 0, 6, "weekday");
      break;
    case 2:
      if (vcl::VarArrayCount(d) < 3) Bad("monthly cycle");
      // The detail items are the mode (0 day D, 1 k-th weekday), N, then either D or the ordinal
      // followed by the weekday.
      s.monthWeekday = Number(vcl::VarArrayItem(d, 0), 0, 1, "monthly mode") == 1;
      s.every = Number(vcl::VarArrayItem(d, 1), 1, 9999, "count");
      if (!s.monthWeekday) {
        s.day = Number(vcl::VarArrayItem(d, 2), 1, 31, "day");
      } else {
        if (vcl::VarArrayCount(d) < 4) Bad("monthly cycle");
        s.ordinal = Number(vcl::VarArrayItem(d, 2), 0, 4, "ordinal");
        s.weekday = Number(vcl::VarArrayItem(d, 3), 0, 6, "weekday");
      }
      break;
    default: {
      const double h =
          vcl::VarIsNumeric(d) ? d.AsDouble() : std::strtod(vcl::VarToStr(d).c_str(), nullptr);
      // Text that strtod cannot read gives 0 and is refused. Steps under one minute are refused
      // too: 0.01 hours is 0.6 minutes.
      if (!std::isfinite(h) || h * 60 < 1) Bad("hours " + std::string(vcl::VarToStr(d)));
      s.hours = h;
    }
  }
  const Variant& range = vcl::VarArrayItem(r, 3);
  if (vcl::VarArrayCount(range) < 2) Bad("range");
  s.start = vcl::Trim(vcl::VarToStr(vcl::VarArrayItem(range, 0)));
  // This call only checks that the date is valid; the text is kept as it is.
  DateOf(s.start);
  s.rangeKind = Number(vcl::VarArrayItem(range, 1), 0, 2, "range kind");
  if (s.rangeKind == 1) {
    if (vcl::VarArrayCount(range) < 3) Bad("range");
    s.maxRuns = Number(vcl::VarArrayItem(range, 2), 1, 1000000, "number of runs");
  } else if (s.rangeKind == 2) {
    if (vcl::VarArrayCount(range) < 3) Bad("range");
    s.endDate = vcl::Trim(vcl::VarToStr(vcl::VarArrayItem(range, 2)));
    DateOf(s.endDate);
  }
  return s;
}

std::string NextRunDate(const TJobSchedule& s, const std::string& lastRun) {
  const vcl::TDateTime last = DateOf(lastRun);
  switch (s.kind) {
    case 0:
      return Text(last + s.every);
    case 1:
      return Text(last + 7.0 * s.every);
    case 2: {
      // Months are counted from year 0. For example, month 11 with N = 3 gives year * 12 + 13,
      // which is month 2 of the next year.
      const int months = vcl::StrToIntDef(lastRun.substr(0, 4), 0) * 12 +
                         vcl::StrToIntDef(lastRun.substr(4, 2), 0) - 1 + s.every;
      const int year = months / 12, month = months % 12 + 1, days = DaysIn(year, month);
      // Day D is clamped to the month's length, so D = 31 in a 30-day month gives day 30.
      if (!s.monthWeekday) return Text(vcl::EncodeDate(year, month, s.day < days ? s.day : days));
      // DayOfWeek: Sunday 1 .. Saturday 7; the weekday w is w + 1.
      if (s.ordinal == 4) {
        const vcl::TDateTime end = vcl::EncodeDate(year, month, days);
        // `back` is the number of days from the target weekday back from month end. For example,
        // if the month ends on a Wednesday (4) and Friday (w = 5, so 6) is wanted, (4 - 6 + 7) % 7
        // = 5, and five days before is the Friday.
        const int back = (vcl::DayOfWeek(end) - (s.weekday + 1) + 7) % 7;
        return Text(end - back);
      }
      const vcl::TDateTime first = vcl::EncodeDate(year, month, 1);
      const int ahead = (s.weekday + 1 - vcl::DayOfWeek(first) + 7) % 7;
      // For example, if day 1 is a Tuesday (3) and Monday (2) is wanted, ahead is 6, giving day 7.
      // Ordinal 1 adds 7, giving day 14. The fourth occurrence is at most day 28.
      return Text(first + ahead + 7.0 * s.ordinal);
    }
    default:
      // Hourly cycles are handled inside NextRunMoment and never reach this function.
      Bad("an hourly cycle has no run dates");
  }
}

bool NextRunMoment(const TJobSchedule& s, vcl::TDateTime lastDue, int runsDone,
                   vcl::TDateTime notBefore, vcl::TDateTime& next) {
  // For example, with maxRuns 3 and 3 runs done, no further run is given.
  if (s.rangeKind == 1 && runsDone >= s.maxRuns) return false;
  if (s.kind == 3) {
    const double step = s.hours / 24.0;
    next = lastDue + step;
    // Missed runs are skipped in whole steps. For example, due 08:00 with H = 2 and now 13:30:
    // next is 10:00, then 3.5 / 2 rounds up to 2 steps, giving 14:00.
    if (next < notBefore) next += std::ceil((notBefore - next) / step) * step;
  } else {
    std::string date = Text(lastDue);
    const vcl::TDateTime time = vcl::EncodeTime(s.hour, s.minute, 0, 0);
    // Date rules are applied one run at a time from the due date until a moment at the run time is
    // not before notBefore.
    do {
      date = NextRunDate(s, date);
      next = DateOf(date) + time;
    } while (next < notBefore);
  }
  // Only the date part is compared, so a run on the end date itself still happens.
  if (s.rangeKind == 2 && Text(next) > s.endDate) return false;
  return true;
}

}  // namespace suite
