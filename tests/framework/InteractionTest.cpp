// The generic condition form in use: keys, Enter navigation, page changes, lookups, host
// commands and messages.
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "platform/vcl/Input.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;
using namespace vcl;

namespace {

// Every ShownForm test starts from a form given the demo host, initialised with HostParams(4),
// holding three tab stops on tsOption1 (ed01, me02 and ed03 in tab orders 0 to 2) and shown.
// TakeClosePosted is called after Show and again in TearDown.
class ShownForm : public ::testing::Test {
 protected:
  // The controls are added before Show, and the first test depends on that: showing puts the focus
  // on ed01, the first control of the first page.
  void SetUp() override {
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
    // A fatal failure here ends the test before its body runs, so no test works with a form whose
    // initialisation failed.
    ASSERT_TRUE(form->InitWithParams(HostParams(4)));
    ed01 = Add<TEdit>("ed01", form->tsOption1, 0);
    me02 = Add<TMemo>("me02", form->tsOption1, 1);
    ed03 = Add<TEdit>("ed03", form->tsOption1, 2);
    form->Show();
    TakeClosePosted(*form);
  }
  void TearDown() override { TakeClosePosted(*form); }

  // Creates a control owned by the form, so the form frees it, and stacks the controls 30 pixels
  // apart by tab order: tab order 2 gives a top of 8 + 30 * 2 = 68.
  template <typename T>
  T* Add(const char* name, TWinControl* parent, int tabOrder) {
    auto* c = new T(form.get());
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(8, 8 + 30 * tabOrder, 120, 21);
    c->SetTabStop(true);
    c->SetTabOrder(tabOrder);
    return c;
  }

  // Members are built in declaration order and destroyed in reverse, so code page 936 is in force
  // while the host, the scripted user and the form exist. The message tests compare against Gb()
  // texts under it.
  testsupport::ScopedCodePage chinese{936};
  testsupport::DemoHost host;
  TScriptedUser user;
  FormPtr form = NewForm();
  TEdit* ed01 = nullptr;
  TMemo* me02 = nullptr;
  TEdit* ed03 = nullptr;
};

}  // namespace

TEST_F(ShownForm, ShowingFocusesTheFirstControlOfTheFirstPage) {
  EXPECT_EQ(form->ActiveControl(), ed01);
}

TEST_F(ShownForm, EnterInAThreeLineMemoBreaksLinesOnTheFirstTwoAndMovesOnFromTheThird) {
  struct Case {
    int line;
    bool newLine;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.line);
    // The text is reset on each pass because Enter in the earlier case added a line; without the
    // reset the second case would start from four lines.
    me02->SetText("a\r\nb\r\nc");
    me02->SetFocus();
    me02->SetCaretPos({1, c.line});
    SendKey(VK_RETURN, 0, form.get());
    EXPECT_EQ(me02->Lines()->Count(), c.newLine ? 4 : 3);
    // The cast gives both arms of the conditional the common type TWinControl*, since TMemo* and
    // TEdit* have none of their own.
    EXPECT_EQ(form->ActiveControl(), c.newLine ? static_cast<TWinControl*>(me02) : ed03);
  }
}

// Enter from ed01 goes to me02 by tab order. Only a control listed in PageEndControls turns the
// page on Enter.
TEST_F(ShownForm, EnterMovesToTheNextControlOrFromAPageEndControlToTheNextPage) {
  ed01->SetFocus();
  SendKey(VK_RETURN, 0, form.get());
  EXPECT_EQ(form->ActiveControl(), me02);

  form->PageEndControls = {ed03, form->edPrintDate};
  ed03->SetFocus();
  SendKey(VK_RETURN, 0, form.get());
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
  EXPECT_EQ(form->ActiveControl(), form->edPrintDate);
  // Arriving on the second page prepares it, which the test sees through SystemPagePrepared and
  // the position the print-date edit is given.
  EXPECT_TRUE(form->SystemPagePrepared);
  EXPECT_EQ(form->edPrintDate->Left(), 60);

  // The last page has no next page.
  SendKey(VK_RETURN, 0, form.get());
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);

  // Nor does a page followed by hidden pages only: Enter does not wrap round to the first.
  auto* hidden = new TTabSheet(form.get());
  // The new sheet is owned by the form and follows tsOption2 in the page control, with its tab
  // hidden.
  hidden->SetPageControl(form->pgOption);
  hidden->SetTabVisible(false);
  SendKey(VK_RETURN, 0, form.get());
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
}

