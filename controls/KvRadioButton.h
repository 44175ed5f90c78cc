// A radio button that paints its own caption, in its own font, beside the radio mark.
#pragma once

#include <cstdint>

#include "platform/vcl/Controls.h"

namespace kv {

// Pixels from the button's edge to its caption for a font of `points` points: the radio mark
// and the gap after it grow with the font.
int RadioCaptionOffset(int points);

// The alignments a radio button takes: the caption left of the mark (taLeftJustify) or right
// of it (taRightJustify).
const vcl::TTypeInfo* TypeLeftRight();
const vcl::TTypeInfo* TypeBiDiMode();

// Checking a button unchecks every other TKvRadioButton of the same parent (whatever group
// they belong to) and runs OnClick; the checked button is the one Tab reaches. A click, Space
// or the caption's accelerator act on it as on the platform's radio buttons.
class TKvRadioButton : public vcl::TWinControl {
  VCL_DECLARE_COMPONENT(TKvRadioButton)
 public:
  explicit TKvRadioButton(vcl::TComponent* owner);

  vcl::TAlignment Alignment() const { return alignment_; }
  // taLeftJustify or taRightJustify; taCenter is ignored.
  void SetAlignment(vcl::TAlignment value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  vcl::TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(vcl::TBiDiMode value);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);

  // Right-to-left reading: the layout is mirrored.
  bool UseRightToLeftAlignment() const { return biDiMode_ == vcl::TBiDiMode::bdRightToLeft; }
  // True when the caption lies left of the mark.
  bool CaptionLeftOfMark() const;
  // Where the caption is drawn, in client coordinates: the client area less the mark's side,
  // by RadioCaptionOffset of the font size.
  vcl::TRect CaptionRect() const;

  // The click notification (mouse, Space): checks the button.
  void Click() override;
  void KeyDown(std::uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(std::uint16_t& key, vcl::TShiftState shift) override;
  // Takes the caption's accelerator (CM_DIALOGCHAR): focuses the button when it can.
  void WndProc(vcl::TMessage& message) override;

 protected:
  bool FocusOnClick() const override { return true; }
  void EnabledChanged() override;
  void Paint() override;
  // The look of a radio button: background and mark.
  void PaintButton();
  // The caption over the text area, in the control's font.
  void PaintCaption();
  // Raises the click event (OnClick) without acting on the button.
  void ClickEvent() { vcl::TControl::Click(); }

 private:
  vcl::TAlignment alignment_ = vcl::TAlignment::taRightJustify;
  bool checked_ = false;
  vcl::TBiDiMode biDiMode_ = vcl::TBiDiMode::bdLeftToRight;
  bool ctl3D_ = true;
  bool spaceDown_ = false;
};

}  // namespace kv
