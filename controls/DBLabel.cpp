/*
 * Keeps a label attached to an input control. Every setter stores its value and then runs
 * ReCaption followed by ReAlign. ReCaption reads the control's "DataSource" and "DataField"
 * through published properties and takes the field's display label; ReAlign moves the label to the
 * chosen side of the control. A caption change re-aligns too, and aligning_ keeps ReAlign from
 * running again while it is moving the label.
 */
#include "controls/DBLabel.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/db/DB.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Dialogs.h"

namespace kv {

// Built once; the names are in TLabelPos's order, as the enum's values index them.
const vcl::TTypeInfo* TypeLabelPos() {
  static const vcl::TTypeInfo* type =
      vcl::MakeEnumType("TLabelPos", {"psTop", "psLeft", "psRight", "psBottom"});
  return type;
}

namespace {

// The labels a binding must be unique among: the components owned by the label's parent
// control and, when the label is owned elsewhere, those of its owner.
bool AnotherLabelAttached(const TDBLabel* self, const vcl::TWinControl* control) {
  // The parent is searched first and the owner only if it differs; a missing parent or owner is
  // skipped.
  std::vector<const vcl::TComponent*> owners{self->Parent()};
  if (self->Owner() != self->Parent()) owners.push_back(self->Owner());
  for (const vcl::TComponent* owner : owners) {
    if (!owner) continue;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      auto* other = dynamic_cast<const TDBLabel*>(owner->Components(i));
      // Skips this label, so attaching it again to its own control is never refused.
      if (other && other != self && other->FocusControl() == control) return true;
    }
  }
  return false;
}

}  // namespace

VCL_IMPLEMENT_COMPONENT(TDBLabel, vcl::TLabel)

void TDBLabel::Publish(vcl::TPublisher& p) {
  p.Object("FocusControl", &TDBLabel::FocusControl, &TDBLabel::SetFocusControl);
  p.Bool("AutoAlign", &TDBLabel::AutoAlign, &TDBLabel::SetAutoAlign);
  p.Bool("AutoCaption", &TDBLabel::AutoCaption, &TDBLabel::SetAutoCaption);
  p.Enum("Pos", TypeLabelPos(), &TDBLabel::Pos, &TDBLabel::SetPos);
  // Gap is published as an integer clamped to 0..255 before narrowing: 300 becomes 255 and -5
  // becomes 0, instead of wrapping.
  vcl::TPropInfo gap;
  gap.Name = "Gap";
  gap.PropType = vcl::TypeInteger();
  gap.GetOrd = [](vcl::TObject* o) { return std::int64_t(static_cast<TDBLabel*>(o)->Gap()); };
  gap.SetOrd = [](vcl::TObject* o, std::int64_t v) {
    static_cast<TDBLabel*>(o)->SetGap(
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)));
  };
  p.Add(std::move(gap));
}

TDBLabel::TDBLabel(vcl::TComponent* owner) : vcl::TLabel(owner) {
  SetCaption(vcl::DesignText(u8"挂靠标签"));
}

void TDBLabel::SetFocusControl(vcl::TWinControl* control) {
  // Null detaches without a check, and setting the current control again is allowed.
  if (control && control != FocusControl() && AnotherLabelAttached(this, control)) {
    vcl::MessageDlg(vcl::DesignText(u8"不能同时有两个 DBLabel 指到同一个 Control."),
                    vcl::TMsgDlgType::mtError, vcl::mbOK);
    // On refusal the old control stays and nothing is recomputed.
    return;
  }
  vcl::TLabel::SetFocusControl(control);
  // Caption before alignment, so the label is placed with its final size.
  ReCaption();
  ReAlign();
}

void TDBLabel::SetAutoAlign(bool value) {
  autoAlign_ = value;
  ReCaption();
  ReAlign();
}

void TDBLabel::SetAutoCaption(bool value) {
  autoCaption_ = value;
  ReCaption();
  ReAlign();
}

void TDBLabel::SetPos(TLabelPos value) {
  pos_ = value;
  ReCaption();
  ReAlign();
}

void TDBLabel::SetGap(std::uint8_t value) {
  gap_ = value;
  ReCaption();
  ReAlign();
}

void TDBLabel::ReCaption() {
  vcl::TWinControl* control = FocusControl();
  if (!autoCaption_ || !control) return;
  try {
    // Only controls with a class-typed "DataSource" and a "DataField" property are followed.
    if (!vcl::PropIsType(control, "DataSource", vcl::TTypeKind::tkClass) ||
        !vcl::IsPublishedProp(control, "DataField"))
      return;
    auto* source = dynamic_cast<vcl::TDataSource*>(vcl::GetObjectProp(control, "DataSource"));
    if (!source || !source->DataSet()) return;
    const vcl::AnsiString name = vcl::GetStrProp(control, "DataField");
    // An unknown field name leaves the caption unchanged.
    if (vcl::TField* field = source->DataSet()->FindField(name)) SetCaption(field->DisplayLabel());
  } catch (const std::exception&) {
    // A control whose properties cannot be read leaves the caption as it is.
  }
}

void TDBLabel::ReAlign() {
  vcl::TWinControl* c = FocusControl();
  if (!autoAlign_ || !c || aligning_) return;
  aligning_ = true;
  const int w = Width(), h = Height();
  // Beside the control: top-aligned with a control of the same height, else centred.
  int middle = h == c->Height() ? c->Top() : c->Top() + c->Height() / 2 - h / 2;
  middle = std::max(middle, 0);
  switch (pos_) {
    case TLabelPos::psTop:
      // E.g. control top 10, label height 13, gap 4: -7 is raised to 0.
      SetBounds(c->Left(), std::max(c->Top() - h - gap_, 0), w, h);
      break;
    case TLabelPos::psBottom:
      SetBounds(c->Left(), std::max(c->Top() + c->Height() + gap_, 0), w, h);
      break;
    case TLabelPos::psLeft:
      SetBounds(std::max(c->Left() - w - gap_, 0), middle, w, h);
      break;
    case TLabelPos::psRight:
      SetBounds(std::max(c->Left() + c->Width() + gap_, 0), middle, w, h);
      break;
  }
  aligning_ = false;
}

void TDBLabel::TextChanged() {
  // Base first, so the label's size already reflects the new caption.
  vcl::TLabel::TextChanged();
  // A new caption changes the label's size: keep it beside its control.
  ReAlign();
}

}  // namespace kv
