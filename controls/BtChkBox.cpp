/*
 * Draws a check box from bitmaps instead of the system's look. Each control holds its own copies
 * of three pictures, one per state, seeded from defaults built once, and a count of 1 or 2 images
 * per picture. Clicks, Space and the caption's accelerator all change the state through Toggle and
 * SetState, which repaint only on a real change. Paint picks the picture of the current state,
 * draws the caption beside it with a focus frame, and then draws the enabled or disabled image.
 */
#include "controls/BtChkBox.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/rtl/CodePages.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphUtil.h"

namespace kv {

using vcl::TBitmap;
using vcl::TCheckBoxState;
using vcl::TRect;

namespace {

// Size of each default picture.
constexpr int kGlyphWidth = 19, kGlyphHeight = 14;
// The colour around the box in the default pictures; their bottom-left pixel, so it is left
// out when drawn.
constexpr vcl::TColor kGlyphBackground = vcl::clOlive;

// Fills the background colour, draws the mark at (3, 0), then reduces the picture to 4 bits per
// pixel.
std::unique_ptr<TBitmap> MakeDefaultGlyph(vcl::TCheckMark mark) {
  auto glyph = std::make_unique<TBitmap>();
  glyph->SetSize(kGlyphWidth, kGlyphHeight);
  vcl::TCanvas* c = glyph->Canvas();
  c->Brush()->SetColor(kGlyphBackground);
  c->FillRect({0, 0, kGlyphWidth, kGlyphHeight});
  vcl::DrawCheckMark(c, 3, 0, mark, true);
  glyph->SetPixelFormat(vcl::TPixelFormat::pf4bit);
  return glyph;
}

// The array in DefaultCheckBoxGlyph is ordered unchecked, checked, greyed, so the enum's values
// must be 0, 1, 2 in that order.
int StateIndex(TCheckBoxState state) {
  return static_cast<int>(state);
}

// The images a picture holds when its width is a whole multiple of its height (1..2);
// otherwise `current`.
int ImageCount(const TBitmap& glyph, int current) {
  // E.g. 38 x 14 gives 2; 19 x 14 is not a whole multiple and keeps `current`; 57 x 19 gives 3,
  // clamped to 2.
  if (glyph.Width() <= 0 || glyph.Height() <= 0 || glyph.Width() % glyph.Height() != 0)
    return current;
  return std::clamp(glyph.Width() / glyph.Height(), 1, 2);
}

// The character after the caption's single "&" (an "&&" is a plain ampersand), or 0.
char AccelChar(const vcl::AnsiString& caption) {
  // i + 1 < size ignores a trailing "&". A DBCS lead byte skips its trail byte, so a trail byte
  // equal to "&" is not taken as a prefix. E.g. "A&&B&C" gives 'C'.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    const auto byte = static_cast<unsigned char>(caption[i]);
    if (vcl::IsDBCSLeadByte(byte)) {
      ++i;
      continue;
    }
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

// Draws image `index` of a strip of `count` images, leaving out the strip's transparent
// colour.
void DrawImage(vcl::TCanvas* canvas, int x, int y, const TBitmap& strip, int count, int index) {
  // E.g. a 38-pixel strip of 2 images: w = 19, and index 1 copies columns 19..37 pixel by pixel.
  const int w = strip.Width() / count, h = strip.Height();
  if (w <= 0 || h <= 0) return;
  TBitmap image;
  image.SetSize(w, h);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) image.SetPixel(xx, yy, strip.Pixel(index * w + xx, yy));
  image.SetTransparentColor(strip.EffectiveTransparentColor());
  image.SetTransparent(true);
  canvas->Draw(x, y, &image);
}

}  // namespace

const TBitmap* DefaultCheckBoxGlyph(TCheckBoxState state) {
  // Built on the first call and kept for the program's life; controls copy them with Assign rather
  // than holding them.
  static const std::array<std::unique_ptr<TBitmap>, 3> glyphs = {
      MakeDefaultGlyph(vcl::TCheckMark::Unchecked), MakeDefaultGlyph(vcl::TCheckMark::Checked),
      MakeDefaultGlyph(vcl::TCheckMark::Grayed)};
  return glyphs[static_cast<size_t>(StateIndex(state))].get();
}

VCL_IMPLEMENT_COMPONENT(TBitCheckBox, vcl::TCustomControl)

void TBitCheckBox::Publish(vcl::TPublisher& p) {
  using C = TBitCheckBox;
  // Caption uses TControl's own getter and setter; every other property is the control's.
  p.String("Caption", &vcl::TControl::Caption, &vcl::TControl::SetCaption);
  p.Enum("State", vcl::TypeCheckBoxState(), &C::State, &C::SetState);
  p.Bool("Checked", &C::Checked, &C::SetChecked);
  p.Bool("AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed);
  p.Enum("Alignment", vcl::TypeAlignment(), &C::Alignment, &C::SetAlignment);
  p.Object("CheckedGlyph", &C::CheckedGlyph, &C::SetCheckedGlyph);
  p.Object("UncheckedGlyph", &C::UncheckedGlyph, &C::SetUncheckedGlyph);
  p.Object("GrayedGlyph", &C::GrayedGlyph, &C::SetGrayedGlyph);
  p.Integer("CheckedNumGlyphs", &C::CheckedNumGlyphs, &C::SetCheckedNumGlyphs);
  p.Integer("UncheckedNumGlyphs", &C::UncheckedNumGlyphs, &C::SetUncheckedNumGlyphs);
  p.Integer("GrayedNumGlyphs", &C::GrayedNumGlyphs, &C::SetGrayedNumGlyphs);
  p.Bool("Ctl3D", &C::Ctl3D, &C::SetCtl3D);
  p.Bool("ParentCtl3D", &C::ParentCtl3D, &C::SetParentCtl3D);
}

// Each control owns its three bitmaps, so a new picture for one control leaves the defaults and
// other controls untouched.
TBitCheckBox::TBitCheckBox(vcl::TComponent* owner)
    : vcl::TCustomControl(owner),
      checkedGlyph_(std::make_unique<TBitmap>()),
      uncheckedGlyph_(std::make_unique<TBitmap>()),
      grayedGlyph_(std::make_unique<TBitmap>()) {
  checkedGlyph_->Assign(DefaultCheckBoxGlyph(TCheckBoxState::cbChecked));
  uncheckedGlyph_->Assign(DefaultCheckBoxGlyph(TCheckBoxState::cbUnchecked));
  grayedGlyph_->Assign(DefaultCheckBoxGlyph(TCheckBoxState::cbGrayed));
  // Default size 97 x 17, taking the Tab key.
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

TBitCheckBox::~TBitCheckBox() = default;

void TBitCheckBox::SetState(TCheckBoxState value) {
  // An unchanged state causes no repaint.
  if (value == state_) return;
  state_ = value;
  Invalidate();
}

void TBitCheckBox::SetChecked(bool value) {
  SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TBitCheckBox::SetAlignment(vcl::TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TBitCheckBox::SetCheckedGlyph(TBitmap* value) {
  // Null restores the default. ImageCount runs after Assign since it reads the new picture's size,
  // and keeps the old count when the width is not a multiple of the height.
  checkedGlyph_->Assign(value ? value : DefaultCheckBoxGlyph(TCheckBoxState::cbChecked));
  checkedNum_ = ImageCount(*checkedGlyph_, checkedNum_);
  Invalidate();
}

void TBitCheckBox::SetUncheckedGlyph(TBitmap* value) {
  uncheckedGlyph_->Assign(value ? value : DefaultCheckBoxGlyph(TCheckBoxState::cbUnchecked));
  uncheckedNum_ = ImageCount(*uncheckedGlyph_, uncheckedNum_);
  Invalidate();
}

void TBitCheckBox::SetGrayedGlyph(TBitmap* value) {
  grayedGlyph_->Assign(value ? value : DefaultCheckBoxGlyph(TCheckBoxState::cbGrayed));
  grayedNum_ = ImageCount(*grayedGlyph_, grayedNum_);
  Invalidate();
}

void TBitCheckBox::SetCheckedNumGlyphs(int value) {
  // E.g. 0 becomes 1 and 5 becomes 2.
  checkedNum_ = std::clamp(value, 1, 2);
  Invalidate();
}

void TBitCheckBox::SetUncheckedNumGlyphs(int value) {
  uncheckedNum_ = std::clamp(value, 1, 2);
  Invalidate();
}

void TBitCheckBox::SetGrayedNumGlyphs(int value) {
  grayedNum_ = std::clamp(value, 1, 2);
  Invalidate();
}

void TBitCheckBox::Toggle() {
  SetState(vcl::NextCheckBoxState(state_, allowGrayed_));
}

void TBitCheckBox::Click() {
  Toggle();
  // Taken before the base Click runs the user's handler; the shared flag can still be read when
  // the control is gone.
  std::shared_ptr<bool> alive = AliveToken();
  vcl::TCustomControl::Click();
  // The click handler may have freed the control.
  if (*alive && CanFocus()) SetFocus();
}

void TBitCheckBox::SetCtl3D(bool value) {
  // Setting Ctl3D directly always drops the link to the parent, even if the value is unchanged.
  parentCtl3D_ = false;
  if (value == ctl3D_) return;
  ctl3D_ = value;
  Invalidate();
  AlignControls();
}

void TBitCheckBox::SetParentCtl3D(bool value) {
  parentCtl3D_ = value;
  // When turned on and the parent publishes "Ctl3D", its value is copied; SetCtl3D clears
  // parentCtl3D_, so it is set again after.
  if (!value || !Parent() || !vcl::IsPublishedProp(Parent(), "Ctl3D")) return;
  SetCtl3D(vcl::GetOrdProp(Parent(), "Ctl3D") != 0);
  parentCtl3D_ = true;
}

void TBitCheckBox::SetParent(vcl::TWinControl* parent) {
  vcl::TCustomControl::SetParent(parent);
  // A new parent's Ctl3D is taken while the link is on.
  if (parentCtl3D_) SetParentCtl3D(true);
}

void TBitCheckBox::KeyDown(std::uint16_t& key, vcl::TShiftState shift) {
  vcl::TCustomControl::KeyDown(key, shift);
  // Only a Space pressed on this control can click it on release.
  if (key == vcl::VK_SPACE) spaceDown_ = true;
}

void TBitCheckBox::KeyUp(std::uint16_t& key, vcl::TShiftState shift) {
  vcl::TCustomControl::KeyUp(key, shift);
  if (key != vcl::VK_SPACE || !spaceDown_) return;
  // Cleared before Click, so one press gives one click.
  spaceDown_ = false;
  Click();
}

void TBitCheckBox::DoEnter() {
  // Repaints to show the focus frame.
  Invalidate();
  vcl::TCustomControl::DoEnter();
}

void TBitCheckBox::DoExit() {
  // Leaving the control forgets a held Space, so releasing it elsewhere does not click.
  spaceDown_ = false;
  Invalidate();
  vcl::TCustomControl::DoExit();
}

void TBitCheckBox::WndProc(vcl::TMessage& message) {
  if (message.msg != vcl::CM_DIALOGCHAR) {
    vcl::TCustomControl::WndProc(message);
    return;
  }
  // Compared case-insensitively, e.g. caption "&Print" matches key 'p'.
  const char accel = AccelChar(GetText());
  const char key = static_cast<char>(message.wParam);
  if (accel == 0 || std::toupper(static_cast<unsigned char>(accel)) !=
                        std::toupper(static_cast<unsigned char>(key)))
    return;
  // Disabled or unfocusable: the message is left unhandled.
  if (!Enabled() || !CanFocus()) return;
  std::shared_ptr<bool> alive = AliveToken();
  SetFocus();
  // An exit handler elsewhere may keep the focus, or free this control.
  if (*alive && Focused()) Toggle();
  // Marked handled even when the focus was refused.
  message.Result = 1;
}

void TBitCheckBox::Paint() {
  vcl::TCanvas* c = Canvas();
  const TRect client = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(client);

  const TBitmap* glyph = uncheckedGlyph_.get();
  int count = uncheckedNum_;
  if (state_ == TCheckBoxState::cbChecked) {
    glyph = checkedGlyph_.get();
    count = checkedNum_;
  } else if (state_ == TCheckBoxState::cbGrayed) {
    glyph = grayedGlyph_.get();
    count = grayedNum_;
  }
  // Keeps the width division below from dividing by zero.
  count = std::max(count, 1);
  const int imageWidth = glyph->Width() / count;
  // Any alignment other than taLeftJustify puts the picture on the left.
  const bool pictureLeft = alignment_ != vcl::TAlignment::taLeftJustify;

  const vcl::AnsiString caption = GetText();
  const int textHeight = c->TextHeight(caption);
  TRect r;
  // The caption starts 4 pixels after the picture, or 1 pixel in.
  r.Left = pictureLeft ? imageWidth + 4 : 1;
  r.Right = r.Left + c->TextWidth(caption);
  // The "&" prefix is not drawn, so one "&" width is taken off the text rectangle.
  if (caption.find('&') != vcl::AnsiString::npos) r.Right -= c->TextWidth("&");
  // E.g. client height 17, text height 13: top (17 - 13) / 2 - 2 = 0, bottom 16.
  r.Top = (client.Height() - textHeight) / 2 - 2;
  r.Bottom = r.Top + textHeight + 3;
  r = vcl::IntersectRect(r, client);

  constexpr unsigned kFlags = vcl::DT_SINGLELINE | vcl::DT_VCENTER | vcl::DT_LEFT;
  // A clear brush keeps the text from painting a background over the fill.
  c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  if (Enabled()) {
    TRect text = r;
    c->DrawText(caption, text, kFlags);
  } else {
    // Disabled with 3D: a highlight copy one pixel down and right, then the grey text over it,
    // giving an embossed look.
    if (ctl3D_) {
      c->Font()->SetColor(vcl::clBtnHighlight);
      TRect raised{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
      c->DrawText(caption, raised, kFlags);
    }
    c->Font()->SetColor(vcl::clGrayText);
    TRect text = r;
    c->DrawText(caption, text, kFlags);
  }
  // Back to a solid brush for later fills on this canvas.
  c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);

  // The focus frame is one pixel outside the text rectangle, clipped to the client area.
  if (Focused())
    c->DrawFocusRect(
        vcl::IntersectRect({r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1}, client));

  // E.g. client height 17 and a 14-pixel picture: top 1.
  const int top = (client.Height() - glyph->Height()) / 2;
  const int left = pictureLeft ? 0 : client.Width() - imageWidth;
  // The second image is used only when disabled and the picture holds two.
  const int index = !Enabled() && count == 2 ? 1 : 0;
  DrawImage(c, left, top, *glyph, count, index);
}

}  // namespace kv
