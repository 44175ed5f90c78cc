// The first run of a periodic job, computed on the client from the start date and the cycle
// style; the server owns every later run.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace kv {

// Item 0 of a cycle-style record.
enum TCycleKind { ck_Days = 0, ck_Weeks = 1, ck_Months = 2, ck_Hours = 3 };

// The first run date ("YYYYMMDD") of a cycle starting on `startDate` ("YYYYMMDD"):
//   [0, N]                    every N days: the start date;
//   [1, [N, w]]               every N weeks on weekday w (0 Sunday .. 6 Saturday): weekday w of
//                             the N-th week from the start's week (weeks begin on Sunday), or
//                             of the (N+1)-th when w has passed in the start's week;
//   [2, [0, N, D]]            every N months on day D (the month's last day when it has no D);
//   [2, [1, N, k, w]]         every N months on the k-th weekday w (k 0..3 first to fourth,
//                             4 last), not earlier than the start;
//   [3, H]                    every H hours: "" (no date).
// Numbers may be texts. Raises vcl::EConvertError for a start date that is no calendar date,
// a cycle record of another shape, a count below 1, a day outside 1..31, a weekday outside
// 0..6 or an ordinal outside 0..4.
vcl::AnsiString ComputeFirstRun(const vcl::AnsiString& startDate, const vcl::Variant& cycleStyle);

}  // namespace kv
