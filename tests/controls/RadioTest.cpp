// Radio buttons that paint their own caption, and the radio group built from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/KvRadioButton.h"
#include "controls/KvRadioGroup.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphUtil.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

using namespace vcl;
using kv::TKvGroupButton;
using kv::TKvRadioButton;
using kv::TKvRadioGroup;

namespace {

// Fixture base that holds a shown 500 by 400 form. Make creates each control with the form as
// owner, and parents it to the given container or else to the form. The form member is initialised
// before the constructor body runs, so SetBounds and Show act on a constructed form.
struct FormSetup {
  FormSetup() {
    form.SetBounds(0, 0, 500, 400);
    form.Show();
  }
  template <typename T>
  T* Make(TWinControl* parent = nullptr) {
    // Ownership always goes to the form, even when the parent is a panel, so nested controls still
    // belong to the form.
    auto* control = new T(&form);
    control->SetParent(parent ? parent : &form);
    return control;
  }
  TForm form{nullptr};
};

// Counts a control's click events.
struct Clicks {
  explicit Clicks(TControl* control) {
    // The lambda captures this. A Clicks object must therefore stay in place while clicks can
    // arrive, and must not be copied. Assigning OnClick again afterwards replaces the counter.
    control->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++count; });
  }
  int count = 0;
};

std::vector<bool> CheckedStates(const std::vector<TKvRadioButton*>& buttons) {
  // States come back in the order of `buttons`, so a test can compare them with a vector<bool>
  // literal.
  std::vector<bool> states;
  for (TKvRadioButton* b : buttons) states.push_back(b->Checked());
  return states;
}

// Paints `control` alone on a bitmap of its size.
void Snapshot(TControl* control, TBitmap& out) {
  // The bitmap takes the control's own size, so painting from origin 0,0 into that whole rectangle
  // captures every pixel of the control.
  out.SetSize(control->Width(), control->Height());
  control->PaintTo(out.View(), {0, 0}, {0, 0, out.Width(), out.Height()});
}

