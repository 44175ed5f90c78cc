// The real ZKPR42C.so loaded and driven the way the launcher drives it: GetController, the
// host object and callback, Initialize, and the controller's operations.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "framework/BaseGene.h"
#include "platform/rtl/Library.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"
#include "plugin/DLLBaseCtrller.h"
#include "plugin/DLLRPCtrller.h"
#include "suite/db/SuiteDb.h"
#include "suite/host/HostObject.h"
#include "tests/suite/appserver/ServerProcess.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

namespace {

using vcl::VarArrayOf;
using vcl::Variant;

using GetControllerFn = kv::TDLLBaseController* (*)();

GetControllerFn Export() {
  static vcl::HMODULE module = vcl::LoadLibrary(ZKPR42C_PATH);
  if (!module) return nullptr;
  return reinterpret_cast<GetControllerFn>(vcl::GetProcAddress(module, "GetController"));
}

struct Events {
  std::vector<std::int32_t> codes;
};

void Record(void* context, std::int32_t code, kv::TDLLBaseController*) {
  static_cast<Events*>(context)->codes.push_back(code);
}

Variant Params(int highBound) {
  std::vector<Variant> all{"ADMIN", "01", "demo", 0, "x"};
  all.resize(size_t(highBound + 1));
  return VarArrayOf(all);
}

// Drains posted messages (close requests the form posts to itself run here).
void Pump() {
  vcl::TMessage m;
  while (vcl::PeekMessage(m)) vcl::DispatchMessage(m);
}

struct Plugin : ::testing::Test {
  Plugin() {
    GetControllerFn get = Export();
    if (!get) return;
    controller.reset(get());
    controller->HostObject = host.Object();
    controller->OnEvent = {&Record, &events};
  }
  testsupport::DemoInstallation host{REPORT_SERVER_LIBRARY};
  vcl::TScriptedUser user;
  Events events;
  std::unique_ptr<kv::TDLLBaseController> controller;
};

TEST_F(Plugin, LoadsAndGivesAFreshReportControllerEachTime) {
  ASSERT_NE(Export(), nullptr) << vcl::LastLibraryError();
  ASSERT_NE(controller, nullptr);
  EXPECT_STREQ(controller->ClassName(), "TDLLRPCtrller");
  std::unique_ptr<kv::TDLLBaseController> other(Export()());
  EXPECT_NE(other.get(), controller.get());
}

TEST_F(Plugin, OperationsWithoutAFormGiveTheirNoFormResults) {
  ASSERT_NE(controller, nullptr);
  vcl::WideString version = u"unchanged";
  controller->GetVersion(version);
  EXPECT_EQ(version, u"unchanged");
  Variant info = "untouched";
  EXPECT_EQ(controller->GetInfo(info), -1);
  EXPECT_EQ(info.AsString(), "untouched");
  Variant modal;
  controller->ShowModalForm(modal);
  EXPECT_EQ(modal.AsInteger(), 2);
  EXPECT_EQ(controller->GetVisible(), 0);
  EXPECT_EQ(controller->GetHandle(), 0u);
  EXPECT_EQ(controller->Execute(VarArrayOf({0, 0})), -1);
  EXPECT_EQ(controller->HandleMessage(5, 0, Variant()), -1);
  controller->SetVisible(vcl::kWordTrue);
  controller->FreeForm();
  EXPECT_TRUE(controller->IsFormFreed());
  EXPECT_TRUE(events.codes.empty());
}

TEST_F(Plugin, InitializeCreatesTheModuleFormAndReportsIt) {
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->Initialize(Params(4)), 0);
  EXPECT_EQ(events.codes, (std::vector<std::int32_t>{256}));
  EXPECT_FALSE(controller->IsFormFreed());
  vcl::WideString version;
  controller->GetVersion(version);
  EXPECT_EQ(version, u"20020702");
  Variant info;
  ASSERT_EQ(controller->GetInfo(info), 0);
  EXPECT_EQ(vcl::VarArrayLowBound(info, 1), 0);
  EXPECT_EQ(vcl::VarArrayHighBound(info, 1), 3);
  EXPECT_EQ(info[0].AsString(), "ADMIN");
  EXPECT_EQ(info[1].AsString(), "01");
  EXPECT_EQ(info[2].AsString(), "ZKPR42") << "the program id from the library's file name";
  EXPECT_FALSE(info[3].AsString().empty()) << "the program register's name";
  EXPECT_NE(controller->GetHandle(), 0u);
  // A second initialisation while the form lives is refused and hooks nothing twice.
  EXPECT_EQ(controller->Initialize(Params(4)), -1);
  EXPECT_EQ(events.codes, (std::vector<std::int32_t>{256}));
}

