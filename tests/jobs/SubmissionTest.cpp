// Submitting a job from the option form to the application server: run modes and start
// moments, the job number kept for the host, refusals, the closing menu of OK, recipients.
#include "tests/jobs/JobFormFixture.h"

namespace jobstest {
namespace {

// OK registers the job and sets code 1 with a 14-character job number. It records a message id
// carrying that number and shows one message with it. Queue mode 0 is sent, and the form posts its
// release.
TEST_F(JobForm, OkSubmitsToTheQueueAndClosesWithTheJobNumber) {
  Start();
  form->btnOk->Click();
  const AnsiString number = vcl::VarToStr(form->JobResultText);
  EXPECT_EQ(form->JobResultCode, 1);
  EXPECT_EQ(number.size(), 14u) << "day and sequence: " << number;
  EXPECT_TRUE(Recorded("I;000004;" + number)) << form->MessageIds;
  ASSERT_EQ(user.Shown().size(), 1u) << "the job number is shown";
  EXPECT_NE(user.Shown()[0].Message.find(number), AnsiString::npos);
  EXPECT_EQ(form->Env()[10].AsInteger(), 0) << "the queue is the default";
  EXPECT_TRUE(Drain()) << "the form closes after OK";
}

TEST_F(JobForm, StayingOpenAfterOkAllowsASecondJob) {
  Start();
  // The stay-open menu item submits at once and clears CloseAfterOk, so the form posts no release.
  form->miOKNoExit->Click();
  const AnsiString first = vcl::VarToStr(form->JobResultText);
  EXPECT_FALSE(form->CloseAfterOk);
  EXPECT_FALSE(Drain()) << "the form stays open";
  form->ed01->SetText("B02");
  form->btnOk->Click();
  const AnsiString second = vcl::VarToStr(form->JobResultText);
  EXPECT_FALSE(Drain());
  // `built` counts the requests the form has built: two submissions here, and three after
  // miOKExit.
  EXPECT_EQ(form->built, 2);
  EXPECT_NE(first, second);
  EXPECT_TRUE(Recorded("I;000004;" + first) && Recorded("I;000004;" + second));
  // Back to closing: the menu item submits at once and the form closes.
  form->miOKExit->Click();
  EXPECT_TRUE(form->CloseAfterOk);
  EXPECT_EQ(form->built, 3);
  EXPECT_TRUE(Drain());
}

TEST_F(JobForm, TheMenuButtonPopsTheClosingMenuBelowOk) {
  Start();
  vcl::TPopupMenu* shown = nullptr;
  // The handler catches the popup instead of showing it. The previous handler is restored right
  // after the click.
  vcl::TPopupMenuHandler previous =
      vcl::SetPopupMenuHandler([&](vcl::TPopupMenu& menu, int, int) { shown = &menu; });
  form->btnSpd->Click();
  vcl::SetPopupMenuHandler(previous);
  EXPECT_EQ(shown, form->pmOKExit);
  // The menu is expected to pop at a point below the top of the OK button.
  EXPECT_GT(form->pmOKExit->PopupPoint().Y, form->btnOk->Top());
}

// Environment slot 10 holds the run mode (0 for queue, 1 for now, 2 for at a time) and slot 11
// holds the start as a date. Queue and now take the fixture's fixed clock. At a time combines
// edDate with the hour, minute and second edits. The time panel is enabled only for the at-a-time
// button.
TEST_F(JobForm, RunModesGiveTheRunModeAndStartMoment) {
  Start();
  struct Case {
    const char* what;
    kv::TKvRadioButton* radio;
    AnsiString date;
    const char *hour, *minute, *second;
    int mode;
    vcl::TDateTime start;
  } cases[] = {
      {"queue", form->rdoQueue, "", "0", "0", "0", 0, Moment(2024, 6, 2, 9, 30)},
      {"now", form->rdoRealTime, "", "0", "0", "0", 1, Moment(2024, 6, 2, 9, 30)},
      {"at a time", form->rdoExceptTime, Date(2024, 5, 6), "13", "5", "0", 2,
       Moment(2024, 5, 6, 13, 5)},
  };
  for (const Case& c : cases) {
    c.radio->Click();
    form->edDate->SetText(c.date);
    form->edHour->SetText(c.hour);
    form->edMin->SetText(c.minute);
    form->edSec->SetText(c.second);
    // miOKNoExit submits without closing, so every case runs on the same open form.
    form->miOKNoExit->Click();
    EXPECT_EQ(form->JobResultCode, 1) << c.what << ": " << form->MessageIds;
    EXPECT_EQ(form->Env()[10].AsInteger(), c.mode) << c.what;
    EXPECT_EQ(form->Env()[11].VarType(), vcl::varDate) << c.what;
    EXPECT_NEAR(form->Env()[11].AsDateTime(), c.start, 1e-6) << c.what;
    EXPECT_EQ(form->Env()[9].AsString(), "R") << c.what;
    EXPECT_EQ(form->pnlTime->Enabled(), c.radio == form->rdoExceptTime) << c.what;
  }
}

TEST_F(JobForm, AnAtTimeMomentThatCannotBeReadSendsNothing) {
  Start();
  form->rdoExceptTime->Click();
  // An empty date is a missing required field; a date that is no day, or a missing hour,
  // cannot be read.
  const struct {
    AnsiString date;
    const char* hour;
    const char* message;
  } cases[] = {{"", "13", "E;000037;"},
               {Date(2024, 2, 28).substr(0, 8) + "30", "13", "E;000005;"},
               {Date(2024, 5, 6), "", "E;000005;"}};
  for (const auto& c : cases) {
    form->MessageIds.clear();
    form->edDate->SetText(c.date);
    form->edHour->SetText(c.hour);
    form->btnOk->Click();
    // An empty date and an unreadable moment give different message ids, and neither case submits
    // or closes.
    EXPECT_TRUE(Recorded(c.message)) << "[" << c.date << "] " << form->MessageIds;
    EXPECT_EQ(form->JobResultCode, 0);
    EXPECT_FALSE(Drain());
  }
  // Called on a fresh 1-based array of 12, FillRunModeItems fails because the moment cannot be
  // read. It still writes queue mode 0 into slot 10.
  Variant env = vcl::VarArrayCreate({1, 12}, vcl::varVariant);
  EXPECT_FALSE(form->FillRunModeItems(env));
  EXPECT_EQ(env[10].AsInteger(), 0) << "a failed moment falls back to the queue";
  EXPECT_TRUE(form->Request.IsEmpty()) << "nothing was built to be sent";
}

TEST_F(JobForm, ARefusedJobKeepsTheFormOpenWithTheServersReason) {
  Start();
  // An empty user makes the server refuse the request.
  form->UserID.clear();
  form->ed01->SetText("kept");
  form->btnOk->Click();
  EXPECT_TRUE(Recorded("E;000013;")) << form->MessageIds;
  EXPECT_EQ(form->JobResultCode, 0);
  EXPECT_FALSE(Drain());
  EXPECT_EQ(form->ed01->GetText(), "kept") << "the conditions stay as they were";
}

TEST_F(JobForm, AHostCommandInModeTwoSubmitsWithoutTheInformation) {
  Start();
  const Variant values = VarArrayOf({VarArrayOf({VarArrayOf({"Code", "ed01"})})});
  // The command is mode 2 followed by an array of a flag and the condition values. The job is
  // submitted, and its message id is recorded with a minus sign before the number instead of being
  // shown.
  form->HandleHostCommand(VarArrayOf({2, VarArrayOf({true, values})}));
  const AnsiString number = vcl::VarToStr(form->JobResultText);
  ASSERT_EQ(form->JobResultCode, 1) << form->MessageIds;
  EXPECT_TRUE(Recorded("I;-000004;" + number)) << form->MessageIds;
  EXPECT_TRUE(user.Shown().empty()) << "recorded, not shown";
}

TEST_F(JobForm, NotifyingSendsTheDefaultRecipientsUnlessUnchecked) {
  Start();
  // Checking Notify enables the recipients button and fills NotifyRecipients with the default
  // document for the current user. That document is then sent in environment slot 12.
  form->chkNotify->Click();
  EXPECT_TRUE(form->btnNotify->Enabled());
  const AnsiString document =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"ADMIN\" Name=\"\" Type=\"5\" "
      "Msg=\"YNN\"/></Root>";
  EXPECT_EQ(form->NotifyRecipients, document);
  form->miOKNoExit->Click();
  EXPECT_EQ(vcl::VarToStr(form->Env()[12]), document);
  // Unchecked, the document is kept but not sent.
  form->chkNotify->Click();
  EXPECT_FALSE(form->btnNotify->Enabled());
  form->btnOk->Click();
  // Unchecked, slot 12 is sent empty, while NotifyRecipients still holds the document for a later
  // check.
  EXPECT_EQ(vcl::VarToStr(form->Env()[12]), "");
  EXPECT_EQ(form->NotifyRecipients, document);
}

TEST_F(JobForm, TheRecipientsDocumentEscapesTheUserId) {
  Start();
  // The user id goes into an attribute, so &, " and < must appear as &amp;, &quot; and &lt; in the
  // document.
  form->UserID = "A&\"<B";
  EXPECT_NE(form->DefaultRecipients().find("ID=\"A&amp;&quot;&lt;B\""), AnsiString::npos);
}

TEST_F(JobForm, CancelLeavesCodeTwo) {
  Start();
  // Cancel sets code 2 and posts the form's release.
  form->btnCancel->Click();
  EXPECT_EQ(form->JobResultCode, 2);
  EXPECT_TRUE(Drain());
}

}  // namespace
}  // namespace jobstest
