// The runs of a periodic job after its first one. The form computes the first run date from
// the start date and the cycle (ComputeFirstRun on the client); the server computes every
// later run from the run before it, by this rule:
//
//   every N days                 the last run date + N days;
//   every N weeks on weekday w   the last run date + 7N days (the same weekday N weeks on);
//   every N months on day D      day D of the month N months after the last run's month, or
//                                that month's last day when it has no day D;
//   every N months, k-th weekday the k-th (or last) weekday w of the month N months after the
//                                last run's month;
//   every H hours                the last run moment + H hours (fractions allowed).
//
// For N = 1 the date rules give the first run of the same cycle started the day after the
// last run. Every date run happens at the schedule's run time ("hh:nn"). The range ends the
// job: no end (0), after a number of runs (1), or after an end date (2, runs on that date
// still happen).
#pragma once

#include <string>

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace suite {

struct TJobSchedule {
  int kind = 0;               // 0 days, 1 weeks, 2 months, 3 hours
  int every = 1;              // N
  int weekday = 0;            // 0 Sunday .. 6 Saturday (weeks, k-th weekday)
  bool monthWeekday = false;  // months: the k-th weekday instead of day D
  int day = 1;                // months: D
  int ordinal = 0;            // months: 0..3 first to fourth, 4 last
  double hours = 1;           // H
  int hour = 0, minute = 0;   // run time
  std::string start;          // "YYYYMMDD"
  int rangeKind = 0;          // 0 no end, 1 number of runs, 2 end date
  int maxRuns = 0;            // range 1
  std::string endDate;        // range 2, "YYYYMMDD"
};

// Reads the schedule record ["Y", "hh:nn", cycle style, range]; raises vcl::EConvertError
// naming what cannot be read.
TJobSchedule ReadJobSchedule(const vcl::Variant& record);

// The run date ("YYYYMMDD") after a run on `lastRun` ("YYYYMMDD") of a date cycle.
std::string NextRunDate(const TJobSchedule& schedule, const std::string& lastRun);

// The moment of the run after the one due at `lastDue`, skipping runs that fell before
// `notBefore` (a server that was stopped makes up no missed runs); for date cycles at the
// schedule's run time. `runsDone` counts the runs so far. False when the range has ended.
bool NextRunMoment(const TJobSchedule& schedule, vcl::TDateTime lastDue, int runsDone,
                   vcl::TDateTime notBefore, vcl::TDateTime& next);

}  // namespace suite
