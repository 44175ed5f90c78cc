// The option form: the base of every condition form that produces a server job. It adds the
// run modes (job queue, now, at a given moment), the notification on completion, the periodic
// schedule page, and the submission of the job request to the application server, whose job
// number it keeps for the host.
#pragma once

#include <initializer_list>

#include "controls/BtChkBox.h"
#include "controls/KvRadioButton.h"
#include "controls/KvSpin.h"
#include "framework/BaseGene.h"
#include "jobs/DateOffsetRows.h"
#include "jobs/FirstRun.h"

namespace kv {

class TfrmBaseOpt : public TfrmBaseGene {
  VCL_DECLARE_COMPONENT(TfrmBaseOpt)
 public:
  explicit TfrmBaseOpt(vcl::TComponent* owner);

  // ---- system-options page: run modes and notification ----
  vcl::TGroupBox* grpGenTime;
  TKvRadioButton* rdoRealTime;
  TKvRadioButton* rdoQueue;
  TKvRadioButton* rdoExceptTime;
  vcl::TPanel* pnlTime;
  vcl::TMaskEdit* edDate;
  TF2Button* btnDate;
  TKvSpinEdit* edHour;
  TKvSpinEdit* edMin;
  TKvSpinEdit* edSec;
  vcl::TLabel* lblHour;
  vcl::TLabel* lblMin;
  vcl::TLabel* lblSec;
  TBitCheckBox* chkNotify;
  TF2Button* btnNotify;
  vcl::TGroupBox* grpAlarm;
  vcl::TCheckBox* chkAlarm;
  vcl::TCheckBox* chkKvPager;
  // ---- button panel ----
  vcl::TSpeedButton* btnSpd;
  vcl::TPopupMenu* pmOKExit;
  vcl::TMenuItem* miOKExit;
  vcl::TMenuItem* miOKNoExit;
  vcl::TBitBtn* btnOK01;
  vcl::TBitBtn* btnOK02;
  vcl::TSpeedButton* btnPeriod;
  // ---- periodic page ----
  vcl::TTabSheet* tsPeriodOption;
  vcl::TLabel* lblPeriod1;
  TKvSpinEdit* sePeriodHour;
  vcl::TLabel* lblPeriod2;
  TKvSpinEdit* sePeriodMin;
  vcl::TLabel* lblPeriod3;
  vcl::TGroupBox* gbCycleStyle;
  TKvRadioButton* rdoEveryday;
  vcl::TPanel* pnDay;
  TKvSpinEdit* meDay;
  TKvRadioButton* rdoEveryWeek;
  vcl::TPanel* pnWeek;
  TKvSpinEdit* meWeek;
  vcl::TComboBox* cboDayofWeek;
  TKvRadioButton* rdoEveryMonth;
  vcl::TPanel* pnMonth;
  TKvRadioButton* rdomonth_1;
  TKvSpinEdit* meMonth_M1;
  TKvSpinEdit* meMonth_D;
  TKvRadioButton* rdomonth_2;
  TKvSpinEdit* meMonth_M2;
  vcl::TComboBox* cbo1Month_M2;
  vcl::TComboBox* cbo2Month_M2;
  TKvRadioButton* rbEveryHour;
  vcl::TPanel* pnEveryHour;
  vcl::TEdit* edEveryHour;
  vcl::TGroupBox* gbCycleRang;
  vcl::TLabel* lblPeriod11;
  vcl::TMaskEdit* meStartDate;
  TF2Button* btnStartDate;
  TKvRadioButton* rbCycleRang_1;
  TKvRadioButton* rbCycleRang_2;
  TKvSpinEdit* meCycleRang_2;
  vcl::TLabel* lblPeriod12;
  TKvRadioButton* rbCycleRang_3;
  vcl::TMaskEdit* meEndDate;
  TF2Button* btnEndDate;
  vcl::TGroupBox* gbDynamicFields;
  // ---- the group's relative date conditions ----
  vcl::TComboBox* cbocondition;
  vcl::TPanel* pnEdit;
  vcl::TCheckBox* edChangeDate;
  TKvSpinEdit* seDay1;
  vcl::TComboBox* cboDay1;
  vcl::TComboBox* cboDay2;
  TKvSpinEdit* seDay2;
  vcl::TPanel* pnSp;
  vcl::TCheckBox* spChangeDate_B;
  TKvSpinEdit* seDay_B1;
  vcl::TComboBox* cboDay_B1;
  vcl::TComboBox* cboDay_B2;
  TKvSpinEdit* seDay_B2;
  vcl::TCheckBox* spChangeDate_E;
  TKvSpinEdit* seDay_E1;
  vcl::TComboBox* cboDay_E1;
  vcl::TComboBox* cboDay_E2;
  TKvSpinEdit* seDay_E2;