// The leftmost and rightmost columns (from column `from` on) holding a pixel that `is`
// accepts, or -1.
template <typename Pred>
std::pair<int, int> ColumnsWhere(const TBitmap& b, Pred is, int from = 0) {
  // Columns are scanned left to right. The inner loop stops at the first matching pixel because
  // one hit marks the column. `first` is set once, and `last` moves to every later matching
  // column. For example, hits only in columns 3 and 7 give {3, 7}. No hit at or after `from`
  // leaves {-1, -1}. The alpha byte is masked off before `is` sees the pixel.
  int first = -1, last = -1;
  for (int x = from; x < b.Width(); ++x)
    for (int y = 0; y < b.Height(); ++y)
      if (is(b.Pixel(x, y) & 0xFFFFFF)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

std::pair<int, int> ColumnsOf(const TBitmap& b, TColor color, int from = 0) {
  // Only an exact match with the colour's RGB counts, so smoothed shades next to it are not found.
  // ToRgb is used so that system colours such as clBtnShadow compare as real RGB values.
  return ColumnsWhere(
      b, [&](std::uint32_t rgb) { return rgb == ToRgb(color); }, from);
}

// Red letters on yellow, smoothed edges included; no grey or white of the radio mark.
bool RedInk(std::uint32_t rgb) {
  const unsigned r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // Red must be high and blue low. Green up to 0xC0 lets the red-on-yellow blends at letter edges
  // count. White fails on green. Greys fail either on blue (light grey) or on red (dark grey). For
  // example, 0xFF0000 passes and 0xFFFF00 fails.
  return r >= 0xC0 && g <= 0xC0 && b <= 0x40;
}

// Letters darker than the button face that are not coloured.
bool GreyInk(std::uint32_t rgb) {
  const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  // The sum below 3 * 0xB0 = 528 means darker on average than 0xB0. The 0x10 limits on channel
  // differences mean grey. For example, 0x808080 sums to 384 and passes, while yellow fails on
  // blue.
  return r + g + b < 3 * 0xB0 && std::abs(r - g) < 0x10 && std::abs(g - b) < 0x10;
}

// =========================================================================================
// TKvRadioButton

class KvRadioButtonTest : public ::testing::Test, public FormSetup {};

TEST_F(KvRadioButtonTest, DefaultsAndPublishedProperties) {
  auto* b = Make<TKvRadioButton>();
  // A new button is 113 by 17. It is not a tab stop until it becomes checked.
  EXPECT_EQ(b->Width(), 113);
  EXPECT_EQ(b->Height(), 17);
  EXPECT_FALSE(b->Checked());
  EXPECT_FALSE(b->TabStop());
  EXPECT_EQ(b->Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(GetEnumProp(b, "Alignment"), "taRightJustify");
  SetEnumProp(b, "Alignment", "taLeftJustify");
  EXPECT_EQ(b->Alignment(), TAlignment::taLeftJustify);
  // Only the two sides exist.
  EXPECT_THROW(SetEnumProp(b, "Alignment", "taCenter"), EPropertyConvertError);
  // Calling the setter directly does not throw. The value read back stays taLeftJustify, the value
  // set before.
  b->SetAlignment(TAlignment::taCenter);
  EXPECT_EQ(b->Alignment(), TAlignment::taLeftJustify);
  // The string "True" converts through the property system to the boolean property.
  SetPropAsString(b, "Checked", "True");
  EXPECT_TRUE(b->Checked());
  SetEnumProp(b, "BiDiMode", "bdRightToLeft");
  EXPECT_TRUE(b->UseRightToLeftAlignment());
  // Ctl3D is an ordinal property, so 0 turns it off.
  SetOrdProp(b, "Ctl3D", 0);
  EXPECT_FALSE(b->Ctl3D());
  for (const char* name : {"Caption", "TabStop", "TabOrder", "Font", "Color", "OnClick",
                           "OnDblClick", "OnEnter", "OnExit", "OnKeyPress", "OnMouseDown"})
    EXPECT_TRUE(IsPublishedProp(b, name)) << name;
}

TEST_F(KvRadioButtonTest, CheckingUnchecksOtherButtonsOfTheSameParentOnly) {
  auto* a = Make<TKvRadioButton>();
  auto* b = Make<TKvRadioButton>();
  // A group button placed straight on the form (no group owns it) is a sibling as well.
  auto* loose = new TKvGroupButton(&form);
  loose->SetParent(&form);
  auto* panel = Make<TPanel>();
  auto* elsewhere = Make<TKvRadioButton>(panel);
  // A platform radio button is not one of them.
  auto* platformRadio = Make<TRadioButton>();
  // These two are checked before the siblings change, so the later expectations show that checking
  // a, b or loose never touched them.
  elsewhere->SetChecked(true);
  platformRadio->SetChecked(true);
  const std::vector<TKvRadioButton*> siblings = {a, b, loose};

  // The counters are installed only now, so the SetChecked calls above are not counted.
  Clicks clicksA(a), clicksB(b);
  b->SetChecked(true);
  EXPECT_EQ(CheckedStates(siblings), (std::vector<bool>{false, true, false}));
  loose->SetChecked(true);
  EXPECT_EQ(CheckedStates(siblings), (std::vector<bool>{false, false, true}));
  a->SetChecked(true);
  EXPECT_EQ(CheckedStates(siblings), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(elsewhere->Checked());
  EXPECT_TRUE(platformRadio->Checked());
  // The click event comes with becoming checked, not with being unchecked or checked again.
  a->SetChecked(true);
  EXPECT_EQ(clicksA.count, 1);
  EXPECT_EQ(clicksB.count, 1);
  // The checked button is the one Tab reaches.
  EXPECT_TRUE(a->TabStop());
  EXPECT_FALSE(b->TabStop());
  // Unchecking clears TabStop and fires no click, so clicksA stays at 1.
  a->SetChecked(false);
  EXPECT_FALSE(a->TabStop());
  EXPECT_EQ(clicksA.count, 1);
}

TEST_F(KvRadioButtonTest, UserClicksSpaceAndAcceleratorAct) {
  auto* a = Make<TKvRadioButton>();
  auto* b = Make<TKvRadioButton>();
  b->SetTop(30);
  // The ampersand makes 'q' the accelerator that DialogChar matches below.
  b->SetCaption("&Queue");
  Clicks clicksA(a);

  ClickControl(a);
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(a->Focused());
  EXPECT_EQ(clicksA.count, 1);
  ClickControl(a);  // already checked: nothing new
  EXPECT_EQ(clicksA.count, 1);
  int doubleClicks = 0;
  a->OnDblClick = TNotifyEvent::Lambda([&](TObject*) { ++doubleClicks; });
  // A double click fires OnDblClick once and adds no click, because the button is already checked.
  DoubleClickControl(a);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(clicksA.count, 1);

  // The accelerator only moves the focus.
  EXPECT_TRUE(form.DialogChar('q'));
  EXPECT_TRUE(b->Focused());
  EXPECT_FALSE(b->Checked());
  // No caption holds a 'z' accelerator, so the form reports the key as unhandled.
  EXPECT_FALSE(form.DialogChar('z'));
  // Space goes to the focused button, b, which checks it and unchecks its sibling a.
  SendKey(VK_SPACE);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());

  a->SetFocus();
  b->SetEnabled(false);
  // A disabled button's accelerator is not handled, so the focus stays on a.
  EXPECT_FALSE(form.DialogChar('q'));
  EXPECT_TRUE(a->Focused());
}

TEST(KvRadioCaptionOffset, GrowsWithTheFontSize) {
  struct Case {
    int points;
    int offset;
  };
  // Each pair is a point size and the caption offset expected for it. The sizes sit at both ends
  // of each step, so a shifted boundary fails: 8 gives 17 but 9 gives 19, and 60 gives 31 but 61
  // gives 39. Zero and negative sizes get the largest offset, 44.
  const Case cases[] = {{1, 17},  {8, 17},   {9, 19},  {10, 19}, {15, 19}, {16, 20}, {17, 20},
                        {18, 21}, {23, 21},  {24, 23}, {29, 23}, {30, 25}, {35, 25}, {36, 27},
                        {41, 27}, {42, 29},  {43, 29}, {44, 31}, {60, 31}, {61, 39}, {80, 39},
                        {81, 44}, {200, 44}, {0, 44},  {-9, 44}};
  for (const Case& c : cases) EXPECT_EQ(kv::RadioCaptionOffset(c.points), c.offset) << c.points;
}

TEST_F(KvRadioButtonTest, CaptionIsPaintedFromTheOffsetOfItsFontSize) {
  auto* b = Make<TKvRadioButton>();
  b->SetColor(clYellow);
  b->Font()->SetColor(clRed);
  b->Font()->SetSize(10);
  b->SetCaption("Hello");
  // At 10 points the offset is 19, so the caption rectangle runs from x 19 to the full width of
  // 113 and the full height of 17.
  EXPECT_EQ(b->CaptionRect(), (TRect{19, 0, 113, 17}));
  TBitmap image;
  Snapshot(b, image);
  const int first = ColumnsWhere(image, RedInk).first;
  ASSERT_GE(first, 19);
  // The first red column must lie in 19..21, at the offset plus at most the letter's side bearing.
  EXPECT_LT(first, 22);  // the first letter's side bearing at most
  // Between the mark and the caption lies the control's colour.
  for (int x = 13; x < 19; ++x) EXPECT_EQ(image.Pixel(x, 8) & 0xFFFFFF, ToRgb(clYellow)) << x;
  // The mark sits at the left.
  EXPECT_LT(ColumnsOf(image, clBtnShadow).second, 12);
}

TEST_F(KvRadioButtonTest, CaptionLeftOfTheMarkLeavesTheMarkVisible) {
  struct Case {
    TAlignment alignment;
    TBiDiMode mode;
    bool captionLeft;
  };
  // The caption is left of the mark for left alignment in left-to-right mode, and for right
  // alignment in right-to-left mode. The other two pairs put it on the right.
  const Case cases[] = {{TAlignment::taLeftJustify, TBiDiMode::bdLeftToRight, true},
                        {TAlignment::taRightJustify, TBiDiMode::bdRightToLeft, true},
                        {TAlignment::taRightJustify, TBiDiMode::bdLeftToRight, false},
                        {TAlignment::taLeftJustify, TBiDiMode::bdRightToLeft, false}};
  for (const Case& c : cases) {
    // The two enum values are folded into one number so that a failure names the case.
    SCOPED_TRACE(static_cast<int>(c.alignment) * 2 + static_cast<int>(c.mode));
    auto* b = Make<TKvRadioButton>();
    b->SetAlignment(c.alignment);
    b->SetBiDiMode(c.mode);
    b->SetColor(clYellow);
    b->Font()->SetColor(clRed);
    b->SetCaption("Caption");
    EXPECT_EQ(b->CaptionLeftOfMark(), c.captionLeft);
    TBitmap image;
    Snapshot(b, image);
    const auto [markFirst, markLast] = ColumnsOf(image, clBtnShadow);
    const auto [textFirst, textLast] = ColumnsWhere(image, RedInk);
    ASSERT_GE(textFirst, 0);
    if (c.captionLeft) {
      // With the caption on the left, the mark occupies the last 12 columns, and the text must end
      // before the width minus the font's caption offset.
      EXPECT_GE(markFirst, 113 - 12);
      EXPECT_LT(textLast, 113 - kv::RadioCaptionOffset(b->Font()->GetSize()));
    } else {
      EXPECT_LT(markLast, 12);
      EXPECT_GE(textFirst, kv::RadioCaptionOffset(b->Font()->GetSize()));
    }
    b->Free();
  }
}

TEST_F(KvRadioButtonTest, DisabledCaptionIsGreyed) {
  auto* b = Make<TKvRadioButton>();
  b->SetColor(clYellow);
  b->Font()->SetColor(clRed);
  b->SetCaption("Caption");
  // Disabling must invalidate the button, so that the greyed caption is repainted. The counter is
  // compared before and after.
  const int before = b->InvalidateCount();
  b->SetEnabled(false);
  EXPECT_GT(b->InvalidateCount(), before);
  TBitmap image;
  Snapshot(b, image);
  // No red pixel is left anywhere, which ColumnsWhere reports as -1.
  EXPECT_EQ(ColumnsWhere(image, RedInk).first, -1);
  // Grey letters right of the mark (whose ring is grey as well).
  EXPECT_GE(ColumnsWhere(image, GreyInk, 17).first, 17);
}

// =========================================================================================
// TKvRadioGroup

class KvRadioGroupTest : public ::testing::Test, public FormSetup {
 protected:
  TKvRadioGroup* MakeGroup(std::initializer_list<const char*> items) {
    // Each added item yields one group button.
    auto* g = Make<TKvRadioGroup>();
    for (const char* item : items) g->Items()->Add(item);
    return g;
  }
  // Measures the text height of the control's font. The layout tests derive their expected
  // positions from it instead of fixed numbers.
  static int TextHeight(TControl* control) {
    TCanvas canvas;
    canvas.SetFont(control->Font());
    return gfx::GetFontMetrics(canvas.FontSpec()).height;
  }
};

TEST_F(KvRadioGroupTest, ButtonsFollowTheItems) {
  auto* g = MakeGroup({"Daily", "Weekly", "Monthly"});
  EXPECT_EQ(g->ItemIndex(), -1);
  EXPECT_EQ(g->Columns(), 1);
  ASSERT_EQ(g->ButtonCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TKvGroupButton* b = g->Buttons(i);
    EXPECT_EQ(b->Caption(), g->Items()->Get(i));
    EXPECT_EQ(b->Parent(), g);
    EXPECT_EQ(b->Owner(), g);
    EXPECT_EQ(b->Group(), g);
    EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(b->Checked());
  }
  // An index past the buttons throws instead of returning null.
  EXPECT_THROW(g->Buttons(3), EListError);
  // Changing, deleting or clearing items updates the buttons. Clear leaves the group with no child
  // controls at all.
  g->Items()->Put(1, "Every week");
  EXPECT_EQ(g->Buttons(1)->Caption(), "Every week");
  g->Items()->Delete(0);
  EXPECT_EQ(g->ButtonCount(), 2);
  EXPECT_EQ(g->Buttons(0)->Caption(), "Every week");
  g->Items()->Clear();
  EXPECT_EQ(g->ButtonCount(), 0);
  EXPECT_EQ(g->ControlCount(), 0);
}

TEST_F(KvRadioGroupTest, FiveItemsInTwoColumns) {
  auto* g = MakeGroup({"A", "B", "C", "D", "E"});
  g->SetBounds(10, 10, 211, 106);
  g->SetColumns(2);
  const int h = TextHeight(g);
  // 3 buttons a column, 100 wide; the height left under the caption shared by 3 rows.
  const int freeHeight = 106 - h - 5;
  const int rowHeight = freeHeight / 3;
  const int top = (freeHeight % 3) / 2 + h + 1;
  // Five items in two columns give three rows. The first column holds A to C and the second holds
  // D and E. Each column is (211 - 10) / 2 = 100 wide, starting at x 8.
  const TRect expected[] = {
      {8, top, 108, top + rowHeight},
      {8, top + rowHeight, 108, top + 2 * rowHeight},
      {8, top + 2 * rowHeight, 108, top + 3 * rowHeight},
      {108, top, 208, top + rowHeight},
      {108, top + rowHeight, 208, top + 2 * rowHeight},
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g->Buttons(i)->BoundsRect(), expected[i]) << i;

  // Resizing and a new font arrange them again.
  g->SetHeight(140);
  // Button 3 heads the second column, so it gets the first row's top, recomputed for height 140.
  EXPECT_EQ(g->Buttons(3)->Top(), ((140 - h - 5) % 3) / 2 + h + 1);
  g->Font()->SetSize(20);
  const int big = TextHeight(g);
  ASSERT_NE(big, h);
  // The new font's larger text height pushes the rows down.
  EXPECT_EQ(g->Buttons(0)->Top(), ((140 - big - 5) % 3) / 2 + big + 1);

  // Right-to-left buttons are placed from the right edge.
  g->SetBiDiMode(TBiDiMode::bdRightToLeft);
  // Positions mirror the left-to-right ones: the first column's left becomes 211 - 8 - 100 = 103,
  // and the second column's becomes 3.
  EXPECT_EQ(g->Buttons(0)->Left(), 211 - 8 - 100);
  EXPECT_EQ(g->Buttons(3)->Left(), 211 - 108 - 100);
}

TEST_F(KvRadioGroupTest, ColumnsAreLimited) {
  auto* g = MakeGroup({"A", "B"});
  const struct {
    int set;
    int get;
  } cases[] = {{0, 1}, {20, 16}, {-3, 1}, {16, 16}, {3, 3}};
  for (const auto& c : cases) {
    g->SetColumns(c.set);
    EXPECT_EQ(g->Columns(), c.get) << c.set;
  }
  // Setting through the property system is clamped as well.
  SetOrdProp(g, "Columns", 40);
  EXPECT_EQ(g->Columns(), 16);
}

TEST_F(KvRadioGroupTest, ItemIndexChecksOneButtonAndStaysWithinTheItems) {
  auto* g = MakeGroup({"A", "B", "C", "D", "E"});
  g->SetItemIndex(4);
  EXPECT_TRUE(g->Buttons(4)->Checked());
  g->SetItemIndex(1);
  EXPECT_FALSE(g->Buttons(4)->Checked());
  EXPECT_TRUE(g->Buttons(1)->Checked());
  // An index past the five items is brought to the last one, 4.
  g->SetItemIndex(9);
  EXPECT_EQ(g->ItemIndex(), 4);
  // Any negative index becomes -1 and leaves no button checked.
  g->SetItemIndex(-7);
  EXPECT_EQ(g->ItemIndex(), -1);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(g->Buttons(i)->Checked()) << i;

  // Removing items past ItemIndex moves it to the last item, which is checked.
  g->SetItemIndex(4);
  // After two deletes, three items remain, so the index moves from 4 to the last one, 2.
  g->Items()->Delete(4);
  g->Items()->Delete(3);
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_TRUE(g->Buttons(2)->Checked());
  g->Items()->Clear();
  EXPECT_EQ(g->ItemIndex(), -1);
  // With no items, even 0 is out of range, so the index stays -1.
  SetOrdProp(g, "ItemIndex", 0);
  EXPECT_EQ(g->ItemIndex(), -1);
}

TEST_F(KvRadioGroupTest, PickingAButtonSetsItemIndexAndClicksTheGroup) {
  auto* g = MakeGroup({"A", "B", "C"});
  g->SetBounds(10, 10, 200, 100);
  Clicks clicks(g);
  ClickControl(g->Buttons(2));
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_TRUE(g->Buttons(2)->Checked());
  EXPECT_EQ(clicks.count, 1);
  // Clicking the already checked button neither changes the index nor clicks the group.
  ClickControl(g->Buttons(2));
  EXPECT_EQ(clicks.count, 1);
  // Setting ItemIndex to another button counts as picking it.
  g->SetItemIndex(0);
  EXPECT_EQ(clicks.count, 2);
  EXPECT_FALSE(g->Buttons(2)->Checked());
  // Rebuilding the buttons checks the current one without a click.
  g->Items()->Add("D");
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_EQ(clicks.count, 2);
  // A stand-alone button on the form is not the group's business.
  auto* outside = Make<TKvRadioButton>();
  // This button's parent is the form, not the group, so neither the group's index nor its buttons
  // change.
  outside->SetChecked(true);
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_EQ(g->ItemIndex(), 0);
}

// A group whose buttons the user may not change.
class LockedGroup : public TKvRadioGroup {
 public:
  using TKvRadioGroup::TKvRadioGroup;
  // The group may be changed only while unlocked. `locked` starts true, so a new LockedGroup
  // refuses changes from the start.
  bool CanModify() override { return !locked; }
  bool locked = true;
};

TEST_F(KvRadioGroupTest, ALockedGroupIgnoresClicksAndSwallowsSpaceAndBackspace) {
  auto* g = Make<LockedGroup>();
  g->Items()->Add("A");
  g->Items()->Add("B");
  g->SetItemIndex(0);
  std::string pressed;
  g->OnKeyPress = TKeyPressEvent::Lambda([&](TObject*, char& key) { pressed += key; });
  std::vector<std::uint16_t> downs;
  g->OnKeyDown =
      TKeyEvent::Lambda([&](TObject*, std::uint16_t& key, TShiftState) { downs.push_back(key); });

  // While locked, clicking another button neither checks it nor moves ItemIndex.
  ClickControl(g->Buttons(1));
  EXPECT_EQ(g->ItemIndex(), 0);
  EXPECT_FALSE(g->Buttons(1)->Checked());
  int doubleClicks = 0;
  g->Buttons(1)->OnDblClick = TNotifyEvent::Lambda([&](TObject*) { ++doubleClicks; });
  // The double click is swallowed as well, so the handler set just above never runs.
  DoubleClickControl(g->Buttons(1));
  EXPECT_EQ(doubleClicks, 0);
  g->Buttons(1)->SetFocus();
  struct Case {
    char key;
    char reaches;  // what the button's key press ends with
  };
  // Space and backspace are cleared to 0 before the button acts on them. Other keys pass through
  // unchanged.
  for (const Case& c : {Case{' ', 0}, Case{'\b', 0}, Case{'x', 'x'}}) {
    char key = c.key;
    g->Buttons(1)->KeyPress(key);
    EXPECT_EQ(key, c.reaches) << int(c.key);
  }
  EXPECT_EQ(pressed, std::string(" \bx"));  // the group saw every key first
  // Space changes nothing while locked, yet the group's OnKeyDown still receives it.
  SendKey(VK_SPACE);
  EXPECT_EQ(g->ItemIndex(), 0);
  EXPECT_EQ(downs.back(), VK_SPACE);

  // Once unlocked, space checks the focused button 1, and double clicks reach its handler.
  g->locked = false;
  SendKey(VK_SPACE);
  EXPECT_EQ(g->ItemIndex(), 1);
  DoubleClickControl(g->Buttons(1));
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(KvRadioGroupTest, AFailingClickHandlerIsShownAndTheGroupStaysUsable) {
  TScriptedUser user;
  // The scripted user answers the error dialog with OK, so the exception shown below does not
  // block the test.
  user.ClickButton("OK");
  auto* g = MakeGroup({"A", "B"});
  g->SetBounds(10, 10, 200, 100);
  int calls = 0;
  g->OnClick = TNotifyEvent::Lambda([&](TObject*) {
    ++calls;
    // Clicking the same button again while its click runs is ignored.
    g->Buttons(1)->Click();
    throw EListError("picked badly");
  });
  // The exception is shown as a message instead of escaping ClickControl. calls stays 1, so the
  // nested Click did not run the handler again.
  ClickControl(g->Buttons(1));
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Message, "picked badly");
  g->OnClick = TNotifyEvent();
  // After the failure, the group still accepts a new pick.
  ClickControl(g->Buttons(0));
  EXPECT_EQ(g->ItemIndex(), 0);
}

TEST_F(KvRadioGroupTest, EnablingReachesEveryButton) {
  auto* g = MakeGroup({"A", "B"});
  g->SetEnabled(false);
  // A button added while the group is disabled starts disabled too. Enabling the group then
  // reaches all three buttons.
  g->Items()->Add("C");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g->Buttons(i)->Enabled()) << i;
  g->SetEnabled(true);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g->Buttons(i)->Enabled()) << i;
}

TEST_F(KvRadioGroupTest, AssigningItemsCopiesThem) {
  auto* g = MakeGroup({"old"});
  TStringList source;
  source.Add("one");
  source.Add("two");
  SetObjectProp(g, "Items", &source);
  // SetObjectProp copied the strings, so this later Add on the source is not seen by the group.
  source.Add("three");
  EXPECT_EQ(g->Items()->Count(), 2);
  EXPECT_EQ(g->ButtonCount(), 2);
  EXPECT_EQ(g->Buttons(1)->Caption(), "two");
}

TEST_F(KvRadioGroupTest, WhileReadingOnlyValuesAreStored) {
  auto* g = Make<TKvRadioGroup>();
  // While reading, items, index and columns are only stored. No button is built until EndLoading.
  g->SetComponentState(csLoading | csReading);
  g->Items()->Add("A");
  g->Items()->Add("B");
  g->Items()->Add("C");
  g->SetItemIndex(2);
  g->SetColumns(3);
  EXPECT_EQ(g->ButtonCount(), 0);
  EXPECT_EQ(g->ItemIndex(), 2);
  g->EndLoading();
  ASSERT_EQ(g->ButtonCount(), 3);
  EXPECT_TRUE(g->Buttons(2)->Checked());
  // With 3 columns, each is (Width - 10) / 3 wide, so the second column starts at 8 plus that
  // width.
  EXPECT_EQ(g->Buttons(1)->Left(), 8 + (g->Width() - 10) / 3);
  // A stored index past the items read is brought back to the last one.
  auto* h = Make<TKvRadioGroup>();
  h->SetComponentState(csLoading | csReading);
  // Index 5 is kept as it is while no items exist. EndLoading brings it back to the last item, 0.
  h->SetItemIndex(5);
  h->Items()->Add("only");
  h->EndLoading();
  EXPECT_EQ(h->ItemIndex(), 0);
  EXPECT_TRUE(h->Buttons(0)->Checked());
}

}  // namespace
