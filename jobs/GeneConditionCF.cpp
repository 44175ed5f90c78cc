/*
 * Builds and runs the save-scheme dialog over a condition form. The constructor lays out the name
 * edit, lets DateRows build the offset rows in the date group, and aliases the row controls in the
 * published fields. It then wires each row control to handlers that forward to DateRows.
 * SetDateEnv fills DateRows with one entry for each date condition, directly in the owner's
 * SchemeDateEntries. btnOkClick stores the rows once more and checks the name, and
 * ShowSaveSchemeDialog turns the outcome into a three-element array.
 */
#include "jobs/GeneConditionCF.h"

#include <memory>

#include "lang/CodeConverter.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TStringList.h"

namespace kv {

using vcl::DesignText;

VCL_IMPLEMENT_COMPONENT(TfrmGeneCondition, vcl::TForm)

void TfrmGeneCondition::Publish(vcl::TPublisher&) {}

namespace {

// Section under which LangText looks up the dialog's texts.
constexpr const char* kSection = "TfrmGeneCondition";
// Light yellow: the name is the one field the dialog requires.
constexpr vcl::TColor kRequiredColour = 11534335;

// Because it runs inside the delegating constructor, a wrong owner throws before any form is
// created.
TfrmBaseGene* ConditionForm(vcl::TComponent* owner) {
  auto* form = dynamic_cast<TfrmBaseGene*>(owner);
  if (!form) throw vcl::EInvalidOperation("The scheme dialog needs a condition form as its owner");
  return form;
}

}  // namespace

// Created this way the date-control list is empty, so no entries are added and Finish disables the
// date group.
TfrmGeneCondition::TfrmGeneCondition(vcl::TComponent* owner)
    : TfrmGeneCondition(ConditionForm(owner), "", 0) {}

TfrmGeneCondition::TfrmGeneCondition(TfrmBaseGene* owner, const AnsiString& names, int skipCount)
    : vcl::TForm(owner), form_(owner) {
  SetName("frmGeneCondition");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetKeyPreview(true);
  Font()->SetName(DesignText(u8"宋体"));
  Font()->SetHeight(-12);

  lblConName = new vcl::TLabel(this);
  lblConName->SetName("lblConName");
  lblConName->SetParent(this);
  lblConName->SetCaption(DesignText(u8"         方案名"));
  lblConName->SetBounds(8, 16, 96, 15);
  edConName = new vcl::TEdit(this);
  edConName->SetName("edConName");
  edConName->SetParent(this);
  edConName->SetBounds(108, 12, 180, 21);
  edConName->SetMaxLength(20);
  edConName->SetColor(kRequiredColour);
  edConName->SetTabOrder(0);
  lblConName->SetFocusControl(edConName);

  gbDateFields = new vcl::TGroupBox(this);
  gbDateFields->SetName("gbDateFields");
  gbDateFields->SetParent(this);
  gbDateFields->SetCaption(DesignText(u8"日期字段"));
  gbDateFields->SetBounds(8, 44, 510, 110);
  gbDateFields->SetTabOrder(1);
  // Entries points at the owner's list, so SetDateEnv and every Store write into the owner's
  // SchemeDateEntries.
  DateRows.Entries = owner->SchemeDateEntries.get();
  DateRows.Build(this, gbDateFields,
                 {"cbodatecondition",
                  {"edSetDate", "seSetDay1", "cboSetDay1", "cboSetDay2", "seSetDay2"},
                  {"spDate_B", "seSetDay_B1", "cboSetDay_B1", "cboSetDay_B2", "seSetDay_B2"},
                  {"spDate_E", "seSetDay_E1", "cboSetDay_E1", "cboSetDay_E2", "seSetDay_E2"},
                  u8"变动日期",
                  u8"起始日期",
                  u8"截止日期"});
  // These fields are aliases of the controls DateRows created, which still reaches them through
  // its rows.
  cbodatecondition = DateRows.Conditions;
  const TOffsetRow &single = DateRows.Single, &begin = DateRows.Begin, &end = DateRows.End;
  edSetDate = single.Box, seSetDay1 = single.Count, cboSetDay1 = single.Unit;
  cboSetDay2 = single.Mode, seSetDay2 = single.Days;
  spDate_B = begin.Box, seSetDay_B1 = begin.Count, cboSetDay_B1 = begin.Unit;
  cboSetDay_B2 = begin.Mode, seSetDay_B2 = begin.Days;
  spDate_E = end.Box, seSetDay_E1 = end.Count, cboSetDay_E1 = end.Unit;
  cboSetDay_E2 = end.Mode, seSetDay_E2 = end.Days;

  btnOk = new vcl::TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetCaption(DesignText(u8"确定"));
  btnOk->SetDefault(true);
  btnOk->SetBounds(354, 166, 75, 25);
  btnOk->SetTabOrder(2);
  btnCancel = new vcl::TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(DesignText(u8"取消"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);
  btnCancel->SetBounds(436, 166, 75, 25);
  btnCancel->SetTabOrder(3);
  SetBounds(Left(), Top(), 530, 230);

  // The owner's caption and display conversion.
  SetCaption(owner->Caption());
  if (owner->KvConverter) {
    // Conversion runs after all controls exist, so it reaches each of them.
    owner->KvConverter->ConvertForm(this, "", false);
    owner->KvConverter->SetFontCharset(owner->KvConverter->UIConvertKind, Font());
  }

  DateControlNames = names;
  SkipCount = skipCount;
  // Running before the handlers are attached means the Load inside Finish triggers no handler.
  SetDateEnv();
  ReplaceConfirmed = false;

  cbodatecondition->OnChange = vcl::MethodOf<&TfrmGeneCondition::cbodateconditionChange>(this);
  // All three rows share the same handlers, and DateRows finds the row from the sender. Entering
  // any offset control sets Touched, after which value changes are stored.
  for (const TOffsetRow* row : {&single, &begin, &end}) {
    row->Box->OnClick = vcl::MethodOf<&TfrmGeneCondition::edSetDateClick>(this);
    row->Mode->OnChange = vcl::MethodOf<&TfrmGeneCondition::seSetDay2ModeChange>(this);
    row->Count->OnChange = vcl::MethodOf<&TfrmGeneCondition::seSetDay1Change>(this);
    row->Unit->OnChange = vcl::MethodOf<&TfrmGeneCondition::seSetDay1Change>(this);
    row->Days->OnChange = vcl::MethodOf<&TfrmGeneCondition::seSetDay1Change>(this);
    for (vcl::TWinControl* c : std::initializer_list<vcl::TWinControl*>{
             row->Box, row->Count, row->Unit, row->Mode, row->Days})
      c->OnEnter = vcl::MethodOf<&TfrmGeneCondition::seSetDay1Enter>(this);
    // Only the two spins normalise their text on exit.
    row->Count->OnExit = vcl::MethodOf<&TfrmGeneCondition::seSetDay1Exit>(this);
    row->Days->OnExit = vcl::MethodOf<&TfrmGeneCondition::seSetDay1Exit>(this);
  }
  btnOk->OnClick = vcl::MethodOf<&TfrmGeneCondition::btnOkClick>(this);
  OnKeyPress = vcl::MethodOf<&TfrmGeneCondition::FormKeyPress>(this);
  SetActiveControl(edConName);
}

void TfrmGeneCondition::SetDateEnv() {
  DateRows.Reset();
  // With no options the bounds are 1..0.
  Variant texts = vcl::VarArrayCreate({1, std::max(form_->OptionCount, 0)}, vcl::varVariant);
  try {
    if (form_->OptionCount > 0)
      form_->BuildConditionTexts(texts, form_->OptionCount - form_->OwnOptionCount);
  } catch (const vcl::Exception&) {
    // Captions then come from the controls themselves.
  }
  for (const AnsiString& name : DateConditionNames(DateControlNames, SkipCount)) {
    vcl::TComponent* control = form_->FindComponent(name);
    // Select panels become range entries and edits single entries. Names that are neither, or not
    // found, are skipped, so the drop-down can be shorter than the name list. Every entry here has
    // date kind 'D'.
    if (dynamic_cast<TSelectPanel*>(control))
      DateRows.AddRange(DateConditionCaption(texts, control), name, 'D');
    else if (dynamic_cast<vcl::TCustomEdit*>(control))
      DateRows.AddSingle(DateConditionCaption(texts, control), name, 'D');
  }
  DateRows.Finish();
}

AnsiString TfrmGeneCondition::LangText(const char* key, const char8_t* defaultText) const {
  AnsiString text;
  form_->GetLangText(kSection, key, text, true, DesignText(defaultText));
  return text;
}

void TfrmGeneCondition::cbodateconditionChange(vcl::TObject*) {
  try {
    // This catch covers what escapes Load's own handler, such as a failing Store.
    DateRows.Load();
  } catch (const vcl::Exception&) {
    // The rows keep what they show.
  }
}

void TfrmGeneCondition::edSetDateClick(vcl::TObject* sender) {
  DateRows.BoxClicked(sender);
}

void TfrmGeneCondition::seSetDay2ModeChange(vcl::TObject* sender) {
  DateRows.ModeChanged(sender);
}

void TfrmGeneCondition::seSetDay1Change(vcl::TObject*) {
  DateRows.ValueChanged();
}

void TfrmGeneCondition::seSetDay1Enter(vcl::TObject*) {
  // Entering only sets the flag; nothing is stored until a later change or exit.
  DateRows.Touched = true;
}

void TfrmGeneCondition::seSetDay1Exit(vcl::TObject* sender) {
  // Normalising first means a stored entry gets "0" rather than this spin's invalid text.
  TDateOffsetEditor::SpinExit(sender);
  DateRows.ValueChanged();
}

void TfrmGeneCondition::FormKeyPress(vcl::TObject*, char& key) {
  if (key != '\r') return;
  // Clearing key keeps the focused control from handling the Enter itself; focus moves on in tab
  // order instead.
  key = 0;
  SelectNext(ActiveControl(), true, true);
}

void TfrmGeneCondition::btnOkClick(vcl::TObject*) {
  // The rows' last change counts even when no change event stored it.
  DateRows.Store();
  const AnsiString name = vcl::Trim(edConName->GetText());
  if (name.empty()) {
    form_->KvConverter->ShowMessageDlg(LangText("sEmptyProjName", u8"方案名不可空白!"),
                                       vcl::TMsgDlgType::mtError, vcl::mbOK);
    if (edConName->CanFocus()) edConName->SetFocus();
    return;
  }
  Variant row;
  // The name is looked up together with the user and program IDs; row receives the result but is
  // not read here.
  const bool exists = form_->CheckCodeCall(
      "GENES", "01", false, row, vcl::VarArrayOf({name, form_->UserID, form_->ProgramID}));
  if (exists) {
    const int answer = form_->KvConverter->ShowMessageDlg(
        LangText("sReplaceProj", u8"此方案名已存在！是否将原来的方案替换为此方案?"),
        vcl::TMsgDlgType::mtConfirmation, vcl::mbOKCancel);
    // Cancelling keeps the dialog open with ReplaceConfirmed unchanged.
    if (answer != vcl::mrOk) {
      if (edConName->CanFocus()) edConName->SetFocus();
      return;
    }
    ReplaceConfirmed = true;
  }
  SetModalResult(vcl::mrOk);
}

Variant ShowSaveSchemeDialog(const AnsiString& names, TfrmBaseGene* owner, int skipCount) {
  std::unique_ptr<TfrmGeneCondition> dialog(new TfrmGeneCondition(owner, names, skipCount));
  // The token outlives the dialog and tells whether the form still exists after ShowModal.
  auto alive = dialog->AliveToken();
  const int result = dialog->ShowModal();
  if (!*alive) {
    // Freed while shown (its owner went away): nothing was chosen.
    dialog.release();
    return vcl::VarArrayOf({"", "", ""});
  }
  if (result != vcl::mrOk) return vcl::VarArrayOf({"", "", ""});
  // DateControlNames is returned as passed in, and ReplaceConfirmed goes in as a Boolean.
  return vcl::VarArrayOf({vcl::Trim(dialog->edConName->GetText()), dialog->DateControlNames,
                          dialog->ReplaceConfirmed});
}

}  // namespace kv
