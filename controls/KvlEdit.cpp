/*
 * Implements the labelled edits: a template adds an owned caption label to either a plain edit or
 * a data edit, and the data edit variant adds a lookup speed button. Each companion control is
 * created in a constructor with FreeNotification, so Notification can null the pointer when it is
 * destroyed, and every later use checks that pointer first. Setters and SetBounds re-run
 * PlaceLabel or PlaceButton. SetParent, EnabledChanged and VisibleChanged copy the edit's state
 * onto the companion. Each component's Publish registers its properties, the label ones through
 * PublishLabel.
 */
#include "controls/KvlEdit.h"

#include "controls/F2Button.h"

namespace kv {

// Built on the first call and reused afterwards; the names follow the order of the TLabelPosition
// enumerators, so each published name maps to an enumerator by position.
const vcl::TTypeInfo* TypeLabelPosition() {
  static const vcl::TTypeInfo* type =
      vcl::MakeEnumType("TLabelPosition", {"lpAbove", "lpBelow", "lpLeft", "lpRight"});
  return type;
}

// ---------------------------------------------------------------------------------------
// TLabelledEdit

template <class Base>
TLabelledEdit<Base>::TLabelledEdit(vcl::TComponent* owner) : Base(owner) {
  // Owned by the edit, so the label is destroyed with it; FreeNotification below is what tells the
  // edit when the label goes first.
  label_ = new vcl::TLabel(this);
  label_->SetName("EditLabel");
  label_->SetFocusControl(this);
  label_->FreeNotification(this);
  // Placed against the edit's constructor-time bounds; every later SetBounds moves it again.
  PlaceLabel();
}

template <class Base>
vcl::AnsiString TLabelledEdit<Base>::Caption() const {
  return label_ ? label_->Caption() : vcl::AnsiString();
}

template <class Base>
void TLabelledEdit<Base>::SetCaption(const vcl::AnsiString& value) {
  // Once the label is gone the caption is neither stored nor shown, and Caption reads empty.
  if (!label_) return;
  label_->SetCaption(value);
  // Re-placed because lpLeft uses the label's width, which may follow its text.
  PlaceLabel();
}

template <class Base>
void TLabelledEdit<Base>::SetLabelPosition(TLabelPosition value) {
  labelPosition_ = value;
  PlaceLabel();
}

template <class Base>
void TLabelledEdit<Base>::SetLabelSpacing(int value) {
  // A negative value is dropped without error, and the previous spacing stays.
  if (value < 0) return;
  labelSpacing_ = value;
  PlaceLabel();
}

template <class Base>
void TLabelledEdit<Base>::PlaceLabel() {
  if (!label_) return;
  // Example: an edit at left 100, top 50, 120x21, with a 40x13 label and spacing 4. lpLeft gives
  // left 100-40-4 = 56 and top 50+(21-13)/2 = 54. lpAbove gives top 50-13-4 = 33.
  const int w = label_->Width(), h = label_->Height();
  const int left = this->Left(), top = this->Top();
  const int width = this->Width(), height = this->Height();
  const int middle = top + (height - h) / 2;
  switch (labelPosition_) {
    case TLabelPosition::lpAbove:
      label_->SetBounds(left, top - h - labelSpacing_, w, h);
      break;
    case TLabelPosition::lpBelow:
      label_->SetBounds(left, top + height + labelSpacing_, w, h);
      break;
    case TLabelPosition::lpLeft:
      label_->SetBounds(left - w - labelSpacing_, middle, w, h);
      break;
    case TLabelPosition::lpRight:
      label_->SetBounds(left + width + labelSpacing_, middle, w, h);
      break;
  }
}

template <class Base>
void TLabelledEdit<Base>::SetBounds(int left, int top, int width, int height) {
  // The base moves the edit first, so PlaceLabel reads the new bounds.
  Base::SetBounds(left, top, width, height);
  PlaceLabel();
}

template <class Base>
void TLabelledEdit<Base>::SetParent(vcl::TWinControl* parent) {
  // The label is a sibling of the edit inside the same parent, not its child, so it has to be
  // given the parent to be shown there.
  Base::SetParent(parent);
  if (label_) label_->SetParent(parent);
}

template <class Base>
void TLabelledEdit<Base>::EnabledChanged() {
  Base::EnabledChanged();
  if (label_) label_->SetEnabled(this->Enabled());
}

template <class Base>
void TLabelledEdit<Base>::VisibleChanged() {
  Base::VisibleChanged();
  if (label_) label_->SetVisible(this->Visible());
}

template <class Base>
void TLabelledEdit<Base>::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  Base::Notification(component, operation);
  // Clearing the pointer keeps later placement and property calls from reaching the freed label.
  if (operation == vcl::TOperation::opRemove && component == label_) label_ = nullptr;
}

template <class Base>
template <class C>
void TLabelledEdit<Base>::PublishLabel(vcl::TPublisher& p) {
  // C is the published class; member pointers taken on it let one template serve both labelled
  // edits.
  p.String("Caption", &C::Caption, &C::SetCaption);
  p.Enum("LabelPosition", TypeLabelPosition(), &C::LabelPosition, &C::SetLabelPosition);
  p.Integer("LabelSpacing", &C::LabelSpacing, &C::SetLabelSpacing);
  p.Object("EditLabel", &C::EditLabel);
}