// With ed01 disabled, me02 is the first enabled control in tab order on tsOption1, so it, not
// ed01, receives the focus after the page change.
TEST_F(ShownForm, APageChangeFocusesTheFirstEnabledControlInTabOrder) {
  ed01->SetEnabled(false);
  form->pgOption->SetActivePage(form->tsOption2);
  form->edPrintDate->SetFocus();
  SendKey(VK_NEXT, ssCtrl, form.get());  // wraps round to the first page
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
  EXPECT_EQ(form->ActiveControl(), me02);
}

TEST_F(ShownForm, APageChangeIsRefusedWhenTheActiveControlFailsItsValidation) {
  bool refuse = true;
  // The lambda captures refuse by reference, so setting it to false below changes what the second
  // Ctrl+Tab sees. ed01's exit runs inside the page change, while InPageChange is true.
  ed01->OnExit = TNotifyEvent::Lambda([&](TObject* sender) {
    EXPECT_EQ(sender, ed01);
    EXPECT_TRUE(form->InPageChange);
    form->ValidationFailed = refuse;
  });
  ed01->SetFocus();
  SendKey(VK_TAB, ssCtrl, form.get());
  // A failed validation keeps tsOption1, and InPageChange is cleared even after the refused
  // change.
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
  EXPECT_FALSE(form->InPageChange);

  refuse = false;
  SendKey(VK_TAB, ssCtrl, form.get());
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
  // Ctrl+Tab moved forward to tsOption2; Ctrl+PageUp moves back.
  SendKey(VK_PRIOR, ssCtrl, form.get());
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
}

