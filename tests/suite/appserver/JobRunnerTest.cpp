// The job runner: queued jobs in order, jobs at a time, one claim per job with two runners,
// recovery after a stop, a failing job among others, periodic runs and their rule.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "jobs/FirstRun.h"
#include "lib/DynamicDates.h"
#include "platform/rtl/DateTime.h"
#include "suite/appserver/JobRequest.h"
#include "suite/appserver/JobRunner.h"
#include "suite/appserver/JobSchedule.h"
#include "suite/appserver/JobStore.h"
#include "tests/suite/servermodule/AttendanceFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using vcl::Variant;

// Noon on 3 June 2024. It also serves as the creation moment that Submit hands to InsertJob.
const vcl::TDateTime kNoon = vcl::EncodeDate(2024, 6, 3) + vcl::EncodeTime(12, 0, 0, 0);

// A request for the fixture's company: run mode, start moment and, for a periodic job, a
// schedule record.
Variant Request(const std::string& company, int runMode, vcl::TDateTime start,
                const Variant& schedule = Variant()) {
  // A fourteen-item environment, bounds 1..14. Item 2 equals the item count, which the refusal
  // tests in JobTest require. Item 9 is "R" for a one-off job and "r" when a schedule is given.
  // Items 10 and 11 are the run mode and the start moment.
  Variant env = vcl::VarArrayCreate({1, 14}, vcl::varVariant);
  const Variant items[] = {Text("ZKPR42"),
                           Variant(14),
                           Variant(9),
                           Text(company),
                           Text("ADMIN"),
                           Text("demo"),
                           Variant(start),
                           Text("ZKPR42S.Class1"),
                           Text(schedule.IsEmpty() ? "R" : "r"),
                           Variant(runMode),
                           Variant(start),
                           Text(""),
                           Variant(3),  // report file and web form
                           Text("")};
  // The items are numbered from 0, while the environment is numbered from 1.
  for (int i = 0; i < 14; ++i) env[i + 1] = items[i];
  const Variant values = AttendanceValues(company, Range("", ""), "20240601", "20240630");
  // Nine placeholder caption pairs, one for each condition value in the fixture.
  Variant texts = vcl::VarArrayCreate({1, 9}, vcl::varVariant);
  for (int i = 1; i <= 9; ++i) texts[i] = vcl::VarArrayOf({Text("c"), Text("x")});
  // Without a schedule the request has three items. With one it has five: the schedule, then an
  // empty array in the slot that the dynamic-date test later fills.
  if (schedule.IsEmpty()) return vcl::VarArrayOf({env, texts, values});
  return vcl::VarArrayOf({env, texts, values, schedule, vcl::VarArrayOf({})});
}

class JobRunnerTest : public ::testing::Test {
 protected:
  // Parses and stores the job straight through the job store, without the server object, and
  // returns the new job number.
  std::string Submit(const std::string& company, int runMode, vcl::TDateTime start,
                     const Variant& schedule = Variant()) {
    return suite::InsertJob(Db(), suite::ReadJobRequest(Request(company, runMode, start, schedule)),
                            kNoon);
  }
  // Opened on first use with Existing, so the installation's database must already be there. The
  // one connection is then kept for the whole test.
  suite::TSuiteDb& Db() {
    if (!db_)
      db_ = std::make_unique<suite::TSuiteDb>(install_.DbPath(), suite::TOpenMode::Existing);
    return *db_;
  }
  // A job without a row reads as "?", so a missing job fails every status comparison instead of
  // throwing.
  std::string Column(const std::string& job, const char* column) {
    suite::TStatement s =
        Db().Prepare(std::string("SELECT ") + column + " FROM JOBS WHERE JOBNO = ?");
    s.Bind(1, job);
    return s.Step() ? s.Text(0) : "?";
  }
  // Gives the installation folder and one module folder, the folder holding ZKPR42S_FILE; the
  // third member stays at its default.
  suite::TJobRunnerOptions Options() {
    return {install_.InstallDir(), {fs::path(ZKPR42S_FILE).parent_path().string()}, {}};
  }

  AttendanceInstallation install_;
  std::unique_ptr<suite::TSuiteDb> db_;
};

