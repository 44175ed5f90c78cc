// The report form: generation options, date types, footer and sign-off blocks, the report
// items of the request, and the direct-query and design runs through the server module and
// the job-queue manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ReportFormFixture.h"
#include "framework/RunningWinCF.h"
#include "platform/com/ComObj.h"
#include "platform/ui/Render.h"

using namespace jobstest;

namespace {

// An application server that refuses every registration and records the status updates.
class TRefusingServer : public vcl::TAutoObject {
 public:
  // Every method is bound to a lambda by name: Request1 counts the call and always answers
  // "ERROR", ErrorDescript supplies the reason the form is expected to record, and UpdateStatus1
  // keeps the job id it is given. Deref is needed because the argument may arrive as a reference
  // to a variant.
  TRefusingServer() {
    DefineMethod("Request1", [this](std::vector<Variant>&) {
      ++registrations;
      return Variant(AnsiString("ERROR"));
    });
    DefineMethod("ErrorDescript",
                 [](std::vector<Variant>&) { return Variant(AnsiString("no jobs today")); });
    DefineMethod("UpdateStatus1", [this](std::vector<Variant>& a) {
      statusJob = vcl::VarToStr(a[0].Deref());
      return Variant();
    });
  }
  // The tests expect exactly one registration per run, so this count shows that the form does not
  // retry after a refusal.
  int registrations = 0;
  // This is the last job id given to UpdateStatus1. After a refused design run, the form is
  // expected to report the status under the job "ERROR".
  AnsiString statusJob;
};

// A queue manager that records what it was asked and what the form showed meanwhile.
class TQueueProbe : public vcl::TAutoObject {
 public:
  // OpenReport answers with the fixed `answer` and keeps the request array. At the moment of the
  // call it notes whether the running window exists, is visible and is animating. It then clicks
  // Design again, so the `calls` count shows whether that nested click started a second run.
  TQueueProbe(TfrmReport* form, int answer) {
    DefineMethod("OpenReport", [this, form, answer](std::vector<Variant>& a) {
      ++calls;
      // The request arrives as the first argument and may be a reference, so it is dereferenced
      // before it is kept.
      request = a[0].Deref();
      windowShown =
          form->RunningWin && form->RunningWin->Visible() && form->RunningWin->Animate1->Active();
      // A second click while the run goes on starts nothing.
      form->btnDesign->Click();
      return Variant(answer);
    });
  }
  int calls = 0;
  Variant request;
  bool windowShown = false;
};

}  // namespace

// Company "01" with program ZKPR42 is the fixture's default start, and all the counts and preset
// texts below belong to that combination.
TEST_F(ReportForm, StartsWithItsPresetsAndOwnItems) {
  Start();
  EXPECT_EQ(form->EnvCount, 14);
  EXPECT_EQ(form->OwnOptionCount, 4);
  EXPECT_EQ(form->OptionCount, 5);
  EXPECT_EQ(form->JobKind, "R");
  EXPECT_EQ(form->cboDateType->Items()->Count(), 5);
  EXPECT_EQ(form->btnOk->Caption(), vcl::DesignText(u8"后台处理"));
  EXPECT_TRUE(form->btnQuery->Enabled());
  EXPECT_TRUE(form->btnDesign->Enabled());
  EXPECT_EQ(form->ReportFontName, vcl::DesignText(u8"宋体"));
  // The program's preset footer and sign-off, both open to changes.
  EXPECT_EQ(form->edNoteID->GetText(), "F01");
  EXPECT_EQ(form->edNote1->GetText(), vcl::DesignText(u8"本报表由人事部编制"));
  EXPECT_EQ(form->edSignInID->GetText(), "S01");
  EXPECT_EQ(form->edSignIn3->GetText(), vcl::DesignText(u8"核准:"));
  EXPECT_TRUE(form->btnNote->Enabled());
  EXPECT_FALSE(form->edNoteID->ReadOnly());

  // Request holds the environment at [0], the condition texts at [1] and the condition values at
  // [2]. Slot 1 is the module's own edit ed01. Slots 2 to 4 are the base form's sign-off, footer
  // and date-type items, each identified by its control name in the texts.
  ASSERT_TRUE(form->BuildRequest()) << form->MessageIds;
  const Variant& env = form->Request[0];
  // Environment slot 13 carries the generation flags; TheLastGenerationBoxCannotBeUnchecked shows
  // it following GenerateFlags.
  EXPECT_EQ(env[13].AsInteger(), 1);
  EXPECT_EQ(vcl::VarToStr(env[14]), "");
  const Variant& texts = form->Request[1];
  EXPECT_EQ(vcl::VarToStr(texts[2][1]), "grpSignIn");
  EXPECT_EQ(vcl::VarToStr(texts[3][1]), "grpNote");
  EXPECT_EQ(vcl::VarToStr(texts[4][1]), "cboDateType");
  const Variant& values = form->Request[2];
  EXPECT_EQ(vcl::VarToStr(values[2][2]), "S01");
  EXPECT_EQ(vcl::VarToStr(values[3][2]), "F01");
  // The date-type code is the combo index plus one, so the preset first entry (index 0) is sent as
  // 1.
  EXPECT_EQ(values[4][0].AsInteger(), 1);
}