// The table shows each code as two digits tied to the letters after ZKP, then the id's last two
// characters, then 0000: ZKPR42 gives 12 + 42 + 0000. Letters outside the table (X, AX) and ids
// that are too short give an empty code.
TEST(HelpCode, FromTheProgramId) {
  struct Case {
    const char* programId;
    const char* code;
  };
  const Case cases[] = {
      {"ZKPR42", "12420000"}, {"ZKPB07", "13070000"},
      {"ZKPAR1", "62R10000"}, {"ZKPMB9", "83B90000"},
      {"ZKPX42", ""},         {"ZKPAX1", ""},
      {"ZKPA", ""},           {"ZKP", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TfrmBaseGene::HelpCode(c.programId), c.code) << c.programId;
}

TEST_F(ShownForm, F1AsksTheHostForHelpAndF2AndTheLookupMessageCallTheLookup) {
  SendKey(VK_F1, 0, form.get());
  ASSERT_EQ(host.Log().helpRequests.size(), 1u);
  // The request carries "ZKP" and the code that the HelpCode table gives for ZKPR42.
  EXPECT_EQ(host.Log().helpRequests[0].first, "ZKP");
  EXPECT_EQ(host.Log().helpRequests[0].second, "12420000");

  ed01->SetFocus();
  SendKey(VK_F2, 0, form.get());
  // F2 records the key and the focused control as the lookup's arguments.
  EXPECT_EQ(form->lookupKey, VK_F2);
  EXPECT_EQ(form->lookupControl, ed01);

  // The key is cleared so the next check sees the message's effect and not the value left by F2.
  form->lookupKey = 0;
  // The target control travels in lParam. The message is only queued, so ProcessMessages must run
  // before the checks.
  PostMessage(form->Handle(), kv::WM_KV_LOOKUP, 0, reinterpret_cast<LPARAM>(ed03));
  ProcessMessages();
  // 113 is the value of VK_F2, so the message acts as F2 pressed on ed03, and it also moves the
  // focus there.
  EXPECT_EQ(form->lookupKey, 113);
  EXPECT_EQ(form->lookupControl, ed03);
  EXPECT_EQ(form->ActiveControl(), ed03);

  // A program id without help asks for nothing.
  form->ProgramID = "ZKPX42";
  SendKey(VK_F1, 0, form.get());
  EXPECT_EQ(host.Log().helpRequests.size(), 1u);
}

// Per the table, OK is clicked for mode 1 only when applyResult is true, and for mode 2 only when
// every control the scheme names exists. Mode 0, a refused apply, a missing control and an empty
// payload click nothing. AutoRun is true exactly when OK was clicked, ShowInfo is false only in
// the mode 2 rows, and every command is kept in LastHostCommand.
TEST_F(ShownForm, HostCommandsSubmitOnlyWhenValuesWereLoadedAndTheModeAsksForIt) {
  int submits = 0;
  // Replacing OnClick counts submits without running the form's own OK handler.
  form->btnOk->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++submits; });
  // A command is [mode, [flag, payload]]. A scheme payload pairs ["cap", control name] entries
  // with a value array; missing names edNone, which the form does not have.
  const Variant scheme =
      VarArrayOf({VarArrayOf({VarArrayOf({"cap", "ed01"}), VarArrayOf({"cap", "edPrintDate"})}),
                  VarArrayOf({"a", "20240101"})});
  const Variant missing =
      VarArrayOf({VarArrayOf({VarArrayOf({"cap", "edPrintDate"}), VarArrayOf({"cap", "edNone"})}),
                  VarArrayOf({"a", "b"})});
  struct Case {
    const char* what;
    Variant command;
    bool applyResult;
    int submits;
    bool showInfo;
  };
  const Case cases[] = {
      {"mode 0 loads only", VarArrayOf({0, VarArrayOf({false, VarArrayOf({1})})}), true, 0, true},
      {"values refused", VarArrayOf({1, VarArrayOf({false, VarArrayOf({1})})}), false, 0, true},
      {"values applied", VarArrayOf({1, VarArrayOf({false, VarArrayOf({1})})}), true, 1, true},
      {"scheme checked, silent", VarArrayOf({2, VarArrayOf({true, scheme})}), false, 1, false},
      {"scheme names a missing control", VarArrayOf({2, VarArrayOf({true, missing})}), false, 0,
       false},
      {"no values", VarArrayOf({1, VarArrayOf({true, Variant()})}), true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Between cases only submits and applyResult are reset, so AutoRun and ShowInfo must be set
    // afresh by each command for the checks to pass.
    submits = 0;
    form->applyResult = c.applyResult;
    form->HandleHostCommand(c.command);
    EXPECT_EQ(submits, c.submits);
    EXPECT_EQ(form->AutoRun, c.submits > 0);
    EXPECT_EQ(form->ShowInfo, c.showInfo);
    EXPECT_EQ(form->LastHostCommand, c.command);
  }
  // MessageIds accumulates across all six cases, and only the missing-control case adds to it.
  // ranMode stays -1 because no case ran a mode.
  EXPECT_EQ(form->MessageIds, "W;000014; ") << "reported for the missing control";
  EXPECT_EQ(form->ranMode, -1);

  // Modes above 2 run the mode instead of submitting.
  form->HandleHostCommand(VarArrayOf({3, VarArrayOf({true, scheme})}));
  EXPECT_EQ(form->ranMode, 3);
  EXPECT_EQ(submits, 0);

  // A command that is not an array is only remembered.
  form->ShowInfo = false;
  // ShowInfo was cleared just before, so the check below shows that a non-array command leaves it
  // alone.
  form->HandleHostCommand(Variant("x"));
  EXPECT_EQ(form->LastHostCommand, Variant("x"));
  EXPECT_FALSE(form->ShowInfo);
}

