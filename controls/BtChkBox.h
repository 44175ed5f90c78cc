// A check box drawn from bitmaps: one picture per state (unchecked, checked, greyed), each
// holding one image, or two (enabled, disabled) side by side.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

class TBitCheckBox : public vcl::TCustomControl {
  VCL_DECLARE_COMPONENT(TBitCheckBox)
 public:
  explicit TBitCheckBox(vcl::TComponent* owner);
  ~TBitCheckBox() override;

  vcl::TCheckBoxState State() const { return state_; }
  void SetState(vcl::TCheckBoxState value);
  bool Checked() const { return state_ == vcl::TCheckBoxState::cbChecked; }
  void SetChecked(bool value);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  // taRightJustify: picture left, caption right of it; taLeftJustify: caption left, picture
  // at the right edge.
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment value);

  // The picture of each state; setting null loads the state's default picture.
  vcl::TBitmap* CheckedGlyph() const { return checkedGlyph_.get(); }
  void SetCheckedGlyph(vcl::TBitmap* value);
  vcl::TBitmap* UncheckedGlyph() const { return uncheckedGlyph_.get(); }
  void SetUncheckedGlyph(vcl::TBitmap* value);
  vcl::TBitmap* GrayedGlyph() const { return grayedGlyph_.get(); }
  void SetGrayedGlyph(vcl::TBitmap* value);
  // Images per picture, limited to 1..2.
  int CheckedNumGlyphs() const { return checkedNum_; }
  void SetCheckedNumGlyphs(int value);
  int UncheckedNumGlyphs() const { return uncheckedNum_; }
  void SetUncheckedNumGlyphs(int value);
  int GrayedNumGlyphs() const { return grayedNum_; }
  void SetGrayedNumGlyphs(int value);

  // The state change of a click: unchecked -> greyed (AllowGrayed) or checked, checked ->
  // unchecked, greyed -> checked.
  virtual void Toggle();
  // A user's click (mouse or Space): Toggle, the click event, then the focus.
  void Click() override;

  // Drawn with a 3D look (the disabled caption embossed); ParentCtl3D takes the parent's
  // "Ctl3D" when it has one.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool value);
  void SetParent(vcl::TWinControl* parent) override;

  // Space clicks the box when released.
  void KeyDown(std::uint16_t& key, vcl::TShiftState shift) override;
  void KeyUp(std::uint16_t& key, vcl::TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  // Takes the caption's accelerator (CM_DIALOGCHAR).
  void WndProc(vcl::TMessage& message) override;

 protected:
  void Paint() override;
  bool FocusOnClick() const override { return true; }

 private:
  vcl::TCheckBoxState state_ = vcl::TCheckBoxState::cbUnchecked;
  bool allowGrayed_ = false;
  vcl::TAlignment alignment_ = vcl::TAlignment::taRightJustify;
  std::unique_ptr<vcl::TBitmap> checkedGlyph_, uncheckedGlyph_, grayedGlyph_;
  int checkedNum_ = 1, uncheckedNum_ = 1, grayedNum_ = 1;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  bool spaceDown_ = false;
};

// The default picture of a state: a 19 x 14 sunken box (white with a black tick when checked,
// grey with a grey tick when greyed), built once.
const vcl::TBitmap* DefaultCheckBoxGlyph(vcl::TCheckBoxState state);

}  // namespace kv
