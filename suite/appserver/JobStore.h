// The job table of the application server (JOBS) and its per-day numbering (JOBSEQ).
//
// A job number is the day of submission ("YYYYMMDD", from the platform clock) followed by
// the job's six-digit sequence within that day ("20261130000007"); the sequence is taken and
// the job stored in one immediate transaction, so numbers stay unique across every
// connection and process that shares the database.
#pragma once

#include <string>

#include "platform/rtl/Types.h"
#include "suite/appserver/JobRequest.h"
#include "suite/db/SuiteDb.h"

namespace suite {

// Stores `job` as submitted at `now` and returns its number.
std::string InsertJob(const TSuiteDb& db, const TJobRecord& job, vcl::TDateTime now);

// Writes a job's status, messages and time of update ("YYYY-MM-DD hh:nn:ss"); false when
// there is no job of that number.
bool UpdateJobStatus(const TSuiteDb& db, const std::string& jobNumber, const std::string& status,
                     const std::string& messages, const std::string& updated);

}  // namespace suite