// `later` is submitted first, with run mode 2 and start 13:00. RunNext at noon still picks
// `first`, so a queued job (mode 0) runs before a timed one that is not yet due. Of the two queued
// jobs, the one submitted earlier runs first.
TEST_F(JobRunnerTest, QueuedJobsRunInOrderAndTimedJobsAtTheirMoment) {
  const std::string later = Submit("T1", 2, kNoon + 1.0 / 24);  // 13:00
  const std::string first = Submit("T1", 0, kNoon);
  const std::string second = Submit("T1", 0, kNoon);
  suite::TJobRunner runner(Options());
  ASSERT_TRUE(runner.RunNext(kNoon));
  EXPECT_EQ(Column(first, "STATUS"), "finished");
  EXPECT_EQ(Column(second, "STATUS"), "queued");
  EXPECT_EQ(runner.RunDue(kNoon), 1);
  EXPECT_EQ(Column(second, "STATUS"), "finished");
  EXPECT_EQ(Column(later, "STATUS"), "queued") << "13:00 has not come";
  // kNoon + 2/24 is 14:00, past the 13:00 start.
  EXPECT_EQ(runner.RunDue(kNoon + 2.0 / 24), 1);
  EXPECT_EQ(Column(later, "STATUS"), "finished");
  // The report is named by the job number plus the run number 0001.
  const std::string report = Column(first, "REPORT_PATH");
  EXPECT_EQ(fs::path(report).filename(), first + "0001.pdf");
  EXPECT_TRUE(fs::exists(report));
  EXPECT_TRUE(fs::exists(install_.InstallDir() + "/Reports/" + first + "0001.html"))
      << "generation flag 2 asks for the web form";
}

// Company ZZ is not in the fixture, so its job fails. RunDue still counts it, returning 2 for one
// failure and one success.
TEST_F(JobRunnerTest, AFailingJobIsMarkedAndTheOthersRun) {
  const std::string bad = Submit("ZZ", 0, kNoon);
  const std::string good = Submit("T1", 0, kNoon);
  suite::TJobRunner runner(Options());
  EXPECT_EQ(runner.RunDue(kNoon), 2);
  EXPECT_EQ(Column(bad, "STATUS"), "failed");
  EXPECT_NE(Column(bad, "MESSAGES").find(Gb(u8"公司编号不存在")), std::string::npos);
  EXPECT_EQ(Column(good, "STATUS"), "finished");

  // A module folder without the module fails the job with the reason, too.
  const std::string lost = Submit("T1", 0, kNoon);
  // The only module folder here is the installation folder, which has no ZKPR42S.so. The failure
  // message names that file.
  suite::TJobRunner empty({install_.InstallDir(), {install_.InstallDir()}, {}});
  EXPECT_EQ(empty.RunDue(kNoon), 1);
  EXPECT_EQ(Column(lost, "STATUS"), "failed");
  EXPECT_NE(Column(lost, "MESSAGES").find("ZKPR42S.so"), std::string::npos);
}

// Two runners on two threads share one database and six due jobs. Their counts must add to 6, and
// JOBRUNS must hold exactly one row per job, so no job is claimed twice.
TEST_F(JobRunnerTest, TwoRunnersClaimEachJobOnce) {
  std::vector<std::string> jobs;
  for (int i = 0; i < 6; ++i) jobs.push_back(Submit("T1", 0, kNoon));
  suite::TJobRunner a(Options()), b(Options());
  int runsA = 0, runsB = 0;
  std::thread ta([&] { runsA = a.RunDue(kNoon); });
  std::thread tb([&] { runsB = b.RunDue(kNoon); });
  ta.join();
  tb.join();
  EXPECT_EQ(runsA + runsB, 6);
  suite::TStatement runs = Db().Prepare("SELECT JOBNO, count(*) FROM JOBRUNS GROUP BY JOBNO");
  int seen = 0;
  while (runs.Step()) {
    ++seen;
    EXPECT_EQ(runs.Int(1), 1) << runs.Text(0);
  }
  EXPECT_EQ(seen, 6);
  for (const std::string& job : jobs) EXPECT_EQ(Column(job, "STATUS"), "finished");
}

