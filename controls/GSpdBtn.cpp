/*
 * Loads numbered glyphs into speed buttons from a replaceable source that falls back to the
 * suite's library; two button classes share the loader. The source lives in a function-local
 * static; SetGlyphSource swaps it and hands back the old one so a caller can restore it.
 * LoadButtonGlyph shows the number as the caption first and clears it only once a usable picture
 * is loaded.
 */
#include "controls/GSpdBtn.h"

#include <exception>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Dialogs.h"
#include "suite/libs/pixvane/Pixvane.h"

namespace kv {

namespace {

TGlyphSource& CurrentSource() {
  // Created on first use, so it does not depend on the order in which files are initialised.
  static TGlyphSource source;
  return source;
}

int MaxGlyphId() {
  const TGlyphSource& source = CurrentSource();
  // Each member falls back on its own: a source with only Load set still takes its range from
  // GetMaxBmpID.
  return source.MaxId ? source.MaxId() : GetMaxBmpID();
}

bool LoadGlyph(vcl::TBitmap* bitmap, int id) {
  const TGlyphSource& source = CurrentSource();
  return source.Load ? source.Load(bitmap, id) : LoadBmp(bitmap, id);
}

void ShowGlyphError() {
  vcl::MessageDlg(vcl::DesignText(u8"读取 BMP 发生错误"), vcl::TMsgDlgType::mtError, vcl::mbOK);
}

// The properties both glyph button classes publish.
template <typename C>
void PublishGlyphButton(vcl::TPublisher& p) {
  p.Integer("GlyphIndex", &C::GlyphIndex, &C::SetGlyphIndex);
  p.Integer("HintIndex", &C::HintIndex, &C::SetHintIndex);
  p.Object("Glyph", &vcl::TSpeedButton::Glyph, &vcl::TSpeedButton::SetGlyph);
}

}  // namespace

TGlyphSource GlyphSource() {
  return CurrentSource();
}

TGlyphSource SetGlyphSource(TGlyphSource source) {
  TGlyphSource previous = CurrentSource();
  CurrentSource() = source;
  return previous;
}

void LoadButtonGlyph(vcl::TSpeedButton& button, int& current, int value) {
  // Setting the same number again does nothing, so a failed number is not retried until another
  // one is set.
  if (value == current) return;
  current = value;
  button.SetCaption(vcl::IntToStr(value));
  try {
    // Out of range clears the picture but leaves the number as the caption.
    if (value == 0 || value > MaxGlyphId()) {
      button.SetGlyph(nullptr);
      return;
    }
    // A load reporting false keeps the numeric caption and shows no error box.
    if (!LoadGlyph(button.Glyph(), value)) return;
    vcl::TBitmap* glyph = button.Glyph();
    if (glyph->Width() <= 0 || glyph->Height() <= 0) {
      // Reported as loaded but holding no image: nothing to show, and the state count would
      // divide by zero.
      button.SetGlyph(nullptr);
      ShowGlyphError();
      return;
    }
    button.SetCaption("");
    // A strip of square images gives one state per square: 64 wide by 16 high gives 4.
    button.SetNumGlyphs(glyph->Width() / glyph->Height());
    button.Invalidate();
  } catch (const std::exception&) {
    // The stored number already holds the new value, so the failure is not retried by setting it
    // again.
    ShowGlyphError();
  }
}

// ---------------------------------------------------------------------------------------
// TGSpeedButton

VCL_IMPLEMENT_COMPONENT(TGSpeedButton, vcl::TSpeedButton)

void TGSpeedButton::Publish(vcl::TPublisher& p) {
  PublishGlyphButton<TGSpeedButton>(p);
}

TGSpeedButton::TGSpeedButton(vcl::TComponent* owner) : vcl::TSpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int value) {
  LoadButtonGlyph(*this, glyphIndex_, value);
}

// ---------------------------------------------------------------------------------------
// TKVSpdBtn

VCL_IMPLEMENT_COMPONENT(TKVSpdBtn, vcl::TSpeedButton)

void TKVSpdBtn::Publish(vcl::TPublisher& p) {
  PublishGlyphButton<TKVSpdBtn>(p);
}

TKVSpdBtn::TKVSpdBtn(vcl::TComponent* owner) : vcl::TSpeedButton(owner) {}

void TKVSpdBtn::SetGlyphIndex(int value) {
  LoadButtonGlyph(*this, glyphIndex_, value);
}

}  // namespace kv
