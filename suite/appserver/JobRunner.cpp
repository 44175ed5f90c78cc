/*
 * Runs the jobs of the job table. Claim picks the next due job and marks it running in one
 * transaction, opening its JOBRUNS row. RunNext then decodes the stored request, builds the
 * module's argument array, loads the server module through GetSvrController, checks for the report
 * file and writes the outcome to JOBRUNS and JOBS. A periodic job gets its next moment and is
 * queued again. Recover returns jobs left running by a stopped server. Start repeats RunDue on a
 * thread until Stop. Every public operation opens its own database connection.
 */
#include "suite/appserver/JobRunner.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "lib/DynamicDates.h"
#include "platform/db/Wire.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Library.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "plugin/SvrCtrller.h"
#include "suite/appserver/JobRequest.h"
#include "suite/appserver/JobSchedule.h"
#include "suite/appserver/ServerTexts.h"
#include "suite/db/SuiteDb.h"

namespace fs = std::filesystem;

namespace suite {

namespace {

using vcl::Variant;

// Reasons written into the job table (UTF-8 here, database bytes there).
std::string Db(std::string_view utf8) {
  // UTF-8 is turned into wide text, then into the database code page.
  return vcl::WideToCodePage(vcl::Utf8ToWide(utf8), kDbCodePage);
}
const char* U8(const char8_t* text) {
  // This lets u8 literals be joined with std::string values.
  return reinterpret_cast<const char*>(text);
}

// The run history; made by the first runner on a database.
constexpr const char* kRunsTable =
    "CREATE TABLE IF NOT EXISTS JOBRUNS (JOBNO TEXT NOT NULL, RUN INTEGER NOT NULL, "
    "STARTED TEXT NOT NULL, FINISHED TEXT NOT NULL DEFAULT '', STATE TEXT NOT NULL, "
    "MESSAGES TEXT NOT NULL DEFAULT '', REPORT_PATH TEXT NOT NULL DEFAULT '', "
    "PRIMARY KEY (JOBNO, RUN))";

// The moment a job is due: its next run, else the start moment it was submitted with.
constexpr const char* kDue = "(CASE WHEN NEXT_RUN <> '' THEN NEXT_RUN ELSE START_AT END)";

struct TClaimed {
  std::string number, program, company, user, database, kind, request, schedule, due;
  // True when the job's SCHEDULE column is not NULL.
  bool periodic = false;
  // The run number, counted per job across all of its runs.
  int run = 1;
};

// Claims the next due job in one immediate transaction: queued -> running, with its run
// recorded, so that another runner's claim waits and then finds it taken.
std::optional<TClaimed> Claim(const TSuiteDb& db, vcl::TDateTime now) {
  const std::string moment = JobMomentText(now);
  TTransaction transaction(db);
  // Jobs in run mode 0 or 1 without a schedule are due at once. All others are due when their due
  // moment, as text, is not after now. Immediate jobs sort by CREATED and the rest by due moment,
  // both moment texts, so they interleave. For example, a timed job due 09:30 runs before an
  // immediate job created at 10:00. JOBNO breaks ties.
  TStatement next = db.Prepare(
      std::string("SELECT JOBNO, PROGRAMME, COMPANY, USERID, DBNAME, JOBKIND, REQUEST, "
                  "SCHEDULE, ") +
      kDue +
      " FROM JOBS WHERE STATUS = 'queued' AND ((RUNMODE IN (0, 1) AND SCHEDULE IS NULL) OR " +
      kDue +
      " <= ?) ORDER BY CASE WHEN RUNMODE IN (0, 1) AND SCHEDULE IS NULL THEN CREATED "
      "ELSE " +
      kDue + " END, JOBNO LIMIT 1");
  next.Bind(1, moment);
  if (!next.Step()) return std::nullopt;
  TClaimed job;
  job.number = next.Text(0);
  job.program = next.Text(1);
  job.company = next.Text(2);
  job.user = next.Text(3);
  job.database = next.Text(4);
  job.kind = next.Text(5);
  job.request = next.Blob(6);
  job.periodic = !next.IsNull(7);
  // A NULL SCHEDULE means a one-off job.
  job.schedule = job.periodic ? next.Blob(7) : std::string();
  job.due = next.Text(8);
  // The read statement is finished before the same connection writes.
  next.Reset();
  // The STATUS guard together with the Changes check means a job already taken by another runner
  // yields no claim.
  db.Run("UPDATE JOBS SET STATUS = 'running', UPDATED = ? WHERE JOBNO = ? AND STATUS = 'queued'",
         moment, job.number);
  if (db.Changes() != 1) return std::nullopt;
  TStatement runs = db.Prepare("SELECT coalesce(max(RUN), 0) FROM JOBRUNS WHERE JOBNO = ?");
  runs.Bind(1, job.number);
  // The run number is the highest recorded run plus one, so a job queued again after an
  // interruption gets a new row. For example, runs 1 and 2 recorded give run 3.
  job.run = runs.Step() ? static_cast<int>(runs.Int(0)) + 1 : 1;
  runs.Reset();
  // The run row is opened as 'running' in the claiming transaction, which is what Recover later
  // looks for.
  db.Run("INSERT INTO JOBRUNS (JOBNO, RUN, STARTED, STATE) VALUES (?, ?, ?, 'running')", job.number,
         job.run, moment);
  transaction.Commit();
  return job;
}

// Runs the module of `job`; returns the failure text (UTF-8), "" on success.
std::string RunModule(const TJobRunnerOptions& options, const TClaimed& job,
                      const Variant& arguments) {
  // For example, program "gl" gives "GLS.so".
  const std::string fileName = vcl::UpperCase(job.program) + "S.so";
  std::string path;
  // The folders are searched in order, and the first one holding the file wins.
  for (const std::string& folder : options.moduleFolders) {
    std::error_code ec;
    if (fs::is_regular_file(fs::path(folder) / fileName, ec)) {
      path = (fs::path(folder) / fileName).string();
      break;
    }
  }
  // Failures come back as text rather than as exceptions, so RunNext records them and goes on.
  if (path.empty()) return std::string(U8(u8"找不到服务器模块 ")) + fileName;
  vcl::HMODULE module = vcl::LoadLibrary(path);
  if (!module)
    return std::string(U8(u8"服务器模块无法载入: ")) + path + ": " +
           std::string(vcl::LastLibraryError());
  std::string failure;
  auto get = reinterpret_cast<kv::TGetSvrController>(
      vcl::GetProcAddress(module, kv::kGetSvrControllerExport));
  if (!get) {
    failure = std::string(U8(u8"服务器模块没有 GetSvrController: ")) + path;
  } else {
    kv::TSvrController* controller = nullptr;
    try {
      controller = get();
      if (!controller) throw vcl::Exception("GetSvrController returned no controller");
      // After Run, a non-empty error text from the controller is the failure.
      controller->Run(arguments);
      vcl::WideString error;
      controller->GetErrorText(error);
      failure = vcl::WideToUtf8(error);
    } catch (const std::exception& e) {
      failure = std::string(U8(u8"服务器模块运行失败: ")) + e.what();
    } catch (...) {
      failure = U8(u8"服务器模块运行失败");
    }
    // The controller is deleted before FreeLibrary because its code lives in the module. Deleting
    // a null pointer does nothing.
    delete controller;
  }
  vcl::FreeLibrary(module);
  return failure;
}

// The module's argument array (12 elements) for run `job.run` of the stored request.
Variant Arguments(const TJobRunnerOptions& options, const TClaimed& job, const Variant& request,
                  const std::string& runDate) {
  const Variant& env = vcl::VarArrayItem(request, 0);
  const Variant ext =
      vcl::VarArrayCount(env) >= 14 ? vcl::VarArrayItem(env, 13) : Variant(vcl::AnsiString());
  // A periodic job's moving date conditions are recomputed for each run by the rule the
  // form used for its first run.
  Variant conditions = vcl::VarArrayItem(request, 2);
  // For a periodic job, the options' callback is used when set. Otherwise the request is rewritten
  // for the run date and item 2 of the result is taken.
  if (job.periodic)
    conditions = options.conditionsForRun
                     ? options.conditionsForRun(request, runDate)
                     : vcl::VarArrayItem(kv::ApplyDynamicDatesToRequest(request, runDate), 2);
  // The report id passed to the module ties its output file to this run; RunNext then looks for
  // that file. The last three elements are fixed values.
  return vcl::VarArrayOf(
      {Variant(job.number), Variant(DbText(ext)), Variant(job.company), Variant(job.user),
       Variant(job.database), conditions, Variant(static_cast<std::int32_t>(job.run)),
       Variant(vcl::UpperCase(job.kind)), Variant(TJobRunner::ReportFileId(job.number, job.run)),
       Variant(std::int32_t{0}), Variant(std::int32_t{0}), Variant(vcl::AnsiString("936"))});
}

}  // namespace

TJobRunner::TJobRunner(TJobRunnerOptions options) : options_(std::move(options)) {
  if (options_.moduleFolders.empty())
    options_.moduleFolders.push_back((fs::path(options_.install) / "Server" / "S_PKG").string());
  TSuiteDb db(SuiteDbPath(options_.install), TOpenMode::Existing);
  // The database must already exist. JOBRUNS is created only when absent.
  db.ExecScript(kRunsTable);
}

TJobRunner::~TJobRunner() {
  // Stopping in the destructor joins the thread, whose lambda uses `this`, before the members go.
  Stop();
}

std::string TJobRunner::ReportFileId(const std::string& jobNumber, int run) {
  char digits[16];
  // "%04d" pads to at least four digits without cutting. For example, job "X" run 7 gives "X0007"
  // and run 12345 gives "X12345".
  std::snprintf(digits, sizeof digits, "%04d", run);
  return jobNumber + digits;
}

int TJobRunner::Recover() {
  TSuiteDb db(SuiteDbPath(options_.install), TOpenMode::Existing);
  const std::string moment = JobMomentText(vcl::Now());
  TTransaction transaction(db);
  TStatement running = db.Prepare("SELECT JOBNO FROM JOBS WHERE STATUS = 'running'");
  std::vector<std::string> jobs;
  while (running.Step()) jobs.push_back(running.Text(0));
  running.Reset();
  const std::string reason = Db(U8(u8"服务器停止时作业正在运行"));
  for (const std::string& job : jobs) {
    db.Run(
        "UPDATE JOBRUNS SET STATE = 'interrupted', FINISHED = ?, MESSAGES = ? "
        "WHERE JOBNO = ? AND STATE = 'running'",
        moment, reason, job);
    // Interrupted runs are counted over the job's whole history. The first interruption queues the
    // job again; a second or later one marks it failed.
    TStatement count =
        db.Prepare("SELECT count(*) FROM JOBRUNS WHERE JOBNO = ? AND STATE = 'interrupted'");
    count.Bind(1, job);
    const bool twice = count.Step() && count.Int(0) >= 2;
    count.Reset();
    if (twice)
      db.Run("UPDATE JOBS SET STATUS = 'failed', MESSAGES = ?, UPDATED = ? WHERE JOBNO = ?",
             reason + Db(U8(u8" (两次)")), moment, job);
    else
      db.Run("UPDATE JOBS SET STATUS = 'queued', MESSAGES = ?, UPDATED = ? WHERE JOBNO = ?", reason,
             moment, job);
  }
  transaction.Commit();
  // The count covers jobs queued again and jobs failed alike.
  return static_cast<int>(jobs.size());
}

bool TJobRunner::RunNext(vcl::TDateTime now) {
  TSuiteDb db(SuiteDbPath(options_.install), TOpenMode::Existing);
  const std::optional<TClaimed> claimed = Claim(db, now);
  if (!claimed) return false;
  const TClaimed& job = *claimed;

  std::string failure;
  std::optional<TJobSchedule> schedule;
  // The due moment falls back to now when the job has no due text. It is used both as the run date
  // and as the base of the next periodic run.
  vcl::TDateTime due = now;
  if (!job.due.empty()) vcl::TryStrToDateTime(job.due, due);
  try {
    const Variant request = vcl::DecodeVariant(job.request);
    if (vcl::VarArrayCount(request) < 3 || vcl::VarArrayCount(vcl::VarArrayItem(request, 0)) < 1 ||
        vcl::VarArrayCount(vcl::VarArrayItem(request, 2)) < 0)
      throw vcl::Exception("the stored request has no conditions");
    // The schedule is read before the module runs. If it cannot be read, `schedule` stays empty,
    // the run fails and the job is not queued again.
    if (job.periodic) schedule = ReadJobSchedule(vcl::DecodeVariant(job.schedule));
    failure = RunModule(options_, job,
                        Arguments(options_, job, request, vcl::FormatDateTime("yyyymmdd", due)));
  } catch (const std::exception& e) {
    failure = std::string(U8(u8"作业无法运行: ")) + e.what();
  }

  const std::string report =
      (fs::path(options_.install) / "Reports" / (ReportFileId(job.number, job.run) + ".pdf"))
          .string();
  std::error_code ec;
  // A run counts as successful only if the module wrote its report file.
  if (failure.empty() && !fs::is_regular_file(report, ec))
    failure = std::string(U8(u8"服务器模块没有写出报表: ")) + report;
  const std::string finished = JobMomentText(vcl::Now());
  const std::string state = failure.empty() ? "finished" : "failed";
  // The report path is recorded only for a successful run.
  const std::string messages = Db(failure), path = failure.empty() ? report : std::string();

  // The run row and the job row are updated together.
  TTransaction transaction(db);
  db.Run(
      "UPDATE JOBRUNS SET STATE = ?, FINISHED = ?, MESSAGES = ?, REPORT_PATH = ? "
      "WHERE JOBNO = ? AND RUN = ?",
      state, finished, messages, path, job.number, job.run);
  std::string status = state, next;
  if (schedule) {
    TStatement done = db.Prepare(
        "SELECT count(*) FROM JOBRUNS WHERE JOBNO = ? AND STATE IN ('finished', 'failed')");
    done.Bind(1, job.number);
    // Interrupted runs are not counted toward the range. If the count cannot be read, the run
    // number is used instead.
    const int runsDone = done.Step() ? static_cast<int>(done.Int(0)) : job.run;
    done.Reset();
    vcl::TDateTime moment = 0;
    // The next moment follows from the due moment, with now as the lower bound, so runs missed
    // while stopped are skipped. A failed run is also followed by a next run.
    if (NextRunMoment(*schedule, due, runsDone, now, moment)) {
      status = "queued";
      next = JobMomentText(moment);
    } else {
      status = "finished";  // the range has ended; the last run's state is in JOBRUNS
    }
  }
  // On failure the path is empty, so REPORT_PATH keeps the last successful report. LAST_RUN is the
  // claim time.
  db.Run(
      "UPDATE JOBS SET STATUS = ?, MESSAGES = ?, UPDATED = ?, LAST_RUN = ?, NEXT_RUN = ?, "
      "REPORT_PATH = CASE WHEN ? <> '' THEN ? ELSE REPORT_PATH END WHERE JOBNO = ?",
      status, messages, finished, JobMomentText(now), next, path, path, job.number);
  transaction.Commit();
  return true;
}

int TJobRunner::RunDue(vcl::TDateTime now) {
  int runs = 0;
  while (RunNext(now)) ++runs;
  return runs;
}

void TJobRunner::Start(int intervalMs) {
  // Stopping first leaves at most one worker thread.
  Stop();
  stopping_ = false;
  thread_ = std::thread([this, intervalMs] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      // The mutex is released while jobs run, so Stop can set the flag at any time. It then takes
      // effect at the next check.
      lock.unlock();
      try {
        RunDue(vcl::Now());
      } catch (const std::exception& e) {
        // An exception is printed and the loop goes on with the next interval.
        std::fprintf(stderr, "job runner: %s\n", e.what());  // a busy or damaged database
      }
      lock.lock();
      // The predicate ends the wait early once Stop has set the flag and notified.
      wake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return stopping_; });
    }
  });
}

void TJobRunner::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the flag under the mutex keeps the worker from missing the notification between its
    // check and its wait.
    stopping_ = true;
  }
  wake_.notify_all();
  // A second call finds no thread to join.
  if (thread_.joinable()) thread_.join();
}

}  // namespace suite
