// The job runner of the application server: it runs the jobs of the job table through the
// program's server module (PROGRAM + "S.so" in the installation's server module folders,
// loaded in-process through GetSvrController, the same contract as a run on the client).
//
// - Queued jobs (run mode 0 or 1) run in the order they were submitted; jobs at a time
//   (mode 2) when their moment has come; periodic jobs at every run their schedule gives
//   (JobSchedule.h), each run with a report file of its own (job number + four-digit run).
// - A job is claimed in one immediate transaction (queued -> running), so two runners on one
//   database never run it twice.
// - A job left "running" by a server that stopped is run again once; a job interrupted twice
//   is marked failed with the reason.
// - A failing job (module missing, load failure, an error text, an exception) is marked failed
//   with its reason and the runner goes on with the others; a periodic job keeps its
//   schedule after a failed run.
// Every run is recorded in JOBRUNS (job, run, start, end, state, messages, report path);
// the job keeps its state, last run, next run and report path in JOBS.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace suite {

struct TJobRunnerOptions {
  std::string install;                     // the installation folder (its Data/suite.db)
  std::vector<std::string> moduleFolders;  // default: <install>/Server/S_PKG
  // The condition values of one run of a periodic job from its stored request and the run
  // date ("YYYYMMDD"). Unset, the request's dynamic-date list (item 4) moves its date
  // conditions for the run (kv::ApplyDynamicDatesToRequest).
  std::function<vcl::Variant(const vcl::Variant& request, const std::string& runDate)>
      conditionsForRun;
};

class TJobRunner {
 public:
  explicit TJobRunner(TJobRunnerOptions options);
  ~TJobRunner();
  TJobRunner(const TJobRunner&) = delete;
  TJobRunner& operator=(const TJobRunner&) = delete;

  // Jobs left "running" by a runner that stopped: queued again, or failed when they were
  // interrupted before. Call at start-up, before any runner on the database runs jobs.
  // Returns the number of jobs seen.
  int Recover();

  // Claims and runs the next due job (at `now`); false when none is due.
  bool RunNext(vcl::TDateTime now);

  // Runs due jobs until none is left; returns the number of runs.
  int RunDue(vcl::TDateTime now);

  // A thread that runs due jobs (platform clock) every `intervalMs` until Stop.
  void Start(int intervalMs = 1000);
  void Stop();

  // The report file id of run `run` of job `jobNumber`.
  static std::string ReportFileId(const std::string& jobNumber, int run);

 private:
  TJobRunnerOptions options_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace suite
