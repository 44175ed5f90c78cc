/*
 * Tests TBitCheckBox: its defaults and streamed properties, how clicks, Space and its accelerator
 * move its state, how a glyph picture sets its image count, its built-in pictures, and where and
 * how it paints its picture, caption and focus rectangle. The fixture shows a form on which an
 * edit holds the focus first, so each test can see whether the box takes it. The box's OnClick
 * records the state it sees at that moment. Strip makes test pictures, PaintControl renders the
 * box alone into a bitmap, and pixel checks read that bitmap.
 */
#include "controls/BtChkBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"

using namespace vcl;
using controltest::PaintControl;
using controltest::PixelColor;
using kv::TBitCheckBox;
using S = vcl::TCheckBoxState;

namespace {

// A shown form with a bitmap check box and an edit that holds the focus first.
class BitCheckBoxForm : public ::testing::Test {
 protected:
  // The edit gets the focus only after Show, since focus is set on a shown form; the box starts
  // unfocused.
  BitCheckBoxForm() {
    form.SetBounds(0, 0, 300, 200);
    edit = new TEdit(&form);
    edit->SetName("edName");
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 100, 21);
    box = new TBitCheckBox(&form);
    box->SetName("chkPage");
    box->SetParent(&form);
    box->SetBounds(10, 50, 120, 17);
    // Logging the state inside OnClick shows the state after the click, not before.
    box->OnClick =
        TNotifyEvent::Lambda([this](TObject*) { log.push_back(Describe(box->State())); });
    form.Show();
    edit->SetFocus();
  }

  static std::string Describe(S state) {
    return state == S::cbChecked ? "checked" : state == S::cbGrayed ? "greyed" : "unchecked";
  }

  TForm form{nullptr};
  TEdit* edit;
  TBitCheckBox* box;
  std::vector<std::string> log;  // the state each click event saw
};

// A picture of `images` square 14-pixel images side by side in the given colours, its bottom
// row in a key colour that drawing leaves out.
std::unique_ptr<TBitmap> Strip(std::vector<TColor> colors, int width = 0) {
  auto strip = std::make_unique<TBitmap>();
  TBitmap& bitmap = *strip;
  // With no width, each colour gets 14 columns. With a width, each gets w / count columns:
  // Strip({clRed}, 19) gives a 19-wide red area, and this is how the tests build widths that are
  // not multiples of 14.
  const int w = width ? width : 14 * static_cast<int>(colors.size());
  bitmap.SetSize(w, 14);
  const int each = w / static_cast<int>(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    bitmap.Canvas()->Brush()->SetColor(colors[i]);
    // The right and bottom edges are exclusive, so the colours cover rows 0 to 12 and leave row 13
    // for the key colour.
    bitmap.Canvas()->FillRect({static_cast<int>(i) * each, 0, static_cast<int>(i + 1) * each, 13});
  }
  bitmap.Canvas()->Brush()->SetColor(clLime);
  bitmap.Canvas()->FillRect({0, 13, w, 14});
  return strip;
}

TEST_F(BitCheckBoxForm, DefaultsAndPublishedProperties) {
  // This box has no owner or parent, so it shows the bare defaults rather than any taken from the
  // fixture's form.
  TBitCheckBox fresh(nullptr);
  EXPECT_EQ(fresh.Width(), 97);
  EXPECT_EQ(fresh.Height(), 17);
  EXPECT_TRUE(fresh.TabStop());
  EXPECT_TRUE(fresh.Ctl3D());
  EXPECT_TRUE(fresh.ParentCtl3D());
  EXPECT_EQ(fresh.State(), S::cbUnchecked);
  EXPECT_EQ(fresh.Alignment(), TAlignment::taRightJustify);
  for (int n : {fresh.CheckedNumGlyphs(), fresh.UncheckedNumGlyphs(), fresh.GrayedNumGlyphs()})
    EXPECT_EQ(n, 1);

  // Setting properties by name goes through the published-property path that form streaming uses.
  SetPropAsString(&fresh, "State", "cbGrayed");
  EXPECT_EQ(fresh.State(), S::cbGrayed);
  SetPropAsString(&fresh, "Checked", "True");
  EXPECT_EQ(fresh.State(), S::cbChecked);
  SetPropAsString(&fresh, "AllowGrayed", "True");
  EXPECT_TRUE(fresh.AllowGrayed());
  SetPropAsString(&fresh, "Alignment", "taLeftJustify");
  EXPECT_EQ(fresh.Alignment(), TAlignment::taLeftJustify);
  SetPropAsString(&fresh, "GrayedNumGlyphs", "2");
  EXPECT_EQ(fresh.GrayedNumGlyphs(), 2);
  SetPropAsString(&fresh, "Caption", "&Page");
  EXPECT_EQ(fresh.Caption(), "&Page");
  // A 28 x 14 strip holds two 14-wide images, so assigning it also sets the unchecked count to 2.
  auto wide = Strip({clRed, clBlue});
  SetObjectProp(&fresh, "UncheckedGlyph", wide.get());
  EXPECT_EQ(fresh.UncheckedGlyph()->Width(), 28);
  EXPECT_EQ(fresh.UncheckedNumGlyphs(), 2);
}

