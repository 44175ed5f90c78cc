// The option form's periodic page: its controls, the cycle-style and range choices with the
// required controls they bring, the corrections made when a field is left, the first run
// shown on the system page, and the schedule record sent with a periodic job.
#include <algorithm>

#include "jobs/BaseOpt.h"
#include "lib/DynamicDates.h"
#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TStringList.h"

namespace kv {

using vcl::AnsiString;
using vcl::DesignText;
using vcl::TWinControl;

namespace {

// The end date of the cycle range lies before its start date.
class EEndBeforeStart : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  // ScheduleRecord throws this type so that AppendSchedule can catch it ahead of vcl::Exception
  // and show the range message instead of the generic one.
  VCL_EXCEPTION_CLASS_BODY(EEndBeforeStart, vcl::Exception)
};

// BuildCycleStyle sends the weekday combos' ItemIndex, so a position in this array is the value
// stored in the record, with 0 for the first entry.
const char8_t* const kWeekdays[] = {u8"星期日", u8"星期一", u8"星期二", u8"星期三",
                                    u8"星期四", u8"星期五", u8"星期六"};
// cbo1Month_M2 lists these five, and its index, 0 to 4, goes into the monthly record.
const char8_t* const kOrdinals[] = {u8"第 1 个", u8"第 2 个", u8"第 3 个", u8"第 4 个", u8"最后"};

// The text is trimmed first, so " 5 " gives true with 5. An empty text, "0" or text that is no
// integer gives false, and a negative number counts as non-zero.
bool IsNonZeroInteger(const AnsiString& text, int& value) {
  return vcl::TryStrToInt(vcl::Trim(text), value) && value != 0;
}

}  // namespace

