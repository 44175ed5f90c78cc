// The page control with owner-drawn tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ExtPage.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

using namespace vcl;
using kv::TExtPageControl;

namespace {

class ExtPageTest : public ::testing::Test {
 protected:
  ExtPageTest() {
    form.SetBounds(0, 0, 400, 300);
    pc = new TExtPageControl(&form);
    pc->SetParent(&form);
    pc->SetBounds(0, 0, 300, 200);
  }
  TTabSheet* AddPage(const char* caption) {
    auto* sheet = new TTabSheet(&form);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pc);
    return sheet;
  }
  void Snapshot(TBitmap& out) {
    out.SetSize(pc->Width(), pc->Height());
    pc->PaintTo(out.View(), {0, 0}, {0, 0, out.Width(), out.Height()});
  }
  // The bounding box of the pixels inside `r` that `is` accepts (empty when none).
  template <typename Pred>
  static TRect InkBox(const TBitmap& b, const TRect& r, Pred is) {
    TRect box{r.Right, r.Bottom, r.Left, r.Top};
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (is(b.Pixel(x, y) & 0xFFFFFF)) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box.Left < box.Right ? box : TRect{};
  }
  static bool Is(const TBitmap& b, int x, int y, TColor color) {
    return (b.Pixel(x, y) & 0xFFFFFF) == ToRgb(color);
  }

  TForm form{nullptr};
  TExtPageControl* pc;
};

// Light letters on the dark blue of the active caption.
bool ActiveInk(std::uint32_t rgb) {
  return (rgb >> 16) >= 0x60;
}
// Silver letters on the grey of an inactive caption.
bool InactiveInk(std::uint32_t rgb) {
  return (rgb >> 16) >= 0xA0;
}

TEST_F(ExtPageTest, TabsShowThePagesWithVisibleTabs) {
  AddPage("A")->SetTabVisible(false);
  AddPage("B");
  AddPage("C");
  EXPECT_TRUE(pc->OwnerDraw());
  EXPECT_TRUE(IsPublishedProp(pc, "OnDrawTab"));
  EXPECT_EQ(pc->TabPageCaption(0), "B");
  EXPECT_EQ(pc->TabPageCaption(1), "C");
  EXPECT_EQ(pc->TabPageCaption(2), "");
  EXPECT_EQ(pc->TabPageCaption(-1), "");

  // The default drawing writes B's caption on tab 0: a wide caption there, a narrow one
  // on the hidden page.
  pc->Pages(0)->SetCaption("i");
  pc->Pages(1)->SetCaption("WWWWWW");
  pc->Pages(2)->SetCaption("i");
  pc->SetActivePageIndex(1);
  TBitmap image;
  Snapshot(image);
  const TRect tab0 = pc->TabRect(0), tab1 = pc->TabRect(1);
  const TRect wide =
      InkBox(image, {tab0.Left + 2, tab0.Top + 2, tab0.Right - 2, tab0.Bottom - 2}, ActiveInk);
  const TRect narrow = InkBox(image, tab1, InactiveInk);
  EXPECT_GT(wide.Width(), 3 * narrow.Width());
  EXPECT_GT(wide.Width(), pc->Canvas()->TextWidth("WWWWWW") - 4);
}

TEST_F(ExtPageTest, OnDrawTabDrawsInsteadOfTheDefault) {
  AddPage("A")->SetTabVisible(false);
  AddPage("B");
  AddPage("C");
  pc->SetActivePageIndex(2);
  struct Drawn {
    int index;
    std::string caption;
    TRect rect;
    bool active;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn;
  pc->OnDrawTab = TDrawTabEvent::Lambda(
      [&](TCustomTabControl* control, int index, const TRect& rect, bool active) {
        EXPECT_EQ(control, pc);
        drawn.push_back({index, pc->TabPageCaption(index), rect, active});
      });
  TBitmap image;
  Snapshot(image);
  EXPECT_EQ(drawn,
            (std::vector<Drawn>{{0, "B", pc->TabRect(0), false}, {1, "C", pc->TabRect(1), true}}));
  // Nothing of the default look.
  const TRect strip{0, 0, pc->TabRect(1).Right, pc->TabRect(1).Bottom};
  for (int y = strip.Top; y < strip.Bottom; ++y)
    for (int x = strip.Left; x < strip.Right; ++x) {
      ASSERT_FALSE(Is(image, x, y, clActiveCaption)) << x << "," << y;
      ASSERT_FALSE(Is(image, x, y, clInactiveCaption)) << x << "," << y;
    }
}

TEST_F(ExtPageTest, DefaultDrawingUsesTheCaptionColours) {
  AddPage("MMMM");
  AddPage("MMMM");
  pc->SetActivePageIndex(0);
  TBitmap image;
  Snapshot(image);
  const TRect active = pc->TabRect(0), inactive = pc->TabRect(1);
  // The active tab is filled 2 pixels inside its rectangle, the inactive one to its edges.
  EXPECT_TRUE(Is(image, active.Left + 2, active.Top + 2, clActiveCaption));
  EXPECT_TRUE(Is(image, active.Right - 3, active.Bottom - 3, clActiveCaption));
  EXPECT_FALSE(Is(image, active.Left + 1, active.Top + 1, clActiveCaption));
  EXPECT_TRUE(Is(image, inactive.Left, inactive.Top, clInactiveCaption));
  EXPECT_TRUE(Is(image, inactive.Right - 1, inactive.Bottom - 1, clInactiveCaption));

  // Around the active tab's fill lies the platform's tab outline.
  const TRect filled{active.Left + 2, active.Top + 2, active.Right - 2, active.Bottom - 2};
  const TRect boldInk = InkBox(image, filled, ActiveInk);
  const TRect plainInk = InkBox(image, inactive, InactiveInk);
  ASSERT_GT(boldInk.Width(), 0);
  ASSERT_GT(plainInk.Width(), 0);
  // White caption text, and silver on the inactive tab.
  bool white = false, silver = false;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      if (boldInk.Contains({x, y}) && Is(image, x, y, clCaptionText)) white = true;
      if (plainInk.Contains({x, y}) && Is(image, x, y, clInactiveCaptionText)) silver = true;
    }
  EXPECT_TRUE(white);
  EXPECT_TRUE(silver);
  // The same caption is wider in bold.
  EXPECT_GT(boldInk.Width(), plainInk.Width());
  // Both are centred; the inactive one in its rectangle less the top 2 rows.
  EXPECT_EQ(plainInk.Top - inactive.Top, boldInk.Top - active.Top + 1);
}

}  // namespace
