// The option form's pages: the system page's layout, the required controls of the run modes
// and the periodic settings, the state controls of the condition schemes, and the periodic
// page with its corrections, first run and schedule record.
#include "platform/vcl/Input.h"
#include "tests/jobs/JobFormFixture.h"

namespace jobstest {
namespace {

TEST_F(JobForm, TheSystemPageIsLaidOutOnItsFirstShow) {
  Start();
  form->PrepareSystemPage();
  // The form's size is checked only as a minimum, while each control's position must match
  // exactly.
  EXPECT_GE(form->Width(), 340);
  EXPECT_GE(form->Height(), 275);
  const struct {
    vcl::TControl* control;
    int left, top;
  } places[] = {
      {form->grpGenTime, 8, 41},    {form->rdoRealTime, 5, 12}, {form->rdoQueue, 5, 28},
      {form->rdoExceptTime, 5, 43}, {form->pnlTime, 15, 60},    {form->edDate, 1, 1},
      {form->edHour, 1, 27},        {form->edMin, 64, 27},      {form->edSec, 130, 27},
      {form->lblSec, 165, 32},      {form->chkNotify, 10, 162}, {form->btnNotify, 108, 156}};
  for (const auto& p : places) {
    EXPECT_EQ(p.control->Left(), p.left) << p.control->Name();
    EXPECT_EQ(p.control->Top(), p.top) << p.control->Name();
  }
  EXPECT_EQ(form->pnlTime->Width(), 200);
  EXPECT_EQ(form->grpGenTime->TabOrder(), 1);
  EXPECT_EQ(form->edSec->TabOrder(), 3);
  // Queue is the default run mode, so the time panel starts disabled.
  EXPECT_TRUE(form->rdoQueue->Checked());
  EXPECT_FALSE(form->pnlTime->Enabled());
}

TEST_F(JobForm, StartUpPreparesTheOptionForm) {
  Start();
  EXPECT_EQ(form->DateControls.find("edDate,meStartDate,meEndDate"), 0u) << form->DateControls;
  EXPECT_FALSE(form->tsPeriodOption->TabVisible());
  EXPECT_TRUE(form->PeriodPageStale);
  // The state spec names each module control with the property that holds its state, and each
  // entry ends in a semicolon: the edit's text and the check box's checked flag.
  EXPECT_EQ(form->ControlStateSpec, "ed01.text;chk05.checked;");
  EXPECT_TRUE(form->pnlCondition->Visible());
  EXPECT_EQ(form->MainMidas->ServerName(), "ReportCounterS.dmReportCounter");
}

TEST_F(JobForm, RunModesKeepTheRequiredListInStepWithTheModule) {
  Start();
  // The unknown name and the repeated ed01 are dropped, and the first entry is kept as written,
  // giving "ed01;;".
  form->SetRequiredControls("ed01;;,nosuchcontrol,ed01");
  EXPECT_EQ(form->RequiredControls, "ed01;;");
  form->rdoExceptTime->Click();
  EXPECT_EQ(form->AtTimeRequired, "edDate");
  // Choosing the at-time mode puts its date edit in front of the module's list.
  EXPECT_EQ(form->RequiredControls, "edDate,ed01;;");
  // A module's new list keeps the system page's entries.
  form->SetRequiredControls("chk05");
  // A new module list replaces the old module entries, but the system page's edDate stays and now
  // follows them.
  EXPECT_EQ(form->RequiredControls, "chk05,edDate");
  form->rdoRealTime->Click();
  EXPECT_EQ(form->RequiredControls, "chk05");
  EXPECT_FALSE(form->BuildingRequired);
}

TEST_F(JobForm, ThePeriodicSwitchForcesTheAtTimeModeAndShowsThePage) {
  Start();
  form->SetRequiredControls("ed01");
  form->btnPeriod->Click();
  ASSERT_TRUE(form->PeriodicMode());
  EXPECT_TRUE(form->tsPeriodOption->TabVisible());
  EXPECT_EQ(form->pgOption->ActivePage(), form->tsPeriodOption);
  EXPECT_FALSE(form->grpGenTime->Enabled());
  EXPECT_TRUE(form->rdoExceptTime->Checked());
  EXPECT_FALSE(form->PeriodPageStale);
  // The module's list is recorded as it stood when the periodic page opened; after the page is
  // left, the list returns to that value.
  EXPECT_EQ(form->RequiredAtPeriodOpen, "ed01");
  // With the clock fixed at 2024-06-02, the start date and the system page's date both default to
  // that day.
  EXPECT_EQ(form->meStartDate->GetText(), Date(2024, 6, 2)) << "today";
  EXPECT_EQ(form->edDate->GetText(), Date(2024, 6, 2));
  // Periodic mode requires the daily count and start date from the cycle, then the forced at-time
  // date edit, then the module's entry.
  EXPECT_EQ(form->RequiredControls, "meDay,meStartDate,edDate,ed01");
  EXPECT_GE(form->Width(), 538);
  EXPECT_GE(form->Height(), 424);

  form->rdoEveryWeek->Click();
  EXPECT_TRUE(form->pnWeek->Visible());
  EXPECT_FALSE(form->pnDay->Visible());
  form->rbCycleRang_3->Click();
  // Choosing the end-date range adds meEndDate after the start date, and the weekly count replaces
  // meDay.
  EXPECT_EQ(form->RequiredControls, "ed01,meWeek,meStartDate,meEndDate,edDate");

  // Leaving periodic mode goes back to the queue; the page's choices are kept.
  form->btnPeriod->Click();
  EXPECT_FALSE(form->tsPeriodOption->TabVisible());
  EXPECT_TRUE(form->grpGenTime->Enabled());
  EXPECT_TRUE(form->rdoQueue->Checked());
  EXPECT_EQ(form->RequiredControls, "ed01");
  form->rdoExceptTime->Click();
  // The cycle's entries leave with the page, so the at-time mode adds only edDate.
  EXPECT_EQ(form->RequiredControls, "edDate,ed01") << "the periodic controls stay out";

  // Reopened, the page keeps the user's cycle style.
  form->btnPeriod->Click();
  EXPECT_TRUE(form->rdoEveryWeek->Checked());
  EXPECT_EQ(form->CycleRequired, "meWeek,meStartDate");
}

TEST_F(JobForm, LeavingAFieldCorrectsWhatCannotBeSent) {
  Start();
  form->btnPeriod->Click();
  const struct {
    vcl::TCustomEdit* edit;
    vcl::TNotifyEvent exit;
    const char* typed;
    const char* kept;
  } cases[] = {
      {form->meDay, form->meDay->OnExit, "", "1"},
      {form->meDay, form->meDay->OnExit, "0", "1"},
      {form->meDay, form->meDay->OnExit, "12", "12"},
      {form->meWeek, form->meWeek->OnExit, " ", "1"},
      {form->meCycleRang_2, form->meCycleRang_2->OnExit, "0", "1"},
      {form->meMonth_D, form->meMonth_D->OnExit, "", "1"},
      {form->meMonth_D, form->meMonth_D->OnExit, "45", "31"},
      {form->sePeriodHour, form->sePeriodHour->OnExit, "", "0"},
      {form->sePeriodMin, form->sePeriodMin->OnExit, "x", "0"},
      {form->edEveryHour, form->edEveryHour->OnExit, "0", "1"},
      {form->edEveryHour, form->edEveryHour->OnExit, "0.0", "1"},
      {form->edEveryHour, form->edEveryHour->OnExit, "", "1"},
      {form->edEveryHour, form->edEveryHour->OnExit, "1.5", "1.5"},
  };
  for (const auto& c : cases) {
    c.edit->SetText(c.typed);
    c.exit(c.edit);
    EXPECT_EQ(c.edit->GetText(), c.kept) << c.edit->Name() << " [" << c.typed << "]";
  }
}

TEST_F(JobForm, TheHourlyIntervalTakesDigitsAndOnePoint) {
  Start();
  form->edEveryHour->SetText("");
  const struct {
    const char* before;
    char key;
    bool passes;
  } cases[] = {{"", '1', true},   {"", '.', false},  {"1", '.', true}, {"1.5", '.', false},
               {"1", 'a', false}, {"1", '\b', true}, {"1", '-', false}};
  for (const auto& c : cases) {
    form->edEveryHour->SetText(c.before);
    char key = c.key;
    // The handler refuses a key by clearing it to 0: digits and backspace pass, a point is refused
    // in an empty field or when one is already there, and letters and minus are refused.
    form->edEveryHourKeyPress(form->edEveryHour, key);
    EXPECT_EQ(key != 0, c.passes) << "[" << c.before << "] + " << c.key;
  }
}

TEST_F(JobForm, AnEndDateBeforeTheStartIsRefusedOnLeavingAndOnSubmitting) {
  Start();
  form->btnPeriod->Click();
  form->meStartDate->SetText(Date(2024, 6, 10));
  form->meEndDate->SetText(Date(2024, 6, 9));
  EXPECT_TRUE(form->rbCycleRang_3->Checked()) << "typing an end date chooses it";
  form->meEndDate->OnExit(form->meEndDate);
  EXPECT_TRUE(form->ValidationFailed);
  // The recorded message carries both the radio and label captions after the id, so the check
  // rebuilds it from the form's own captions.
  EXPECT_TRUE(
      Recorded("E;100082;" + form->rbCycleRang_3->Caption() + ";" + form->lblPeriod11->Caption()))
      << form->MessageIds;
  form->MessageIds.clear();
  form->btnOk->Click();
  EXPECT_TRUE(Recorded("E;100082;")) << form->MessageIds;
  EXPECT_EQ(form->JobResultCode, 0) << "nothing is sent";
  // The same day is a valid end.
  form->meEndDate->SetText(Date(2024, 6, 10));
  form->meEndDate->OnExit(form->meEndDate);
  EXPECT_FALSE(form->ValidationFailed);
  form->miOKNoExit->Click();
  EXPECT_EQ(form->JobResultCode, 1) << form->MessageIds;
  // The range record holds the start date, the chosen range option and here the end date;
  // rbCycleRang_3 gives 2, just as rbCycleRang_2 gives 1 in the next test.
  const Variant& range = form->Request[3][3];
  EXPECT_EQ(vcl::VarToStr(range[0]), "20240610");
  EXPECT_EQ(range[1].AsInteger(), 2);
  EXPECT_EQ(vcl::VarToStr(range[2]), "20240610");
}

TEST_F(JobForm, APeriodicJobSendsItsScheduleAndFirstRun) {
  Start();
  form->btnPeriod->Click();
  form->sePeriodHour->SetText("7");
  form->sePeriodMin->SetText("5");
  form->rdoEveryWeek->Click();
  form->meWeek->SetText("2");
  form->cboDayofWeek->SetItemIndex(1);
  form->rbCycleRang_2->Click();
  form->meCycleRang_2->SetText("12");
  form->miOKNoExit->Click();
  ASSERT_EQ(form->JobResultCode, 1) << form->MessageIds;
  const Variant& request = form->Request;
  ASSERT_EQ(vcl::VarArrayHighBound(request, 1), 4);
  EXPECT_EQ(vcl::VarToStr(form->Env()[9]), "r") << "periodic jobs send the kind in lower case";
  EXPECT_EQ(form->Env()[10].AsInteger(), 2);
  // From Sunday 2024-06-02, every two weeks on Monday gives 2024-06-10, as in the first-run table;
  // environment item 11 carries that date with the 07:05 time.
  EXPECT_NEAR(form->Env()[11].AsDateTime(), Moment(2024, 6, 10, 7, 5), 1e-6);
  EXPECT_EQ(form->FirstRunDate, "20240610");
  const Variant& schedule = request[3];
  EXPECT_EQ(vcl::VarToStr(schedule[0]), "Y");
  EXPECT_EQ(vcl::VarToStr(schedule[1]), "07:05");
  // The weekly cycle record is style 1 followed by the week count as text and the weekday index.
  EXPECT_EQ(schedule[2][0].AsInteger(), 1);
  EXPECT_EQ(vcl::VarToStr(schedule[2][1][0]), "2");
  EXPECT_EQ(schedule[2][1][1].AsInteger(), 1);
  EXPECT_EQ(vcl::VarToStr(schedule[3][0]), "20240602");
  EXPECT_EQ(schedule[3][1].AsInteger(), 1);
  // The count range keeps the typed count as text, "12", beside option 1.
  EXPECT_EQ(vcl::VarToStr(schedule[3][2]), "12");
  EXPECT_EQ(request[4][0].AsInteger(), 0) << "no dynamic dates";
}

TEST_F(JobForm, CycleStylesBuildTheirRecords) {
  Start();
  form->btnPeriod->Click();
  form->rdoEveryMonth->Click();
  form->meMonth_M1->SetText("3");
  form->meMonth_D->SetText("31");
  form->BuildCycleStyle();
  // A monthly record is style 2 with a sub-record whose first item chooses day-of-month (0) or
  // ordinal weekday (1).
  EXPECT_EQ(form->CycleStyle[0].AsInteger(), 2);
  EXPECT_EQ(form->CycleStyle[1][0].AsInteger(), 0);
  EXPECT_EQ(vcl::VarToStr(form->CycleStyle[1][2]), "31");
  EXPECT_EQ(form->CycleRequired, "meMonth_M1,meMonth_D,meStartDate");
  form->rdomonth_2->Click();
  form->cbo1Month_M2->SetItemIndex(4);
  form->cbo2Month_M2->SetItemIndex(5);
  form->BuildCycleStyle();
  EXPECT_EQ(form->CycleStyle[1][0].AsInteger(), 1);
  // In the ordinal form, the two combo indexes are stored as given, 4 and 5.
  EXPECT_EQ(form->CycleStyle[1][2].AsInteger(), 4);
  EXPECT_EQ(form->CycleStyle[1][3].AsInteger(), 5);
  EXPECT_EQ(form->CycleRequired, "meMonth_M2,meStartDate");
  form->rbEveryHour->Click();
  form->edEveryHour->SetText("1.5");
  form->BuildCycleStyle();
  EXPECT_EQ(form->CycleStyle[0].AsInteger(), 3);
  // The hourly style stores the interval itself rather than a sub-record.
  EXPECT_DOUBLE_EQ(form->CycleStyle[1].AsDouble(), 1.5);
  // An hourly job starts at once and has no first run date.
  form->miOKNoExit->Click();
  ASSERT_EQ(form->JobResultCode, 1) << form->MessageIds;
  EXPECT_EQ(form->FirstRunDate, "");
  // Without a first run date, item 11 is the fixed clock's moment, 09:30 on 2024-06-02.
  EXPECT_NEAR(form->Env()[11].AsDateTime(), Moment(2024, 6, 2, 9, 30), 1e-6);
}

TEST_F(JobForm, ChangingThePageShowsTheFirstRunOnTheSystemPage) {
  Start();
  form->btnPeriod->Click();
  form->rdoEveryMonth->Click();
  form->meMonth_D->SetText("31");
  form->meStartDate->SetText(Date(2024, 2, 10));
  form->sePeriodHour->SetText("6");
  // Firing the page control's change copies the first run to the system page: day 31 from
  // 2024-02-10 falls back to the month's last day, 29 February in a leap year, and the hour
  // becomes 6.
  form->pgOption->OnChange(form->pgOption);
  EXPECT_EQ(form->edDate->GetText(), Date(2024, 2, 29));
  EXPECT_EQ(form->edHour->GetText(), "6");
}

TEST_F(JobForm, AStartDateThatIsNoDateSendsNothing) {
  Start();
  form->btnPeriod->Click();
  form->meStartDate->SetText("");
  form->btnOk->Click();
  EXPECT_TRUE(Recorded("E;000037;")) << "a required field " << form->MessageIds;
  EXPECT_EQ(form->JobResultCode, 0);
  form->MessageIds.clear();
  // The first eight characters of the text for 2024-02-28 followed by 30 give a text that is no
  // calendar date, and it is refused with a different message from the empty field.
  form->meStartDate->SetText(Date(2024, 2, 28).substr(0, 8) + "30");
  form->btnOk->Click();
  EXPECT_TRUE(Recorded("E;000005;")) << "no day " << form->MessageIds;
  EXPECT_EQ(form->JobResultCode, 0);
}

}  // namespace
}  // namespace jobstest
