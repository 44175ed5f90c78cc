// The attendance form started against the demo installation: its limits, the company check,
// the F2 lookups, page-end keys and the condition texts and values it contributes.
#include <gtest/gtest.h>

#include "modules/zkpr42/Zkpr42CF.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Input.h"
#include "tests/support/DemoHost.h"

namespace {

using vcl::AnsiString;
using vcl::DesignText;
using vcl::VarArrayOf;
using vcl::Variant;

// Each test gets a new form bound to the demo installation. The host object and module file name
// are set before InitWithParams, then the form is shown and the queue drained so no message from
// the start-up is still pending when the test begins. The result of InitWithParams is kept in
// `initialised` for a test to check, not asserted here.
struct Zkpr42Form : ::testing::Test {
  Zkpr42Form() {
    form->HostObject = host.Object();
    form->SetModuleFileName(host.ClientDir() + "/C_PKG/ZKPR42C.so");
    initialised = form->InitWithParams(VarArrayOf({"ADMIN", "01", "demo", 0, "x"}));
    form->Show();
    Drain();
  }
  ~Zkpr42Form() override { Drain(); }
  // Pulls messages until PeekMessage finds none. It runs again from the destructor, so the queue
  // is empty when the fixture goes away.
  static void Drain() {
    vcl::TMessage m;
    while (vcl::PeekMessage(m)) {
    }
  }
  void Enter() { vcl::SendKey(vcl::VK_RETURN, 0, form.get()); }

  testsupport::DemoInstallation host{REPORT_SERVER_LIBRARY};
  vcl::TScriptedUser user;
  // The form is created without an owner, so this pointer and its TFreeDeleter free it. Being
  // declared after `host` and `user`, it is destroyed before them.
  std::unique_ptr<kv::TfrmZkpr42, vcl::TFreeDeleter> form{vcl::Create<kv::TfrmZkpr42>(nullptr)};
  bool initialised = false;
};

}  // namespace

TEST_F(Zkpr42Form, StartsWithItsPagesAndFocusOnTheCompany) {
  ASSERT_TRUE(initialised) << form->MessageIds;
  EXPECT_EQ(form->Version, "20020702");
  EXPECT_EQ(form->pgOption->Pages(1), form->TabSheet1);
  EXPECT_EQ(form->ActiveControl(), form->ed01);
  EXPECT_EQ(form->ServerClassName, "ZKPR42S.Class1");
  EXPECT_TRUE(form->pnlCondition->Visible()) << "the form has controls for its schemes";
}

TEST_F(Zkpr42Form, CompanyAndEmployeeCodesStopAtTenCharactersDepartmentsDoNot) {
  struct Case {
    const char* what;
    vcl::TWinControl* edit;
    size_t length;
  };
  form->sp03->SetUserChoice(true);
  form->sp02->SetUserChoice(true);
  // Eleven letters go into each edit. A ten-character limit keeps "ABCDEFGHIJ", while the
  // department edit keeps all eleven.
  const Case cases[] = {
      {"company", form->ed01, 10},
      {"first employee", form->sp03->edBegin(), 10},
      {"last employee", form->sp03->edFinal(), 10},
      {"first department", form->sp02->edBegin(), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit->SetFocus();
    vcl::TypeText("ABCDEFGHIJK", form.get());
    EXPECT_EQ(c.edit->GetText().size(), c.length);
    c.edit->SetText("");  // an empty company is not checked when the focus moves on
  }
}

TEST_F(Zkpr42Form, TheCompanyNameFollowsTheCodeWhenTheFieldIsLeft) {
  // F2 sets only the code.
  form->ed01->SetFocus();
  // The queued row (code, name) is what the host answers to the next lookup. Only the code reaches
  // ed01; the name label is filled when the focus leaves the edit.
  host.QueueLookupAnswer(VarArrayOf({VarArrayOf({"02", DesignText(u8"华南分公司")})}));
  vcl::SendKey(vcl::VK_F2, 0, form.get());
  EXPECT_EQ(form->ed01->GetText(), "02");
  EXPECT_EQ(form->lblMA002->Caption(), "");
  form->sp02->ListBox()->SetFocus();
  EXPECT_EQ(form->lblMA002->Caption(), DesignText(u8"华南分公司"));

  // Emptied and left: no name, no message.
  form->ed01->SetFocus();
  form->ed01->SetText("");
  form->sp02->ListBox()->SetFocus();
  EXPECT_EQ(form->lblMA002->Caption(), "");
  EXPECT_TRUE(user.Shown().empty());

  // An unknown company: the error, and the focus back with the text selected.
  form->ed01->SetFocus();
  form->ed01->SetText("ZZ");
  // The answer is queued before the error appears. The scripted user answers the message raised
  // when the focus leaves the unknown company below.
  user.ClickButton("OK");
  form->sp02->ListBox()->SetFocus();
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_NE(form->MessageIds.find("E;000001"), AnsiString::npos);
  EXPECT_TRUE(form->ValidationFailed);
  EXPECT_EQ(form->ActiveControl(), form->ed01);
  // Two is the whole of "ZZ", so the text is entirely selected.
  EXPECT_EQ(form->ed01->SelLength(), 2);
}

TEST_F(Zkpr42Form, F2InThePanelsLooksUpDepartmentsEmployeesAndDates) {
  form->sp02->ListBox()->SetFocus();
  // Two rows answer the department lookup and both are added to the list. One row answers the
  // employee lookup and lands in the edit.
  host.QueueLookupAnswer(VarArrayOf({VarArrayOf({"D001", "A"}), VarArrayOf({"D002", "B"})}));
  vcl::SendKey(vcl::VK_F2, 0, form.get());
  EXPECT_EQ(form->sp02->ListBox()->Items()->Count(), 2);
  form->sp03->edFinal()->SetFocus();
  host.QueueLookupAnswer(VarArrayOf({VarArrayOf({"E00007", "N"})}));
  vcl::SendKey(vcl::VK_F2, 0, form.get());
  EXPECT_EQ(form->sp03->edFinal()->GetText(), "E00007");
  // The host records the lookup asked for by each F2, in order: the department one, then the
  // employee one.
  EXPECT_EQ(host.Log().lookups, (std::vector<AnsiString>{"CMSME", "CMSMV"}));

  form->sp04->edBegin()->SetFocus();
  host.QueueDateAnswer("20030531");
  vcl::SendKey(vcl::VK_F2, 0, form.get());
  // The date answer comes back without separators and is shown with slashes.
  EXPECT_EQ(form->sp04->edBegin()->GetText(), "2003/05/31");
}

TEST_F(Zkpr42Form, EnterOnTheLastDateSwitchesToTheAdvancedPageAndStopsThere) {
  form->sp04->edBegin()->SetFocus();
  Enter();
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1) << "the begin edit is no page end";
  form->sp04->edFinal()->SetFocus();
  Enter();
  EXPECT_EQ(form->pgOption->ActivePage(), form->TabSheet1);
  EXPECT_EQ(form->ActiveControl(), form->chk05);
  // The module's last condition page ends the walk: the system page is not reached.
  Enter();
  EXPECT_EQ(form->pgOption->ActivePage(), form->TabSheet1);
  EXPECT_EQ(form->ActiveControl(), form->chk05);
}