// Checking HTML moves the flags from 1 to 3, and a second click returns them to 1. Unchecking the
// only box still checked is refused with one message, and the box stays checked, so the request
// keeps the earlier value 1.
TEST_F(ReportForm, TheLastGenerationBoxCannotBeUnchecked) {
  Start();
  form->chkHTML->Click();
  EXPECT_EQ(form->GenerateFlags, 3);
  form->chkHTML->Click();
  const size_t shown = user.Shown().size();
  form->chkView->Click();
  EXPECT_FALSE(form->chkView->Checked());
  ASSERT_EQ(user.Shown().size(), shown + 1);
  EXPECT_FALSE(user.Shown().back().Message.empty());
  ASSERT_TRUE(form->BuildRequest());
  EXPECT_EQ(form->Request[0][13].AsInteger(), 1) << "the previous flags are sent";
}

// Company "02" has no republic dates, so only three date types are listed. Selecting index 2 sends
// code 2 + 1 = 3 together with that entry's text.
TEST_F(ReportForm, WithoutRepublicDatesThreeTypesRemainAndTheCodeIsIndexPlusOne) {
  Start("02");
  ASSERT_EQ(form->cboDateType->Items()->Count(), 3);
  form->cboDateType->SetItemIndex(2);
  ASSERT_TRUE(form->BuildRequest());
  EXPECT_EQ(form->Request[2][4][0].AsInteger(), 3);
  EXPECT_EQ(vcl::VarToStr(form->Request[2][4][1]), vcl::DesignText(u8"公历 DDMMYYYY"));
}

// With a remote server, the first Period click disables Query and Web design. The second click
// leaves Query and Design disabled and enables Web design.
TEST_F(ReportForm, ImmediateRunsFollowTheServerPeriodicModeAndTheRegister) {
  Start();
  // A remote application server: no runs on this machine.
  form->LocalServer = false;
  form->btnPeriod->Click();
  EXPECT_FALSE(form->btnQuery->Enabled());
  EXPECT_FALSE(form->btnWebDesign->Enabled());
  form->btnPeriod->Click();
  EXPECT_FALSE(form->btnQuery->Enabled());
  EXPECT_FALSE(form->btnDesign->Enabled());
  EXPECT_TRUE(form->btnWebDesign->Enabled());
  // A program the register keeps from direct queries.
  auto other = std::unique_ptr<TfrmReport, vcl::TFreeDeleter>(vcl::Create<TfrmReport>(nullptr));
  // The started form moves into `other`, which frees it at the end of the test. `form` now holds a
  // fresh, unstarted form that can be started as ZKPR43.
  form.swap(other);
  Start("01", "ZKPR43");
  EXPECT_FALSE(form->btnQuery->Enabled());
  EXPECT_TRUE(form->btnDesign->Enabled());
}

