// The first run of a periodic job from its start date and cycle style.
#include <gtest/gtest.h>

#include "jobs/FirstRun.h"
#include "platform/rtl/Exception.h"

namespace {

using vcl::VarArrayOf;
using vcl::Variant;

Variant Days(const char* n) {
  return VarArrayOf({0, n});
}
Variant Weeks(const char* n, int weekday) {
  return VarArrayOf({1, VarArrayOf({n, weekday})});
}
Variant MonthDay(const char* n, const char* day) {
  return VarArrayOf({2, VarArrayOf({0, n, day})});
}
Variant MonthWeekday(const char* n, int ordinal, int weekday) {
  return VarArrayOf({2, VarArrayOf({1, n, ordinal, weekday})});
}

TEST(FirstRun, FollowsEachCycleStyle) {
  constexpr int kSunday = 0, kMonday = 1, kFriday = 5;
  const struct {
    const char* start;
    Variant style;
    const char* first;
  } cases[] = {
      {"20240602", Days("3"), "20240602"},
      // Weekly from Sunday 2024-06-02 (weeks begin on Sunday).
      {"20240602", Weeks("1", kMonday), "20240603"},
      {"20240602", Weeks("2", kMonday), "20240610"},
      {"20240602", Weeks("1", kSunday), "20240602"},
      // Wednesday 2024-06-05: Monday has passed in this week.
      {"20240605", Weeks("1", kMonday), "20240610"},
      {"20240605", Weeks("2", kMonday), "20240617"},
      // Monthly on a day, the month's last day when it has no such day.
      {"20240131", MonthDay("1", "31"), "20240131"},
      {"20240210", MonthDay("1", "31"), "20240229"},
      {"20230210", MonthDay("1", "31"), "20230228"},
      {"20240620", MonthDay("1", "10"), "20240710"},
      {"20240620", MonthDay("3", "25"), "20240825"},
      {"20241120", MonthDay("1", "10"), "20241210"},
      {"20241220", MonthDay("1", "10"), "20250110"},
      // Monthly on an ordinal weekday, never before the start.
      {"20240620", MonthWeekday("1", 0, kMonday), "20240701"},
      {"20240620", MonthWeekday("1", 4, kFriday), "20240628"},
      {"20240601", MonthWeekday("1", 0, kMonday), "20240603"},
      {"20240601", MonthWeekday("1", 3, kSunday), "20240623"},
      {"20240601", MonthWeekday("2", 1, kFriday), "20240712"},
      {"20240629", MonthWeekday("1", 4, kFriday), "20240726"},
      // Hourly cycles have no date.
      {"20240620", VarArrayOf({3, 1.5}), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kv::ComputeFirstRun(c.start, c.style), c.first)
        << c.start << " " << vcl::VarToStr(c.style[0]);
}

TEST(FirstRun, RefusesWhatNoCycleCanStartFrom) {
  const struct {
    const char* what;
    const char* start;
    Variant style;
  } cases[] = {
      {"no start date", "", Days("1")},
      {"no calendar date", "20240230", Days("1")},
      {"before 1753", "17000101", Days("1")},
      {"zero weeks", "20240602", Weeks("0", 1)},
      {"weekday 7", "20240602", Weeks("1", 7)},
      {"day 32", "20240602", MonthDay("1", "32")},
      {"day text", "20240602", MonthDay("1", "x")},
      {"ordinal 5", "20240602", MonthWeekday("1", 5, 1)},
      {"unknown style", "20240602", VarArrayOf({4, "1"})},
      {"not a record", "20240602", Variant("1")},
  };
  for (const auto& c : cases)
    EXPECT_THROW(kv::ComputeFirstRun(c.start, c.style), vcl::EConvertError) << c.what;
}

}  // namespace