TEST_F(BitCheckBoxForm, ClicksCycleThroughTheStates) {
  struct Case {
    const char* name;
    bool allowGrayed;
    std::vector<std::string> states;
  };
  const std::vector<Case> cases = {
      {"with AllowGrayed", true, {"greyed", "checked", "unchecked"}},
      {"without AllowGrayed", false, {"checked", "unchecked", "checked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // Each case starts unchecked and gives the focus back to the edit, so the state cycle and the
    // focus check belong to that case alone.
    box->SetState(S::cbUnchecked);
    box->SetAllowGrayed(c.allowGrayed);
    edit->SetFocus();
    for (int i = 0; i < 3; ++i) ClickControl(box);
    EXPECT_EQ(log, c.states) << "each click event sees the new state";
    EXPECT_TRUE(box->Focused()) << "a click takes the focus";
  }
}

TEST_F(BitCheckBoxForm, SpaceClicksTheFocusedBox) {
  box->SetFocus();
  // Each Space press on the focused box acts as one click: first checked, then unchecked, each
  // logged by OnClick.
  SendKey(VK_SPACE);
  EXPECT_EQ(log, std::vector<std::string>{"checked"});
  SendKey(VK_SPACE);
  EXPECT_EQ(log, (std::vector<std::string>{"checked", "unchecked"}));
}

TEST_F(BitCheckBoxForm, CodeSetsTheStateWithoutAClick) {
  struct Case {
    S from;
    bool checked;
    S expect;
  };
  const std::vector<Case> cases = {
      {S::cbGrayed, false, S::cbUnchecked},
      {S::cbGrayed, true, S::cbChecked},
      {S::cbChecked, false, S::cbUnchecked},
      {S::cbUnchecked, true, S::cbChecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.from) + " set to " + (c.checked ? "true" : "false"));
    box->SetState(c.from);
    // The invalidate count is read before the change, so a rise proves that SetChecked asked for a
    // repaint.
    const int paints = box->InvalidateCount();
    box->SetChecked(c.checked);
    EXPECT_EQ(box->State(), c.expect);
    EXPECT_EQ(box->Checked(), c.expect == S::cbChecked);
    EXPECT_GT(box->InvalidateCount(), paints) << "a state change repaints";
  }
  // The log stays empty because state set from code, by SetState, SetChecked or Toggle, never
  // fires OnClick.
  EXPECT_TRUE(log.empty());
  box->Toggle();
  EXPECT_TRUE(log.empty()) << "Toggle alone raises no click";
}

TEST_F(BitCheckBoxForm, TheAcceleratorFocusesAndTogglesWithoutAClick) {
  struct Case {
    const char* name;
    const char* caption;
    bool enabled;
    bool used;
  };
  const std::vector<Case> cases = {
      {"the marked letter", "&Page", true, true},
      {"the marked letter in lower case", "new &page", true, true},
      {"a disabled box", "&Page", false, false},
      {"another letter", "&Break", true, false},
      {"a doubled ampersand marks nothing", "&&Page", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state, caption and enabled flag are reset, and the edit refocused, before Alt+P, so each
    // case starts unchecked with the edit focused.
    box->SetState(S::cbUnchecked);
    box->SetCaption(c.caption);
    box->SetEnabled(c.enabled);
    edit->SetFocus();
    log.clear();
    SendKey('P', ssAlt);
    EXPECT_EQ(box->State(), c.used ? S::cbChecked : S::cbUnchecked);
    EXPECT_EQ(box->Focused(), c.used);
    EXPECT_TRUE(log.empty());
    if (c.used) {
      // Alt+P goes to the edit first, so an empty edit shows the box consumed the key.
      EXPECT_EQ(edit->GetText(), "") << "a used key is not typed";
    }
    // The edit is cleared and the box re-enabled so the next case starts clean.
    edit->SetText("");
    box->SetEnabled(true);
  }
}

TEST_F(BitCheckBoxForm, GlyphsSetTheirImageCount) {
  struct Case {
    const char* name;
    int width;  // 0: no bitmap (the default picture)
    int before;
    int expect;
  };
  const std::vector<Case> cases = {
      {"28 x 14 holds two images", 28, 1, 2},
      {"42 x 14 is limited to two", 42, 1, 2},
      {"14 x 14 holds one", 14, 2, 1},
      {"19 x 14 keeps the count it had (2)", 19, 2, 2},
      {"19 x 14 keeps the count it had (1)", 19, 1, 1},
      {"the default picture keeps the count", 0, 2, 2},
  };
  using Setter = void (TBitCheckBox::*)(TBitmap*);
  using NumSetter = void (TBitCheckBox::*)(int);
  struct Slot {
    const char* name;
    Setter set;
    NumSetter setNum;
    // Member pointers let every width case run once against each of the three glyph slots.
    int (TBitCheckBox::*num)() const;
    TBitmap* (TBitCheckBox::*glyph)() const;
    S state;
  };
  const std::vector<Slot> slots = {
      {"checked", &TBitCheckBox::SetCheckedGlyph, &TBitCheckBox::SetCheckedNumGlyphs,
       &TBitCheckBox::CheckedNumGlyphs, &TBitCheckBox::CheckedGlyph, S::cbChecked},
      {"unchecked", &TBitCheckBox::SetUncheckedGlyph, &TBitCheckBox::SetUncheckedNumGlyphs,
       &TBitCheckBox::UncheckedNumGlyphs, &TBitCheckBox::UncheckedGlyph, S::cbUnchecked},
      {"greyed", &TBitCheckBox::SetGrayedGlyph, &TBitCheckBox::SetGrayedNumGlyphs,
       &TBitCheckBox::GrayedNumGlyphs, &TBitCheckBox::GrayedGlyph, S::cbGrayed},
  };
  for (const Slot& slot : slots) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(slot.name) + ": " + c.name);
      // A fresh box per case keeps an earlier slot or count from leaking into the next one.
      TBitCheckBox b(nullptr);
      (b.*slot.setNum)(c.before);
      auto bitmap = Strip({clRed}, c.width ? c.width : 14);
      (b.*slot.set)(c.width ? bitmap.get() : nullptr);
      EXPECT_EQ((b.*slot.num)(), c.expect);
      const TBitmap* expectPicture = c.width ? bitmap.get() : kv::DefaultCheckBoxGlyph(slot.state);
      EXPECT_EQ((b.*slot.glyph)()->Pixels(), expectPicture->Pixels()) << "a copy of the picture";
    }
  }
}