  // ---- run modes and submission ----
  // Close the form after a successful submission.
  bool CloseAfterOk = true;
  // The recipients document sent with the job (empty until chosen).
  vcl::AnsiString NotifyRecipients;
  // "edDate" while the at-time mode is chosen: part of the required-control list.
  vcl::AnsiString AtTimeRequired;

  // ---- periodic schedule ----
  // The cycle-style record (bounds 0..1) built by BuildCycleStyle.
  Variant CycleStyle;
  // The first run date ("YYYYMMDD") computed at submission; "" for hourly cycles.
  vcl::AnsiString FirstRunDate;
  // The periodic page is reset the next time it is opened.
  bool PeriodPageStale = true;
  // One relative-date entry per date condition (lib/DynamicDates), parallel to the items of
  // cbocondition; rebuilt when the periodic page is reset. A submission appends the
  // conditions' positions to them.
  std::unique_ptr<vcl::TStringList> DynamicDateEntries;
  // The controls of the group and the entries they edit. Its Touched flag is set once an
  // offset control was entered: changes are stored from then on.
  TDateOffsetEditor DynamicDates;
  // The required list as it was when the periodic page was first opened.
  vcl::AnsiString RequiredAtPeriodOpen;
  // Required controls of the chosen cycle style and of the chosen cycle range.
  vcl::AnsiString CycleRequired, RangeRequired;
  // True while a run-mode or periodic handler refreshes the required list.
  bool BuildingRequired = false;

  // Periodic mode is on (btnPeriod down).
  bool PeriodicMode() const { return btnPeriod->Down(); }

  // ---- overrides, in slot order ----
  void PrepareSystemPage() override;
  bool BuildRequest() override;
  void SetupProgram() override;
  void SetRequiredControls(const vcl::AnsiString& list) override;
  bool InitWithParams(const Variant& params) override;
  bool BuildEnvironment(Variant& environment, int count) override;
  void AfterRightsLoaded() override;
  void ConfigureConnection(vcl::TSocketConnection* connection) override;
  void LookupKey(std::uint16_t key, vcl::TControl* control) override;

  // ---- virtual operations of the option form, in slot order ----
  // Asks the server object for the user's rights ("GetPower") and applies them.
  virtual void LoadRights();
  // Prepares the periodic page on its opening (reset on the first opening after start-up).
  virtual void PreparePeriodPage();
  // Fills CycleStyle from the checked cycle style; failures leave it as it was.
  virtual void BuildCycleStyle();
  // Rebuilds the dynamic-date entry selected in cbocondition from the group's controls.
  virtual void StoreDynamicDate();
  // Lists the state controls of the option pages (not the system or periodic page) for the
  // condition schemes: "name.property;" per control.
  virtual void CollectStateControls();

  // The default recipients document: the current user as a portal user, message on, short
  // message and mail off.
  vcl::AnsiString DefaultRecipients() const;
  // Environment items 9 to 12 into `environment` (bounds 1..E) from the run mode, the
  // requested moment and the recipients; false (with "E;000005") when the moment cannot be
  // read, in which case nothing may be sent.
  bool FillRunModeItems(Variant& environment);
  // Appends the schedule record (item 3) and the dynamic-date list (item 4) to Request;
  // false, with a message, when the periodic settings cannot be sent.
  bool AppendSchedule();
  // The schedule record (bounds 0..3) of the periodic page; raises when a date is invalid.
  Variant ScheduleRecord();
  // Rebuilds the dynamic-date entries from the date conditions (DateControls without the
  // framework's last four): a range entry per date panel, a single entry per condition text
  // naming a date edit. `texts` are the condition texts (bounds 1..N).
  void BuildDynamicDateEntries(const Variant& texts);
  // The save dialog of condition schemes with the date offsets of the date fields.
  bool RunSaveSchemeDialog(vcl::AnsiString& name, bool& replace) override;