// Each case sets LookupIdOnEnter to the text as it was on entry, which is what the exit handler
// compares against. An unchanged id is not looked up. An unknown id, or a footer id typed into the
// sign-off field, is cleared together with its block, and one warning is shown.
TEST_F(ReportForm, FooterAndSignOffIdsAreCheckedWhenChanged) {
  Start();
  struct Case {
    const char* what;
    vcl::TEdit* id;
    AnsiString text;
    AnsiString expectedId, expectedLine1;
    bool warned;
  };
  const Case cases[] = {
      {"unchanged: not looked up", form->edNoteID, "F01", "F01",
       vcl::DesignText(u8"本报表由人事部编制"), false},
      {"another footer", form->edNoteID, "F02", "F02", vcl::DesignText(u8"内部资料"), false},
      {"cleared", form->edNoteID, "", "", "", false},
      {"unknown footer", form->edNoteID, "F99", "", "", true},
      {"a footer id as sign-off", form->edSignInID, "F01", "", "", true},
      {"another sign-off", form->edSignInID, "S02", "S02", vcl::DesignText(u8"经办:"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->LookupIdOnEnter = c.id->GetText();
    c.id->SetText(c.text);
    const size_t shown = user.Shown().size();
    if (c.id == form->edNoteID)
      form->edNoteIDExit(c.id);
    else
      form->edSignInIDExit(c.id);
    EXPECT_EQ(c.id->GetText(), c.expectedId);
    vcl::TEdit* line1 = c.id == form->edNoteID ? form->edNote1 : form->edSignIn1;
    EXPECT_EQ(line1->GetText(), c.expectedLine1);
    EXPECT_EQ(user.Shown().size(), shown + (c.warned ? 1 : 0));
  }
  // Without show an unknown id is accepted (and its block cleared).
  EXPECT_TRUE(form->CheckNoteId("F99", false));
  // With `show` true, the same unknown id is refused.
  EXPECT_FALSE(form->CheckNoteId("F99", true));
}

// Each control state is listed as "name.property;", so every footer and sign-off entry can be
// searched for with its trailing separator.
TEST_F(ReportForm, ScreenStateListsTheFooterAndSignOffControls) {
  Start();
  for (const char* item : {"edNoteID.text;", "edNote3.text;", "chkNoteEPPrint.checked;",
                           "edSignInID.text;", "chkSignInEPPrint.checked;"})
    EXPECT_NE(form->ControlStateSpec.find(item), AnsiString::npos) << item;
}

// A kind R job gives the module 12 arguments, with the file id at index 8. Kind B gives 7
// arguments, with the file id at index 5. When logging, argument 0 is the registered job number
// and the file id is its first eight characters followed by "0001". Without logging, argument 0 is
// empty and the file id is just "0001".
TEST_F(ReportForm, DirectQueryRunsTheModuleWithTheJobArguments) {
  struct Case {
    const char* what;
    bool wantLog;
    const char* kind;
    size_t count;
    int fileIdAt;
  };
  const Case cases[] = {
      {"logged, kind R", true, "R", 12, 8},
      {"not logged, kind R", false, "R", 12, 8},
      {"logged, kind B", true, "B", 7, 5},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record file is removed before each run, so the count read afterwards comes only from
    // that run.
    std::filesystem::remove(record);
    form->SetWantLog(c.wantLog);
    form->JobKind = c.kind;
    form->btnQuery->Click();
    const auto args = Recorded();
    ASSERT_EQ(args.size(), c.count);
    if (c.wantLog) {
      EXPECT_FALSE(args[0].empty());
      EXPECT_NE(args[0], "ERROR");
      EXPECT_EQ(args[c.fileIdAt], args[0].substr(0, 8) + "0001");
    } else {
      EXPECT_EQ(args[0], "");
      EXPECT_EQ(args[c.fileIdAt], "0001");
    }
    EXPECT_TRUE(form->btnQuery->Enabled());
  }
  EXPECT_TRUE(user.Shown().empty());
}

// The registration is refused, yet the module still runs with the job number "ERROR". Because
// substr(0, 8) of a five-character string is the whole string, the file id becomes "ERROR0001".
TEST_F(ReportForm, ARefusedRegistrationStillRunsLocallyAsError) {
  Start();
  auto server = std::make_shared<TRefusingServer>();
  form->ServerObject = Variant(vcl::DispatchPtr(server));
  form->SetWantLog(true);
  form->btnQuery->Click();
  EXPECT_EQ(server->registrations, 1);
  const auto args = Recorded();
  ASSERT_EQ(args.size(), 12u);
  EXPECT_EQ(args[0], "ERROR");
  EXPECT_EQ(args[8], "ERROR0001");
}

// Each variant breaks a single run. "fail" returns an error text, "raise" throws, and "noexport"
// lacks the entry point. Each case adds exactly one message and leaves Query enabled. Removing the
// module file also gives one message, and a later run with the module reinstalled records 12
// arguments again.
TEST_F(ReportForm, FailingModulesCostOnlyTheirRun) {
  struct Case {
    const char* what;
    const char* variant;
    const char* mode;
    const char* text;  // in the message shown
    bool errorBox;
  };
  const Case cases[] = {
      {"an error text", "export", "fail", "no rows for the conditions", false},
      {"an exception", "export", "raise", "the module raised", false},
      {"no GetSvrController", "noexport", "", "ZKPR42S", false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Installing the module overwrites the module file each time, so every case runs against its
    // own variant.
    InstallModule(c.variant);
    testsupport::ScopedEnv mode("STEWARD_TEST_SVR_MODE", std::string(c.mode));
    const size_t shown = user.Shown().size();
    form->btnQuery->Click();
    ASSERT_EQ(user.Shown().size(), shown + 1);
    EXPECT_NE(user.Shown().back().Message.find(c.text), AnsiString::npos)
        << user.Shown().back().Message;
    EXPECT_TRUE(form->btnQuery->Enabled());
  }
  std::filesystem::remove(host.ServerDir() + "/Mods/ZKPR42S.so");
  const size_t shown = user.Shown().size();
  form->btnQuery->Click();
  ASSERT_EQ(user.Shown().size(), shown + 1) << "a missing module is no success";
  InstallModule("export");
  std::filesystem::remove(record);
  form->btnQuery->Click();
  EXPECT_EQ(Recorded().size(), 12u) << "the form goes on";
}

TEST_F(ReportForm, DesignRunShowsTheWaitingWindowAndOpensTheReport) {
  Start();
  auto probe = std::make_shared<TQueueProbe>(form.get(), 0);
  // While it is registered, any creation of the queue manager's ProgID returns the probe, so
  // OpenReport goes to TQueueProbe instead of the library.
  vcl::RegisterOleClass(kv::kQueueManagerProgID, [probe] { return vcl::DispatchPtr(probe); });
  form->btnDesign->Click();
  vcl::UnregisterOleClass(kv::kQueueManagerProgID);
  // The probe's nested Design click happened while the run was still open, so a count of 1 means
  // the click started nothing.
  EXPECT_EQ(probe->calls, 1) << "the click during the run started nothing";
  EXPECT_TRUE(probe->windowShown);
  // After the run, the waiting window is freed and removed from the form's components.
  EXPECT_EQ(form->RunningWin, nullptr);
  EXPECT_EQ(form->FindComponent("frmRunningWinC"), nullptr);
  EXPECT_EQ(form->JobResultCode, 1);
  const AnsiString job = vcl::VarToStr(form->JobResultText);
  const Variant& request = probe->request;
  // The queue manager receives the registered job number and its file id (the first eight
  // characters plus "0001"), then the user and true.
  EXPECT_EQ(vcl::VarToStr(request[0][0]), job);
  EXPECT_EQ(vcl::VarToStr(request[0][1]), job.substr(0, 8) + "0001");
  EXPECT_EQ(vcl::VarToStr(request[1]), "ADMIN");
  EXPECT_TRUE(request[2].AsBoolean());
  const auto args = Recorded();
  ASSERT_EQ(args.size(), 12u);
  EXPECT_EQ(args[10], "0") << "a design run is no direct run";
  EXPECT_TRUE(user.Shown().empty());
  EXPECT_TRUE(form->btnDesign->Enabled());
}

// The fixture clears DISPLAY and WAYLAND_DISPLAY, so the real queue manager library finds the PDF
// and prints its path instead of starting a viewer.
TEST_F(ReportForm, DesignRunThroughTheQueueManagerLibrary) {
  Start();
  testing::internal::CaptureStdout();
  form->btnDesign->Click();
  const std::string out = testing::internal::GetCapturedStdout();
  const AnsiString job = vcl::VarToStr(form->JobResultText);
  EXPECT_EQ(out, "report: " + host.ReportsDir() + "/" + job.substr(0, 8) + "0001.pdf\n");
  EXPECT_TRUE(user.Shown().empty());

  // No report written: the queue manager fails and the form says so.
  testsupport::ScopedEnv noReports("STEWARD_TEST_SVR_REPORTS", std::nullopt);
  // With no report folder and no report written, the queue manager reports a failure. The form
  // then shows the language text for sFailedOpenRep, falling back to the given design text.
  std::filesystem::remove_all(host.ReportsDir());
  form->btnDesign->Click();
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, Lang("sFailedOpenRep", u8"开启报表失败! "));
  EXPECT_EQ(form->RunningWin, nullptr);
}

// The registration is refused. The message list holds the server's ErrorDescript text, and the
// status is updated for job "ERROR". The designer is still asked once, and the result code stays
// 0.
TEST_F(ReportForm, ARefusedDesignRunStillAsksTheDesigner) {
  Start();
  auto server = std::make_shared<TRefusingServer>();
  form->ServerObject = Variant(vcl::DispatchPtr(server));
  auto probe = std::make_shared<TQueueProbe>(form.get(), 0);
  vcl::RegisterOleClass(kv::kQueueManagerProgID, [probe] { return vcl::DispatchPtr(probe); });
  form->btnDesign->Click();
  vcl::UnregisterOleClass(kv::kQueueManagerProgID);
  EXPECT_NE(form->MessageIds.find("E;000013;no jobs today"), AnsiString::npos) << form->MessageIds;
  EXPECT_EQ(server->statusJob, "ERROR");
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(form->JobResultCode, 0);
}

// Showing the form may post messages, so they are drained first. RunHostMode(3) returns true and
// shows the module's error, and the release message found by the final Drain proves the form
// closed anyway.
TEST_F(ReportForm, HostCommandThreeClosesTheFormEvenWhenTheDesignRunFailed) {
  Start();
  testsupport::ScopedEnv mode("STEWARD_TEST_SVR_MODE", std::string("raise"));
  form->Show();
  Drain();
  EXPECT_TRUE(form->RunHostMode(3));
  EXPECT_FALSE(user.Shown().empty());
  EXPECT_TRUE(Drain()) << "the form closes";
}

TEST_F(ReportForm, AMissingQueueManagerIsReported) {
  Start();
  // A factory that throws makes creating the queue manager fail. The form is expected to show
  // sFailedRunJobQ, free the waiting window and enable Design again.
  vcl::RegisterOleClass(kv::kQueueManagerProgID,
                        []() -> vcl::DispatchPtr { throw vcl::Exception("no queue manager"); });
  form->btnDesign->Click();
  vcl::UnregisterOleClass(kv::kQueueManagerProgID);
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, Lang("sFailedRunJobQ", u8"启动队列管理员失败! "));
  EXPECT_EQ(form->RunningWin, nullptr);
  EXPECT_TRUE(form->btnDesign->Enabled());
}

TEST_F(ReportForm, SystemPagePicture) {
  Start();
  form->Show();
  form->pgOption->SetActivePage(form->tsOption2);
  const char* dir = std::getenv("STEWARD_ARTEFACTS");
  // The picture goes into STEWARD_ARTEFACTS when that variable is set, and into the working folder
  // otherwise.
  vcl::RenderToPng(*form, (dir ? std::string(dir) + "/" : std::string()) + "report-form.png");
  EXPECT_GE(form->Width(), 585);
  EXPECT_GE(form->Height(), 460);
  EXPECT_EQ(form->grpNote->BoundsRect().Bottom, 251);
  // Everything on the page lies within it.
  const std::vector<vcl::TControl*> controls = {form->grpSignIn, form->btnQuery, form->btnDesign,
                                                form->cboDateType, form->grpGenType};
  // Each control's bottom-right corner must lie within the client area of the second option page.
  for (vcl::TControl* c : controls) {
    EXPECT_LE(c->BoundsRect().Bottom, form->tsOption2->ClientHeight()) << c->Name();
    EXPECT_LE(c->BoundsRect().Right, form->tsOption2->ClientWidth()) << c->Name();
  }
  form->Hide();
}
