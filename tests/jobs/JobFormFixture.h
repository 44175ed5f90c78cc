// An option form started against the demo installation, with the in-process application
// server storing its jobs in the installation's database, and a clock fixed at a Sunday.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "jobs/BaseOpt.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

namespace jobstest {

using vcl::AnsiString;
using vcl::VarArrayOf;
using vcl::Variant;

// The module form of the tests: one condition edit on the first page. Its request holds the
// generic form's environment items 1 to 9 and that condition, completed by the option form.
class TfrmJob : public kv::TfrmBaseOpt {
 public:
  explicit TfrmJob(vcl::TComponent* owner) : TfrmBaseOpt(owner) {
    SetName("frmZkpr42");
    ed01 = new vcl::TEdit(this);
    ed01->SetName("ed01");
    ed01->SetParent(tsOption1);
    ed01->SetText("A01");
    chk05 = new vcl::TCheckBox(this);
    chk05->SetName("chk05");
    chk05->SetParent(tsOption1);
  }
  bool BuildRequest() override {
    ++built;
    Variant env = vcl::VarArrayCreate({1, EnvCount}, vcl::varVariant);
    env[1] = ProgramID;
    env[2] = EnvCount;
    env[3] = 1;
    env[4] = CompanyID;
    env[5] = UserID;
    env[6] = DbName;
    env[7] = Variant::FromDate(vcl::Now());
    env[8] = ServerClassName;
    env[9] = vcl::UpperCase(JobKind);
    if (!FillRunModeItems(env)) return false;
    Request = VarArrayOf(
        {env, VarArrayOf({VarArrayOf({"Code", "ed01"})}), VarArrayOf({ed01->GetText()})});
    return !PeriodicMode() || AppendSchedule();
  }
  // The environment of the last request (item 0).
  const Variant& Env() const { return Request[0]; }

  vcl::TEdit* ed01;
  vcl::TCheckBox* chk05;
  int built = 0;
};

inline vcl::TDateTime Moment(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return vcl::EncodeDate(y, m, d) + vcl::EncodeTime(h, n, s, 0);
}

struct JobForm : ::testing::Test {
  JobForm() : clock(Moment(2024, 6, 2, 9, 30, 0)) {}
  ~JobForm() override { Drain(); }

  void Start() {
    form->HostObject = host.Object();
    form->SetModuleFileName(host.ClientDir() + "/C_PKG/ZKPR42C.so");
    ASSERT_TRUE(form->InitWithParams(VarArrayOf({"ADMIN", "01", "demo", 0, "x"})))
        << form->MessageIds;
    form->MessageIds.clear();
  }
  // Takes every pending message; true when the form asked to be released (it closed).
  bool Drain() {
    bool released = false;
    vcl::TMessage m;
    while (vcl::PeekMessage(m))
      if (m.msg == vcl::CM_RELEASE && form && m.hwnd == form->Handle()) released = true;
    return released;
  }
  bool Recorded(const AnsiString& id) const {
    return form->MessageIds.find(id) != AnsiString::npos;
  }
  AnsiString Date(int y, int m, int d) { return form->CompanyDateText(vcl::EncodeDate(y, m, d)); }

  testsupport::DemoInstallation host{REPORT_SERVER_LIBRARY};
  testsupport::FixedClock clock;
  vcl::TScriptedUser user;
  std::unique_ptr<TfrmJob, vcl::TFreeDeleter> form{vcl::Create<TfrmJob>(nullptr)};
};

}  // namespace jobstest