  // `date` in the company's date layout.
  vcl::AnsiString CompanyDateText(vcl::TDateTime date);
  // A date text in the company's layout as "YYYYMMDD"; "" for an empty (or blank masked)
  // text; raises vcl::EConvertError when the text is no calendar date from 1753 to 9999.
  vcl::AnsiString ReadCompanyDate(const vcl::AnsiString& text);

  // ---- event handlers ----
  void rdoQueueClick(vcl::TObject* sender);
  void rdoExceptTimeClick(vcl::TObject* sender);
  void btnOkClick(vcl::TObject* sender);
  void btnCancelClick(vcl::TObject* sender);
  void btnSpdClick(vcl::TObject* sender);
  void miOKExitClick(vcl::TObject* sender);
  void miOKNoExitClick(vcl::TObject* sender);
  void chkNotifyClick(vcl::TObject* sender);
  void btnPeriodClick(vcl::TObject* sender);
  void rdoEverydayClick(vcl::TObject* sender);
  void rdoEveryWeekClick(vcl::TObject* sender);
  void rdoEveryMonthClick(vcl::TObject* sender);
  void rbEveryHourClick(vcl::TObject* sender);
  void rdomonth_1Click(vcl::TObject* sender);
  void rdomonth_2Click(vcl::TObject* sender);
  void rbCycleRang_1Click(vcl::TObject* sender);
  void rbCycleRang_2Click(vcl::TObject* sender);
  void rbCycleRang_3Click(vcl::TObject* sender);
  void meCycleRang_2Change(vcl::TObject* sender);
  void meEndDateChange(vcl::TObject* sender);
  void meEndDateExit(vcl::TObject* sender);
  void meDayExit(vcl::TObject* sender);
  void meMonth_DExit(vcl::TObject* sender);
  void sePeriodHourExit(vcl::TObject* sender);
  void edEveryHourKeyPress(vcl::TObject* sender, char& key);
  void edEveryHourExit(vcl::TObject* sender);
  void tsPeriodOptionShow(vcl::TObject* sender);
  void pgOptionChange(vcl::TObject* sender);
  void cboconditionChange(vcl::TObject* sender);
  void edChangeDateClick(vcl::TObject* sender);
  void spChangeDate_BClick(vcl::TObject* sender);
  void spChangeDate_EClick(vcl::TObject* sender);
  void cboDay2Change(vcl::TObject* sender);
  void cboDay_B2Change(vcl::TObject* sender);
  void cboDay_E2Change(vcl::TObject* sender);
  // Count, unit and days changes of every row.
  void seDay1Change(vcl::TObject* sender);
  // Entering any offset control.
  void seDay1Enter(vcl::TObject* sender);
  // Leaving a count or days spin.
  void seDay_B1Exit(vcl::TObject* sender);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormDestroy() override;

 private:
  void BuildRunModeControls();
  void BuildPeriodPage();
  void BuildDynamicFields();
  // Refreshes the required list with the given parts (a run-mode or periodic handler).
  void RefreshRequired(std::initializer_list<const vcl::AnsiString*> parts);
  // The same with every part of the periodic page (a cycle or range handler).
  void RefreshPeriodRequired();
  // The control lies on the system-options page or on the periodic page.
  bool OnSystemOrPeriodPage(const vcl::TControl* control) const;
  // Shows the panel of the chosen cycle style and hides the others.
  void ShowCyclePanel(vcl::TPanel* panel);
  // Applies the exit corrections of the periodic page's fields (as leaving each would).
  void CorrectPeriodFields();
  // The page control's change handler of the generic form, run before ours.
  vcl::TNotifyEvent inheritedPageChange_;
};

}  // namespace kv