TEST_F(BitCheckBoxForm, ImageCountsAreLimitedToOneOrTwo) {
  // Counts are clamped: zero and negatives become 1, and anything above 2 becomes 2.
  const std::vector<std::pair<int, int>> cases = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {3, 2}};
  for (auto [value, expect] : cases) {
    SCOPED_TRACE(value);
    box->SetCheckedNumGlyphs(value);
    box->SetUncheckedNumGlyphs(value);
    box->SetGrayedNumGlyphs(value);
    EXPECT_EQ(box->CheckedNumGlyphs(), expect);
    EXPECT_EQ(box->UncheckedNumGlyphs(), expect);
    EXPECT_EQ(box->GrayedNumGlyphs(), expect);
  }
}

TEST_F(BitCheckBoxForm, AnEmptyBitmapChangesNoCount) {
  TBitmap empty;
  box->SetCheckedNumGlyphs(2);
  box->SetCheckedGlyph(&empty);
  EXPECT_EQ(box->CheckedNumGlyphs(), 2);
  box->SetState(S::cbChecked);
  box->SetColor(clSilver);
  TBitmap out;
  // PaintControl fills the bitmap with fuchsia first, so silver at (3, 8), inside the picture
  // area, shows that the box filled its Color even with nothing to draw.
  PaintControl(box, out);  // nothing to draw, and no fault
  EXPECT_EQ(PixelColor(out, 3, 8), clSilver);
}