// `interrupt` leaves the job as a stopped server would: status running and an open JOBRUNS row
// with the given run number. The first Recover puts the job back in the queue. After a second
// interrupted run, Recover fails it with the reason, and RunDue finds nothing left.
TEST_F(JobRunnerTest, AJobInterruptedByAStopRunsAgainOnceThenFails) {
  const std::string job = Submit("T1", 0, kNoon);
  suite::TJobRunner runner(Options());
  const auto interrupt = [&](int run) {
    Db().Run("UPDATE JOBS SET STATUS = 'running' WHERE JOBNO = ?", job);
    Db().Run("INSERT INTO JOBRUNS (JOBNO, RUN, STARTED, STATE) VALUES (?, ?, '', 'running')", job,
             run);
  };
  interrupt(1);
  EXPECT_EQ(runner.Recover(), 1);
  EXPECT_EQ(Column(job, "STATUS"), "queued");
  interrupt(2);
  EXPECT_EQ(runner.Recover(), 1);
  EXPECT_EQ(Column(job, "STATUS"), "failed");
  EXPECT_NE(Column(job, "MESSAGES").find(Gb(u8"服务器停止时作业正在运行")), std::string::npos);
  EXPECT_EQ(runner.RunDue(kNoon), 0);
}

// A schedule record: "Y", the time of day 07:30, the cycle style and the date range.
Variant Schedule(const Variant& style, const Variant& range) {
  return vcl::VarArrayOf({Text("Y"), Text("07:30"), style, range});
}

// The 07:30 run on 3 June is due at noon, so the job stays queued with NEXT_RUN two days on. On 4
// June nothing is due. On 5 June the second run moves NEXT_RUN to 7 June, and the run on 7 June is
// the third and last, so the job finishes.
TEST_F(JobRunnerTest, PeriodicJobRunsByItsScheduleWithAReportPerRun) {
  // Every 2 days from 2024-06-03, three runs; the first is due at 07:30 on the start date.
  const Variant schedule = Schedule(vcl::VarArrayOf({Variant(0), Text("2")}),
                                    vcl::VarArrayOf({Text("20240603"), Variant(1), Text("3")}));
  const vcl::TDateTime first = vcl::EncodeDate(2024, 6, 3) + vcl::EncodeTime(7, 30, 0, 0);
  const std::string job = Submit("T1", 2, first, schedule);
  suite::TJobRunner runner(Options());
  EXPECT_EQ(runner.RunDue(kNoon), 1);
  EXPECT_EQ(Column(job, "STATUS"), "queued");
  EXPECT_EQ(Column(job, "NEXT_RUN"), "2024-06-05 07:30:00");
  EXPECT_EQ(runner.RunDue(kNoon + 1), 0);
  EXPECT_EQ(runner.RunDue(kNoon + 2), 1);
  EXPECT_EQ(Column(job, "NEXT_RUN"), "2024-06-07 07:30:00");
  EXPECT_EQ(runner.RunDue(kNoon + 4), 1);
  EXPECT_EQ(Column(job, "STATUS"), "finished") << "three runs were asked for";
  EXPECT_EQ(runner.RunDue(kNoon + 30), 0);
  for (int run = 1; run <= 3; ++run)
    EXPECT_TRUE(fs::exists(install_.InstallDir() + "/Reports/" +
                           suite::TJobRunner::ReportFileId(job, run) + ".pdf"))
        << run;
}

// The hook receives the stored request and the run's date as yyyymmdd. It returns the condition
// values unchanged, so only the dates it sees are checked: two daily runs, at noon on 3 and 4
// June.
TEST_F(JobRunnerTest, PeriodicConditionsAreRecomputedPerRun) {
  const Variant schedule = Schedule(vcl::VarArrayOf({Variant(0), Text("1")}),
                                    vcl::VarArrayOf({Text("20240603"), Variant(0)}));
  Submit("T1", 2, kNoon, schedule);
  std::vector<std::string> dates;
  suite::TJobRunnerOptions options = Options();
  options.conditionsForRun = [&](const Variant& request, const std::string& runDate) {
    dates.push_back(runDate);
    return request[2];
  };
  suite::TJobRunner runner(options);
  runner.RunDue(kNoon);
  runner.RunDue(kNoon + 1);
  EXPECT_EQ(dates, (std::vector<std::string>{"20240603", "20240604"}));
}

