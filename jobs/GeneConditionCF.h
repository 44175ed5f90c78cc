// The dialog that saves the conditions as a scheme: the scheme's name, and relative offsets
// for the form's date conditions. When the scheme is saved, each offset is applied to the date
// its control holds at that moment and the scheme stores the result.
#pragma once

#include "framework/BaseGene.h"
#include "jobs/DateOffsetRows.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

class TfrmGeneCondition : public vcl::TForm {
  VCL_DECLARE_COMPONENT(TfrmGeneCondition)
 public:
  // Owned by the condition form `owner`, whose caption and display conversion it takes;
  // `names` is the owner's date-control list, the last `skipCount` names the framework's.
  TfrmGeneCondition(TfrmBaseGene* owner, const AnsiString& names, int skipCount);
  // Created by class: the owner must be a condition form (EInvalidOperation otherwise).
  explicit TfrmGeneCondition(vcl::TComponent* owner);

  vcl::TLabel* lblConName;
  vcl::TEdit* edConName;
  vcl::TGroupBox* gbDateFields;
  vcl::TComboBox* cbodatecondition;
  vcl::TCheckBox* edSetDate;
  TKvSpinEdit* seSetDay1;
  vcl::TComboBox* cboSetDay1;
  vcl::TComboBox* cboSetDay2;
  TKvSpinEdit* seSetDay2;
  vcl::TCheckBox* spDate_B;
  TKvSpinEdit* seSetDay_B1;
  vcl::TComboBox* cboSetDay_B1;
  vcl::TComboBox* cboSetDay_B2;
  TKvSpinEdit* seSetDay_B2;
  vcl::TCheckBox* spDate_E;
  TKvSpinEdit* seSetDay_E1;
  vcl::TComboBox* cboSetDay_E1;
  vcl::TComboBox* cboSetDay_E2;
  TKvSpinEdit* seSetDay_E2;
  vcl::TButton* btnOk;
  vcl::TButton* btnCancel;

  // Copy of the owner's date-control list, and how many names at its end are the
  // framework's own.
  AnsiString DateControlNames;
  int SkipCount = 0;
  // The user agreed to replace the stored scheme of the same name.
  bool ReplaceConfirmed = false;
  // The rows of date offsets, editing the owner's SchemeDateEntries. Its Touched flag is set
  // once an offset control was entered.
  TDateOffsetEditor DateRows;

  // Builds one entry per date condition into the owner's SchemeDateEntries (all offsets
  // off) and loads the first; the group is disabled when there is none.
  void SetDateEnv();

  // ---- event handlers ----
  void cbodateconditionChange(vcl::TObject* sender);
  void edSetDateClick(vcl::TObject* sender);
  void seSetDay2ModeChange(vcl::TObject* sender);
  void seSetDay1Change(vcl::TObject* sender);
  void seSetDay1Enter(vcl::TObject* sender);
  void seSetDay1Exit(vcl::TObject* sender);
  void FormKeyPress(vcl::TObject* sender, char& key);
  // An empty name is refused; the name of a stored scheme is saved only when the user
  // agrees to replace it.
  void btnOkClick(vcl::TObject* sender);

 private:
  TfrmBaseGene* form_;
  AnsiString LangText(const char* key, const char8_t* defaultText) const;
};

// Shows the save dialog over `owner` for the date controls `names` (the last `skipCount` of
// them the framework's) and frees it: [name, names, replace flag (Boolean)] after OK, the
// name trimmed; three empty texts after Cancel.
Variant ShowSaveSchemeDialog(const AnsiString& names, TfrmBaseGene* owner, int skipCount);

}  // namespace kv