TEST(BitCheckBoxPictures, DefaultPicturesAreSunkenBoxes) {
  struct Case {
    S state;
    bool whiteInside;
    bool blackTick;
  };
  const std::vector<Case> cases = {
      {S::cbUnchecked, true, false},
      {S::cbChecked, true, true},
      {S::cbGrayed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    const TBitmap* glyph = kv::DefaultCheckBoxGlyph(c.state);
    ASSERT_EQ(glyph->Width(), 19);
    ASSERT_EQ(glyph->Height(), 14);
    EXPECT_EQ(glyph, kv::DefaultCheckBoxGlyph(c.state)) << "built once";
    // The background colour is sampled at the bottom-left pixel, and the other corners must match
    // it.
    const TColor background = PixelColor(*glyph, 0, 13);
    // The box lies inside the picture; the corners around it show the background.
    EXPECT_EQ(PixelColor(*glyph, 0, 0), background);
    EXPECT_EQ(PixelColor(*glyph, 18, 13), background);
    bool white = false, black = false;
    // Columns 6 to 12 and rows 3 to 10 lie inside the drawn box, where white fill and a black tick
    // are looked for.
    for (int y = 3; y < 11; ++y)
      for (int x = 6; x < 13; ++x) {
        white |= PixelColor(*glyph, x, y) == clWhite;
        black |= PixelColor(*glyph, x, y) == clBlack;
      }
    EXPECT_EQ(white, c.whiteInside);
    EXPECT_EQ(black, c.blackTick);
  }
  EXPECT_NE(kv::DefaultCheckBoxGlyph(S::cbGrayed)->Pixels(),
            kv::DefaultCheckBoxGlyph(S::cbUnchecked)->Pixels())
      << "the greyed box has its grey tick";
}

TEST_F(BitCheckBoxForm, ThePictureSitsBySideAndShowsTheDisabledImage) {
  struct Case {
    const char* name;
    TAlignment alignment;
    bool enabled;
    int images;
    int pictureLeft;
    TColor expect;
  };
  const std::vector<Case> cases = {
      {"right justify, enabled", TAlignment::taRightJustify, true, 2, 0, clRed},
      {"right justify, disabled: the second image", TAlignment::taRightJustify, false, 2, 0,
       clBlue},
      {"left justify: picture at the right edge", TAlignment::taLeftJustify, true, 2, 120 - 14,
       clRed},
      {"one image serves disabled too", TAlignment::taRightJustify, false, 1, 0, clRed},
  };
  box->SetColor(clSilver);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = c.images == 2 ? Strip({clRed, clBlue}) : Strip({clRed});
    box->SetCheckedGlyph(picture.get());
    box->SetCheckedNumGlyphs(c.images);
    box->SetState(S::cbChecked);
    box->SetAlignment(c.alignment);
    box->SetEnabled(c.enabled);
    TBitmap out;
    PaintControl(box, out);
    // A 14-high picture in the 17-high box starts at row (17 - 14) / 2 = 1. With left justify and
    // width 120, the picture starts at column 106.
    const int top = (17 - 14) / 2;
    // With two images a disabled box shows the second (blue), and with one image it shows the
    // first (red). The sample at (left + 5, 6) lies inside the image.
    EXPECT_EQ(PixelColor(out, c.pictureLeft + 5, top + 5), c.expect);
    // Row top + 13 = 14 is the strip's lime bottom row, which drawing skips, so the Color fill
    // shows through.
    EXPECT_EQ(PixelColor(out, c.pictureLeft + 5, top + 13), clSilver)
        << "the key colour is left out";
    EXPECT_EQ(PixelColor(out, c.pictureLeft + 5, 0), clSilver) << "filled with Color";
    box->SetEnabled(true);
  }
}

