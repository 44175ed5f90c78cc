/*
 * Builds the report waiting window in code: a borderless aqua form with a red label and a stopped
 * animation that the owner starts through SetAnimation. CloseQuery refuses every close that asks
 * it, and FormShow converts the texts once, after TKvForm has applied the translation.
 */
#include "framework/RunningWinCF.h"

#include "platform/rtl/CodePages.h"

namespace kv {

VCL_IMPLEMENT_COMPONENT(TfrmRunningWinC, TKvForm)

void TfrmRunningWinC::Publish(vcl::TPublisher&) {}

namespace {

constexpr const char8_t* kOpeningText = u8"报表开启中，请稍候...";

}  // namespace

TfrmRunningWinC::TfrmRunningWinC(vcl::TComponent* owner) : TKvForm(owner) {
  SetName("frmRunningWinC");
  SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  SetPosition(vcl::TPosition::poOwnerFormCenter);
  SetColor(vcl::clAqua);
  SetCaption(vcl::DesignText(kOpeningText));
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  // Without a border the client area is the whole window.
  SetBounds(Left(), Top(), 158, 51);

  Label1 = new vcl::TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  // ParentFont is off so the label keeps its own font rather than the form's; TKvForm::FormCreate,
  // which runs after this constructor, still switches it to Tahoma for an English interface.
  Label1->SetParentFont(false);
  Label1->Font()->SetName(vcl::DesignText(u8"宋体"));
  Label1->Font()->SetHeight(-13);
  Label1->Font()->SetCharset(vcl::GB2312_CHARSET);
  Label1->Font()->SetColor(vcl::clRed);
  Label1->SetCaption(vcl::DesignText(kOpeningText));
  Label1->SetBounds(12, 30, 138, 13);

  Animate1 = new vcl::TAnimate(this);
  Animate1->SetName("Animate1");
  Animate1->SetParent(this);
  Animate1->SetBounds(68, 8, 16, 16);
  Animate1->SetCommonAVI(vcl::TCommonAVI::aviFindFile);
  Animate1->SetStopFrame(8);
  Animate1->SetActive(false);
}

void TfrmRunningWinC::SetAnimation(bool active) {
  Animate1->SetActive(active);
}

bool TfrmRunningWinC::CloseQuery() {
  return false;
}

void TfrmRunningWinC::FormShow() {
  TKvForm::FormShow();
  if (!Converted) ConvertForm();
}

}  // namespace kv
