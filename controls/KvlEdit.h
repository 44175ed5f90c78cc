// Edits that carry their own caption label ("EditLabel"), placed beside the edit and following
// it; the data edit with a lookup button ("F2Button") right of it.
#pragma once

#include "controls/GSpdBtn.h"
#include "platform/db/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
const vcl::TTypeInfo* TypeLabelPosition();

// The label part shared by the labelled edits: an owned label named "EditLabel" whose focus
// control is the edit, placed by LabelPosition and LabelSpacing and following the edit's
// bounds, Enabled, Visible and Parent. A destroyed label is forgotten.
template <class Base>
class TLabelledEdit : public Base {
 public:
  explicit TLabelledEdit(vcl::TComponent* owner);

  // The label, or nullptr once it has been destroyed.
  vcl::TLabel* EditLabel() const { return label_; }
  // The label's text (the edit's own text is Text).
  vcl::AnsiString Caption() const;
  void SetCaption(const vcl::AnsiString& value);
  TLabelPosition LabelPosition() const { return labelPosition_; }
  void SetLabelPosition(TLabelPosition value);
  int LabelSpacing() const { return labelSpacing_; }
  // A negative spacing is ignored.
  void SetLabelSpacing(int value);

  void SetBounds(int left, int top, int width, int height) override;
  void SetParent(vcl::TWinControl* parent) override;

 protected:
  // Puts the label beside the edit.
  void PlaceLabel();
  void EnabledChanged() override;
  void VisibleChanged() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  // Publishes Caption, LabelPosition, LabelSpacing and EditLabel for class C.
  template <class C>
  static void PublishLabel(vcl::TPublisher& p);

 private:
  vcl::TLabel* label_ = nullptr;
  TLabelPosition labelPosition_ = TLabelPosition::lpLeft;
  int labelSpacing_ = 4;
};

class TKvEdit : public TLabelledEdit<vcl::TEdit> {
  VCL_DECLARE_COMPONENT(TKvEdit)
 public:
  explicit TKvEdit(vcl::TComponent* owner);
};

class TKvDBEdit : public TLabelledEdit<vcl::TDBEdit> {
  VCL_DECLARE_COMPONENT(TKvDBEdit)
 public:
  explicit TKvDBEdit(vcl::TComponent* owner);

  // While the form is being designed, a field that exists gives the label its display label.
  void SetDataField(const vcl::AnsiString& name);
};

// A labelled data edit with a lookup button: a click on the button raises OnDialog when it
// is assigned, otherwise focuses the edit and sends its form the lookup request.
class TKvBtnDBEdit : public TKvDBEdit {
  VCL_DECLARE_COMPONENT(TKvBtnDBEdit)
 public:
  explicit TKvBtnDBEdit(vcl::TComponent* owner);

  // The button, or nullptr once it has been destroyed.
  TGSpeedButton* F2Button() const { return button_; }
  int ButtonSpacing() const { return buttonSpacing_; }
  void SetButtonSpacing(int value);
  int GlyphIndex() const { return button_ ? button_->GlyphIndex() : glyphIndex_; }
  void SetGlyphIndex(int value);
  vcl::AnsiString ButtonHint() const { return button_ ? button_->Hint() : buttonHint_; }
  void SetButtonHint(const vcl::AnsiString& value);

  void SetBounds(int left, int top, int width, int height) override;
  void SetParent(vcl::TWinControl* parent) override;

  // Raised with the edit as Sender instead of the lookup request.
  vcl::TNotifyEvent OnDialog;

 protected:
  // Square, as high as the edit, ButtonSpacing pixels right of it.
  void PlaceButton();
  void EnabledChanged() override;
  void VisibleChanged() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  void ButtonClick(vcl::TObject* sender);
  TGSpeedButton* button_ = nullptr;
  int buttonSpacing_ = 2;
  int glyphIndex_ = 8;
  vcl::AnsiString buttonHint_;
};

}  // namespace kv