// Messages with negative numbers are recorded without a dialog; the others are recorded and shown.
// Each call appends "id; " to MessageIds and "text; " to MessageTexts, repeats included.
TEST_F(ShownForm, MessagesAreRecordedAndShownByTheSignOfTheirNumber) {
  form->ShowMessageId("I;-000004;J1");
  EXPECT_TRUE(user.Shown().empty());
  EXPECT_EQ(form->MessageIds, "I;-000004;J1; ");
  // The third field, J1, ends up in the text after the work number label.
  EXPECT_EQ(form->MessageTexts, Gb(u8"工作已放入工作队列, 工作编号: J1") + "; ");

  form->ShowMessageId("E;000038");
  form->ShowMessageId("E;000038");
  ASSERT_EQ(user.Shown().size(), 2u);
  EXPECT_EQ(user.Shown()[0].Message, Gb(u8"主程序传入的参数不完整。"));
  EXPECT_EQ(user.Shown()[0].Caption, form->Caption());
  EXPECT_EQ(form->MessageIds, "I;-000004;J1; E;000038; E;000038; ");
  EXPECT_EQ(form->MessageTexts,
            Gb(u8"工作已放入工作队列, 工作编号: J1; 主程序传入的参数不完整。; "));

  // RecordError records under E;-1 without a dialog, with the surrounding spaces trimmed from the
  // text.
  form->RecordError("  server gone  ");
  EXPECT_EQ(form->MessageIds, "I;-000004;J1; E;000038; E;000038; E;-1; ");
  EXPECT_NE(form->MessageTexts.find("server gone; "), AnsiString::npos);
  EXPECT_EQ(user.Shown().size(), 2u);

  // An empty id clears both records instead of appending to them.
  form->ShowMessageId("");
  EXPECT_EQ(form->MessageIds, "");
  EXPECT_EQ(form->MessageTexts, "");

  // With the focus on Cancel nothing is reported.
  form->btnCancel->SetFocus();
  form->ShowMessageId("E;000038");
  form->RecordError("x");
  EXPECT_EQ(form->MessageIds, "");
  EXPECT_EQ(user.Shown().size(), 2u);
}

TEST_F(ShownForm, DialogsFollowTheKindAndAPageChangeLetsOnlyErrorsThrough) {
  // The answer is scripted before the call because the dialog is modal and the call returns only
  // once it is answered.
  user.ClickButton("Cancel");
  EXPECT_EQ(form->ShowMessageKind("W", "000014", 0, {}), mrCancel);
  ASSERT_EQ(user.Shown().size(), 1u);
  user.ClickButton("Yes");
  EXPECT_EQ(form->ShowMessageKind("D", "000001", 0, {}), mrYes);

  // While InPageChange is true, a warning returns 0 without being shown (the count stays 2), but
  // an error is still shown and answered.
  form->InPageChange = true;
  EXPECT_EQ(form->MessageDialog("warn", TMsgDlgType::mtWarning, mbOK), 0);
  EXPECT_EQ(user.Shown().size(), 2u);
  user.ClickButton("OK");
  EXPECT_EQ(form->MessageDialog("fail", TMsgDlgType::mtError, mbOK), mrOk);
  EXPECT_EQ(user.Shown().size(), 3u);
  form->InPageChange = false;
}

// With no HostObject the catalogue cannot be read. The text names the kind and the id without its
// minus sign, and the negative number keeps the dialog from showing.
TEST(Messages, WithoutAHostTheTextSaysSo) {
  TScriptedUser user;
  FormPtr form = NewForm();
  form->ShowMessageId("E;-000038;a;b");
  EXPECT_EQ(form->MessageTexts, "Can not Get Message\rType= E, ID= 000038 ; ");
  EXPECT_TRUE(user.Shown().empty());
}
