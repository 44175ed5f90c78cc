// Running a job through the program's server module in this process: the module is found in
// the server configuration's module folders, loaded, given the argument array, asked for its
// error text and unloaded; its failures cost only the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FrameworkFixture.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;

namespace {

// The server configuration lists two module folders. The first exists but is empty, so the module
// can be found only in the second.
struct LocalRun : ::testing::Test {
  LocalRun() {
    installation.WriteServerIni("[WorkDLLPath]\r\n1=Empty\r\n2=Mods\r\n");
    std::filesystem::create_directories(installation.ServerDir() + "/Empty");
    Install("export");
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    form->ProgramID = "ZKPR42";
    job.JobNumber = "202612130007";
    job.ProgramID = "ZKPR42";
    job.ExtensionName = "PDF";
    job.CompanyID = "01";
    job.UserID = "ADMIN";
    job.ServerClassName = "ZKPR42S.Class1";
    job.JobKind = "R";
    job.DbName = "demo";
    // The inner array starts with the character 0x04, which reaches the module unchanged and shows
    // in the recorded argument.
    job.ConditionValues = vcl::VarArrayOf({"01", vcl::VarArrayOf({"\x04", "D01", "D09"})});
    job.ReportFileId = "202612130001";
  }
  // Puts the test module (with or without its export) into the second module folder.
  void Install(const std::string& variant) {
    // overwrite_existing lets a test swap the module variant between runs.
    const std::string folder = installation.ServerDir() + "/Mods";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(TEST_SVR_DIR) + "/svr-" + variant + "/ZKPR42S.so",
                               folder + "/ZKPR42S.so",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The test module writes one argument per line to the file named in STEWARD_TEST_SVR_RECORD. If
  // no file was written, the stream fails and the list is empty.
  std::vector<std::string> Recorded() const {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testsupport::ScopedInstallation installation;
  // Declared after installation, whose root it uses, since members are initialised in declaration
  // order.
  std::string record = installation.Root().File("args.txt");
  testsupport::ScopedEnv recordEnv{"STEWARD_TEST_SVR_RECORD", record};
  testsupport::DemoHost host;
  vcl::TScriptedUser user;
  FormPtr form = NewForm();
  kv::TLocalJob job;
};

}  // namespace

// With DirectRunFlag 1 the module gets twelve arguments in the recorded order, with the flag as
// "1" and the interface code page last. The run's empty error text clears the earlier "E;-1; ".
TEST_F(LocalRun, TheModuleInTheSecondFolderRunsTheJobWithTwelveArguments) {
  form->DirectRunFlag = 1;
  form->MessageIds = "E;-1; ";
  ASSERT_TRUE(form->RunLocally(job));
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"202612130007", "PDF", "01", "ADMIN", "demo",
                                                  "[01 [\x04 D01 D09]]", "1", "R", "202612130001",
                                                  "3", "1", form->GetUICodePage()}));
  EXPECT_EQ(form->MessageIds, "") << "an empty error text clears the recorded messages";
}

// Kind "b" in lower case switches to seven arguments in a different order, without extension name,
// flag or code page.
TEST_F(LocalRun, JobKindBInAnyCaseRunsWithSevenArguments) {
  job.JobKind = "b";
  ASSERT_TRUE(form->RunLocally(job));
  EXPECT_EQ(Recorded(),
            (std::vector<std::string>{"202612130007", "01", "ADMIN", "[01 [\x04 D01 D09]]", "demo",
                                      "202612130001", "3"}));
}

// An error text still counts as a run (true), and the text is recorded. An exception is caught and
// recorded but fails the run. A module without the export fails with nothing recorded.
TEST_F(LocalRun, AFailingModuleCostsOnlyItsRun) {
  struct Case {
    const char* what;
    const char* mode;
    const char* variant;
    bool result;
    const char* recorded;  // in MessageTexts, "" for nothing
  };
  const Case cases[] = {
      {"an error text", "fail", "export", true, "no rows for the conditions"},
      {"an exception", "raise", "export", false, "the module raised"},
      {"no GetSvrController", "", "noexport", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode variable is scoped to one pass, and Install replaces the module on each pass.
    testsupport::ScopedEnv mode("STEWARD_TEST_SVR_MODE", c.mode);
    Install(c.variant);
    form->MessageIds.clear();
    form->MessageTexts.clear();
    EXPECT_EQ(form->RunLocally(job), c.result);
    if (*c.recorded)
      EXPECT_NE(form->MessageTexts.find(c.recorded), vcl::AnsiString::npos) << form->MessageTexts;
    else
      EXPECT_EQ(form->MessageTexts, "");
  }
  // The form goes on: the next run succeeds.
  Install("export");
  EXPECT_TRUE(form->RunLocally(job));
}

// With the module gone from every folder the run fails with no text and no dialog.
TEST_F(LocalRun, NoModuleAnywhereFailsWithoutAMessage) {
  std::filesystem::remove(installation.ServerDir() + "/Mods/ZKPR42S.so");
  EXPECT_FALSE(form->RunLocally(job));
  EXPECT_EQ(form->MessageTexts, "");
  EXPECT_TRUE(user.Shown().empty());
}
