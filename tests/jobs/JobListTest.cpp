// The installation's job list printed by steward-appserver and steward-host, showing jobs the
// option form stored through the real application server object.
#include <cstdio>
#include <string>

#include "tests/jobs/JobFormFixture.h"

namespace jobstest {
namespace {

// Runs `command` and returns what it printed; `status` is its exit status.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  // Redirecting stderr into the pipe captures error text as well, which the failing-installation
  // test checks; the command runs through a shell.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  // If the pipe cannot be opened, the output is empty and status keeps the caller's value, -1 in
  // these tests, so the status checks fail.
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose returns the shell's wait status, which is zero only when the command exited with 0.
  status = ::pclose(pipe);
  return out;
}

TEST_F(JobForm, TheServerProgramListsStoredJobsWithTheirConditions) {
  Start();
  form->ed01->SetText("A01");
  form->rdoExceptTime->Click();
  form->edDate->SetText(Date(2024, 5, 6));
  form->edHour->SetText("13");
  form->edMin->SetText("5");
  // The job is sent without closing the form, so the periodic job below can be sent from the same
  // form.
  form->miOKNoExit->Click();
  const AnsiString timed = vcl::VarToStr(form->JobResultText);
  ASSERT_EQ(form->JobResultCode, 1) << form->MessageIds;
  form->btnPeriod->Click();
  form->rdoEveryWeek->Click();
  form->cboDayofWeek->SetItemIndex(1);
  form->sePeriodHour->SetText("7");
  form->sePeriodMin->SetText("5");
  form->btnOk->Click();
  const AnsiString periodic = vcl::VarToStr(form->JobResultText);
  ASSERT_NE(periodic, timed) << form->MessageIds;

  int status = -1;
  const std::string list = RunCommand(
      std::string(STEWARD_APPSERVER_EXE) + " --install '" + host.InstallDir() + "' --jobs", status);
  EXPECT_EQ(status, 0) << list;
  EXPECT_NE(list.find(timed + "  ZKPR42  ADMIN  queued  next run 2024-05-06 13:05:00"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("run mode 2 (at a time)"), std::string::npos) << list;
  EXPECT_NE(list.find("Code (ed01) = A01"), std::string::npos) << list;
  // The clock is fixed at Sunday 2024-06-02 and weekday index 1 is Monday, so the weekly job first
  // runs the next day, 2024-06-03, at 07:05.
  EXPECT_NE(list.find(periodic + "  ZKPR42  ADMIN  queued  next run 2024-06-03 07:05:00"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("periodic: every 1 week(s) on Monday at 07:05, from 20240602"),
            std::string::npos)
      << list;

  // The launcher lists the same installation.
  const std::string fromHost = RunCommand(
      std::string(STEWARD_HOST_EXE) + " --jobs --install '" + host.InstallDir() + "'", status);
  EXPECT_EQ(status, 0) << fromHost;
  EXPECT_NE(fromHost.find(timed + "  ZKPR42"), std::string::npos) << fromHost;
}

TEST(JobList, AnInstallationWithoutDatabaseIsAnError) {
  testsupport::TempDir dir;
  int status = -1;
  const std::string out = RunCommand(
      std::string(STEWARD_APPSERVER_EXE) + " --install '" + dir.path().string() + "' --jobs",
      status);
  // An empty directory has no database, so the listing must end with a nonzero status and an error
  // line.
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("cannot read the installation's jobs"), std::string::npos) << out;
}

}  // namespace
}  // namespace jobstest
