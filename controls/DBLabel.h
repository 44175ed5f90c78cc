// A label that attaches itself to an input control: it takes its caption from the control's
// data field and keeps itself beside the control.
#pragma once

#include <cstdint>

#include "platform/vcl/StdCtrls.h"

namespace kv {

// The side of its control a TDBLabel keeps to.
enum class TLabelPos { psTop, psLeft, psRight, psBottom };
const vcl::TTypeInfo* TypeLabelPos();

class TDBLabel : public vcl::TLabel {
  VCL_DECLARE_COMPONENT(TDBLabel)
 public:
  explicit TDBLabel(vcl::TComponent* owner);

  vcl::TWinControl* FocusControl() const { return vcl::TLabel::FocusControl(); }
  // Attaches the label to `control`, re-captions and re-aligns it; refused with the error box
  // "不能同时有两个 DBLabel 指到同一个 Control." when another attached label of the same parent
  // already belongs to it.
  void SetFocusControl(vcl::TWinControl* control);
  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool value);
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool value);
  TLabelPos Pos() const { return pos_; }
  void SetPos(TLabelPos value);
  std::uint8_t Gap() const { return gap_; }
  void SetGap(std::uint8_t value);

  // With AutoCaption: the display label of the control's field ("DataSource"/"DataField"),
  // when there is one; the caption stays otherwise.
  void ReCaption();
  // With AutoAlign: beside the control on side Pos, Gap pixels away, never above or left of 0.
  void ReAlign();

 protected:
  void TextChanged() override;

 private:
  bool autoAlign_ = true;
  bool autoCaption_ = true;
  TLabelPos pos_ = TLabelPos::psLeft;
  std::uint8_t gap_ = 4;
  bool aligning_ = false;
};

}  // namespace kv