void TfrmBaseOpt::BuildPeriodPage() {
  // Each helper creates its control with the form as owner, parents and places it, and returns it
  // so the caller can keep it in a field; a label given a null name stays unnamed.
  auto label = [this](TWinControl* parent, const char* name, const char8_t* caption, int left,
                      int top) {
    auto* l = new vcl::TLabel(this);
    if (name) l->SetName(name);
    l->SetParent(parent);
    l->SetCaption(DesignText(caption));
    l->SetLeft(left);
    l->SetTop(top);
    return l;
  };
  auto radio = [this](TWinControl* parent, const char* name, const char8_t* caption, int left,
                      int top, int width) {
    auto* r = new TKvRadioButton(this);
    r->SetName(name);
    r->SetParent(parent);
    r->SetCaption(DesignText(caption));
    r->SetBounds(left, top, width, 17);
    return r;
  };
  auto spin = [this](TWinControl* parent, const char* name, int left, int top, int min, int max,
                     int length) {
    auto* s = new TKvSpinEdit(this);
    s->SetName(name);
    s->SetParent(parent);
    s->SetBounds(left, top, 45, 21);
    s->SetMinValue(min);
    s->SetMaxValue(max);
    s->SetMaxLength(length);
    // A spin starts out showing its minimum, so the hour and minute start at 0 and the counts at
    // 1.
    s->SetText(vcl::IntToStr(min));
    return s;
  };
  auto combo = [this](TWinControl* parent, const char* name, int left, int top, int width,
                      std::initializer_list<const char8_t*> items) {
    auto* c = new vcl::TComboBox(this);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, 21);
    // The drop-down list style allows only listed items, and selecting item 0 makes each combo
    // start on its first entry.
    c->SetStyle(vcl::TComboBoxStyle::csDropDownList);
    for (const char8_t* item : items) c->Items()->Add(DesignText(item));
    c->SetItemIndex(0);
    return c;
  };
  auto panel = [this](TWinControl* parent, const char* name, int left, int top, int width,
                      int height) {
    auto* p = new vcl::TPanel(this);
    p->SetName(name);
    p->SetParent(parent);
    p->SetCaption("");
    p->SetBevelOuter(vcl::TBevelCut::bvNone);
    p->SetBounds(left, top, width, height);
    return p;
  };
  auto dateEdit = [this](TWinControl* parent, const char* name, const char* buttonName, int left,
                         int top, TF2Button*& button) {
    auto* e = new vcl::TMaskEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(left, top, 85, 21);
    e->SetHint(DesignText(u8"[F2]日期快手"));
    e->SetShowHint(true);
    button = new TF2Button(this);
    button->SetName(buttonName);
    button->SetParent(parent);
    button->SetHint(DesignText(u8"日期快手"));
    button->SetShowHint(true);
    button->SetGlyphIndex(9);
    // The F2 button is tied to its edit and handed back through button, so the caller keeps both
    // controls.
    button->SetF2Control(e);
    return e;
  };

  tsPeriodOption = new vcl::TTabSheet(this);
  tsPeriodOption->SetName("tsPeriodOption");
  tsPeriodOption->SetPageControl(pgOption);
  tsPeriodOption->SetCaption(DesignText(u8"周期性设置"));
  // The tab stays hidden until btnPeriodClick turns periodic mode on.
  tsPeriodOption->SetTabVisible(false);

  lblPeriod1 = label(tsPeriodOption, "lblPeriod1", u8"运行时间", 16, 14);
  sePeriodHour = spin(tsPeriodOption, "sePeriodHour", 76, 10, 0, 23, 2);
  lblPeriod2 = label(tsPeriodOption, "lblPeriod2", u8"时", 124, 14);
  sePeriodMin = spin(tsPeriodOption, "sePeriodMin", 142, 10, 0, 59, 2);
  lblPeriod3 = label(tsPeriodOption, "lblPeriod3", u8"分", 190, 14);

  gbCycleStyle = new vcl::TGroupBox(this);
  gbCycleStyle->SetName("gbCycleStyle");
  gbCycleStyle->SetParent(tsPeriodOption);
  gbCycleStyle->SetCaption(DesignText(u8"循环模式"));
  gbCycleStyle->SetBounds(8, 38, 510, 100);
  rdoEveryday = radio(gbCycleStyle, "rdoEveryday", u8"每天", 8, 16, 90);
  rdoEveryWeek = radio(gbCycleStyle, "rdoEveryWeek", u8"每周", 8, 36, 90);
  rdoEveryMonth = radio(gbCycleStyle, "rdoEveryMonth", u8"每月", 8, 56, 90);
  rbEveryHour = radio(gbCycleStyle, "rbEveryHour", u8"每小时", 8, 76, 90);
  rdoEveryday->SetChecked(true);

  // pnDay, pnWeek and pnMonth share one place and overlap, and ShowCyclePanel leaves only the
  // chosen one visible. btnPeriodClick moves the three back to 110, 13 when the page is stale.
  pnDay = panel(gbCycleStyle, "pnDay", 110, 13, 390, 56);
  label(pnDay, nullptr, u8"每", 4, 8);
  meDay = spin(pnDay, "meDay", 24, 4, 1, 999, 3);
  label(pnDay, nullptr, u8"天", 74, 8);
  pnWeek = panel(gbCycleStyle, "pnWeek", 110, 13, 390, 56);
  label(pnWeek, nullptr, u8" 重复于每", 4, 8);
  meWeek = spin(pnWeek, "meWeek", 64, 4, 1, 99, 2);
  label(pnWeek, nullptr, u8"周的", 114, 8);
  cboDayofWeek = combo(pnWeek, "cboDayofWeek", 142, 4, 80,
                       {kWeekdays[0], kWeekdays[1], kWeekdays[2], kWeekdays[3], kWeekdays[4],
                        kWeekdays[5], kWeekdays[6]});
  pnMonth = panel(gbCycleStyle, "pnMonth", 110, 13, 390, 56);
  rdomonth_1 = radio(pnMonth, "rdomonth_1", u8"每", 4, 4, 40);
  meMonth_M1 = spin(pnMonth, "meMonth_M1", 46, 2, 1, 99, 2);
  label(pnMonth, nullptr, u8"个月的", 96, 6);
  meMonth_D = spin(pnMonth, "meMonth_D", 140, 2, 1, 31, 2);
  label(pnMonth, nullptr, u8"日", 190, 6);
  rdomonth_2 = radio(pnMonth, "rdomonth_2", u8"每", 4, 30, 40);
  meMonth_M2 = spin(pnMonth, "meMonth_M2", 46, 28, 1, 99, 2);
  label(pnMonth, nullptr, u8"个月的", 96, 32);
  cbo1Month_M2 = combo(pnMonth, "cbo1Month_M2", 140, 28, 70,
                       {kOrdinals[0], kOrdinals[1], kOrdinals[2], kOrdinals[3], kOrdinals[4]});
  cbo2Month_M2 = combo(pnMonth, "cbo2Month_M2", 214, 28, 80,
                       {kWeekdays[0], kWeekdays[1], kWeekdays[2], kWeekdays[3], kWeekdays[4],
                        kWeekdays[5], kWeekdays[6]});
  rdomonth_1->SetChecked(true);
  pnEveryHour = panel(gbCycleStyle, "pnEveryHour", 103, 70, 300, 24);
  label(pnEveryHour, nullptr, u8"每隔", 4, 4);
  // This is a plain edit rather than a spin, so the hourly interval can hold a fraction such as
  // 1.5; edEveryHourKeyPress and edEveryHourExit keep it a positive number.
  edEveryHour = new vcl::TEdit(this);
  edEveryHour->SetName("edEveryHour");
  edEveryHour->SetParent(pnEveryHour);
  edEveryHour->SetBounds(34, 0, 50, 21);
  edEveryHour->SetMaxLength(6);
  edEveryHour->SetText("1");
  label(pnEveryHour, nullptr, u8"小时处理一次数据", 90, 4);
  // Matches rdoEveryday, which is checked above.
  ShowCyclePanel(pnDay);

  gbCycleRang = new vcl::TGroupBox(this);
  gbCycleRang->SetName("gbCycleRang");
  gbCycleRang->SetParent(tsPeriodOption);
  gbCycleRang->SetCaption(DesignText(u8"循环范围"));
  gbCycleRang->SetBounds(8, 144, 510, 82);
  lblPeriod11 = label(gbCycleRang, "lblPeriod11", u8"开始日期", 8, 20);
  meStartDate = dateEdit(gbCycleRang, "meStartDate", "btnStartDate", 64, 16, btnStartDate);
  rbCycleRang_1 = radio(gbCycleRang, "rbCycleRang_1", u8"没有退出日期", 200, 12, 120);
  rbCycleRang_2 = radio(gbCycleRang, "rbCycleRang_2", u8"在反复", 200, 34, 66);
  meCycleRang_2 = spin(gbCycleRang, "meCycleRang_2", 270, 32, 1, 999, 3);
  lblPeriod12 = label(gbCycleRang, "lblPeriod12", u8"次后退出", 320, 36);
  rbCycleRang_3 = radio(gbCycleRang, "rbCycleRang_3", u8"退出日期", 200, 56, 80);
  meEndDate = dateEdit(gbCycleRang, "meEndDate", "btnEndDate", 284, 54, btnEndDate);
  rbCycleRang_1->SetChecked(true);

  gbDynamicFields = new vcl::TGroupBox(this);
  gbDynamicFields->SetName("gbDynamicFields");
  gbDynamicFields->SetParent(tsPeriodOption);
  gbDynamicFields->SetCaption(DesignText(u8"变动字段"));
  gbDynamicFields->SetBounds(8, 232, 510, 120);
  // BuildDynamicFields places its rows in gbDynamicFields, so the group box must exist first.
  BuildDynamicFields();

  // The handlers last: the start values above run none of them.
  tsPeriodOption->OnShow = vcl::MethodOf<&TfrmBaseOpt::tsPeriodOptionShow>(this);
  rdoEveryday->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdoEverydayClick>(this);
  rdoEveryWeek->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdoEveryWeekClick>(this);
  rdoEveryMonth->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdoEveryMonthClick>(this);
  rbEveryHour->OnClick = vcl::MethodOf<&TfrmBaseOpt::rbEveryHourClick>(this);
  rdomonth_1->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdomonth_1Click>(this);
  rdomonth_2->OnClick = vcl::MethodOf<&TfrmBaseOpt::rdomonth_2Click>(this);
  rbCycleRang_1->OnClick = vcl::MethodOf<&TfrmBaseOpt::rbCycleRang_1Click>(this);
  rbCycleRang_2->OnClick = vcl::MethodOf<&TfrmBaseOpt::rbCycleRang_2Click>(this);
  rbCycleRang_3->OnClick = vcl::MethodOf<&TfrmBaseOpt::rbCycleRang_3Click>(this);
  meCycleRang_2->OnChange = vcl::MethodOf<&TfrmBaseOpt::meCycleRang_2Change>(this);
  meEndDate->OnChange = vcl::MethodOf<&TfrmBaseOpt::meEndDateChange>(this);
  meEndDate->OnExit = vcl::MethodOf<&TfrmBaseOpt::meEndDateExit>(this);
  // The five counts share meDayExit. The day of month has its own exit handler because of its
  // upper limit of 31, and the minute spin shares the hour's exit handler.
  for (TKvSpinEdit* count : {meDay, meWeek, meMonth_M1, meMonth_M2, meCycleRang_2})
    count->OnExit = vcl::MethodOf<&TfrmBaseOpt::meDayExit>(this);
  meMonth_D->OnExit = vcl::MethodOf<&TfrmBaseOpt::meMonth_DExit>(this);
  sePeriodHour->OnExit = vcl::MethodOf<&TfrmBaseOpt::sePeriodHourExit>(this);
  sePeriodMin->OnExit = vcl::MethodOf<&TfrmBaseOpt::sePeriodHourExit>(this);
  edEveryHour->OnKeyPress = vcl::MethodOf<&TfrmBaseOpt::edEveryHourKeyPress>(this);
  edEveryHour->OnExit = vcl::MethodOf<&TfrmBaseOpt::edEveryHourExit>(this);
}

