/*
 * Binds a glyph button to a windowed control, keeps the button square just right of it, and on
 * click focuses the control and sends a lookup message to the control's owner. A binding is
 * refused when another TF2Button among the components of the button's parent or owner already
 * targets the same control. A free notification registered on the bound control lets Notification
 * clear the pointer when that control goes away, and each setter re-runs Align so the position
 * follows every change.
 */
#include "controls/F2Button.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/vcl/Dialogs.h"

namespace kv {

bool SendLookupRequest(vcl::TControl* control) {
  if (!control) return false;
  // The request goes to the owner, not the parent; an owner that is not a TWinControl gives false
  // and nothing is sent.
  auto* owner = dynamic_cast<vcl::TWinControl*>(control->Owner());
  if (!owner) return false;
  // SendMessage waits until the owner's window has handled it; lParam carries the control so the
  // handler knows which input asked.
  vcl::SendMessage(owner->Handle(), WM_KV_LOOKUP, 0, reinterpret_cast<vcl::LPARAM>(control));
  return true;
}

namespace {

// The components a binding must be unique among: those owned by the button's parent
// control and, when the button is owned elsewhere (a form owning the controls of its
// panels), those of its owner.
std::vector<vcl::TComponent*> BindingPeers(const vcl::TControl* self) {
  std::vector<vcl::TComponent*> peers;
  auto add = [&](const vcl::TComponent* owner) {
    if (!owner) return;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      vcl::TComponent* c = owner->Components(i);
      // A component owned by both the parent and the owner is listed once.
      if (std::find(peers.begin(), peers.end(), c) == peers.end()) peers.push_back(c);
    }
  };
  add(self->Parent());
  add(self->Owner());
  return peers;
}

}  // namespace

VCL_IMPLEMENT_COMPONENT(TF2Button, TGSpeedButton)

void TF2Button::Publish(vcl::TPublisher& p) {
  p.Bool("AutoAlign", &TF2Button::AutoAlign, &TF2Button::SetAutoAlign);
  p.Object("F2Control", &TF2Button::F2Control, &TF2Button::SetF2Control);
  vcl::TPropInfo gap;
  gap.Name = "Gap";
  gap.PropType = vcl::TypeInteger();
  // Gap is published by hand as an integer, and the setter clamps before narrowing: 300 read from
  // a form becomes 255 and -5 becomes 0 rather than wrapping.
  gap.GetOrd = [](vcl::TObject* o) { return std::int64_t(static_cast<TF2Button*>(o)->Gap()); };
  gap.SetOrd = [](vcl::TObject* o, std::int64_t v) {
    static_cast<TF2Button*>(o)->SetGap(
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)));
  };
  p.Add(std::move(gap));
}

TF2Button::TF2Button(vcl::TComponent* owner) : TGSpeedButton(owner) {
  SetFlat(true);
  SetGlyphIndex(8);
}

TF2Button::~TF2Button() {
  if (f2Control_) f2Control_->RemoveFreeNotification(this);
}

void TF2Button::SetAutoAlign(bool value) {
  autoAlign_ = value;
  Align();
}

void TF2Button::SetGap(std::uint8_t value) {
  gap_ = value;
  Align();
}

void TF2Button::SetF2Control(vcl::TWinControl* control) {
  // Rebinding the same control skips the peer check and the notification bookkeeping and only
  // re-aligns.
  if (control == f2Control_) {
    Align();
    return;
  }
  if (control) {
    for (vcl::TComponent* peer : BindingPeers(this)) {
      auto* other = dynamic_cast<TF2Button*>(peer);
      if (other && other != this && other->f2Control_ == control) {
        vcl::MessageDlg(vcl::DesignText(u8"不能同时有两个 F2Button 指到同一个 Edit."),
                        vcl::TMsgDlgType::mtError, vcl::mbOK);
        return;
      }
    }
  }
  // The free notification moves from the old control to the new one, so only the bound control can
  // clear f2Control_.
  if (f2Control_) f2Control_->RemoveFreeNotification(this);
  f2Control_ = control;
  if (f2Control_) f2Control_->FreeNotification(this);
  Align();
}

void TF2Button::Align() {
  if (!f2Control_ || !autoAlign_) return;
  // Example: a control at Left 10, Top 20, Width 100, Height 21 with Gap 2 puts the button at
  // (112, 20), 21 by 21.
  const int side = f2Control_->Height();
  SetBounds(f2Control_->Left() + f2Control_->Width() + gap_, f2Control_->Top(), side, side);
}

void TF2Button::Click() {
  TGSpeedButton::Click();
  // Kept locally so a change of f2Control_ during focusing can be detected.
  vcl::TWinControl* target = f2Control_;
  if (!target || !target->Enabled()) return;
  if (target->CanFocus()) target->SetFocus();
  // A click handler or an exit event may have freed the control meanwhile.
  if (f2Control_ != target || !target->Focused()) return;
  SendLookupRequest(target);
}

void TF2Button::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TGSpeedButton::Notification(component, operation);
  // Clearing the pointer keeps Align and Click from touching a freed control.
  if (operation == vcl::TOperation::opRemove && component == f2Control_) f2Control_ = nullptr;
}

}  // namespace kv
