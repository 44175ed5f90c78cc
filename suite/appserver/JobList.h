// The installation's jobs for a person to read: number, program, user, state, next run, run
// mode, the schedule of a periodic job, and the conditions decoded from the stored request.
#pragma once

#include <iosfwd>

#include "suite/db/SuiteDb.h"

namespace suite {

// Writes every job of `db`, oldest first, as UTF-8 text; returns the number of jobs. A job
// whose stored request cannot be decoded is listed with a note instead of its conditions.
int PrintJobList(const TSuiteDb& db, std::ostream& out);

}  // namespace suite
