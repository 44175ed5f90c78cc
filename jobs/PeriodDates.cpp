// The option form's relative date conditions on the periodic page (group "变动字段"): one
// entry per date condition, edited in the group's rows and sent with a periodic job so that
// every run moves the dates with it.
#include "jobs/BaseOpt.h"
#include "jobs/DateOffsetRows.h"
#include "jobs/GeneConditionCF.h"
#include "lib/LibStrs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TStringList.h"

namespace kv {

using vcl::AnsiString;

namespace {

// The framework's own date fields close the date-control list.
constexpr int kFrameworkDateFields = 4;

}  // namespace

void TfrmBaseOpt::BuildDynamicFields() {
  DynamicDateEntries = std::make_unique<vcl::TStringList>();
  // DynamicDates only holds the raw pointer, while the form keeps the list in DynamicDateEntries,
  // which AppendSchedule reads; the list must outlive every use of DynamicDates.
  DynamicDates.Entries = DynamicDateEntries.get();
  DynamicDates.Build(this, gbDynamicFields,
                     {"cbocondition",
                      {"edChangeDate", "seDay1", "cboDay1", "cboDay2", "seDay2"},
                      {"spChangeDate_B", "seDay_B1", "cboDay_B1", "cboDay_B2", "seDay_B2"},
                      {"spChangeDate_E", "seDay_E1", "cboDay_E1", "cboDay_E2", "seDay_E2"},
                      u8"变动日期",
                      u8"变动起始日期",
                      u8"变动截止日期"});
  // The form's own fields are pointed at the controls Build made, so the rest of the form reaches
  // the single-date, range-start and range-end rows by these names.
  cbocondition = DynamicDates.Conditions;
  pnEdit = DynamicDates.pnEdit;
  pnSp = DynamicDates.pnSp;
  const TOffsetRow &single = DynamicDates.Single, &begin = DynamicDates.Begin,
                   &end = DynamicDates.End;
  edChangeDate = single.Box, seDay1 = single.Count, cboDay1 = single.Unit;
  cboDay2 = single.Mode, seDay2 = single.Days;
  spChangeDate_B = begin.Box, seDay_B1 = begin.Count, cboDay_B1 = begin.Unit;
  cboDay_B2 = begin.Mode, seDay_B2 = begin.Days;
  spChangeDate_E = end.Box, seDay_E1 = end.Count, cboDay_E1 = end.Unit;
  cboDay_E2 = end.Mode, seDay_E2 = end.Days;

  cbocondition->OnChange = vcl::MethodOf<&TfrmBaseOpt::cboconditionChange>(this);
  edChangeDate->OnClick = vcl::MethodOf<&TfrmBaseOpt::edChangeDateClick>(this);
  spChangeDate_B->OnClick = vcl::MethodOf<&TfrmBaseOpt::spChangeDate_BClick>(this);
  spChangeDate_E->OnClick = vcl::MethodOf<&TfrmBaseOpt::spChangeDate_EClick>(this);
  cboDay2->OnChange = vcl::MethodOf<&TfrmBaseOpt::cboDay2Change>(this);
  cboDay_B2->OnChange = vcl::MethodOf<&TfrmBaseOpt::cboDay_B2Change>(this);
  cboDay_E2->OnChange = vcl::MethodOf<&TfrmBaseOpt::cboDay_E2Change>(this);
  // Each of the three rows gets the same change, enter and exit handlers. Box clicks and mode
  // combos have one handler per row, but each passes the sender on, so DynamicDates can tell which
  // row it came from.
  for (const TOffsetRow* row : {&single, &begin, &end}) {
    row->Count->OnChange = vcl::MethodOf<&TfrmBaseOpt::seDay1Change>(this);
    row->Unit->OnChange = vcl::MethodOf<&TfrmBaseOpt::seDay1Change>(this);
    row->Days->OnChange = vcl::MethodOf<&TfrmBaseOpt::seDay1Change>(this);
    for (vcl::TWinControl* c : std::initializer_list<vcl::TWinControl*>{
             row->Box, row->Count, row->Unit, row->Mode, row->Days})
      c->OnEnter = vcl::MethodOf<&TfrmBaseOpt::seDay1Enter>(this);
    row->Count->OnExit = vcl::MethodOf<&TfrmBaseOpt::seDay_B1Exit>(this);
    row->Days->OnExit = vcl::MethodOf<&TfrmBaseOpt::seDay_B1Exit>(this);
  }
}

// PreparePeriodPage calls this only while the page is stale. A select panel gives one range entry.
// An edit gives one single entry for each condition text that names it, so an edit named by two
// conditions yields two entries and one named by none yields none.
void TfrmBaseOpt::BuildDynamicDateEntries(const Variant& texts) {
  DynamicDates.Reset();
  // Only the first OptionCount - OwnOptionCount texts are filled: with 7 options of which 3 are
  // own, j runs from 1 to 4, and when own is 0 or less nothing is scanned.
  const int own = OptionCount - OwnOptionCount;
  for (const AnsiString& name : DateConditionNames(DateControls, kFrameworkDateFields)) {
    vcl::TComponent* control = FindComponent(name);
    // A name with no component, or one of another class, matches neither cast and adds nothing.
    if (dynamic_cast<TSelectPanel*>(control)) {
      DynamicDates.AddRange(DateConditionCaption(texts, control), name, 'D');
    } else if (dynamic_cast<vcl::TCustomEdit*>(control)) {
      // One entry per condition text naming the edit.
      for (int j = 1; j <= own; ++j) {
        const Variant& item = texts[j].Deref();
        // Element 0 of a condition text is its caption and element 1 the name of its control; the
        // name is compared without regard to case.
        if (item.IsArray() && vcl::SameText(vcl::VarToStr(item[1]), name))
          DynamicDates.AddSingle(vcl::VarToStr(item[0]), name, 'D');
      }
    }
  }
  DynamicDates.Finish();
}

void TfrmBaseOpt::StoreDynamicDate() {
  DynamicDates.Store();
}

// Loads the chosen condition into the rows and stores it back at once; PreparePeriodPage also
// calls this to show the current condition again.
void TfrmBaseOpt::cboconditionChange(vcl::TObject*) {
  try {
    DynamicDates.Load();
    StoreDynamicDate();
  } catch (const vcl::Exception&) {
    // The rows keep what they show.
  }
}

void TfrmBaseOpt::edChangeDateClick(vcl::TObject* sender) {
  DynamicDates.BoxClicked(sender);
}

void TfrmBaseOpt::spChangeDate_BClick(vcl::TObject* sender) {
  DynamicDates.BoxClicked(sender);
}

void TfrmBaseOpt::spChangeDate_EClick(vcl::TObject* sender) {
  DynamicDates.BoxClicked(sender);
}

void TfrmBaseOpt::cboDay2Change(vcl::TObject* sender) {
  DynamicDates.ModeChanged(sender);
}

void TfrmBaseOpt::cboDay_B2Change(vcl::TObject* sender) {
  DynamicDates.ModeChanged(sender);
}

void TfrmBaseOpt::cboDay_E2Change(vcl::TObject* sender) {
  DynamicDates.ModeChanged(sender);
}

void TfrmBaseOpt::seDay1Change(vcl::TObject*) {
  DynamicDates.ValueChanged();
}

// Entering any control of a row marks the rows as touched; PreparePeriodPage clears the mark each
// time it prepares the page.
void TfrmBaseOpt::seDay1Enter(vcl::TObject*) {
  DynamicDates.Touched = true;
}

// Used by the Count and Days spins of all three rows; SpinExit runs on the spin before
// ValueChanged reads the rows.
void TfrmBaseOpt::seDay_B1Exit(vcl::TObject* sender) {
  TDateOffsetEditor::SpinExit(sender);
  DynamicDates.ValueChanged();
}

// Element 0 of the answer is the name, and replace is true only for the exact text "True" in
// element 2; an empty name returns false, so the caller saves nothing.
bool TfrmBaseOpt::RunSaveSchemeDialog(AnsiString& name, bool& replace) {
  const Variant answer = ShowSaveSchemeDialog(DateControls, this, kFrameworkDateFields);
  name = vcl::VarToStr(answer[0]);
  replace = vcl::VarToStr(answer[2]) == "True";
  return !name.empty();
}

}  // namespace kv
