// Relative date conditions of the option form: the periodic page's entries and the dates of
// the first run, and the scheme dialog's offsets applied to the dates a scheme stores.
#include <gtest/gtest.h>

#include "JobFormFixture.h"
#include "controls/SelectPnl.h"
#include "jobs/GeneConditionCF.h"
#include "lib/DynamicDates.h"
#include "platform/vcl/Input.h"

using namespace jobstest;

namespace {

// A form with a date range panel (condition 1) and a date edit (condition 2).
class TfrmDates : public kv::TfrmBaseOpt {
 public:
  explicit TfrmDates(vcl::TComponent* owner) : TfrmBaseOpt(owner) {
    SetName("frmZkpr42");
    sp04 = new kv::TSelectPanel(this);
    sp04->SetName("sp04");
    sp04->SetParent(tsOption1);
    ed06 = new vcl::TEdit(this);
    ed06->SetName("ed06");
    ed06->SetParent(tsOption1);
  }
  void SetupProgram() override {
    TfrmBaseOpt::SetupProgram();
    AddOptions(2);
    SetDateControls("sp04,ed06");
  }
  bool BuildConditionTexts(Variant& texts, int count) override {
    if (!TfrmBaseOpt::BuildConditionTexts(texts, count)) return false;
    texts[1] = VarArrayOf({"Dates", "sp04"});
    texts[2] = VarArrayOf({"Day", "ed06"});
    return true;
  }
  bool BuildConditionValues(Variant& values, int count) override {
    if (!TfrmBaseOpt::BuildConditionValues(values, count)) return false;
    PackDateRange(sp04->edBegin()->GetText(), sp04->edFinal()->GetText(), 1, values);
    values[2] = NormaliseDate(ed06->GetText());
    return true;
  }
  kv::TSelectPanel* sp04;
  vcl::TEdit* ed06;
};

struct DatesForm : JobForm {
  DatesForm() { form.reset(); }
  void StartDates() {
    dates->HostObject = host.Object();
    dates->SetModuleFileName(host.ClientDir() + "/C_PKG/ZKPR42C.so");
    ASSERT_TRUE(dates->InitWithParams(VarArrayOf({"ADMIN", "01", "demo", 0, "x"})))
        << dates->MessageIds;
    dates->sp04->edBegin()->SetText(Day(2024, 1, 1));
    dates->sp04->edFinal()->SetText(Day(2024, 1, 31));
    dates->ed06->SetText(Day(2024, 1, 15));
  }
  AnsiString Day(int y, int m, int d) { return dates->CompanyDateText(vcl::EncodeDate(y, m, d)); }
  // The periodic page opened: conditions "Dates" (range) and "Day" (single).
  void OpenPeriodPage() {
    dates->btnPeriod->Click();
    ASSERT_EQ(dates->cbocondition->Items()->Count(), 2);
  }
  void Select(int index) {
    dates->cbocondition->SetItemIndex(index);
    dates->cboconditionChange(dates->cbocondition);
  }
  std::unique_ptr<TfrmDates, vcl::TFreeDeleter> dates{vcl::Create<TfrmDates>(nullptr)};
};

TEST_F(DatesForm, ThePeriodicPageListsTheDateConditionsUnchangedAtFirst) {
  StartDates();
  OpenPeriodPage();
  EXPECT_EQ(dates->cbocondition->Items()->Get(0), "Dates");
  EXPECT_EQ(dates->cbocondition->Items()->Get(1), "Day");
  EXPECT_TRUE(dates->gbDynamicFields->Enabled());
  EXPECT_TRUE(dates->pnSp->Visible());
  EXPECT_FALSE(dates->pnEdit->Visible());
  EXPECT_FALSE(dates->seDay_B1->Enabled());
  EXPECT_EQ(dates->DynamicDateEntries->Get(1), kv::MakeSingleEntry("ed06", {}, 'D'));

  ASSERT_TRUE(dates->BuildRequest()) << dates->MessageIds;
  const Variant& r = dates->Request;
  ASSERT_EQ(vcl::VarArrayHighBound(r, 1), 4);
  EXPECT_EQ(vcl::VarToStr(r[2][1][1]), "20240101") << "nothing checked: the dates stay";
  EXPECT_EQ(vcl::VarToStr(r[2][2]), "20240115");
  EXPECT_EQ(r[4][0].AsInteger(), 2);
  EXPECT_EQ(vcl::VarToStr(r[4][1]), kv::MakeRangeEntry("sp04", {}, {}, 'D') +
                                        "\x03"
                                        "1");
}

TEST_F(DatesForm, CheckedRowsMoveTheFirstRunsDatesAndASecondSubmissionRepeatsPositions) {
  StartDates();
  OpenPeriodPage();
  // The begin row checked with all offsets zero: the first run date itself.
  Select(0);
  dates->seDay1Enter(dates->spChangeDate_B);
  dates->spChangeDate_B->SetChecked(true);
  EXPECT_TRUE(dates->seDay_B1->Enabled());
  EXPECT_TRUE(dates->seDay_B2->Enabled());
  // The single date: one month back, its last day.
  Select(1);
  EXPECT_FALSE(dates->pnSp->Visible());
  EXPECT_TRUE(dates->pnEdit->Visible());
  dates->seDay1Enter(dates->seDay1);
  dates->edChangeDate->SetChecked(true);
  dates->seDay1->SetText("-1");
  dates->cboDay1->SetItemIndex(1);
  dates->cboDay1->OnChange(dates->cboDay1);
  dates->cboDay2->SetItemIndex(2);
  dates->cboDay2->OnChange(dates->cboDay2);
  EXPECT_FALSE(dates->seDay2->Enabled()) << "no days for the last day";
  EXPECT_EQ(dates->DynamicDateEntries->Get(1),
            kv::MakeSingleEntry("ed06", {true, "-1", "1", "2", "0"}, 'D'));
  // Going back to the range shows what was set there.
  Select(0);
  EXPECT_TRUE(dates->spChangeDate_B->Checked());
  EXPECT_FALSE(dates->spChangeDate_E->Checked());

  // Every day from Sunday 2024-06-02: the first run is that day.
  ASSERT_TRUE(dates->BuildRequest()) << dates->MessageIds;
  EXPECT_EQ(dates->FirstRunDate, "20240602");
  Variant r = dates->Request;
  EXPECT_EQ(vcl::VarToStr(r[2][1][1]), "20240602");
  EXPECT_EQ(vcl::VarToStr(r[2][1][2]), "20240131") << "the end row is not checked";
  EXPECT_EQ(vcl::VarToStr(r[2][2]), "20240531");
  EXPECT_EQ(kv::EntryPosition(vcl::VarToStr(r[4][2])), 2);

  // Sent again from the same form: positions repeated, the first one counts.
  ASSERT_TRUE(dates->BuildRequest());
  r = dates->Request;
  EXPECT_EQ(vcl::VarToStr(r[4][2]), kv::MakeSingleEntry("ed06", {true, "-1", "1", "2", "0"}, 'D') +
                                        "\x03"
                                        "2\x03"
                                        "2");
  EXPECT_EQ(vcl::VarToStr(r[2][2]), "20240531");
  // The runner moves the same entries to a later run.
  const Variant later = kv::ApplyDynamicDatesToRequest(r, "20240702");
  EXPECT_EQ(vcl::VarToStr(later[2][1][1]), "20240702");
  EXPECT_EQ(vcl::VarToStr(later[2][2]), "20240630");
}

TEST_F(DatesForm, AnHourlyJobLeavesItsCheckedDatesEmpty) {
  StartDates();
  OpenPeriodPage();
  Select(0);
  dates->spChangeDate_B->SetChecked(true);
  Select(1);
  dates->seDay1Enter(dates->seDay1);
  dates->edChangeDate->SetChecked(true);
  dates->seDay1->SetText("2");
  dates->rbEveryHour->SetChecked(true);
  ASSERT_TRUE(dates->BuildRequest()) << dates->MessageIds;
  EXPECT_EQ(dates->FirstRunDate, "");
  const Variant& r = dates->Request;
  EXPECT_EQ(vcl::VarToStr(r[2][1][1]), "");
  EXPECT_EQ(vcl::VarToStr(r[2][1][2]), "20240131");
  EXPECT_EQ(vcl::VarToStr(r[2][2]), "");
}

TEST_F(DatesForm, SpinsLeftWithoutANumberHoldZero) {
  StartDates();
  OpenPeriodPage();
  for (const char* text : {"", "x", "  "}) {
    dates->seDay_B2->SetText(text);
    dates->seDay_B1Exit(dates->seDay_B2);
    EXPECT_EQ(dates->seDay_B2->GetText(), "0") << text;
  }
  dates->seDay_B2->SetText("-12");
  dates->seDay_B1Exit(dates->seDay_B2);
  EXPECT_EQ(dates->seDay_B2->GetText(), "-12");
}

// ---- the scheme dialog ----

struct SchemeDialog : DatesForm {
  // Answers the next save dialog: `fill` sets it up, then OK; `cancelAfter` clicks Cancel
  // when the dialog is still open after OK.
  void Answer(const AnsiString& name, std::function<void(kv::TfrmGeneCondition&)> fill = {},
              bool cancelAfter = false) {
    user.Answer([name, fill, cancelAfter](vcl::TCustomForm& f) {
      auto& dialog = dynamic_cast<kv::TfrmGeneCondition&>(f);
      dialog.edConName->SetText(name);
      if (fill) fill(dialog);
      vcl::ClickControl(dialog.btnOk);
      if (cancelAfter && dialog.ModalResult() == 0) vcl::ClickControl(dialog.btnCancel);
    });
  }
  AnsiString Stored(const AnsiString& name) {
    if (!dates->ClientDataSet1->Locate("NCONDITION", Variant(name))) return "<none>";
    return dates->ClientDataSet1->FieldByName("VCONDITION")->AsString();
  }
};

TEST_F(SchemeDialog, OffsetsMoveTheSavedDatesAndTheSchemeReopensWithThem) {
  StartDates();
  dates->Show();
  Answer("moved", [](kv::TfrmGeneCondition& d) {
    ASSERT_EQ(d.cbodatecondition->Items()->Count(), 2);
    EXPECT_EQ(d.cbodatecondition->Items()->Get(1), "Day");
    // The range: begin one week back on its Sunday; the end stays.
    d.seSetDay1Enter(d.spDate_B);
    d.spDate_B->SetChecked(true);
    d.seSetDay_B1->SetText("-1");
    d.cboSetDay_B2->SetItemIndex(1);
    d.cboSetDay_B2->OnChange(d.cboSetDay_B2);
    // The single date: one month on, its last day.
    d.cbodatecondition->SetItemIndex(1);
    d.cbodateconditionChange(d.cbodatecondition);
    d.seSetDay1Enter(d.edSetDate);
    d.edSetDate->SetChecked(true);
    d.seSetDay1->SetText("1");
    d.cboSetDay1->SetItemIndex(1);
    d.cboSetDay1->OnChange(d.cboSetDay1);
    d.cboSetDay2->SetItemIndex(2);
    d.cboSetDay2->OnChange(d.cboSetDay2);
  });
  vcl::ClickControl(dates->btnInsert);
  EXPECT_EQ(user.UnansweredCount(), 0);
  ASSERT_NE(dates->SchemeItem("moved"), nullptr);
  const AnsiString stored = Stored("moved");
  EXPECT_NE(stored.find("sp_Range\x03"
                        "20231224\x03"
                        "20240131\r\n"),
            AnsiString::npos)
      << stored;
  EXPECT_NE(stored.find("20240229\r\n"), AnsiString::npos) << stored;

  dates->ed06->SetText("");
  dates->sp04->edBegin()->SetText("");
  dates->SchemeItem("moved")->SetSelected(true);
  vcl::ClickControl(dates->btnOpen);
  EXPECT_EQ(dates->ed06->GetText(), Day(2024, 2, 29));
  EXPECT_EQ(dates->sp04->edBegin()->GetText(), Day(2023, 12, 24));
  EXPECT_EQ(dates->sp04->edFinal()->GetText(), Day(2024, 1, 31));

  // Without offsets the next save keeps the dates as they are.
  Answer("plain");
  vcl::ClickControl(dates->btnInsert);
  EXPECT_NE(Stored("plain").find("20240229\r\n"), AnsiString::npos);
  EXPECT_EQ(dates->SchemeDateEntries->Get(1), kv::MakeSingleEntry("ed06", {}, 'D'));
}

TEST_F(SchemeDialog, AStoredNameIsReplacedOnlyWhenTheUserAgrees) {
  StartDates();
  dates->Show();
  Answer("A");
  vcl::ClickControl(dates->btnInsert);
  ASSERT_NE(Stored("A"), "<none>");

  // A blank name is refused and the dialog stays; Cancel then saves nothing.
  Answer("   ", {}, true);
  user.ClickButton("OK");
  vcl::ClickControl(dates->btnInsert);
  EXPECT_EQ(vcl::TrimRight(user.Shown().back().Message), vcl::DesignText(u8"方案名不可空白!"));

  // The same name: refused at the confirmation, the stored scheme keeps its dates.
  dates->ed06->SetText(Day(2024, 3, 1));
  Answer("A", {}, true);
  user.ClickButton("Cancel");
  vcl::ClickControl(dates->btnInsert);
  EXPECT_EQ(vcl::TrimRight(user.Shown().back().Message),
            vcl::DesignText(u8"此方案名已存在！是否将原来的方案替换为此方案?"));
  EXPECT_EQ(Stored("A").find("20240301"), AnsiString::npos);

  // Accepted: the scheme is replaced.
  Answer("A");
  user.ClickButton("OK");
  vcl::ClickControl(dates->btnInsert);
  EXPECT_NE(Stored("A").find("20240301"), AnsiString::npos) << Stored("A");
  EXPECT_EQ(dates->lstCondition->Items()->Count(), 1);
  EXPECT_EQ(user.UnansweredCount(), 0);
}

TEST_F(SchemeDialog, CancelGivesThreeEmptyTexts) {
  StartDates();
  user.Answer([](vcl::TCustomForm& f) {
    vcl::ClickControl(dynamic_cast<kv::TfrmGeneCondition&>(f).btnCancel);
  });
  const Variant answer = kv::ShowSaveSchemeDialog(dates->DateControls, dates.get(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vcl::VarToStr(answer[i]), "");
}

}  // namespace