TEST_F(Plugin, HostCommandsReachTheFormByTypeAndShape) {
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->Initialize(Params(4)), 0);
  const Variant command = VarArrayOf({0, VarArrayOf({true, Variant()})});
  struct Case {
    const char* what;
    std::int32_t result;
    std::function<std::int32_t()> call;
  } cases[] = {
      {"message type 5", 0, [&] { return controller->HandleMessage(5, 0, command); }},
      {"message type 9", 0, [&] { return controller->HandleMessage(9, 7, command); }},
      {"message type 6", -1, [&] { return controller->HandleMessage(6, 0, command); }},
      {"execute an array", 0,
       [&] {
         return controller->Execute(VarArrayOf({0, command}));
       }},
      {"execute a text", -1, [&] { return controller->Execute("mode 0"); }},
      {"execute Null", -1, [&] { return controller->Execute(Variant::NullValue()); }},
      {"execute a one-element array", -1, [&] { return controller->Execute(VarArrayOf({1})); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;
}

TEST_F(Plugin, ClosingTheFormReportsHideAndDestroyWithTheResult) {
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->Initialize(Params(4)), 0);
  controller->SetVisible(vcl::kWordTrue);
  EXPECT_EQ(controller->GetVisible(), vcl::kWordTrue);
  // The user presses Esc: the form closes and frees itself.
  vcl::TCustomForm* form = vcl::Screen()->ActiveForm();
  ASSERT_NE(form, nullptr);
  std::uint16_t esc = vcl::VK_ESCAPE;
  vcl::TWinControl* target = form->ActiveControl() ? form->ActiveControl() : form;
  target->DispatchKeyDown(esc, {});
  Pump();
  EXPECT_TRUE(controller->IsFormFreed());
  EXPECT_EQ(events.codes, (std::vector<std::int32_t>{256, 272, 288, 304}));
  EXPECT_EQ(controller->ResultCode, 0);
  EXPECT_TRUE(controller->ResultData.IsEmpty());
  // The controller is back in its no-form state.
  Variant info = "untouched";
  EXPECT_EQ(controller->GetInfo(info), -1);
}

// The host reads the caption when the form reports its show, and the result when it reports
// its destruction: the form's own work is done before each report.
struct FormStateAtEvents {
  vcl::AnsiString caption, expectedCaption;
  bool converted = false;
  bool hostReleased = false;
};

void RecordFormState(void* context, std::int32_t code, kv::TDLLBaseController* sender) {
  auto* state = static_cast<FormStateAtEvents*>(context);
  kv::TfrmBaseGene* form = static_cast<kv::TDLLRPCtrller*>(sender)->Form;
  if (!form) return;
  if (code == 272) {
    state->caption = form->Caption();
    state->expectedCaption = form->ProgramName + "[" + form->CompanyName + "]";
    state->converted = form->Converted;
  }
  if (code == 304) state->hostReleased = form->HostObject.IsEmpty();
}

TEST_F(Plugin, TheFormsShowAndDestroyWorkIsDoneBeforeTheHostHearsOfThem) {
  ASSERT_NE(controller, nullptr);
  FormStateAtEvents state;
  controller->OnEvent = {&RecordFormState, &state};
  ASSERT_EQ(controller->Initialize(Params(4)), 0);
  controller->SetVisible(vcl::kWordTrue);
  EXPECT_EQ(state.caption, state.expectedCaption);
  EXPECT_GT(state.caption.size(), 2u);
  EXPECT_TRUE(state.converted);
  controller->FreeForm();
  EXPECT_TRUE(state.hostReleased);
}

// The same start-up over TCP: the client configuration names steward-appserver's address
// and port instead of the in-process marker.
TEST_F(Plugin, TheFormReachesTheServerOverTcpAndOutlivesIt) {
  ASSERT_NE(controller, nullptr);
  appservertest::ServerProcess server(
      {"--install", host.InstallDir(), "--port", "0", "--address", "127.0.0.2"});
  ASSERT_GT(server.Port(), 0) << server.Output();
  host.WriteClientIni("[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=" +
                      std::to_string(server.Port()) + "\r\n");
  ASSERT_EQ(controller->Initialize(Params(4)), 0);
  kv::TfrmBaseGene* form = static_cast<kv::TDLLRPCtrller*>(controller.get())->Form;
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->LocalServer);
  EXPECT_TRUE(form->MainMidas->Connected());
  EXPECT_TRUE(form->RightsFlag2) << "the rights came from the server";

  // The server goes away while the form is open: closing the form still ends cleanly.
  server.Stop(SIGKILL);
  controller->FreeForm();
  EXPECT_TRUE(controller->IsFormFreed());
  EXPECT_EQ(events.codes.back(), 304);
}

