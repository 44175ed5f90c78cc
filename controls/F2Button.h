// The lookup button: a glyph button bound to an input control. It sits just right of that
// control and, when clicked, asks the form to open the lookup window for the control.
#pragma once

#include <cstdint>

#include "controls/GSpdBtn.h"

namespace kv {

// The message a button sends its form to ask for a lookup: first parameter 0, second the
// control. The first user message plus 10.
inline constexpr vcl::UINT WM_KV_LOOKUP = vcl::WM_USER + 10;  // 1034

// Sends the lookup request for `control` to the window of the control's owner. Returns false
// when the control has no owner with a window.
bool SendLookupRequest(vcl::TControl* control);

class TF2Button : public TGSpeedButton {
  VCL_DECLARE_COMPONENT(TF2Button)
 public:
  explicit TF2Button(vcl::TComponent* owner);
  ~TF2Button() override;

  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool value);
  vcl::TWinControl* F2Control() const { return f2Control_; }
  // Binds the button to `control` and aligns it; refused with the error box
  // "不能同时有两个 F2Button 指到同一个 Edit." when another lookup button of the same parent
  // is already bound to it.
  void SetF2Control(vcl::TWinControl* control);
  std::uint8_t Gap() const { return gap_; }
  void SetGap(std::uint8_t value);

  // Square, as high as the control, `Gap` pixels right of it (when bound and AutoAlign).
  void Align();
  // The click event, then the lookup request for F2Control when it is enabled and takes the
  // focus.
  void Click() override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  bool autoAlign_ = true;
  vcl::TWinControl* f2Control_ = nullptr;
  std::uint8_t gap_ = 2;
};

}  // namespace kv
