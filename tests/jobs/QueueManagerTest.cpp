// The job-queue manager library: it finds a job's report in the installation's report folder
// and opens it with the viewer on a desktop (a separate process, the path one argument) or
// names it on standard output without one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/ComObj.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

namespace {

using vcl::VarArrayOf;
using vcl::Variant;

struct QueueManager : ::testing::Test {
  QueueManager() { std::filesystem::create_directories(host.ReportsDir()); }
  int Open(const Variant& fileId) {
    const Variant manager = vcl::CreateOleObject("QueueManagerC.Class1");
    return vcl::OleCall(
               manager, "OpenReport",
               {VarArrayOf({VarArrayOf({"20240602000001", fileId, "ADMIN", 3}), "ADMIN", true})})
        .AsInteger();
  }
  void Write(const std::string& name) { std::ofstream(host.ReportsDir() + "/" + name) << "report"; }
  testsupport::DemoInstallation host{REPORT_SERVER_LIBRARY, 936, QUEUE_MANAGER_LIBRARY};
  testsupport::ScopedEnv displayEnv{"DISPLAY", std::nullopt};
  testsupport::ScopedEnv waylandEnv{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(QueueManager, HeadlessItNamesThePdfOrElseTheWebPage) {
  Write("202406020001.html");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Open("202406020001"), 0);
  Write("202406020001.pdf");
  EXPECT_EQ(Open("202406020001"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "report: " + host.ReportsDir() + "/202406020001.html\nreport: " + host.ReportsDir() +
                "/202406020001.pdf\n");
}

TEST_F(QueueManager, MissingReportsAndUnsafeIdsAreRefused) {
  Write("x.pdf");
  std::ofstream(host.InstallDir() + "/secret.pdf") << "not a report";
  EXPECT_EQ(Open("202406020001"), 1);
  EXPECT_EQ(Open("../secret"), 3);
  EXPECT_EQ(Open(""), 3);
  const Variant manager = vcl::CreateOleObject("QueueManagerC.Class1");
  EXPECT_EQ(vcl::OleCall(manager, "OpenReport", {Variant("no array")}).AsInteger(), 3);
}

TEST_F(QueueManager, OnADesktopTheViewerGetsThePathAsItsArgument) {
  Write("202406020001.pdf");
  testsupport::ScopedEnv display("DISPLAY", std::string(":0"));
  // A viewer that records its arguments, each on a line, in a file next to the report.
  const std::string script = host.InstallDir() + "/viewer.sh";
  const std::string seen = host.InstallDir() + "/seen.txt";
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << seen
                        << ".tmp' && mv '" << seen << ".tmp' '" << seen << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  {
    testsupport::ScopedEnv viewer("STEWARD_REPORT_VIEWER", script);
    EXPECT_EQ(Open("202406020001"), 0);
  }
  // The viewer runs on its own; wait for it a bounded time.
  for (int i = 0; i < 200 && !std::filesystem::exists(seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(seen);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, host.ReportsDir() + "/202406020001.pdf");

  testsupport::ScopedEnv missing("STEWARD_REPORT_VIEWER", host.InstallDir() + "/no-viewer");
  EXPECT_EQ(Open("202406020001"), 2);
}

}  // namespace