// Without a hook of its own the runner moves the dates by the job's dynamic-date list: here
// the attendance dates are the whole month before the run day, so a daily job that runs on
// 31 July, 1 and 2 August reports June, then July twice.
TEST_F(JobRunnerTest, TheDynamicDateListMovesTheDatesOfEachRun) {
  const Variant schedule = Schedule(vcl::VarArrayOf({Variant(0), Text("1")}),
                                    vcl::VarArrayOf({Text("20240731"), Variant(0)}));
  // The two offsets differ only in Mode. The expected pages show Mode 1 giving the first day of
  // the month before and Mode 2 its last day.
  kv::TDateOffset first, last;
  first.Changes = last.Changes = true;
  first.Count = last.Count = "-1";
  first.Unit = last.Unit = "1";
  first.Mode = "1";
  last.Mode = "2";
  // The fixture's condition values start at index 0: the dates are at index 3.
  const vcl::AnsiString entry = kv::MakeRangeEntry("sp04", first, last, 'D') + "\x03" + "3";
  Variant request = Request("T1", 2, vcl::EncodeDate(2024, 7, 31), schedule);
  // The fifth item becomes the dynamic-date list: a count of 1 and the one entry.
  request[4] = vcl::VarArrayOf({Variant(1), Text(entry)});
  // Inserted directly because Submit builds its own request and cannot take this list.
  const std::string job = suite::InsertJob(Db(), suite::ReadJobRequest(request), kNoon);
  suite::TJobRunner runner(Options());
  const vcl::TDateTime start = vcl::EncodeDate(2024, 7, 31) + vcl::EncodeTime(12, 0, 0, 0);
  // One run is due at noon on 31 July, 1 August and 2 August. ASSERT stops at the first day
  // without a run.
  for (int day = 0; day < 3; ++day) ASSERT_EQ(runner.RunDue(start + day), 1) << day;
  EXPECT_EQ(Column(job, "MESSAGES"), "");
  // Reads the whole web-form report of the given run into a string.
  auto html = [&](int run) {
    std::ifstream in(install_.InstallDir() + "/Reports/" +
                     suite::TJobRunner::ReportFileId(job, run) + ".html");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const char* months[] = {"2024.06.01 ~ 2024.06.30", "2024.07.01 ~ 2024.07.31",
                          "2024.07.01 ~ 2024.07.31"};
  for (int run = 1; run <= 3; ++run) {
    const std::regex expected(reinterpret_cast<const char*>(u8"出勤日期: ") +
                              std::string(months[run - 1]));
    EXPECT_TRUE(std::regex_search(html(run), expected)) << run << html(run).substr(0, 1200);
  }
}

// The rule for the runs after the first (JobSchedule.h): with N = 1 the next run of every
// date cycle is the first run of that cycle started the day after; with larger N, N whole
// periods on; days that do not exist fall back to the month's last day.
TEST(JobSchedule, NextRunAgreesWithTheFirstRunRule) {
  // Seven cycle styles. Each one is stepped 30 times from the first run after 1 January 2024, with
  // a schedule that never ends.
  const Variant styles[] = {
      vcl::VarArrayOf({Variant(0), Text("1")}),
      vcl::VarArrayOf({Variant(1), vcl::VarArrayOf({Text("1"), Variant(1)})}),
      vcl::VarArrayOf({Variant(1), vcl::VarArrayOf({Text("1"), Variant(6)})}),
      vcl::VarArrayOf({Variant(2), vcl::VarArrayOf({Variant(0), Text("1"), Text("31")})}),
      vcl::VarArrayOf({Variant(2), vcl::VarArrayOf({Variant(0), Text("1"), Text("10")})}),
      vcl::VarArrayOf(
          {Variant(2), vcl::VarArrayOf({Variant(1), Text("1"), Variant(0), Variant(1)})}),
      vcl::VarArrayOf(
          {Variant(2), vcl::VarArrayOf({Variant(1), Text("1"), Variant(4), Variant(5)})}),
  };
  for (const Variant& style : styles) {
    const suite::TJobSchedule s =
        suite::ReadJobSchedule(Schedule(style, vcl::VarArrayOf({Text("20240101"), Variant(0)})));
    std::string run = std::string(kv::ComputeFirstRun("20240101", style));
    for (int i = 0; i < 30; ++i) {
      // Parses the yyyymmdd run date, adds one day and formats it back; for example, 20240131
      // gives 20240201.
      const std::string dayAfter = vcl::FormatDateTime(
          "yyyymmdd", vcl::EncodeDate(std::stoi(run.substr(0, 4)), std::stoi(run.substr(4, 2)),
                                      std::stoi(run.substr(6, 2))) +
                          1);
      // The rule under test: the next run equals the first run computed from the day after the
      // last run.
      const std::string next = suite::NextRunDate(s, run);
      ASSERT_EQ(next, std::string(kv::ComputeFirstRun(dayAfter, style)))
          << "after " << run << " with cycle " << vcl::VarToStr(style[0]);
      run = next;
    }
  }
  // Cases with larger N and with days that fall back. For example, {0,"3"} goes from 30 June to 3
  // July. {2,{0,"2","31"}} goes from 29 February to 30 April, because April has no 31st.
  // {2,{0,"1","31"}} goes from 31 January to 29 February in the leap year.
  struct Case {
    Variant style;
    const char* last;
    const char* next;
  } cases[] = {
      {vcl::VarArrayOf({Variant(0), Text("3")}), "20240630", "20240703"},
      {vcl::VarArrayOf({Variant(1), vcl::VarArrayOf({Text("2"), Variant(1)})}), "20240603",
       "20240617"},
      {vcl::VarArrayOf({Variant(2), vcl::VarArrayOf({Variant(0), Text("1"), Text("31")})}),
       "20240131", "20240229"},
      {vcl::VarArrayOf({Variant(2), vcl::VarArrayOf({Variant(0), Text("2"), Text("31")})}),
       "20240229", "20240430"},
      {vcl::VarArrayOf(
           {Variant(2), vcl::VarArrayOf({Variant(1), Text("2"), Variant(0), Variant(1)})}),
       "20240603", "20240805"},
      {vcl::VarArrayOf(
           {Variant(2), vcl::VarArrayOf({Variant(1), Text("1"), Variant(4), Variant(5)})}),
       "20240628", "20240726"},
  };
  for (const Case& c : cases) {
    const suite::TJobSchedule s =
        suite::ReadJobSchedule(Schedule(c.style, vcl::VarArrayOf({Text("20240101"), Variant(0)})));
    EXPECT_EQ(suite::NextRunDate(s, c.last), c.next) << c.last;
  }
}

// Style 3 repeats every 1.5 hours, and the range ends on 3 June itself. From noon the next run is
// 13:30. Half a day later it is midnight on 4 June, past the end date, so NextRunMoment returns
// false.
TEST(JobSchedule, HoursEndDatesAndMissedRuns) {
  const suite::TJobSchedule hourly = suite::ReadJobSchedule(
      Schedule(vcl::VarArrayOf({Variant(3), Variant(1.5)}),
               vcl::VarArrayOf({Text("20240603"), Variant(2), Text("20240603")})));
  vcl::TDateTime next = 0;
  ASSERT_TRUE(suite::NextRunMoment(hourly, kNoon, 1, kNoon, next));
  EXPECT_EQ(vcl::FormatDateTime("hh:nn", next), "13:30");
  EXPECT_FALSE(suite::NextRunMoment(hourly, kNoon + 0.5, 1, kNoon + 0.5, next))
      << "past the end date";
  // A server stopped for a week makes up no runs: the next one is the first still to come.
  const suite::TJobSchedule daily = suite::ReadJobSchedule(Schedule(
      vcl::VarArrayOf({Variant(0), Text("1")}), vcl::VarArrayOf({Text("20240603"), Variant(0)})));
  // Daily from 3 June, asked at noon on 10 June. The answer is 11 June 07:30 rather than 4 June.
  ASSERT_TRUE(suite::NextRunMoment(daily, kNoon, 1, kNoon + 7, next));
  EXPECT_EQ(vcl::FormatDateTime("yyyymmdd hh:nn", next), "20240611 07:30");
  // A day interval of "0" is refused while the schedule is read, with EConvertError.
  EXPECT_THROW(suite::ReadJobSchedule(Schedule(vcl::VarArrayOf({Variant(0), Text("0")}),
                                               vcl::VarArrayOf({Text("20240603"), Variant(0)}))),
               vcl::EConvertError);
}

}  // namespace
