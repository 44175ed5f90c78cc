/*
 * Stores new job records and changes the status of existing ones. InsertJob draws the next number
 * from a per-day counter in JOBSEQ and inserts the record under it in one transaction, so the
 * counter step and the job row are committed together. UpdateJobStatus rewrites a job's status,
 * messages and update time.
 */
#include "suite/appserver/JobStore.h"

#include <cstdio>

#include "platform/rtl/DateTime.h"

namespace suite {

std::string InsertJob(const TSuiteDb& db, const TJobRecord& job, vcl::TDateTime now) {
  const std::string day = vcl::FormatDateTime("yyyymmdd", now);
  TTransaction transaction(db);
  TStatement next = db.Prepare(
      "INSERT INTO JOBSEQ (DAY, LAST) VALUES (?, 1) "
      "ON CONFLICT (DAY) DO UPDATE SET LAST = LAST + 1 RETURNING LAST");
  next.Bind(1, day);
  if (!next.Step()) throw ESuiteDbError("No job sequence for day " + day);
  const std::int64_t sequence = next.Int(0);
  next.Reset();
  char digits[24];
  // For example, sequence 42 gives "000042". Past 999999 the number simply grows to seven digits.
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(sequence));
  const std::string number = day + digits;

  TStatement insert = db.Prepare(
      "INSERT INTO JOBS (JOBNO, PROGRAMME, USERID, COMPANY, DBNAME, JOBKIND, COMPUTER, "
      "RUNMODE, START_AT, SCHEDULE, REQUEST, STATUS, CREATED) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Parameters 1 to 9 are bound in order here; 10 to 13 are bound one by one below.
  insert.BindAll(number, job.program, job.user, job.company, job.database, job.jobKind,
                 job.computer, job.runMode, job.startAt);
  // An empty schedule is stored as NULL, which the runner reads as a one-off job.
  if (job.schedule.empty())
    insert.Bind(10, TSqlNull{});
  else
    insert.BindBlob(10, job.schedule);
  insert.BindBlob(11, job.request);
  insert.Bind(12, job.status);
  insert.Bind(13, JobMomentText(now));
  insert.Run();
  transaction.Commit();
  return number;
}

bool UpdateJobStatus(const TSuiteDb& db, const std::string& jobNumber, const std::string& status,
                     const std::string& messages, const std::string& updated) {
  db.Run("UPDATE JOBS SET STATUS = ?, MESSAGES = ?, UPDATED = ? WHERE JOBNO = ?", status, messages,
         updated, jobNumber);
  // False when no job has that number.
  return db.Changes() > 0;
}

}  // namespace suite