TEST_F(Plugin, AServerThatIsDownAtStartIsReportedAndClosesTheForm) {
  ASSERT_NE(controller, nullptr);
  // Nothing listens on port 1 of this address.
  host.WriteClientIni("[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=1\r\n");
  user.ClickButton("OK");
  EXPECT_EQ(controller->Initialize(Params(4)), -1);
  ASSERT_FALSE(user.Shown().empty());
  EXPECT_EQ(user.Shown().back().Message, host.MessageText("E", "000006"));
  Pump();
  EXPECT_TRUE(controller->IsFormFreed());
}

// The plug-in and the libraries it loads by name show their entry points and nothing else.
TEST(PluginExports, OnlyTheEntryPointsAreExported) {
  const std::filesystem::path folder = std::filesystem::path(ZKPR42C_PATH).parent_path();
  struct Case {
    std::filesystem::path file;
    std::set<std::string> symbols;
  };
  const Case cases[] = {
      {ZKPR42C_PATH, {"GetController"}},
      {folder / "Kvlanguage.so", {"GBtoBIG5", "BIG5toGB", "GetBIG5Data", "GetGBData", "SaveOrder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    FILE* pipe = ::popen(("nm -D --defined-only '" + c.file.string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      exported.insert(text.substr(text.rfind(' ') + 1));
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(exported, c.symbols);
  }
}

TEST_F(Plugin, FreeingTheControllerWithALiveFormDestroysItFirst) {
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->Initialize(Params(4)), 0);
  controller.reset();
  EXPECT_EQ(events.codes, (std::vector<std::int32_t>{256, 304}));
}

TEST_F(Plugin, ShortParameterArraysAreReportedAndCloseTheForm) {
  ASSERT_NE(controller, nullptr);
  user.ClickButton("OK");
  user.ClickButton("OK");
  EXPECT_EQ(controller->Initialize(Params(3)), -1);
  ASSERT_FALSE(user.Shown().empty());
  EXPECT_EQ(user.Shown()[0].Message, host.MessageText("E", "000038"))
      << "the catalogue's text of the missing-parameter message";
  Pump();
  EXPECT_TRUE(controller->IsFormFreed()) << "the posted close request freed the form";
  EXPECT_EQ(events.codes.back(), 304);
}

TEST_F(Plugin, ParameterArraysOfTheWrongShapeFailWithoutHarm) {
  ASSERT_NE(Export(), nullptr);
  // Not an array: the missing-parameter message and a close; elements that cannot be read as
  // texts are skipped and the start-up goes on without them.
  struct Case {
    const char* what;
    Variant params;
    std::int32_t result;
    bool closed;
  } cases[] = {
      {"a text", "ADMIN", -1, true},
      {"Null", Variant::NullValue(), -1, true},
      {"nested arrays", VarArrayOf({VarArrayOf({1}), VarArrayOf({2}), 3, 4, 5}), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<kv::TDLLBaseController> ctl(Export()());
    ctl->HostObject = host.Object();
    EXPECT_EQ(ctl->Initialize(c.params), c.result);
    Pump();
    EXPECT_EQ(ctl->IsFormFreed(), c.closed);
    Variant info;
    if (!c.closed) {
      ASSERT_EQ(ctl->GetInfo(info), 0);
      EXPECT_EQ(info[0].AsString(), "") << "the unreadable user id is left empty";
    }
  }
}

// Runs the launcher with the real plug-in on a fresh demo installation in `dir` and the
// script `text`; gives its output and sets its exit code (-1 when it did not exit).
// Runs the launcher on the demo installation in `dir` with `arguments`; gives its output and
// sets its exit code (-1 when it did not exit).
std::string RunHost(const testsupport::TempDir& dir, const std::string& arguments, int& exitCode,
                    const std::string& folder = ".") {
  const std::string exe = std::filesystem::path(STEWARD_HOST_EXE).string();
  const std::string command = "cd '" + folder + "' && STEWARD_HOME='" + dir.File("home") +
                              "' timeout 60 '" + exe + "' " + arguments + " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// The same with the real plug-in and the script `text`.
std::string RunLauncher(const testsupport::TempDir& dir, const std::string& text, int& exitCode) {
  return RunHost(dir, "ZKPR42 --script '" + dir.Write("run.txt", text) + "'", exitCode);
}

// A job submitted through the form reaches the server as the form sent it: the server's job
// list, read from the installation, shows its number and conditions.
TEST(LauncherWithPlugin, AQueuedJobIsStoredAndListedByTheServer) {
  testsupport::TempDir dir;
  int exitCode = -1;
  const std::string run =
      RunLauncher(dir, "focus ed01\ntype 02\nfocus sp04\nanswer OK\nclick btnOk\n", exitCode);
  EXPECT_EQ(exitCode, 0) << run;
  const size_t at = run.find("result: code=1 data=");
  ASSERT_NE(at, std::string::npos) << run;
  const std::string number = run.substr(at + 20, 14);
  const std::string jobs = RunHost(dir, "--jobs", exitCode);
  EXPECT_EQ(exitCode, 0) << jobs;
  EXPECT_NE(jobs.find(number + "  ZKPR42  ADMIN  queued"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("(ed01) = 02 / 华南分公司"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("(chk05) = N"), std::string::npos) << jobs;
}

// Figures of company 01 as the attendance report must show them, counted straight from the
// installation's database: employee E00001 (present, late, leave, absent) and all employees.
struct ExpectedFigures {
  std::string employee, total;
};

ExpectedFigures CountFigures(const std::string& database) {
  suite::TSuiteDb db(database, suite::TOpenMode::ReadOnly);
  auto counts = [&db](const char* where) {
    suite::TStatement s = db.Prepare(
        std::string("SELECT SUM(STATUS IN ('N','L','E')), SUM(STATUS = 'L'), SUM(STATUS = 'V'), "
                    "SUM(STATUS = 'A') FROM ATTENDANCE WHERE COMPANY = '01'") +
        where);
    s.Step();
    return std::vector<std::string>{s.Text(0), s.Text(1), s.Text(2), s.Text(3)};
  };
  const auto one = counts(" AND EMPLOYEE = 'E00001'"), all = counts("");
  return {one[0] + " " + one[1] + " " + one[2] + " " + one[3],
          all[0] + " " + all[1] + " " + all[2] + " " + all[3]};
}

// The numbers that follow `label` on its line of `text`, blanks collapsed.
std::string NumbersAfter(const std::string& text, const std::string& label, int count) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return "";
  std::istringstream line(text.substr(at + label.size(), text.find('\n', at) - at));
  std::string word, out;
  for (int n = 0; n < count && line >> word;)
    if (word.find_first_not_of("0123456789") == std::string::npos) {
      out += (out.empty() ? "" : " ") + word;
      ++n;
    }
  return out;
}

std::string ReadText(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// From an empty installation to finished reports: a queued job run by the job runner (PDF and
// the web form) and a direct query run in the launcher's process, with the figures of the
// database in them.
TEST(LauncherWithPlugin, FromAnEmptyInstallationToAQueuedAndADirectReport) {
  testsupport::TempDir dir;
  int exitCode = -1;
  const std::string toSystemPage = "focus ed01\ntype 01\nfocus sp03\nkey Ctrl+Tab\nkey Ctrl+Tab\n";
  const std::string queued =
      RunLauncher(dir, toSystemPage + "click chkHTML\nanswer OK\nclick btnOk\n", exitCode);
  EXPECT_EQ(exitCode, 0) << queued;
  const size_t at = queued.find("result: code=1 data=");
  ASSERT_NE(at, std::string::npos) << queued;
  const std::string number = queued.substr(at + 20, 14);
  const std::string jobs = RunHost(dir, "--run-jobs", exitCode);
  EXPECT_NE(jobs.find(number + "  ZKPR42  ADMIN  finished"), std::string::npos) << jobs;

  const std::string direct = RunLauncher(dir, toSystemPage + "click btnQuery\n", exitCode);
  EXPECT_EQ(exitCode, 0) << direct;

  const std::string install = dir.File("home") + "/demo";
  const ExpectedFigures expected = CountFigures(install + "/Data/suite.db");
  const std::string reports = install + "/Reports/";
  const std::string queuedPdf = reports + number + "0001.pdf",
                    directPdf = reports + number.substr(0, 8) + "0001.pdf";
  for (const std::string& pdf : {queuedPdf, directPdf}) {
    SCOPED_TRACE(pdf);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = ReadText("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"员工出勤报表")), std::string::npos);
    EXPECT_EQ(NumbersAfter(text, "E00001", 4), expected.employee);
    EXPECT_EQ(NumbersAfter(text, reinterpret_cast<const char*>(u8"合计"), 5),
              "2000 " + expected.total);
  }
  std::ifstream html(reports + number + "0001.html");
  const std::string page((std::istreambuf_iterator<char>(html)), {});
  EXPECT_NE(page.find("<td>E00001</td>"), std::string::npos);
  EXPECT_NE(
      page.find("<td class=\"n\">" + expected.total.substr(0, expected.total.find(' ')) + "</td>"),
      std::string::npos);
}

// The documented demo script runs to its end: every window it opens is answered as written,
// a scheme is saved, a direct query writes its report and the job is queued.
TEST(LauncherWithPlugin, TheDemoScriptRunsToItsEnd) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.File("build"));
  int exitCode = -1;
  const std::string output = RunHost(dir, "ZKPR42 --script '" + std::string(DEMO_SCRIPT) + "'",
                                     exitCode, dir.path().string());
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_EQ(output.find("Cancel"), std::string::npos) << output;
  EXPECT_EQ(output.find("script line"), std::string::npos) << output;
  EXPECT_NE(output.find("result: code=1"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(dir.File("build/zkpr42.png")));
  const std::string list = RunHost(dir, "--jobs", exitCode);
  EXPECT_NE(list.find("(sp02) = [D001, D002]"), std::string::npos) << list;
  EXPECT_NE(list.find("(sp04) = 20261001 .. 20261031"), std::string::npos) << list;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("home/demo/Reports")),
                          std::filesystem::directory_iterator()),
            2)
      << "the direct query's PDF and HTML";
}

// The launcher runs the real plug-in on a fresh demo installation with a script.
TEST(LauncherWithPlugin, ScriptedRunPrintsEventsHelpAndResult) {
  testsupport::TempDir dir;
  int exitCode = -1;
  const std::string output =
      RunLauncher(dir, "key F1\nscreenshot " + dir.File("shot.png") + "\nkey Esc\n", exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  size_t at = 0;
  for (const char* line : {"event 256", "initialize: 0", "event 272", "help ZKP 12420000",
                           "event 288", "event 304", "result: code=0 data="}) {
    const size_t found = output.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in order, in:\n" << output;
    at = found;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.File("shot.png")));
}

// A scheme command with nested arrays from the launcher's script: [mode, [true, [items,
// values]]], each item [caption, control name]. The form checks the control named last.
TEST(LauncherWithPlugin, ScriptSchemeCommandsCarryNestedArrays) {
  struct Case {
    const char* command;
    bool warned;
  };
  const Case cases[] = {
      {"execute 0 1 [[Date edPrintDate]] [20240131]", false},
      {"execute 0 1 [[Date edPrintDate] [\"No such\" edNothing]] [20240131 x]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testsupport::TempDir dir;
    int exitCode = -1;
    const std::string output = RunLauncher(dir, std::string(c.command) + "\nkey Esc\n", exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("execute: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("dialog ") != std::string::npos, c.warned) << output;
  }
}

}  // namespace

namespace {

// A scheme saved through the launcher's script is listed, opened and deleted by later runs on
// the same installation: schemes live in the suite database.
TEST(LauncherWithPlugin, ASavedSchemeIsFoundAgainAfterARestart) {
  testsupport::TempDir dir;
  int exitCode = -1;
  std::string output = RunLauncher(
      dir, "prompt \"月报 A\"\nclick btnInsert\nprint lstCondition\nkey Esc\n", exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_NE(output.find("form TfrmGeneCondition"), std::string::npos) << output;
  EXPECT_NE(output.find("lstCondition: 1 rows\n  月报 A | "), std::string::npos) << output;

  output = RunLauncher(dir,
                       "print lstCondition\nfocus lstCondition\nkey Home\nclick btnOpen\n"
                       "answer Yes\nclick btnDelete\nprint lstCondition\nkey Esc\n",
                       exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  const size_t listed = output.find("lstCondition: 1 rows\n  月报 A | ");
  ASSERT_NE(listed, std::string::npos) << output;
  // Opening shows nothing (no unreadable-scheme message); deleting asks first.
  const size_t asked = output.find("dialog ", listed);
  ASSERT_NE(asked, std::string::npos) << output;
  EXPECT_NE(output.find("确实要删除此方案吗？月报 A", asked), std::string::npos) << output;
  EXPECT_EQ(output.find("dialog ", asked + 1), std::string::npos) << output;
  EXPECT_NE(output.find("lstCondition: 0 rows", asked), std::string::npos) << output;

  output = RunLauncher(dir, "print lstCondition\nkey Esc\n", exitCode);
  EXPECT_NE(output.find("lstCondition: 0 rows"), std::string::npos) << output;
}

}  // namespace
