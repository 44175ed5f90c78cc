// Flat speed buttons whose picture is chosen by number from the suite's glyph library.
#pragma once

#include "platform/vcl/Buttons.h"

namespace kv {

// A speed button showing glyph `GlyphIndex`. The number is shown as the caption while no
// picture is loaded; a picture holding several square images sets the number of glyph states.
class TGSpeedButton : public vcl::TSpeedButton {
  VCL_DECLARE_COMPONENT(TGSpeedButton)
 public:
  explicit TGSpeedButton(vcl::TComponent* owner);

  int GlyphIndex() const { return glyphIndex_; }
  // Loads glyph `value`; 0 or a number beyond the library clears the picture. A failure shows
  // the error box "读取 BMP 发生错误" and keeps the number.
  void SetGlyphIndex(int value);
  // Stored only.
  int HintIndex() const { return hintIndex_; }
  void SetHintIndex(int value) { hintIndex_ = value; }

 private:
  int glyphIndex_ = 0;
  int hintIndex_ = 0;
};

// The same button under the name the labelled button controls use.
class TKVSpdBtn : public vcl::TSpeedButton {
  VCL_DECLARE_COMPONENT(TKVSpdBtn)
 public:
  explicit TKVSpdBtn(vcl::TComponent* owner);

  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int value);
  int HintIndex() const { return hintIndex_; }
  void SetHintIndex(int value) { hintIndex_ = value; }

 private:
  int glyphIndex_ = 0;
  int hintIndex_ = 0;
};

// Loads glyph `value` into `button` as the two classes above do (shared by both); `current`
// is the button's stored number and is updated.
void LoadButtonGlyph(vcl::TSpeedButton& button, int& current, int value);

// Where the glyph buttons take their pictures from: the highest glyph number, and filling a
// bitmap with a glyph (true when loaded). The suite's glyph library unless replaced.
struct TGlyphSource {
  int (*MaxId)() = nullptr;
  bool (*Load)(vcl::TBitmap* bitmap, int id) = nullptr;
};
TGlyphSource GlyphSource();
// Replaces the source (an empty member falls back to the suite's library); returns the
// previous one.
TGlyphSource SetGlyphSource(TGlyphSource source);

}  // namespace kv