// Brightness extremes of the caption area (right of the picture).
struct Brightness {
  // The minimum starts at the largest possible sum, 3 × 255, so any real pixel lowers it.
  int min = 255 * 3, max = 0;
};
Brightness CaptionBrightness(TBitCheckBox* box) {
  TBitmap out;
  PaintControl(box, out);
  Brightness b;
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 24; x < out.Width(); ++x) {
      const std::uint32_t p = out.Pixel(x, y);
      // Sums the R, G and B bytes of an 0xAARRGGBB pixel into 0..765.
      const int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
      b.min = std::min(b.min, sum);
      b.max = std::max(b.max, sum);
    }
  return b;
}

TEST_F(BitCheckBoxForm, TheCaptionIsDrawnAsEnabledOrEmbossedWhenDisabled) {
  // clSilver is 0xC0 in each channel, so its sum is 576. Dark text must sum below 3 × 0x40 = 192,
  // and a highlight must sum above 576.
  const int background = 3 * 0xC0;
  box->SetColor(clSilver);
  box->SetCaption("Wide Page");
  struct Case {
    const char* name;
    bool enabled, ctl3D;
    bool dark, highlight;  // near-black text; pixels brighter than the background
  };
  const std::vector<Case> cases = {
      {"enabled: font colour", true, true, true, false},
      {"disabled 3D: highlight under grey", false, true, false, true},
      {"disabled flat: grey only", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->SetEnabled(c.enabled);
    box->SetCtl3D(c.ctl3D);
    const Brightness b = CaptionBrightness(box);
    EXPECT_EQ(b.min < 3 * 0x40, c.dark);
    EXPECT_LT(b.min, background) << "some text is drawn";
    EXPECT_EQ(b.max > background, c.highlight);
  }
}

TEST_F(BitCheckBoxForm, TheFocusRectangleSurroundsTheCaptionOnly) {
  box->SetCaption("Page");
  edit->SetFocus();
  TBitmap unfocused;
  PaintControl(box, unfocused);
  const int before = box->InvalidateCount();
  box->SetFocus();
  EXPECT_GT(box->InvalidateCount(), before) << "a focus change repaints";
  TBitmap focused;
  PaintControl(box, focused);
  // minX starts at the width so that the first changed pixel always lowers it.
  int changed = 0, minX = box->Width();
  for (int y = 0; y < box->Height(); ++y)
    for (int x = 0; x < box->Width(); ++x)
      if (focused.Pixel(x, y) != unfocused.Pixel(x, y)) {
        ++changed;
        minX = std::min(minX, x);
      }
  EXPECT_GT(changed, 0);
  // The leftmost changed pixel must lie at column 22 or beyond, which is past the 19-wide default
  // picture.
  EXPECT_GE(minX, 19 + 4 - 1) << "the picture is not part of it";
}

TEST_F(BitCheckBoxForm, ParentCtl3DFollowsAParentThatHasIt) {
  auto* outer = new TBitCheckBox(&form);
  outer->SetParent(&form);
  outer->SetCtl3D(false);
  // The inner box's parent is a box with Ctl3D off, so while it follows its parent it reads false.
  auto* inner = new TBitCheckBox(&form);
  inner->SetParent(outer);
  EXPECT_FALSE(inner->Ctl3D());
  EXPECT_TRUE(inner->ParentCtl3D());
  inner->SetCtl3D(true);
  EXPECT_FALSE(inner->ParentCtl3D()) << "an own value ends following";
  // The fixture's box has the form as its parent, and it keeps Ctl3D true when told to follow it.
  box->SetParentCtl3D(true);
  EXPECT_TRUE(box->Ctl3D()) << "a form without Ctl3D changes nothing";
}

}  // namespace
