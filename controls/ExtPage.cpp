/*
 * Draws the page control's tabs itself unless an OnDrawTab handler is set. The constructor turns
 * on owner drawing, DrawTab picks the handler path or DefaultDrawTab, and DefaultDrawTab paints
 * the active or inactive tab colours with the caption from TabPageCaption. The canvas font is
 * restored after each tab is drawn.
 */
#include "controls/ExtPage.h"

namespace kv {

VCL_IMPLEMENT_COMPONENT(TExtPageControl, vcl::TPageControl)

void TExtPageControl::Publish(vcl::TPublisher& p) {
  p.Event("OnDrawTab", "TDrawTabEvent", &vcl::TCustomTabControl::OnDrawTab);
}

TExtPageControl::TExtPageControl(vcl::TComponent* owner) : vcl::TPageControl(owner) {
  // Owner drawing is what makes the control call DrawTab for each tab.
  SetOwnerDraw(true);
}

vcl::AnsiString TExtPageControl::TabPageCaption(int tabIndex) const {
  // Tab indexes count visible pages only, e.g. pages A (hidden), B, C: tab 1 is C. A negative
  // index or one past the last visible tab gives an empty caption.
  if (tabIndex < 0) return {};
  int position = 0;
  for (int i = 0; i < PageCount(); ++i) {
    vcl::TTabSheet* page = Pages(i);
    if (!page->TabVisible()) continue;
    if (position == tabIndex) return page->Caption();
    ++position;
  }
  return {};
}

void TExtPageControl::DrawTab(int tabIndex, const vcl::TRect& rect, bool active) {
  if (OnDrawTab) {
    // With a handler assigned, drawing is left to the base class's DrawTab.
    vcl::TPageControl::DrawTab(tabIndex, rect, active);
    return;
  }
  DefaultDrawTab(tabIndex, rect, active);
}

void TExtPageControl::DefaultDrawTab(int tabIndex, const vcl::TRect& rect, bool active) {
  vcl::TCanvas* c = Canvas();
  vcl::TFont* font = c->Font();
  const vcl::TColor savedColor = font->GetColor();
  const vcl::TFontStyles savedStyle = font->GetStyle();
  vcl::TRect r = rect;
  if (active) {
    // The active tab is filled 2 pixels in from each side of its rectangle.
    r = {r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
    font->SetColor(vcl::clCaptionText);
    font->SetStyle(static_cast<vcl::TFontStyles>(savedStyle | vcl::fsBold));
    c->Brush()->SetColor(vcl::clActiveCaption);
  } else {
    font->SetColor(vcl::clInactiveCaptionText);
    font->SetStyle(static_cast<vcl::TFontStyles>(savedStyle & ~vcl::fsBold));
    c->Brush()->SetColor(vcl::clInactiveCaption);
  }
  c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  c->FillRect(r);
  // Inactive captions sit 2 pixels lower than the filled area's top.
  if (!active) r.Top += 2;
  c->DrawText(TabPageCaption(tabIndex), r, vcl::DT_SINGLELINE | vcl::DT_CENTER | vcl::DT_VCENTER);
  // The font's colour and style are put back, so the bold or caption colour of one tab does not
  // carry into later drawing on this canvas.
  font->SetColor(savedColor);
  font->SetStyle(savedStyle);
}

}  // namespace kv