// ---------------------------------------------------------------------------------------
// Periodic mode and the page

void TfrmBaseOpt::btnPeriodClick(vcl::TObject*) {
  // Moving focus off the current field first lets that field's exit handler run before the mode
  // changes.
  try {
    if (Panel1->CanFocus()) Panel1->SetFocus();
    const bool down = PeriodicMode();
    tsPeriodOption->SetTabVisible(down);
    if (down) {
      // On the first opening after the page went stale, the form's required controls are recorded
      // before the page adds its own, and RefreshPeriodRequired merges this record back in each
      // time. This must run before PreparePeriodPage, which clears PeriodPageStale.
      if (PeriodPageStale) {
        RequiredAtPeriodOpen = RequiredControls;
        for (vcl::TPanel* p : {pnDay, pnWeek, pnMonth}) {
          p->SetLeft(110);
          p->SetTop(13);
        }
      }
      PreparePeriodPage();
      pgOption->SetActivePage(tsPeriodOption);
      grpGenTime->SetEnabled(false);
      // Calling the handler directly covers a radio that is already checked, whose state the else
      // branch would not change.
      if (rdoExceptTime->Checked())
        rdoExceptTimeClick(rdoExceptTime);
      else
        rdoExceptTime->SetChecked(true);
      // The system page's date starts as the start date; pgOptionChange later replaces it with the
      // first run.
      edDate->SetText(meStartDate->GetText());
      RefreshRequired({&CycleRequired, &RangeRequired, &AtTimeRequired});
    } else {
      pgOption->SetActivePageIndex(0);
      grpGenTime->SetEnabled(true);
      if (rdoQueue->Checked())
        rdoQueueClick(rdoQueue);
      else
        rdoQueue->SetChecked(true);
      // Leaving periodic mode keeps only the at-time requirements and drops the cycle and range
      // lists.
      RefreshRequired({&AtTimeRequired});
    }
  } catch (const vcl::Exception&) {
    // Switching the mode never fails the form; what was done stays done.
  }
}

