// The option form's connection: the server object it names, the host's lookup window it
// uses, and the user's rights it reads from the server at start-up.
#include <gtest/gtest.h>

#include "jobs/BaseOpt.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/ui/ScriptedUser.h"
#include "plugin/ServerIntf.h"
#include "suite/host/HostObject.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

namespace {

using vcl::VarArrayOf;
using vcl::Variant;

// Adds nothing to the base option form except its component name, so the tests drive the base
// form's own start-up.
class TfrmOption : public kv::TfrmBaseOpt {
 public:
  explicit TfrmOption(vcl::TComponent* owner) : TfrmBaseOpt(owner) { SetName("frmZkpr42"); }
};

// An in-process server that answers the rights call and counts the calls it gets.
class TRightsServer : public vcl::TAutoObject {
 public:
  // Each method the form calls appends its name to the caller's vector, so the test can check
  // which calls arrived and in what order; the vector must outlive the server, and the fixture
  // owns it.
  explicit TRightsServer(std::vector<std::string>* calls) {
    DefineMethod("SQLType", [calls](auto&) {
      calls->push_back("SQLType");
      return Variant("SQLITE");
    });
    // Takes exactly one argument, read through Deref, and records its first four items joined by
    // commas; in the start-up test they are demo, ADMIN, ZKPR42 and an empty fourth, giving
    // "GetPower demo,ADMIN,ZKPR42,".
    DefineMethod("GetPower", [calls](std::vector<Variant>& a) {
      CheckArgCount(a, 1);
      const Variant& q = a[0].Deref();
      calls->push_back("GetPower " + vcl::VarToStr(q[0]) + "," + vcl::VarToStr(q[1]) + "," +
                       vcl::VarToStr(q[2]) + "," + vcl::VarToStr(q[3]));
      return VarArrayOf({"", "R1,Y,Y,YYYYYYYN,,", "", "", "", VarArrayOf({0})});
    });
  }
};

struct OptionForm : ::testing::Test {
  OptionForm() {
    // The factory is registered in the constructor, before any Init call, so the connection the
    // form makes at start-up creates a TRightsServer that shares this fixture's call list.
    vcl::RegisterOleClass(kv::kServerModuleName, [this] {
      return vcl::DispatchPtr(std::make_shared<TRightsServer>(&calls));
    });
  }
  // Unregisters the factory and empties the message queue, so messages the form posted do not
  // carry into the next test.
  ~OptionForm() override {
    vcl::UnregisterOleClass(kv::kServerModuleName);
    vcl::TMessage m;
    while (vcl::PeekMessage(m)) {
    }
  }
  // The host object and module path must be set before InitWithParams, which makes the connection
  // and the rights call.
  bool Init() {
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    return form->InitWithParams(VarArrayOf({"ADMIN", "01", "demo", 0, "x"}));
  }
  testsupport::ScopedInstallation installation;
  testsupport::DemoHost host;
  vcl::TScriptedUser user;
  std::vector<std::string> calls;
  // Declared last, so the form is destroyed before the user, host and installation it may still
  // use.
  std::unique_ptr<TfrmOption, vcl::TFreeDeleter> form{vcl::Create<TfrmOption>(nullptr)};
};

}  // namespace

TEST_F(OptionForm, StartUpConnectsToTheReportServerAndReadsTheRights) {
  installation.WriteClientIni("[Server Information]\r\nComputerName=127.0.0.1\r\n");
  ASSERT_TRUE(Init()) << form->MessageIds;
  EXPECT_EQ(form->MainMidas->ServerName(), "ReportCounterS.dmReportCounter");
  EXPECT_TRUE(form->LocalServer);
  EXPECT_EQ(form->EnvCount, 12);
  EXPECT_FALSE(form->LookupService.IsEmpty()) << "the option form uses the lookup window";
  EXPECT_EQ(calls, (std::vector<std::string>{"SQLType", "GetPower demo,ADMIN,ZKPR42,"}));
  EXPECT_TRUE(form->RightsFlag3);
  EXPECT_FALSE(form->LookupFlagB) << "character 8 of field 4 is N";
}

TEST_F(OptionForm, AServerThatCannotBeReachedFailsTheStartUp) {
  // A port where nothing listens: the connection fails and the form asks to close.
  installation.WriteClientIni("[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=1\r\n");
  // The OK answer is queued before Init because the error message appears during start-up.
  user.ClickButton("OK");
  EXPECT_FALSE(Init());
  EXPECT_NE(form->MessageIds.find("E;000006"), vcl::AnsiString::npos);
  EXPECT_TRUE(calls.empty()) << "no rights are asked for without a server";
}
