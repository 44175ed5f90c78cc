// A report form started against the demo installation: one module condition on the first
// page, the test server module in the server configuration's module folder (recording its
// arguments and writing its report into the installation's report folder), and the job-queue
// manager library registered.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "jobs/BaseRpt.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

namespace jobstest {

using vcl::AnsiString;
using vcl::VarArrayOf;
using vcl::Variant;

// The module form of the tests: condition slot 1 is the edit ed01.
class TfrmReport : public kv::TfrmBaseRpt {
 public:
  explicit TfrmReport(vcl::TComponent* owner) : TfrmBaseRpt(owner) {
    SetName("frmZkpr42");
    ed01 = new vcl::TEdit(this);
    ed01->SetName("ed01");
    ed01->SetParent(tsOption1);
    ed01->SetText("A01");
  }
  void SetupProgram() override {
    TfrmBaseRpt::SetupProgram();
    AddOptions(1);
  }
  bool BuildConditionTexts(Variant& texts, int count) override {
    if (!TfrmBaseRpt::BuildConditionTexts(texts, count)) return false;
    texts[1] = VarArrayOf({"Code", "ed01"});
    return true;
  }
  bool BuildConditionValues(Variant& values, int count) override {
    if (!TfrmBaseRpt::BuildConditionValues(values, count)) return false;
    values[1] = ed01->GetText();
    return true;
  }
  vcl::TEdit* ed01;
};

struct ReportForm : ::testing::Test {
  ReportForm() {
    host.WriteServerIni("[WorkDLLPath]\r\n1=Mods\r\n");
    InstallModule("export");
    std::filesystem::create_directories(host.ReportsDir());
  }
  ~ReportForm() override { Drain(); }

  void InstallModule(const std::string& variant) {
    const std::string folder = host.ServerDir() + "/Mods";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(TEST_SVR_DIR) + "/svr-" + variant + "/ZKPR42S.so",
                               folder + "/ZKPR42S.so",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Start(const char* company = "01", const char* program = "ZKPR42") {
    form->HostObject = host.Object();
    form->SetModuleFileName(host.ClientDir() + "/C_PKG/" + program + "C.so");
    ASSERT_TRUE(form->InitWithParams(VarArrayOf({"ADMIN", company, "demo", 0, "x"})))
        << form->MessageIds;
    form->MessageIds.clear();
  }
  // The arguments the server module ran its last job with, one line each.
  std::vector<std::string> Recorded() const {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Takes every pending message; true when the form asked to be released (it closed).
  bool Drain() {
    bool released = false;
    vcl::TMessage m;
    while (vcl::PeekMessage(m))
      if (m.msg == vcl::CM_RELEASE && form && m.hwnd == form->Handle()) released = true;
    return released;
  }
  // The messages shown so far that contain `text`.
  int ShownWith(const AnsiString& text) const {
    int n = 0;
    for (const auto& r : user.Shown())
      if (r.Message.find(text) != AnsiString::npos) ++n;
    return n;
  }
  AnsiString Lang(const char* key, const char8_t* text) const {
    AnsiString out;
    form->GetLangText(kv::kBaseRptSection, key, out, true, vcl::DesignText(text));
    return out;
  }

  testsupport::DemoInstallation host{REPORT_SERVER_LIBRARY, 936, QUEUE_MANAGER_LIBRARY};
  std::string record = host.InstallDir() + "/args.txt";
  testsupport::ScopedEnv recordEnv{"STEWARD_TEST_SVR_RECORD", record};
  testsupport::ScopedEnv reportsEnv{"STEWARD_TEST_SVR_REPORTS", host.ReportsDir()};
  testsupport::ScopedEnv modeEnv{"STEWARD_TEST_SVR_MODE", std::nullopt};
  testsupport::ScopedEnv displayEnv{"DISPLAY", std::nullopt};
  testsupport::ScopedEnv waylandEnv{"WAYLAND_DISPLAY", std::nullopt};
  testsupport::FixedClock clock{vcl::EncodeDate(2024, 6, 2) + vcl::EncodeTime(9, 30, 0, 0)};
  vcl::TScriptedUser user;
  std::unique_ptr<TfrmReport, vcl::TFreeDeleter> form{vcl::Create<TfrmReport>(nullptr)};
};

}  // namespace jobstest