// Runs each time periodic mode is turned on. On a stale page it resets the cycle choices and
// rebuilds the date entries; otherwise it re-runs the handlers of the checked choices. In both
// cases the start date becomes today's date, and CycleRequired is first reset to the daily set.
void TfrmBaseOpt::PreparePeriodPage() {
  try {
    DynamicDates.Touched = false;
    // The bounds never drop below 1..0, and texts are built only when there are options: with
    // OptionCount 5 and OwnOptionCount 2, the array spans 1..5 and BuildConditionTexts is asked
    // for 3.
    Variant texts = vcl::VarArrayCreate({1, std::max(OptionCount, 0)}, vcl::varVariant);
    if (OptionCount > 0) BuildConditionTexts(texts, OptionCount - OwnOptionCount);
    if (PeriodPageStale) {
      for (vcl::TComboBox* c : {cboDayofWeek, cbo1Month_M2, cbo2Month_M2}) c->SetItemIndex(0);
      for (TKvSpinEdit* s : {meDay, meWeek, meMonth_M1, meMonth_D, meMonth_M2}) s->SetText("1");
      BuildDynamicDateEntries(texts);
    }
    meStartDate->SetText(CompanyDateText(vcl::Date()));
    CycleRequired = "meDay,meStartDate";
    if (!PeriodPageStale) {
      // Shows the current condition's dates in the rows again; when no condition is chosen, the
      // rows stay as they are.
      if (cbocondition->ItemIndex() >= 0) cboconditionChange(cbocondition);
      // The required controls follow the visible choice again.
      if (rdoEveryday->Checked()) rdoEverydayClick(rdoEveryday);
      if (rdoEveryWeek->Checked()) rdoEveryWeekClick(rdoEveryWeek);
      if (rdoEveryMonth->Checked()) {
        rdoEveryMonthClick(rdoEveryMonth);
        if (rdomonth_1->Checked()) rdomonth_1Click(rdomonth_1);
        if (rdomonth_2->Checked()) rdomonth_2Click(rdomonth_2);
      }
      if (rbEveryHour->Checked()) rbEveryHourClick(rbEveryHour);
    }
    // This is reached only on success, so an exception leaves the page stale and the next opening
    // rebuilds it.
    PeriodPageStale = false;
  } catch (const vcl::Exception&) {
    // The page stays usable as it is, on its first date condition.
    if (cbocondition->Items()->Count() > 0 && cbocondition->ItemIndex() < 0) {
      cbocondition->SetItemIndex(0);
      cboconditionChange(cbocondition);
    }
  }
}