// The template's members are defined only in this file, so these two explicit instantiations are
// the bases that can be used.
template class TLabelledEdit<vcl::TEdit>;
template class TLabelledEdit<vcl::TDBEdit>;

// ---------------------------------------------------------------------------------------
// TKvEdit

VCL_IMPLEMENT_COMPONENT(TKvEdit, vcl::TEdit)

void TKvEdit::Publish(vcl::TPublisher& p) {
  PublishLabel<TKvEdit>(p);
}

TKvEdit::TKvEdit(vcl::TComponent* owner) : TLabelledEdit<vcl::TEdit>(owner) {}

// ---------------------------------------------------------------------------------------
// TKvDBEdit

VCL_IMPLEMENT_COMPONENT(TKvDBEdit, vcl::TDBEdit)

void TKvDBEdit::Publish(vcl::TPublisher& p) {
  PublishLabel<TKvDBEdit>(p);
  // DataField is read through the base getter but written through TKvDBEdit::SetDataField, so a
  // change in the designer also updates the caption.
  p.String<TKvDBEdit, const vcl::AnsiString&>("DataField", &vcl::TDBEdit::DataField,
                                              &TKvDBEdit::SetDataField);
}

TKvDBEdit::TKvDBEdit(vcl::TComponent* owner) : TLabelledEdit<vcl::TDBEdit>(owner) {}

void TKvDBEdit::SetDataField(const vcl::AnsiString& name) {
  vcl::TDBEdit::SetDataField(name);
  // Only at design time and with a data source; at run time the caption stored on the form is
  // kept.
  if (!(ComponentState() & vcl::csDesigning) || !DataSource()) return;
  vcl::TDataSet* dataSet = DataSource()->DataSet();
  if (!dataSet) return;
  // A name the dataset does not hold leaves the caption as it was.
  if (vcl::TField* field = dataSet->FindField(name)) SetCaption(field->DisplayLabel());
}

// ---------------------------------------------------------------------------------------
// TKvBtnDBEdit

VCL_IMPLEMENT_COMPONENT(TKvBtnDBEdit, TKvDBEdit)

void TKvBtnDBEdit::Publish(vcl::TPublisher& p) {
  using C = TKvBtnDBEdit;
  p.Integer("ButtonSpacing", &C::ButtonSpacing, &C::SetButtonSpacing);
  p.Integer("GlyphIndex", &C::GlyphIndex, &C::SetGlyphIndex);
  p.String("ButtonHint", &C::ButtonHint, &C::SetButtonHint);
  p.Object("F2Button", &C::F2Button);
  p.Event("OnDialog", "TNotifyEvent", &C::OnDialog);
}

TKvBtnDBEdit::TKvBtnDBEdit(vcl::TComponent* owner) : TKvDBEdit(owner) {
  // Owned by this edit; glyphIndex_ already holds its default, so the button shows a glyph before
  // any property is loaded.
  button_ = new TGSpeedButton(this);
  button_->SetName("F2Button");
  button_->SetFlat(true);
  button_->SetGlyphIndex(glyphIndex_);
  button_->OnClick = vcl::MethodOf<&TKvBtnDBEdit::ButtonClick>(this);
  button_->FreeNotification(this);
  PlaceButton();
}

void TKvBtnDBEdit::SetButtonSpacing(int value) {
  buttonSpacing_ = value;
  PlaceButton();
}

void TKvBtnDBEdit::SetGlyphIndex(int value) {
  glyphIndex_ = value;
  if (button_) button_->SetGlyphIndex(value);
}

void TKvBtnDBEdit::SetButtonHint(const vcl::AnsiString& value) {
  buttonHint_ = value;
  if (button_) button_->SetHint(value);
}

void TKvBtnDBEdit::PlaceButton() {
  if (!button_) return;
  // Example: an edit at left 100, width 120, top 50 and height 21, with spacing 2, gives a 21x21
  // button at left 222, top 50.
  button_->SetBounds(Left() + Width() + buttonSpacing_, Top(), Height(), Height());
}

void TKvBtnDBEdit::SetBounds(int left, int top, int width, int height) {
  // The labelled edit's SetBounds places the label first, then the button follows.
  TKvDBEdit::SetBounds(left, top, width, height);
  PlaceButton();
}

void TKvBtnDBEdit::SetParent(vcl::TWinControl* parent) {
  TKvDBEdit::SetParent(parent);
  if (button_) button_->SetParent(parent);
}

void TKvBtnDBEdit::EnabledChanged() {
  TKvDBEdit::EnabledChanged();
  if (button_) button_->SetEnabled(Enabled());
}

void TKvBtnDBEdit::VisibleChanged() {
  TKvDBEdit::VisibleChanged();
  if (button_) button_->SetVisible(Visible());
}

void TKvBtnDBEdit::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKvDBEdit::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component == button_) button_ = nullptr;
}

void TKvBtnDBEdit::ButtonClick(vcl::TObject*) {
  if (OnDialog) {
    OnDialog(this);
    return;
  }
  // The token shows whether this edit still exists after SetFocus, whose focus handlers may
  // destroy it.
  std::shared_ptr<bool> alive = AliveToken();
  if (CanFocus()) SetFocus();
  // The request goes only when the edit survived and really holds the focus.
  if (*alive && Focused()) SendLookupRequest(this);
}

}  // namespace kv
