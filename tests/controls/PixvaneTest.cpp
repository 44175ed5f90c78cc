// The numbered glyph library: which numbers it holds and what a loaded glyph looks like.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/vcl/Graphics.h"
#include "suite/libs/pixvane/Pixvane.h"

namespace {

struct HeldGlyph {
  int id;
  int images;  // square images side by side
};

// The numbers the framework's forms and controls ask for.
constexpr HeldGlyph kFrameworkGlyphs[] = {{4, 2},  {8, 1},  {9, 1},  {28, 1}, {29, 1}, {30, 1},
                                          {31, 1}, {39, 1}, {47, 1}, {78, 1}, {81, 1}};

constexpr std::uint32_t kRgb = 0xFFFFFF;

// Pixels of square image `index` that differ from the strip's transparent colour.
int PicturePixels(const vcl::TBitmap& b, int index) {
  const std::uint32_t key = b.Pixel(0, b.Height() - 1) & kRgb;
  int count = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Height(); ++x)
      if ((b.Pixel(index * b.Height() + x, y) & kRgb) != key) ++count;
  return count;
}

TEST(Pixvane, FrameworkNumbersLoadSquareStrips) {
  for (const HeldGlyph& g : kFrameworkGlyphs) {
    SCOPED_TRACE(g.id);
    vcl::TBitmap b;
    ASSERT_TRUE(LoadBmp(&b, g.id));
    EXPECT_EQ(b.Height(), 16);
    EXPECT_EQ(b.Width(), 16 * g.images);
    EXPECT_EQ(b.Width() / b.Height(), g.images);
    EXPECT_TRUE(b.Transparent());
    // Buttons leave out the bottom-left colour: it must be background, and every image must
    // still hold a real picture (neither empty nor a filled square).
    EXPECT_EQ(b.EffectiveTransparentColor(), vcl::FromRgb(b.Pixel(0, 15) & kRgb));
    for (int i = 0; i < g.images; ++i) {
      const int picture = PicturePixels(b, i);
      EXPECT_GT(picture, 20) << "image " << i;
      EXPECT_LT(picture, 16 * 16) << "image " << i;
    }
  }
}

TEST(Pixvane, HeldNumbersAreExactlyTheFrameworkOnesUpToTheMaximum) {
  std::set<int> expected;
  for (const HeldGlyph& g : kFrameworkGlyphs) expected.insert(g.id);
  EXPECT_EQ(GetMaxBmpID(), *expected.rbegin());
  for (int id = -2; id <= GetMaxBmpID() + 2; ++id) {
    vcl::TBitmap b;
    EXPECT_EQ(LoadBmp(&b, id), expected.count(id) == 1) << id;
  }
}

TEST(Pixvane, RefusedLoadsLeaveTheBitmapAlone) {
  for (int id : {0, -1, 5, 80, GetMaxBmpID() + 1}) {
    SCOPED_TRACE(id);
    vcl::TBitmap b;
    b.SetSize(3, 2);
    b.SetPixel(1, 1, 0xFF123456u);
    EXPECT_FALSE(LoadBmp(&b, id));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF123456u);
  }
  EXPECT_FALSE(LoadBmp(nullptr, 8));
}

TEST(Pixvane, LoadReplacesWhateverTheBitmapHeld) {
  // A bitmap that was bigger, monochrome and keyed on another colour before.
  vcl::TBitmap b;
  b.SetSize(40, 40);
  b.SetPixelFormat(vcl::TPixelFormat::pf1bit);
  b.SetTransparentColor(vcl::clRed);
  ASSERT_TRUE(LoadBmp(&b, 81));
  EXPECT_EQ(b.Width(), 16);
  EXPECT_EQ(b.Height(), 16);
  EXPECT_FALSE(b.Monochrome());
  EXPECT_EQ(b.EffectiveTransparentColor(), vcl::FromRgb(b.Pixel(0, 15) & kRgb));

  vcl::TBitmap fresh;
  ASSERT_TRUE(LoadBmp(&fresh, 81));
  EXPECT_EQ(b.Pixels(), fresh.Pixels());
}

TEST(Pixvane, TwoImageGlyphHasAGreyDisabledImage) {
  vcl::TBitmap b;
  ASSERT_TRUE(LoadBmp(&b, 4));
  const std::uint32_t key = b.Pixel(0, 15) & kRgb;
  bool coloured = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t normal = b.Pixel(x, y) & kRgb, disabled = b.Pixel(16 + x, y) & kRgb;
      const std::uint32_t r = normal >> 16, g = (normal >> 8) & 0xFF, bl = normal & 0xFF;
      if (normal != key && (r != g || g != bl)) coloured = true;
      if (disabled == key) continue;
      EXPECT_EQ(disabled >> 16, (disabled >> 8) & 0xFF) << x << "," << y;
      EXPECT_EQ(disabled >> 16, disabled & 0xFF) << x << "," << y;
    }
  EXPECT_TRUE(coloured);
}

}  // namespace