// Grows the form to at least 538 by 424 and never shrinks it: a 500 by 450 form becomes 538 by
// 450.
void TfrmBaseOpt::tsPeriodOptionShow(vcl::TObject*) {
  SetBounds(Left(), Top(), std::max(Width(), 538), std::max(Height(), 424));
}

// The inherited handler runs first in every mode; the system page's date and time are overwritten
// only in periodic mode.
void TfrmBaseOpt::pgOptionChange(vcl::TObject* sender) {
  if (inheritedPageChange_) inheritedPageChange_(sender);
  if (!PeriodicMode()) return;
  // The system page shows when the first run will be.
  try {
    BuildCycleStyle();
    // Element 0 of CycleStyle is the cycle kind. An hourly job starts now, so the current date,
    // hour and minute are shown.
    const bool hourly = CycleStyle.IsArray() && CycleStyle[0].AsInteger() == ck_Hours;
    if (hourly) {
      const vcl::TDateTime now = vcl::Now();
      edDate->SetText(CompanyDateText(now));
      edHour->SetText(vcl::FormatDateTime("hh", now));
      edMin->SetText(vcl::FormatDateTime("nn", now));
      return;
    }
    // Otherwise the first run is computed from the start date and the cycle, and its time is the
    // page's run hour and minute.
    const AnsiString first = ComputeFirstRun(ReadCompanyDate(meStartDate->GetText()), CycleStyle);
    edDate->SetText(CompanyDateText(YYYYMMDDToDate(first)));
    edHour->SetText(sePeriodHour->GetText());
    edMin->SetText(sePeriodMin->GetText());
  } catch (const vcl::Exception&) {
    // A start date that cannot be read shows nothing new; submitting reports it.
  }
}

