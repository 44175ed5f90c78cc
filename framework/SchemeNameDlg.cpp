/*
 * Builds the scheme name prompt in code and runs it modally. AskSchemeName fills in the caption,
 * label and edit, shows the form and copies the edit text back only after OK. Enter and Esc reach
 * OK and Cancel through their Default and Cancel settings.
 */
#include "framework/SchemeNameDlg.h"

#include <memory>

#include "platform/rtl/CodePages.h"

namespace kv {

VCL_IMPLEMENT_COMPONENT(TfrmSchemeName, vcl::TForm)

void TfrmSchemeName::Publish(vcl::TPublisher&) {}

namespace {

constexpr int kMargin = 10, kButtonWidth = 75, kButtonHeight = 25, kWidth = 300;

}  // namespace

TfrmSchemeName::TfrmSchemeName(vcl::TComponent* owner) : vcl::TForm(owner) {
  SetName("frmSchemeName");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  Font()->SetName(vcl::DesignText(u8"宋体"));
  Font()->SetHeight(-12);

  lblName = new vcl::TLabel(this);
  lblName->SetName("lblName");
  lblName->SetParent(this);
  lblName->SetBounds(kMargin, kMargin, kWidth - 2 * kMargin, 15);

  edName = new vcl::TEdit(this);
  edName->SetName("edName");
  edName->SetParent(this);
  edName->SetTabStop(true);
  edName->SetBounds(kMargin, kMargin + 20, kWidth - 2 * kMargin, 21);

  // The buttons sit 12 pixels below the edit: 10 + 20 + 21 + 12 = 63, so the form is 63 + 25 + 10
  // = 98 high. OK spans x 134 to 209 and Cancel spans 215 to 290, ending at the right margin.
  const int buttonTop = kMargin + 20 + 21 + 12;
  btnOk = new vcl::TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetCaption(vcl::DesignText(u8"确定"));
  btnOk->SetDefault(true);
  btnOk->SetModalResult(vcl::mrOk);
  btnOk->SetTabStop(true);
  btnOk->SetBounds(kWidth - kMargin - 2 * kButtonWidth - 6, buttonTop, kButtonWidth, kButtonHeight);

  btnCancel = new vcl::TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(vcl::DesignText(u8"取消"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);
  btnCancel->SetTabStop(true);
  btnCancel->SetBounds(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);

  SetBounds(Left(), Top(), kWidth, buttonTop + kButtonHeight + kMargin);
  SetActiveControl(edName);
}

bool AskSchemeName(vcl::TComponent* owner, const AnsiString& caption, const AnsiString& prompt,
                   AnsiString& name) {
  // The unique_ptr frees the form when the call ends, even though an owner is also given.
  std::unique_ptr<TfrmSchemeName> form(new TfrmSchemeName(owner));
  form->SetCaption(caption);
  form->lblName->SetCaption(prompt);
  form->edName->SetText(name);
  auto alive = form->AliveToken();
  const int result = form->ShowModal();
  if (!*alive) {
    // Freed while shown (its owner went away): nothing was chosen.
    form.release();
    return false;
  }
  if (result != vcl::mrOk) return false;
  name = form->edName->GetText();
  return true;
}

}  // namespace kv
