// The report form: the base of every report module form. Beside the option form's run modes
// it offers the report's generation options (report file, web page, direct print), the date
// layout printed in the report, a footer and a sign-off block preset per program, and two
// immediate runs on this machine through the program's server module: a direct query and a
// design run whose report the job-queue manager opens.
#pragma once

#include <cstdint>

#include "jobs/BaseOpt.h"

namespace kv {

class TfrmRunningWinC;

// Language-text section of the report form.
inline constexpr const char* kBaseRptSection = "TfrmBaseRpt";
// The job-queue manager that opens a report produced on this machine.
inline constexpr const char* kQueueManagerProgID = "QueueManagerC.Class1";

class TfrmBaseRpt : public TfrmBaseOpt {
  VCL_DECLARE_COMPONENT(TfrmBaseRpt)
 public:
  explicit TfrmBaseRpt(vcl::TComponent* owner);

  // ---- generation options and date layout ----
  vcl::TGroupBox* grpGenType;
  TBitCheckBox* chkView;
  TBitCheckBox* chkHTML;
  TBitCheckBox* chkDirectPrint;
  vcl::TLabel* lblDateType;
  vcl::TComboBox* cboDateType;
  // ---- footer block ----
  vcl::TGroupBox* grpNote;
  vcl::TLabel* lblNoteID;
  vcl::TEdit* edNoteID;
  TF2Button* btnNote;
  vcl::TLabel* lblNote1;
  vcl::TLabel* lblNote2;
  vcl::TLabel* lblNote3;
  vcl::TEdit* edNote1;
  vcl::TEdit* edNote2;
  vcl::TEdit* edNote3;
  TBitCheckBox* chkNoteEPPrint;
  // ---- sign-off block ----
  vcl::TGroupBox* grpSignIn;
  vcl::TLabel* lblSignInID;
  vcl::TEdit* edSignInID;
  TF2Button* btnSignIn;
  vcl::TLabel* lblSignIn1;
  vcl::TLabel* lblSignIn2;
  vcl::TLabel* lblSignIn3;
  vcl::TEdit* edSignIn1;
  vcl::TEdit* edSignIn2;
  vcl::TEdit* edSignIn3;
  TBitCheckBox* chkSignInEPPrint;
  // ---- immediate runs ----
  vcl::TButton* btnQuery;
  vcl::TButton* btnDesign;
  vcl::TButton* btnWebDesign;

  // Bit 1: report file; 2: browsable on the web; 4: print directly. Never 0.
  std::uint8_t GenerateFlags = 1;
  // Environment item 14; empty in this module.
  vcl::AnsiString ExtName;
  // Sent for jobs of kind "F" only.
  vcl::AnsiString ReportFontName;
  std::int32_t ReportFontSize = 0;
  std::int32_t PrintableWidth = 0;
  // The text of the footer or sign-off id edit when it received the focus.
  vcl::AnsiString LookupIdOnEnter;
  // The waiting window while a design run opens its report (null otherwise).
  TfrmRunningWinC* RunningWin = nullptr;

  // ---- overrides, in slot order ----
  void PrepareSystemPage() override;
  void SetupProgram() override;
  bool InitWithParams(const Variant& params) override;
  bool BuildConditionValues(Variant& values, int count) override;
  void ReservedHook2() override;
  bool BuildEnvironment(Variant& environment, int count) override;
  bool BuildConditionTexts(Variant& texts, int count) override;
  bool RunHostMode(std::int32_t mode) override;
  void LookupKey(std::uint16_t key, vcl::TControl* control) override;
  void CollectStateControls() override;

  // ---- own operations ----
  // Presets the footer and sign-off blocks from the program's row of "CMSMT"; a block whose
  // preset does not allow changes is read-only and its lookup button disabled.
  void LoadNoteDefaults();
  // Looks the footer (sign-off) id up in "CMSMS" and fills its block; the block is cleared
  // first. An empty id is accepted. An unknown id gives false after a warning when `show`,
  // true without it.
  bool CheckNoteId(const vcl::AnsiString& id, bool show);
  bool CheckSignInId(const vcl::AnsiString& id, bool show);
  // The report font for the form's interface conversion kind.
  void ChooseReportFont();
  // Disables btnQuery when the program register forbids direct queries of the program.
  void ApplyDirectQueryRestriction();
  // The computer name sent with a registration ("Unknown" when it cannot be read).
  static vcl::AnsiString ComputerName();

  // ---- event handlers ----
  void chkViewClick(vcl::TObject* sender);
  void edNoteIDEnter(vcl::TObject* sender);
  void edNoteIDExit(vcl::TObject* sender);
  void edSignInIDExit(vcl::TObject* sender);
  void btnQueryClick(vcl::TObject* sender);
  void btnDesignClick(vcl::TObject* sender);
  void btnPeriodClick(vcl::TObject* sender);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormDestroy() override;

 private:
  void BuildReportControls();
  // One block's lookup: `kind` "1" footer, "2" sign-off; `message` its "R" message number.
  bool CheckBlockId(const vcl::AnsiString& id, bool show, const char* kind, const char* message,
                    vcl::TEdit* idEdit, vcl::TEdit* const lines[3]);
  // The server module's run of the current request with `jobNumber` (RunLocally).
  void RunRequestLocally(const vcl::AnsiString& jobNumber);
  // Registers the current request with "Request1": the job number, "ERROR" on any failure.
  vcl::AnsiString RegisterRequest();
  // The error box of a run that raised: the translated reason heading and MessageTexts.
  void ShowRunFailure();
  // Opens the design run's report through the queue manager, the waiting window shown.
  void OpenDesignedReport(const vcl::AnsiString& jobNumber);
  void ShowTranslatedError(const char* key, const char8_t* defaultText);
  void CloseRunningWin();
  // A run of btnQuery or btnDesign is in progress.
  bool running_ = false;
};

}  // namespace kv