// When the argument is one of the four panels, exactly that one is visible; a null or other panel
// hides all four.
void TfrmBaseOpt::ShowCyclePanel(vcl::TPanel* panel) {
  for (vcl::TPanel* p : {pnDay, pnWeek, pnMonth, pnEveryHour}) p->SetVisible(p == panel);
}

// ---------------------------------------------------------------------------------------
// Cycle style and range

void TfrmBaseOpt::RefreshPeriodRequired() {
  // Passes the four lists kept in fields: the requirements recorded at opening, the cycle choice,
  // the range choice and the at-time part. Each handler below first replaces its own list and then
  // calls this.
  RefreshRequired({&RequiredAtPeriodOpen, &CycleRequired, &RangeRequired, &AtTimeRequired});
}

void TfrmBaseOpt::rdoEverydayClick(vcl::TObject*) {
  ShowCyclePanel(pnDay);
  // Every cycle list names the start date as well as the controls of the chosen cycle.
  CycleRequired = "meDay,meStartDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rdoEveryWeekClick(vcl::TObject*) {
  ShowCyclePanel(pnWeek);
  CycleRequired = "meWeek,meStartDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rdoEveryMonthClick(vcl::TObject*) {
  ShowCyclePanel(pnMonth);
  // The list follows the monthly sub-option: the weekday form needs only its month count, while
  // the day form also needs the day.
  CycleRequired =
      rdomonth_2->Checked() ? "meMonth_M2,meStartDate" : "meMonth_M1,meMonth_D,meStartDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rbEveryHourClick(vcl::TObject*) {
  ShowCyclePanel(pnEveryHour);
  CycleRequired = "edEveryHour,meStartDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rdomonth_1Click(vcl::TObject*) {
  CycleRequired = "meMonth_M1,meMonth_D,meStartDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rdomonth_2Click(vcl::TObject*) {
  CycleRequired = "meMonth_M2,meStartDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rbCycleRang_1Click(vcl::TObject*) {
  // With no end, no range control is required.
  RangeRequired.clear();
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rbCycleRang_2Click(vcl::TObject*) {
  RangeRequired = "meCycleRang_2";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::rbCycleRang_3Click(vcl::TObject*) {
  RangeRequired = "meEndDate";
  RefreshPeriodRequired();
}

void TfrmBaseOpt::meCycleRang_2Change(vcl::TObject*) {
  // Editing the repeat count or the end date selects the range option that field belongs to.
  rbCycleRang_2->SetChecked(true);
}

void TfrmBaseOpt::meEndDateChange(vcl::TObject*) {
  rbCycleRang_3->SetChecked(true);
}

// ---------------------------------------------------------------------------------------
// Corrections on leaving a field

void TfrmBaseOpt::meEndDateExit(vcl::TObject*) {
  // The check applies only while the end-date option is on; otherwise any earlier failure is
  // cleared.
  if (!rbCycleRang_3->Checked()) {
    ValidationFailed = false;
    return;
  }
  AnsiString start, end;
  // When a date cannot be read, ValidationFailed keeps its previous value.
  try {
    start = ReadCompanyDate(meStartDate->GetText());
    end = ReadCompanyDate(meEndDate->GetText());
  } catch (const vcl::Exception&) {
    // A date that is no date is the date check's to report.
    return;
  }
  // An empty start or end never fails here. The dates are compared as strings, which follows date
  // order only when ReadCompanyDate returns a fixed-width, year-first text.
  ValidationFailed = !start.empty() && !end.empty() && end < start;
  if (!ValidationFailed) return;
  // The message takes the end-date option's caption and the start-date label's caption;
  // AppendSchedule shows the same message for EEndBeforeStart.
  ShowMessageId("E;100082;" + rbCycleRang_3->Caption() + ";" + lblPeriod11->Caption());
  if (meEndDate->CanFocus()) meEndDate->SetFocus();
}

// Used by the count spins: a text that is not a non-zero integer, such as "", "0" or "x", becomes
// 1. A sender that is not an edit is ignored.
void TfrmBaseOpt::meDayExit(vcl::TObject* sender) {
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(sender);
  int n = 0;
  if (edit && !IsNonZeroInteger(edit->GetText(), n)) edit->SetText("1");
}

// Same rule as meDayExit, with an upper cap added: "0" becomes 1 and "45" becomes 31.
void TfrmBaseOpt::meMonth_DExit(vcl::TObject*) {
  int n = 0;
  if (!IsNonZeroInteger(meMonth_D->GetText(), n))
    meMonth_D->SetText("1");
  else if (n >= 32)
    meMonth_D->SetText("31");
}

// Here the fallback is 0: empty or unreadable text becomes "0", and "0" is written back as itself.
void TfrmBaseOpt::sePeriodHourExit(vcl::TObject* sender) {
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(sender);
  int n = 0;
  if (edit && !IsNonZeroInteger(edit->GetText(), n)) edit->SetText("0");
}

// Lets through digits, backspace and a single point that follows at least one character. After "1"
// a point is accepted; after "" or "1.5" it is dropped by setting key to 0.
void TfrmBaseOpt::edEveryHourKeyPress(vcl::TObject*, char& key) {
  const AnsiString text = edEveryHour->GetText();
  const bool point = key == '.' && !text.empty() && text.find('.') == AnsiString::npos;
  if (!(key >= '0' && key <= '9') && key != '\b' && !point) key = 0;
}

void TfrmBaseOpt::edEveryHourExit(vcl::TObject*) {
  // Any text that reads as zero, as negative or as no number becomes 1, while "0.5" stays.
  if (StrToFloatDef(edEveryHour->GetText(), 0) <= 0) edEveryHour->SetText("1");
}

// Applies every correction that leaving a field would make, all at once: to the counts, the day of
// month, the hour and minute, and the hourly interval.
void TfrmBaseOpt::CorrectPeriodFields() {
  // The spins first put a typed number back within their limits, as leaving them does.
  for (TKvSpinEdit* count : {meDay, meWeek, meMonth_M1, meMonth_M2, meCycleRang_2}) {
    count->SetValue(count->Value());
    meDayExit(count);
  }
  meMonth_D->SetValue(meMonth_D->Value());
  meMonth_DExit(meMonth_D);
  for (TKvSpinEdit* time : {sePeriodHour, sePeriodMin}) {
    time->SetValue(time->Value());
    sePeriodHourExit(time);
  }
  edEveryHourExit(edEveryHour);
}

// ---------------------------------------------------------------------------------------
// Cycle style and schedule record

void TfrmBaseOpt::BuildCycleStyle() {
  try {
    Variant style;
    if (rdoEveryday->Checked()) {
      style = vcl::VarArrayOf({ck_Days, meDay->GetText()});
    } else if (rdoEveryWeek->Checked()) {
      // Every 2 weeks on the third listed weekday gives {ck_Weeks, {"2", 2}}.
      style = vcl::VarArrayOf(
          {ck_Weeks, vcl::VarArrayOf({meWeek->GetText(), cboDayofWeek->ItemIndex()})});
    } else if (rdoEveryMonth->Checked()) {
      style =
          rdomonth_2->Checked()
              ? vcl::VarArrayOf({ck_Months, vcl::VarArrayOf({1, meMonth_M2->GetText(),
                                                             cbo1Month_M2->ItemIndex(),
                                                             cbo2Month_M2->ItemIndex()})})
              : vcl::VarArrayOf(
                    {ck_Months, vcl::VarArrayOf({0, meMonth_M1->GetText(), meMonth_D->GetText()})});
    } else if (rbEveryHour->Checked()) {
      style = vcl::VarArrayOf({ck_Hours, vcl::StrToFloat(vcl::Trim(edEveryHour->GetText()))});
    }
    if (style.IsArray()) CycleStyle = style;
  } catch (const vcl::Exception&) {
    // The previous record stays.
  }
}

// Builds {"Y", run time, CycleStyle, range}. CycleStyle is taken as last built, so BuildCycleStyle
// must run first for the record to match the page. The range is {start, 0} with no end, {start, 1,
// count} for a number of runs, or {start, 2, end} for an end date.
Variant TfrmBaseOpt::ScheduleRecord() {
  const AnsiString start = ReadCompanyDate(meStartDate->GetText());
  // A missing start date, or a missing end date when one is chosen, throws EConvertError; an end
  // before the start throws EEndBeforeStart.
  if (start.empty()) throw vcl::EConvertError("no start date");
  Variant range;
  if (rbCycleRang_2->Checked()) {
    range = vcl::VarArrayOf({start, 1, meCycleRang_2->GetText()});
  } else if (rbCycleRang_3->Checked()) {
    const AnsiString end = ReadCompanyDate(meEndDate->GetText());
    if (end.empty()) throw vcl::EConvertError("no end date");
    if (end < start) throw EEndBeforeStart("end before start");
    range = vcl::VarArrayOf({start, 2, end});
  } else {
    range = vcl::VarArrayOf({start, 0});
  }
  // Hour 7 and minute 5 give "07:05".
  const AnsiString runTime =
      vcl::Format("%.2d:%.2d", {sePeriodHour->Value(), sePeriodMin->Value()});
  return vcl::VarArrayOf({"Y", runTime, CycleStyle, range});
}

// Replaces Request with its first two elements, the values with the dynamic dates applied, the
// schedule and the dynamic date list. Request is assigned last, so it changes only when every step
// succeeds; on any failure a message is shown and false is returned.
bool TfrmBaseOpt::AppendSchedule() {
  try {
    const Variant schedule = ScheduleRecord();
    const Variant& r = Request.Deref();
    const int low = vcl::VarArrayLowBound(r, 1);
    // The entries get the positions of their conditions; the first run's dates follow them.
    vcl::TStringList none;
    // When no entry list was made, an empty list is passed.
    const Variant dynamicDates =
        DynamicDateList(DynamicDateEntries ? *DynamicDateEntries : none, r[low + 1]);
    const Variant values = ApplyDynamicDates(r[low + 2], schedule, dynamicDates, FirstRunDate);
    Request = vcl::VarArrayOf({r[low], r[low + 1], values, schedule, dynamicDates});
    return true;
  } catch (const EEndBeforeStart&) {
    // This handler must stay above the vcl::Exception one, which would otherwise catch
    // EEndBeforeStart as well.
    ShowMessageId("E;100082;" + rbCycleRang_3->Caption() + ";" + lblPeriod11->Caption());
    if (meEndDate->CanFocus()) meEndDate->SetFocus();
  } catch (const vcl::Exception&) {
    ShowMessageId("E;000005;" + GetMessageText("I", "000009") + ";" +
                  GetMessageText("I", "000010"));
  }
  return false;
}

}  // namespace kv
