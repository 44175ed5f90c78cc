// The small waiting window shown while a report is being opened: borderless, centred on the
// form that owns it, with a fixed text and a running animation, and no input of its own.
#pragma once

#include "framework/KvForm.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

class TfrmRunningWinC : public TKvForm {
  VCL_DECLARE_COMPONENT(TfrmRunningWinC)
 public:
  explicit TfrmRunningWinC(vcl::TComponent* owner);

  vcl::TLabel* Label1;
  vcl::TAnimate* Animate1;

  // Starts the animation when `active`, stops it otherwise.
  void SetAnimation(bool active);

  // The user cannot close the window: only its owner frees it.
  bool CloseQuery() override;

 protected:
  // Language files (TKvForm), then the texts converted to the display code page once.
  void FormShow() override;
};

}  // namespace kv