TEST_F(Zkpr42Form, ConditionTextsAndValuesOfTheModule) {
  form->ed01->SetText("01");
  form->ed01Exit(form->ed01);
  form->sp02->SetUserChoice(false);
  form->sp02->ListBox()->AddItem({"D001"});
  form->sp02->ListBox()->AddItem({"D003"});
  form->sp03->SetUserChoice(true);
  form->sp03->edBegin()->SetText("E00001");
  form->sp03->edFinal()->SetText("E00020");
  form->sp04->edBegin()->SetText("2003/05/31");
  form->sp04->edFinal()->SetText("2003/05/01");

  // Both arrays span 0 to OptionCount; the checks read entries 1 to 5.
  Variant texts = vcl::VarArrayCreate({0, form->OptionCount}, vcl::varVariant);
  Variant values = vcl::VarArrayCreate({0, form->OptionCount}, vcl::varVariant);
  ASSERT_TRUE(form->BuildConditionTexts(texts, 5)) << form->MessageIds;
  ASSERT_TRUE(form->BuildConditionValues(values, 5)) << form->MessageIds;
  EXPECT_EQ(texts[1][0].AsString(), DesignText(u8"选择公司"));
  EXPECT_EQ(texts[1][1].AsString(), "ed01");
  EXPECT_EQ(texts[4][1].AsString(), "sp04");
  EXPECT_EQ(texts[5][0].AsString(), DesignText(u8"不同部门分页"));

  EXPECT_EQ(values[1][0].AsString(), "01");
  EXPECT_EQ(values[1][1].AsString(), DesignText(u8"示范公司"));
  EXPECT_EQ(values[2][0].AsString(), "\x05") << "a list";
  // The high bound of 2 holds the marker at 0 and the two department codes at 1 and 2.
  EXPECT_EQ(vcl::VarArrayHighBound(values[2], 1), 2);
  EXPECT_EQ(values[3][0].AsString(), "\x04") << "a range";
  EXPECT_EQ(values[3][2].AsString(), "E00020");
  // The dates in order, whatever order they were typed in.
  EXPECT_EQ(values[4][0].AsString(), "\x04");
  // Typed as begin 2003/05/31 and final 2003/05/01, the dates come back swapped and without
  // slashes.
  EXPECT_EQ(values[4][1].AsString(), "20030501");
  EXPECT_EQ(values[4][2].AsString(), "20030531");
  EXPECT_EQ(values[5].AsString(), "N");
  form->chk05->SetChecked(true);
  ASSERT_TRUE(form->BuildConditionValues(values, 5));
  EXPECT_EQ(values[5].AsString(), "Y");
}

TEST_F(Zkpr42Form, OpeningASchemeChecksTheCompanyAgain) {
  // The answer is queued in case a message shows; the empty company must not raise one.
  user.ClickButton("OK");
  form->ValidateControl(form->ed01);
  EXPECT_TRUE(user.Shown().empty()) << "an empty company is not checked";
  form->ed01->SetText("03");
  form->ValidateControl(form->ed01);
  EXPECT_FALSE(form->lblMA002->Caption().empty());
  form->ed01->SetText("NOPE");
  form->ValidateControl(form->ed01);
  EXPECT_TRUE(form->ValidationFailed);
  // The failed "NOPE" check leaves the name found for "03" on the label.
  EXPECT_EQ(form->lblMA002->Caption().empty(), false) << "the last good name stays";
}
