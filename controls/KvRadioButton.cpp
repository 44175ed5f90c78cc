/*
 * Paints a radio button itself and keeps at most one checked TKvRadioButton among the children of
 * one parent. SetChecked unchecks the siblings, moves the tab stop to the checked button and
 * raises OnClick last. The mark's side comes from CaptionLeftOfMark, which combines Alignment and
 * BiDiMode, and the caption's distance from the edge from RadioCaptionOffset of the font size.
 * Space pressed and released on the button clicks it, and the caption's accelerator focuses it.
 */
#include "controls/KvRadioButton.h"

#include <algorithm>
#include <cctype>

#include "platform/vcl/GraphUtil.h"
#include "platform/vcl/Menus.h"

namespace kv {

namespace {

constexpr int kMarkSize = 12;
// Around the caption's text area the control's colour is laid again, this far out.
constexpr int kCaptionMargin = 4;

}  // namespace

int RadioCaptionOffset(int points) {
  struct Step {
    int upTo;  // largest size of the step
    int offset;
  };
  // The first step whose upTo is at least the size wins: 10 points passes 8, stops at 15 and gives
  // 19; 80 gives 39; above 80 or below 1 gives 44.
  static constexpr Step kSteps[] = {{8, 17},  {15, 19}, {17, 20}, {23, 21}, {29, 23},
                                    {35, 25}, {41, 27}, {43, 29}, {60, 31}, {80, 39}};
  if (points < 1) return 44;
  for (const Step& s : kSteps)
    if (points <= s.upTo) return s.offset;
  return 44;
}

const vcl::TTypeInfo* TypeLeftRight() {
  // Built once; every call returns the same pointer.
  static const vcl::TTypeInfo* type =
      vcl::MakeEnumType("TLeftRight", {"taLeftJustify", "taRightJustify"});
  return type;
}

const vcl::TTypeInfo* TypeBiDiMode() {
  static const vcl::TTypeInfo* type =
      vcl::MakeEnumType("TBiDiMode", {"bdLeftToRight", "bdRightToLeft"});
  return type;
}

VCL_IMPLEMENT_COMPONENT(TKvRadioButton, vcl::TWinControl)

void TKvRadioButton::Publish(vcl::TPublisher& p) {
  p.String("Caption", &vcl::TControl::Caption, &vcl::TControl::SetCaption);
  p.Enum("Alignment", TypeLeftRight(), &TKvRadioButton::Alignment, &TKvRadioButton::SetAlignment);
  p.Bool("Checked", &TKvRadioButton::Checked, &TKvRadioButton::SetChecked);
  p.Enum("BiDiMode", TypeBiDiMode(), &TKvRadioButton::BiDiMode, &TKvRadioButton::SetBiDiMode);
  p.Bool("Ctl3D", &TKvRadioButton::Ctl3D, &TKvRadioButton::SetCtl3D);
}

TKvRadioButton::TKvRadioButton(vcl::TComponent* owner) : vcl::TWinControl(owner) {
  SetBounds(0, 0, 113, 17);
  // Only the checked button is a tab stop; SetChecked moves it.
  SetTabStop(false);
}

void TKvRadioButton::SetAlignment(vcl::TAlignment value) {
  // taCenter is rejected and the previous alignment kept.
  if (value == vcl::TAlignment::taCenter || value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TKvRadioButton::SetBiDiMode(vcl::TBiDiMode value) {
  if (value == biDiMode_) return;
  biDiMode_ = value;
  Invalidate();
}

void TKvRadioButton::SetCtl3D(bool value) {
  if (value == ctl3D_) return;
  ctl3D_ = value;
  Invalidate();
}

void TKvRadioButton::SetChecked(bool value) {
  // This return ends the recursion: siblings already unchecked return at once, and unchecking
  // never reaches the sibling loop.
  if (checked_ == value) return;
  checked_ = value;
  SetTabStop(value);
  Invalidate();
  if (!value) return;
  if (vcl::TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* sibling = dynamic_cast<TKvRadioButton*>(parent->Controls(i));
      // SetChecked(false) returns before ClickEvent, so only the newly checked button raises
      // OnClick.
      if (sibling && sibling != this) sibling->SetChecked(false);
    }
  }
  // Last: the handler may free the button.
  ClickEvent();
}

bool TKvRadioButton::CaptionLeftOfMark() const {
  // Right-to-left flips the alignment: taLeftJustify puts the caption left of the mark
  // left-to-right but right of it right-to-left.
  return (alignment_ == vcl::TAlignment::taLeftJustify) != UseRightToLeftAlignment();
}

vcl::TRect TKvRadioButton::CaptionRect() const {
  const vcl::TRect client = ClientRect();
  const int offset = RadioCaptionOffset(Font()->GetSize());
  // Example: a client area 0..113 with an 8-point font gives offset 17, so the caption spans 0..96
  // when left of the mark, else 17..113.
  if (CaptionLeftOfMark()) return {client.Left, client.Top, client.Right - offset, client.Bottom};
  return {client.Left + offset, client.Top, client.Right, client.Bottom};
}

void TKvRadioButton::Click() {
  SetChecked(true);
}

void TKvRadioButton::KeyDown(std::uint16_t& key, vcl::TShiftState shift) {
  vcl::TWinControl::KeyDown(key, shift);
  // Remembered so a release counts only after a press seen by this control.
  if (key == vcl::VK_SPACE) spaceDown_ = true;
}

void TKvRadioButton::KeyUp(std::uint16_t& key, vcl::TShiftState shift) {
  vcl::TWinControl::KeyUp(key, shift);
  // A Space release without a matching press, such as one begun before focus arrived, does not
  // click.
  if (key != vcl::VK_SPACE || !spaceDown_) return;
  spaceDown_ = false;
  Click();
}

void TKvRadioButton::WndProc(vcl::TMessage& message) {
  // The accelerator is handled here alone: the base WndProc never sees CM_DIALOGCHAR, and Result
  // is set to 1 only when the key matches, case-insensitively, and the button can take focus.
  if (message.msg == vcl::CM_DIALOGCHAR) {
    const char hotkey = vcl::GetHotkey(Caption());
    const auto key = static_cast<unsigned char>(message.wParam);
    if (hotkey && std::toupper(static_cast<unsigned char>(hotkey)) == std::toupper(key) &&
        CanFocus()) {
      SetFocus();
      message.Result = 1;
    }
    return;
  }
  vcl::TWinControl::WndProc(message);
}

void TKvRadioButton::EnabledChanged() {
  vcl::TWinControl::EnabledChanged();
  Invalidate();
}

void TKvRadioButton::Paint() {
  PaintButton();
  PaintCaption();
}

void TKvRadioButton::PaintButton() {
  vcl::TCanvas* c = Canvas();
  const vcl::TRect r = ClientRect();
  vcl::FillSolid(c, r, Color());
  // With the caption on the left the mark sits at the right edge.
  const int x = CaptionLeftOfMark() ? r.Right - kMarkSize : r.Left;
  // Centred vertically: a client height of 17 puts the mark 2 pixels down.
  const int y = r.Top + (r.Height() - kMarkSize) / 2;
  if (ctl3D_) {
    vcl::DrawRadioMark(c, x, y, checked_, Enabled());
    return;
  }
  // Flat: a plain ring with the dot.
  c->Pen()->SetColor(Enabled() ? vcl::clWindowText : vcl::clGrayText);
  c->Brush()->SetColor(Enabled() ? vcl::clWindow : vcl::clBtnFace);
  c->Ellipse(x, y, x + kMarkSize, y + kMarkSize);
  if (!checked_) return;
  c->Brush()->SetColor(Enabled() ? vcl::clWindowText : vcl::clGrayText);
  // The dot is inset 4 pixels on each side, leaving 4 of the mark's 12.
  c->Ellipse(x + 4, y + 4, x + kMarkSize - 4, y + kMarkSize - 4);
}

void TKvRadioButton::PaintCaption() {
  vcl::TCanvas* c = Canvas();
  const vcl::TRect text = CaptionRect();
  // The platform's own caption goes under the control's colour first.
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(Color());
  c->Rectangle(text.Left - kCaptionMargin, text.Top - kCaptionMargin, text.Right + kCaptionMargin,
               text.Bottom + kCaptionMargin);
  constexpr unsigned kFlags = vcl::DT_LEFT | vcl::DT_VCENTER | vcl::DT_SINGLELINE;
  const vcl::AnsiString caption = Caption();
  vcl::DrawControlText(c, caption, text, kFlags, Enabled());
  if (!Focused()) return;
  vcl::TRect extent = text;
  // DT_CALCRECT only measures; an empty caption is measured as a space so the focus rectangle
  // still gets a line's height.
  c->DrawText(caption.empty() ? vcl::AnsiString(" ") : caption, extent, kFlags | vcl::DT_CALCRECT);
  const int top = text.Top + (text.Height() - extent.Height()) / 2;
  // The rectangle is one pixel around the measured text, kept inside the text area and off
  // negative coordinates.
  c->DrawFocusRect({std::max(0, text.Left - 1), std::max(0, top - 1),
                    std::min(text.Right, extent.Right + 1), top + extent.Height() + 1});
}

}  // namespace kv
