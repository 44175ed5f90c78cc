// A page control whose tabs are drawn by the control (or by OnDrawTab).
#pragma once

#include "platform/vcl/ComCtrls.h"

namespace kv {

// Owner-drawn tabs: OnDrawTab draws each tab when assigned; otherwise the selected tab is a
// bold caption on the active-caption colours, the others plain on the inactive ones.
class TExtPageControl : public vcl::TPageControl {
  VCL_DECLARE_COMPONENT(TExtPageControl)
 public:
  explicit TExtPageControl(vcl::TComponent* owner);

  // The caption shown on tab `tabIndex`: that of the page at that position among the pages
  // whose tab is visible; empty when there is no such page.
  vcl::AnsiString TabPageCaption(int tabIndex) const;

 protected:
  void DrawTab(int tabIndex, const vcl::TRect& rect, bool active) override;
  // The drawing used while OnDrawTab is not assigned.
  void DefaultDrawTab(int tabIndex, const vcl::TRect& rect, bool active);
};

}  // namespace kv
