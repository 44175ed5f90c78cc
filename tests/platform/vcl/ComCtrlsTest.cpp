/*
 * Tests the common controls: the page and tab controls, list view, tree view, tool bar, status bar
 * and animation. FormSetup gives each setup a 500x400 form that owns everything Make creates. Each
 * control has a plain setup struct that builds a standard arrangement, so a table of cases can
 * build a fresh copy per case. Clicks and keys go through the test-support helpers, and results
 * are read back through properties, event logs and published-property access.
 */
#include "platform/vcl/ComCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/TestSupport.h"

using namespace vcl;

namespace {

// A form to put controls on; the form owns them. The setups are plain structs so that a
// table of cases can build a fresh one per case.
struct FormSetup {
  // The status bar test relies on this 400-pixel height for its bar's y range of 381 to 400.
  FormSetup() { form.SetBounds(0, 0, 500, 400); }

  template <typename T>
  T* Make(TWinControl* parent = nullptr) {
    // The owner is always the form, even when another control is the parent, so the form frees
    // every control made here.
    auto* control = new T(&form);
    control->SetParent(parent ? parent : &form);
    return control;
  }

  // Clicks the centre of a client rectangle of `control`.
  static void ClickAt(TControl* control, const TRect& r) {
    // The centre uses integer halves, so a tab rect {0, 0, 40, 20} is clicked at (20, 10).
    ClickControlAt(control, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  }

  TForm form{nullptr};
};

// Each test's fixture is a PageSetup-free form from FormSetup, for tests that build their own
// controls.
class ComCtrlsForm : public ::testing::Test, public FormSetup {};

// =========================================================================================
// Page control

struct PageSetup : FormSetup {
  // A tab's width: its caption measured in the control's font, and a margin.
  int Tab(const char* caption) const { return pc->Canvas()->TextWidth(caption) + 12; }

  PageSetup() {
    pc = Make<TPageControl>();
    pc->SetBounds(10, 10, 300, 200);
    for (const char* caption : {"One", "Two", "Three"}) {
      // The sheets are owned by the form and placed by SetPageControl, so freeing or moving a
      // sheet does not change its owner.
      auto* sheet = new TTabSheet(&form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pc);
      sheets.push_back(sheet);
    }
  }

  // Records the page control's change events and the sheets' show and hide events.
  void Record() {
    // OnChanging logs the page active before the change and answers with allowChange, so a test
    // refuses a change by clearing that flag.
    pc->OnChanging = TTabChangingEvent::Lambda([this](TObject*, bool& allow) {
      log.push_back("changing " + pc->ActivePage()->Caption());
      allow = allowChange;
    });
    pc->OnChange = TNotifyEvent::Lambda(
        [this](TObject*) { log.push_back("change " + pc->ActivePage()->Caption()); });
    for (TTabSheet* sheet : sheets) {
      // Each sheet's handlers capture the sheet's pointer and log its own caption.
      sheet->OnShow = TNotifyEvent::Lambda(
          [this, sheet](TObject*) { log.push_back("show " + sheet->Caption()); });
      sheet->OnHide = TNotifyEvent::Lambda(
          [this, sheet](TObject*) { log.push_back("hide " + sheet->Caption()); });
    }
  }

  // One flag per sheet in creation order, which differs from page order once a page index changes.
  std::vector<bool> Visibility() const {
    std::vector<bool> v;
    for (TTabSheet* sheet : sheets) v.push_back(sheet->Visible());
    return v;
  }

  TPageControl* pc = nullptr;
  std::vector<TTabSheet*> sheets;
  std::vector<std::string> log;
  // OnChanging reads this when it fires, so a test may change it between steps.
  bool allowChange = true;
};

class ComCtrlsPageControl : public ::testing::Test, public PageSetup {};

TEST_F(ComCtrlsPageControl, FirstPageBecomesActiveAndOnlyTheActivePageIsVisible) {
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(Visibility(), (std::vector<bool>{true, false, false}));
  pc->SetActivePage(sheets[2]);
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  // Index 7 is out of range. Instead of raising, it leaves no active page, no selected tab and
  // every sheet hidden.
  pc->SetActivePageIndex(7);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->TabIndex(), -1);
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, false}));
  // Pages, unlike SetActivePageIndex, raises on an index out of range.
  EXPECT_THROW(pc->Pages(3), EListError);
  EXPECT_THROW(pc->Pages(-1), EListError);
}

TEST_F(ComCtrlsPageControl, HiddenTabsAreNotCountedAsTabs) {
  // A hidden tab keeps its page but drops out of the tab numbering: tabs count the visible tabs,
  // pages count every sheet.
  sheets[1]->SetTabVisible(false);
  EXPECT_EQ(pc->TabCount(), 2);
  EXPECT_EQ(sheets[0]->TabIndex(), 0);
  EXPECT_EQ(sheets[1]->TabIndex(), -1);
  EXPECT_EQ(sheets[2]->TabIndex(), 1);
  // Tab 1 maps to the third page, because the second page has no tab.
  EXPECT_EQ(pc->PageForTab(1), sheets[2]);
  EXPECT_EQ(pc->TabCaption(1), "Three");
  pc->SetActivePage(sheets[2]);
  EXPECT_EQ(pc->TabIndex(), 1);
  // ActivePageIndex stays a page index (2) while TabIndex is a tab index (1).
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  pc->SetTabIndex(0);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  // The program may still show a page without a tab (a wizard page); no tab is selected.
  pc->SetActivePage(sheets[1]);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  // Choosing a page without a tab is allowed from code and leaves TabIndex at -1.
  EXPECT_EQ(pc->TabIndex(), -1);
  // The tab strip no longer holds the hidden caption.
  EXPECT_EQ(pc->TabRect(1), (TRect{Tab("One"), 0, Tab("One") + Tab("Three"), 20}));
}

TEST_F(ComCtrlsPageControl, ClickOnATabAsksOnChangingFirst) {
  int clicks = 0;
  pc->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  // Each pass goes back to page 0 and hooks the handlers again through Record, the first pass
  // refusing and the second allowing the change.
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "refused");
    pc->SetActivePage(sheets[0]);
    Record();
    log.clear();
    allowChange = allow;
    clicks = 0;
    // Clicking the centre of the third tab asks OnChanging before anything changes.
    ClickAt(pc, pc->TabRect(2));
    if (allow) {
      EXPECT_EQ(pc->ActivePage(), sheets[2]);
      // On an allowed change, the new sheet shows before the old one hides, and OnChange comes
      // last, with ActivePage already on the new sheet.
      EXPECT_EQ(log, (std::vector<std::string>{"changing One", "show Three", "hide One",
                                               "change Three"}));
    } else {
      EXPECT_EQ(pc->ActivePage(), sheets[0]);
      EXPECT_EQ(log, (std::vector<std::string>{"changing One"}));
      EXPECT_EQ(Visibility(), (std::vector<bool>{true, false, false}));
    }
    // OnClick fires for the tab click whether or not the change was allowed.
    EXPECT_EQ(clicks, 1);
  }
  // A click on the active tab or outside the tabs changes nothing and asks nothing.
  log.clear();
  ClickAt(pc, pc->TabRect(2));
  // x 290 lies right of all three tabs in the 300-wide control, and y 5 is in the tab strip, so no
  // tab is hit.
  ClickControlAt(pc, 290, 5);
  EXPECT_TRUE(log.empty());
  // SelectPageByUser refuses indices outside the tabs and reports false.
  EXPECT_FALSE(pc->SelectPageByUser(5));
  EXPECT_FALSE(pc->SelectPageByUser(-1));
}

TEST_F(ComCtrlsPageControl, ProgrammaticChangesRunOnlyTheSheetEvents) {
  Record();
  // Changes made from code skip OnChanging and OnChange; only the sheets' show and hide events
  // run, the new sheet's show first.
  pc->SetActivePage(sheets[1]);
  pc->SetActivePageIndex(2);
  pc->SetTabIndex(0);
  EXPECT_EQ(log, (std::vector<std::string>{"show Two", "hide One", "show Three", "hide Two",
                                           "show One", "hide Three"}));
  // A sheet of another page control is not taken.
  auto* other = Make<TPageControl>();
  auto* foreign = new TTabSheet(&form);
  foreign->SetPageControl(other);
  // A sheet of another page control is ignored, so the active page stays sheets[0].
  pc->SetActivePage(foreign);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
}

TEST_F(ComCtrlsPageControl, CtrlTabMovesThroughVisibleTabsAsAUserChange) {
  sheets[1]->SetTabVisible(false);
  // Keys sent to the form reach its focused control, so the form is shown and the page control
  // focused first.
  form.Show();
  pc->SetFocus();
  Record();
  struct Step {
    TShiftState shift;
    bool allow;
    int expectPage;
  };
  // The steps run in order from page 0. Ctrl+Tab skips the hidden tab to page 2 and then wraps to
  // 0, Ctrl+Shift+Tab wraps back to 2, and a refused Ctrl+Tab leaves page 2.
  const std::vector<Step> steps = {
      {ssCtrl, true, 2},            // skips the hidden tab
      {ssCtrl, true, 0},            // wraps around
      {ssCtrl | ssShift, true, 2},  // backwards, wrapping
      {ssCtrl, false, 2},           // refused
  };
  for (const Step& step : steps) {
    log.clear();
    allowChange = step.allow;
    SendKey(VK_TAB, step.shift, &form);
    EXPECT_EQ(pc->ActivePage(), sheets[static_cast<size_t>(step.expectPage)]);
    // rfind with position 0 tests that the first entry starts with "changing", so every step asks
    // first, even a refused one.
    EXPECT_EQ(log.front().rfind("changing", 0), 0u);
    // The last entry is the change event only for an allowed step. A refused step ends with its
    // changing entry.
    EXPECT_EQ(log.back() == "change " + sheets[static_cast<size_t>(step.expectPage)]->Caption(),
              step.allow);
  }
  EXPECT_EQ(form.ActiveControl(), pc);  // Ctrl+Tab did not move the focus
  // The arrows move one tab and stop at the ends.
  allowChange = true;
  // The active page is 2, tab 1. Left moves to tab 0, and a second Left stays at the first tab.
  SendKey(VK_LEFT, 0, &form);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  SendKey(VK_LEFT, 0, &form);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
}

TEST_F(ComCtrlsPageControl, PageIndexMovesThePage) {
  // Moving sheet 2 to page index 0 shifts the others up by one, giving the order Three, One, Two.
  sheets[2]->SetPageIndex(0);
  EXPECT_EQ(pc->Pages(0), sheets[2]);
  EXPECT_EQ(pc->Pages(1), sheets[0]);
  EXPECT_EQ(sheets[0]->PageIndex(), 1);
  EXPECT_EQ(sheets[2]->TabIndex(), 0);
  // Tab widths come from Tab(): the caption's width in the control's font plus 12. For example, a
  // caption 28 pixels wide gives a 40-pixel tab, so the first tab here ends at Three's width plus
  // 12.
  EXPECT_EQ(pc->TabRect(0), (TRect{0, 0, Tab("Three"), 20}));  // "Three" now comes first
  // The active sheet is still the same object; only its page and tab indices changed.
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(pc->TabIndex(), 1);
  // Valid page indices are 0 to 2, and both 3 and -1 raise.
  EXPECT_THROW(sheets[0]->SetPageIndex(3), EListError);
  EXPECT_THROW(sheets[0]->SetPageIndex(-1), EListError);
  // Changing the page control moves the sheet to the end of the other control.
  auto* other = Make<TPageControl>();
  // Moving sheet 2 leaves pc two pages, and as the only page of other it becomes that control's
  // active page.
  sheets[2]->SetPageControl(other);
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(other->ActivePage(), sheets[2]);
  EXPECT_EQ(sheets[2]->Parent(), other);
  // So does giving it another parent.
  sheets[0]->SetParent(other);
  // A new parent works like SetPageControl: sheets[0] goes to the end of other, hidden there as a
  // page that is not active, and pc activates the sheet it has left.
  EXPECT_EQ(other->Pages(1), sheets[0]);
  EXPECT_FALSE(sheets[0]->Visible());
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  // A sheet taken out of every page control has no parent and page index -1, and pc, now empty,
  // has no active page.
  sheets[1]->SetPageControl(nullptr);
  EXPECT_EQ(sheets[1]->Parent(), nullptr);
  EXPECT_EQ(sheets[1]->PageIndex(), -1);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  delete sheets[1];
}

TEST_F(ComCtrlsPageControl, FreeingASheetActivatesItsNeighbour) {
  struct Case {
    const char* name;
    int active;
    int freed;
    int hidden;        // a sheet whose tab is hidden, -1 for none
    int expectActive;  // among the original sheets; -1 for none
  };
  // For example, "skipping a hidden tab": the active page 0 is freed while page 1's tab is hidden,
  // so sheet 2, the next page with a tab, becomes active. Freeing the last page wraps to the
  // first.
  const std::vector<Case> cases = {
      {"the next page", 0, 0, -1, 1},
      {"wrapping to the first", 2, 2, -1, 0},
      {"skipping a hidden tab", 0, 0, 1, 2},
      {"an inactive page leaves the active one", 0, 1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh PageSetup, since it deletes a sheet; the setup is a plain struct, not
    // a test fixture.
    PageSetup fixture;
    fixture.pc->SetActivePage(fixture.sheets[static_cast<size_t>(c.active)]);
    if (c.hidden >= 0) fixture.sheets[static_cast<size_t>(c.hidden)]->SetTabVisible(false);
    fixture.Record();
    const std::string freedCaption = fixture.sheets[static_cast<size_t>(c.freed)]->Caption();
    delete fixture.sheets[static_cast<size_t>(c.freed)];
    EXPECT_EQ(fixture.pc->PageCount(), 2);
    // expectActive indexes the original sheets vector, which still holds the freed pointer, but
    // never at that index.
    TTabSheet* expect = fixture.sheets[static_cast<size_t>(c.expectActive)];
    EXPECT_EQ(fixture.pc->ActivePage(), expect);
    EXPECT_TRUE(expect->Visible());
    // No change events for a page that goes away, and no hide event from the freed sheet.
    for (const std::string& entry : fixture.log) {
      // rfind("change", 0) also matches "changing", so neither event may fire for a page that goes
      // away.
      EXPECT_EQ(entry.rfind("change", 0), std::string::npos) << entry;
      EXPECT_NE(entry, "hide " + freedCaption);
    }
  }
  // The last page leaves no active page.
  PageSetup fixture;
  // The sheets are freed in the order 1, 2, 0, so the active page goes last.
  delete fixture.sheets[1];
  delete fixture.sheets[2];
  delete fixture.sheets[0];
  EXPECT_EQ(fixture.pc->PageCount(), 0);
  EXPECT_EQ(fixture.pc->ActivePage(), nullptr);
}

TEST_F(ComCtrlsPageControl, FreeingThePageControlFreesItsSheets) {
  // Neither the page control nor the sheets have an owner here, so the sheets are freed only as
  // children of the page control.
  auto* standalone = new TPageControl(nullptr);
  auto* a = new TTabSheet(nullptr);
  auto* b = new TTabSheet(nullptr);
  a->SetPageControl(standalone);
  b->SetPageControl(standalone);
  int hides = 0;
  a->OnHide = TNotifyEvent::Lambda([&](TObject*) { ++hides; });
  delete standalone;  // the sheets go with their parent (checked by the sanitizers)
  // No hide event may run for a sheet freed with its page control.
  EXPECT_EQ(hides, 0);
}

TEST_F(ComCtrlsPageControl, FocusOnTheOldPageMovesToTheNewPage) {
  // Make with a sheet as the parent puts each edit on a page, while the form still owns it.
  auto* edit1 = Make<TEdit>(sheets[0]);
  auto* edit2 = Make<TEdit>(sheets[1]);
  form.Show();
  edit1->SetFocus();
  ASSERT_EQ(form.ActiveControl(), edit1);
  pc->SetActivePage(sheets[1]);
  // The focus leaves the control on the page being hidden and moves into the new page.
  EXPECT_EQ(form.ActiveControl(), edit2);
  // A page without focusable controls leaves the focus on the page control.
  pc->SetActivePage(sheets[2]);
  EXPECT_EQ(form.ActiveControl(), pc);
}

TEST_F(ComCtrlsPageControl, TabsAndPagesFollowTheTabPosition) {
  struct Case {
    TTabPosition position;
    TRect firstTab;
    TRect sheet;
  };
  // Each sheet is the 300x200 control inset by 4 on the three sides away from the tabs, and by the
  // 20-pixel strip plus 4 on the tab side. For tpTop that gives {4, 24, 296, 196}.
  const std::vector<Case> cases = {
      {TTabPosition::tpTop, {0, 0, Tab("One"), 20}, {4, 24, 296, 196}},
      {TTabPosition::tpBottom, {0, 180, Tab("One"), 200}, {4, 4, 296, 176}},
      {TTabPosition::tpLeft, {0, 0, 20, Tab("One")}, {24, 4, 296, 196}},
      {TTabPosition::tpRight, {280, 0, 300, Tab("One")}, {4, 4, 276, 196}},
  };
  for (const Case& c : cases) {
    pc->SetTabPosition(c.position);
    // SCOPED_TRACE reads the position back by its published name, so each failure names its case.
    SCOPED_TRACE(GetEnumProp(pc, "TabPosition"));
    EXPECT_EQ(pc->TabRect(0), c.firstTab);
    EXPECT_EQ(pc->DisplayRect(), c.sheet);
    EXPECT_EQ(sheets[0]->BoundsRect(), c.sheet);
    // A hit test one pixel inside the first tab's corner must find tab 0 in every position.
    EXPECT_EQ(pc->IndexOfTabAt(c.firstTab.Left + 1, c.firstTab.Top + 1), 0);
  }
  // Multi-line tabs wrap at the right edge and the pages make room.
  pc->SetTabPosition(TTabPosition::tpTop);
  const int two = Tab("One") + Tab("Two");
  ASSERT_LT(two + Tab("Three"), 300);
  // The control is one pixel too narrow for three tabs in a row. With MultiLine on, the third tab
  // wraps to a second 20-pixel row, and the sheets start at 40 + 4 = 44.
  pc->SetWidth(two + Tab("Three") - 1);
  pc->SetMultiLine(true);
  EXPECT_EQ(pc->TabRect(1), (TRect{Tab("One"), 0, two, 20}));
  EXPECT_EQ(pc->TabRect(2), (TRect{0, 20, Tab("Three"), 40}));
  EXPECT_EQ(sheets[1]->Top(), 44);
  // Resizing places the sheets again.
  pc->SetBounds(0, 0, 400, 300);
  // At 400 wide, the tabs fit in one row again, so the sheet is back to a 24-pixel top inset.
  EXPECT_EQ(sheets[0]->BoundsRect(), (TRect{4, 24, 396, 296}));
}

TEST_F(ComCtrlsPageControl, DrawTabsCallsOnDrawTabForEachVisibleTabOfAnOwnerDrawnControl) {
  struct Drawn {
    int index;
    TRect rect;
    bool active;
    // The defaulted equality lets whole vectors of records be compared in one assertion.
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn;
  pc->OnDrawTab = TDrawTabEvent::Lambda(
      [&](TCustomTabControl* control, int index, const TRect& rect, bool active) {
        EXPECT_EQ(control, pc);
        drawn.push_back({index, rect, active});
      });
  sheets[1]->SetTabVisible(false);
  pc->SetActivePage(sheets[2]);
  pc->DrawTabs();
  EXPECT_TRUE(drawn.empty());  // not owner-drawn
  pc->SetOwnerDraw(true);
  pc->DrawTabs();
  const int one = Tab("One"), three = Tab("Three");
  // Only the visible tabs are drawn, numbered 0 and 1, and the second, "Three", is active; its
  // rect starts where "One" ends.
  EXPECT_EQ(drawn, (std::vector<Drawn>{{0, {0, 0, one, 20}, false},
                                       {1, {one, 0, one + three, 20}, true}}));
  // Fixed tab sizes apply to every tab.
  drawn.clear();
  pc->SetTabWidth(50);
  pc->SetTabHeight(25);
  pc->DrawTabs();
  // Fixed 50x25 tabs ignore the caption widths and sit end to end at 0 and 50.
  EXPECT_EQ(drawn, (std::vector<Drawn>{{0, {0, 0, 50, 25}, false}, {1, {50, 0, 100, 25}, true}}));
}

TEST_F(ComCtrlsPageControl, PublishedPropertiesReachThePagesAndTabs) {
  // Properties are set by their published names, so the enum names must be recognised and the
  // properties published.
  SetEnumProp(pc, "Style", "tsFlatButtons");
  EXPECT_EQ(pc->Style(), TTabStyle::tsFlatButtons);
  SetObjectProp(pc, "ActivePage", sheets[1]);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_EQ(GetStrProp(sheets[2], "Caption"), "Three");
  // Ordinal 0 is false for the boolean TabVisible.
  SetOrdProp(sheets[2], "TabVisible", 0);
  EXPECT_EQ(pc->TabCount(), 2);
  EXPECT_EQ(GetObjectProp(sheets[2], "PageControl"), pc);
  EXPECT_TRUE(IsPublishedProp(pc, "OnDrawTab"));
  EXPECT_TRUE(IsPublishedProp(pc, "OnChanging"));
  // A name that is not a TTabPosition value raises EPropertyConvertError.
  EXPECT_THROW(SetEnumProp(pc, "TabPosition", "tpMiddle"), EPropertyConvertError);
}

TEST_F(ComCtrlsPageControl, ImageListsAreDroppedWhenFreed) {
  auto* images = new TImageList(&form);
  pc->SetImages(images);
  sheets[0]->SetImageIndex(0);
  // A tab with an image is wider by the image and a gap.
  EXPECT_EQ(pc->TabRect(0), (TRect{0, 0, Tab("One") + 20, 20}));
  const int before = pc->InvalidateCount();
  images->SetWidth(32);  // changes reach the control
  EXPECT_GT(pc->InvalidateCount(), before);
  // Freeing the image list must clear Images(), and the tab narrows back to the caption alone.
  delete images;
  EXPECT_EQ(pc->Images(), nullptr);
  EXPECT_EQ(pc->TabRect(0), (TRect{0, 0, Tab("One"), 20}));
}

// A tab control holds its tabs as strings; the first one added is selected.
TEST_F(ComCtrlsForm, TabControlSelectsTabsFromItsStrings) {
  auto* tc = Make<TTabControl>();
  int changes = 0;
  tc->OnChange = TNotifyEvent::Lambda([&](TObject*) { ++changes; });
  EXPECT_EQ(tc->TabIndex(), -1);
  // Assigning the strings selects the first tab, where TabIndex was -1 while the list was empty.
  tc->Tabs()->SetCommaText("Alpha,Beta,Gamma");
  EXPECT_EQ(tc->TabIndex(), 0);
  ClickAt(tc, tc->TabRect(2));
  EXPECT_EQ(tc->TabIndex(), 2);
  EXPECT_EQ(changes, 1);
  // Index 9 is out of range and is ignored silently, unlike Pages on a page control, which raises.
  tc->SetTabIndex(9);  // ignored
  EXPECT_EQ(tc->TabIndex(), 2);
  tc->Tabs()->Delete(2);
  // Deleting the selected last tab moves the selection to the new last tab, without OnChange.
  EXPECT_EQ(tc->TabIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(SetStrProp(tc, "Tabs", "x"), EPropertyConvertError);  // a list, not a text
}

// =========================================================================================
// List view

struct ListSetup : FormSetup {
  ListSetup() {
    lv = Make<TListView>();
    lv->SetBounds(0, 0, 300, 200);
    lv->SetViewStyle(TViewStyle::vsReport);
    // The columns are 100, 60 and 80 wide, ending at 100, 160 and 240; the hits and item rects in
    // the tests follow from these edges.
    const std::pair<const char*, int> columns[] = {{"Name", 100}, {"Size", 60}, {"Kind", 80}};
    for (auto [caption, width] : columns) {
      TListColumn* column = lv->Columns()->Add();
      column->SetCaption(caption);
      column->SetWidth(width);
    }
    struct Row {
      const char* name;
      const char* size;
      const char* kind;
    };
    // The rows are added as beta, Alpha, gamma, so the sorting tests can see a change from this
    // order.
    const Row rows[] = {{"beta", "20", "doc"}, {"Alpha", "30", "img"}, {"gamma", "10", "doc"}};
    for (const Row& row : rows) {
      TListItem* item = lv->Items()->Add();
      item->SetCaption(row.name);
      item->SubItems()->Add(row.size);
      item->SubItems()->Add(row.kind);
      // Each item's data points at data[index], 0 to 2; data[3] is left for items that get data
      // later.
      item->SetData(data + (item->Index()));
    }
  }

  // Captions in list order.
  std::vector<std::string> Captions() const {
    std::vector<std::string> v;
    for (int i = 0; i < lv->Items()->Count(); ++i) v.push_back(lv->Items()->Item(i)->Caption());
    return v;
  }

  TListItem* Item(int i) const { return lv->Items()->Item(i); }

  // The centre of row `i` of the first column.
  TPoint Row(int i) const { return {50, 20 + i * 17 + 8}; }

  // The row clicked is Row(i). Rows start below a 20-pixel header and are 17 pixels high, so
  // Row(2) is (50, 20 + 34 + 8) = (50, 62), near the middle of the third row. keys carries the
  // mouse message's modifier bits, and both messages go straight to the list view.
  void ClickRow(int i, WPARAM keys = 0) {
    const TPoint p = Row(i);
    lv->Perform(WM_LBUTTONDOWN, keys, MakeMousePos(p.X, p.Y));
    lv->Perform(WM_LBUTTONUP, keys, MakeMousePos(p.X, p.Y));
  }

  void RecordSelection() {
    // Logs "+caption" on select and "-caption" on deselect, in the order the events fire.
    lv->OnSelectItem = TLVSelectItemEvent::Lambda([this](TObject*, TListItem* item, bool selected) {
      log.push_back((selected ? "+" : "-") + item->Caption());
    });
  }

  TListView* lv = nullptr;
  // Item data points into this array, so pointer equality shows which data followed an item
  // through a move.
  int data[4] = {};
  std::vector<std::string> log;
};

class ComCtrlsListView : public ::testing::Test, public ListSetup {};

TEST_F(ComCtrlsListView, ReportRowsAndColumnsAreHitWhereTheyLie) {
  EXPECT_EQ(lv->Columns()->Count(), 3);
  EXPECT_EQ(lv->Columns()->Items(1)->Caption(), "Size");
  EXPECT_EQ(Item(1)->SubItems()->Get(1), "img");
  struct Case {
    const char* name;
    bool rowSelect;
    bool headers;
    int x, y;
    int expectItem;  // -1 for none
  };
  // From the layout: the header covers y 0 to 19, row 0 covers 20 to 36 and row 1 covers 37 to 53.
  // Without headers, the rows start at 0, so y 40 is row 2 (34 to 50). x 120 is in the Size
  // column, which hits only with row select, and x 245 lies past the 240 pixels of columns.
  const std::vector<Case> cases = {
      {"first row", false, true, 5, 21, 0},
      {"last pixel of the first row", false, true, 99, 36, 0},
      {"second row", false, true, 5, 37, 1},
      {"the header", false, true, 5, 10, -1},
      {"below the items", false, true, 5, 80, -1},
      {"a sub-item without row select", false, true, 120, 21, -1},
      {"a sub-item with row select", true, true, 120, 21, 0},
      {"right of all columns", true, true, 245, 21, -1},
      {"no header: rows start at the top", false, false, 5, 10, 0},
      {"no header: third row", false, false, 5, 40, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lv->SetRowSelect(c.rowSelect);
    lv->SetShowColumnHeaders(c.headers);
    EXPECT_EQ(lv->GetItemAt(c.x, c.y), c.expectItem < 0 ? nullptr : Item(c.expectItem));
  }
  lv->SetShowColumnHeaders(true);
  // GetColumnAt hits only inside the header: y 5 finds Size at x 130, while y 25 is in the rows.
  EXPECT_EQ(lv->GetColumnAt(130, 5), lv->Columns()->Items(1));
  EXPECT_EQ(lv->GetColumnAt(130, 25), nullptr);
  // Item 2 spans y 20 + 2 * 17 = 54 to 71 and all three columns, 240 pixels.
  EXPECT_EQ(Item(2)->DisplayRect(), (TRect{0, 54, 240, 71}));
}

TEST_F(ComCtrlsListView, ItemsOutOfRangeRaise) {
  // Valid item indices are 0 to 2 and insertion positions 0 to 3, and anything outside them
  // raises.
  EXPECT_THROW(lv->Items()->Item(3), EListError);
  EXPECT_THROW(lv->Items()->Item(-1), EListError);
  EXPECT_THROW(lv->Items()->Insert(4), EListError);
  EXPECT_THROW(lv->SetItemIndex(3), EListError);
  EXPECT_THROW(lv->Columns()->Items(3), EListError);
  // Inserting at 1 pushes the old item 1 down to index 2.
  TListItem* inserted = lv->Items()->Insert(1);
  EXPECT_EQ(inserted->Index(), 1);
  EXPECT_EQ(lv->Items()->IndexOf(Item(2)), 2);
}

TEST_F(ComCtrlsListView, SortingByAHandlerOrByCaptionKeepsDataAndSubItems) {
  // Reverse order of the size column.
  lv->OnCompare =
      TLVCompareEvent::Lambda([](TObject*, TListItem* a, TListItem* b, int, int& compare) {
        // Negating the string comparison of the Size sub-items sorts the sizes 30, 20, 10, which
        // happens to match the caption order.
        compare = -CompareStr(a->SubItems()->Get(0), b->SubItems()->Get(0));
      });
  EXPECT_TRUE(lv->AlphaSort());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // Alpha had index 1, so its data is data + 1: data and sub-items move with their item.
  EXPECT_EQ(Item(0)->Data(), data + 1);
  EXPECT_EQ(Item(0)->SubItems()->Get(1), "img");
  EXPECT_EQ(Item(2)->Data(), data + 2);
  // Without a handler the captions decide, ignoring case.
  lv->OnCompare = nullptr;
  // A case-blind caption sort gives the same order here, so item 1 is still beta with size 20.
  lv->AlphaSort();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(Item(1)->SubItems()->Get(0), "20");
  // A custom order gets its data value.
  int seen = 0;
  // CustomSort passes its last argument to every comparison, and this one orders by Kind, so the
  // two "doc" rows come before "img".
  lv->CustomSort(
      [&](TListItem* a, TListItem* b, int d) {
        seen = d;
        return CompareStr(a->SubItems()->Get(1), b->SubItems()->Get(1));
      },
      42);
  EXPECT_EQ(seen, 42);
  // Equal kinds keep their order: the sort is stable.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"beta", "gamma", "Alpha"}));
}

TEST_F(ComCtrlsListView, SortTypeKeepsTheListSorted) {
  // Setting stText sorts at once, and again on every later caption change.
  lv->SetSortType(TSortType::stText);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // Item 0 is Alpha; renamed to "zeta", it moves to the end.
  Item(0)->SetCaption("zeta");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"beta", "gamma", "zeta"}));
  // Within an update the order waits for its end.
  lv->Items()->BeginUpdate();
  TListItem* added = lv->Items()->Add();
  added->SetCaption("delta");
  // Inside BeginUpdate, the new item stays at the end, index 3, and EndUpdate sorts it to 1.
  EXPECT_EQ(added->Index(), 3);
  lv->Items()->EndUpdate();
  EXPECT_EQ(added->Index(), 1);
  // Data changes sort only for stData and stBoth, through OnCompare.
  lv->OnCompare = TLVCompareEvent::Lambda([](TObject*, TListItem* a, TListItem* b, int, int& r) {
    const auto x = reinterpret_cast<std::uintptr_t>(a->Data());
    const auto y = reinterpret_cast<std::uintptr_t>(b->Data());
    r = x < y ? -1 : x > y ? 1 : 0;
  });
  lv->SetSortType(TSortType::stData);
  const std::vector<std::string> byData = Captions();
  EXPECT_EQ(byData.front(), "delta");  // no data: a null pointer sorts first
  // data + 3 is the highest address in the array, so delta moves last.
  Item(0)->SetData(data + 3);
  EXPECT_EQ(Captions().back(), "delta");
}

TEST_F(ComCtrlsListView, AChangedItemGoesWhereSortingTheWholeListPutsIt) {
  // Whatever the list does to stay sorted, the order must be the one a stable sort of the
  // whole list gives after each change, equal items keeping their order.
  std::vector<TListItem*> expected;
  for (int i = 0; i < lv->Items()->Count(); ++i) expected.push_back(Item(i));
  // order holds the same rule as OnCompare, so the expected vector is sorted exactly as the list
  // should be.
  std::function<int(TListItem*, TListItem*)> order;
  auto byCaption = [](TListItem* a, TListItem* b) {
    return AnsiCompareText(a->Caption(), b->Caption());
  };
  auto bySize = [](TListItem* a, TListItem* b) {
    const int r = CompareStr(a->SubItems()->Get(0), b->SubItems()->Get(0));
    // Size decides first, and the caption breaks ties between equal sizes.
    return r != 0 ? r : AnsiCompareText(a->Caption(), b->Caption());
  };
  auto use = [&](std::function<int(TListItem*, TListItem*)> compare) {
    order = compare;
    lv->OnCompare = TLVCompareEvent::Lambda(
        [compare](TObject*, TListItem* a, TListItem* b, int, int& r) { r = compare(a, b); });
  };
  // std::stable_sort keeps equal items in their current order, which is the order the list must
  // match.
  auto sortExpected = [&] {
    std::stable_sort(expected.begin(), expected.end(),
                     [&](TListItem* a, TListItem* b) { return order(a, b) < 0; });
  };
  use(byCaption);
  lv->SetSortType(TSortType::stBoth);
  sortExpected();
  // A fixed seed makes the 600 steps the same on every run, so a failing step number can be
  // replayed.
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const char* words[] = {"a", "B", "b", "c", "C", "d", "e"};
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    // pick(10) weights the actions: 3 in 10 add an item, 3 change a caption, and one each deletes,
    // changes a sub-item, changes data or switches the rule. With fewer than 2 items, the step
    // always adds.
    const size_t action = pick(10);
    if (action < 3 || expected.size() < 2) {
      TListItem* item = lv->Items()->Add();
      // The size sub-item is set before the caption, and the item joins expected before the
      // caption change that may move it.
      item->SubItems()->Add(std::to_string(pick(4)));
      expected.push_back(item);
      item->SetCaption(words[pick(7)]);
      if (!item->Caption().empty()) sortExpected();
    } else if (action < 6) {
      TListItem* item = expected[pick(expected.size())];
      const std::string caption = words[pick(7)];
      // Setting the caption an item already has is no change, so neither the list nor expected may
      // move.
      const bool changes = caption != item->Caption();
      item->SetCaption(caption);
      if (changes) sortExpected();
    } else if (action < 7) {
      const size_t at = pick(expected.size());
      // Deleting keeps the others in order, so expected only loses the same position.
      lv->Items()->Delete(static_cast<int>(at));
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (action < 8) {
      // Sub-items alone do not sort, even when the order reads them.
      expected[pick(expected.size())]->SubItems()->Put(0, std::to_string(pick(4)));
    } else if (action < 9) {
      TListItem* item = expected[pick(expected.size())];
      // next is one of the four data slots, and assigning the pointer the item already holds is no
      // change.
      void* next = data + pick(4);
      const bool changes = next != item->Data();
      item->SetData(next);
      if (changes) sortExpected();
    } else {
      // Neither switching the rule nor a sub-item change resorts either side; both show only at
      // the next caption or data change.
      use(pick(2) == 0 ? decltype(order)(byCaption) : decltype(order)(bySize));
    }
    std::vector<TListItem*> actual;
    for (int i = 0; i < lv->Items()->Count(); ++i) actual.push_back(Item(i));
    // The ASSERT stops at the first mismatch, and the SCOPED_TRACE names the failing step.
    ASSERT_EQ(actual, expected);
  }
}

TEST_F(ComCtrlsListView, InPlaceEditing) {
  struct Case {
    const char* name;
    bool readOnly;
    bool allowEditing;
    std::function<void(ListSetup&)> act;
    std::function<void(TObject*, TListItem*, AnsiString&)> edited;
    bool expectEditStarted;
    const char* expectCaption;
    std::vector<std::string> expectEdited;
  };
  // type returns an action that types the text into the editor and presses Enter to confirm.
  auto type = [](const char* text) {
    return [text](ListSetup& f) {
      TypeText(text, &f.form);
      SendKey(VK_RETURN, 0, &f.form);
    };
  };
  // Every case starts editing item 0, "beta", and gives the caption expected afterwards and the
  // strings OnEdited must see. For example, "OnEdited changes the text": the handler sees "omega"
  // and wraps it, so the caption becomes "[omega]".
  const std::vector<Case> cases = {
      {"typing replaces the caption",
       false,
       true,
       type("omega"),
       nullptr,
       true,
       "omega",
       {"omega"}},
      {"keys typed on the keyboard",
       false,
       true,
       [](ListSetup& f) {
         for (std::uint16_t key : std::vector<std::uint16_t>{'O', 'K', VK_SPACE, '2'})
           SendKey(key, 0, &f.form);
         SendKey(VK_RETURN, 0, &f.form);
       },
       nullptr,
       true,
       "ok 2",
       {"ok 2"}},
      {"backspace removes the last character",
       false,
       true,
       [](ListSetup& f) {
         TypeText("abc", &f.form);
         SendKey(VK_BACK, 0, &f.form);
         SendKey(VK_RETURN, 0, &f.form);
       },
       nullptr,
       true,
       "ab",
       {"ab"}},
      {"the first backspace clears the selected caption",
       false,
       true,
       [](ListSetup& f) {
         SendKey(VK_BACK, 0, &f.form);
         TypeText("x", &f.form);
         // EndEdit(true) confirms the edit without any key.
         f.lv->EndEdit(true);
       },
       nullptr,
       true,
       "x",
       {"x"}},
      {"OnEdited changes the text",
       false,
       true,
       type("omega"),
       [](TObject*, TListItem*, AnsiString& s) { s = "[" + s + "]"; },
       true,
       "[omega]",
       {"omega"}},
      {"escape cancels",
       false,
       true,
       [](ListSetup& f) {
         TypeText("omega", &f.form);
         // Escape drops the typed text, so OnEdited is not called and the caption stays "beta".
         SendKey(VK_ESCAPE, 0, &f.form);
       },
       nullptr,
       true,
       "beta",
       {}},
      {"set text and end",
       false,
       true,
       [](ListSetup& f) {
         f.lv->SetEditText("set");
         f.lv->EndEdit(true);
       },
       nullptr,
       true,
       "set",
       {"set"}},
      {"leaving the control ends editing",
       false,
       true,
       [](ListSetup& f) {
         TypeText("left", &f.form);
         // Moving the focus to another control ends the edit and keeps the typed text.
         static_cast<TEdit*>(f.form.FindComponent("Other"))->SetFocus();
       },
       nullptr,
       true,
       "left",
       {"left"}},
      {"a click on a row ends editing",
       false,
       true,
       [](ListSetup& f) {
         TypeText("clicked", &f.form);
         // A click on another row confirms the edit as the click is handled.
         f.ClickRow(2);
       },
       nullptr,
       true,
       "clicked",
       {"clicked"}},
      {"OnEditing refuses", false, false, type("omega"), nullptr, false, "beta", {}},
      {"read-only lists refuse", true, true, type("omega"), nullptr, false, "beta", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh ListSetup, with a second edit named Other to take the focus.
    ListSetup f;
    auto* other = f.Make<TEdit>();
    other->SetName("Other");
    other->SetTop(250);
    f.form.Show();
    f.lv->SetFocus();
    // Read-only is set before EditCaption, where it must refuse the edit.
    f.lv->SetReadOnly(c.readOnly);
    std::vector<std::string> edited;
    f.lv->OnEditing = TLVEditingEvent::Lambda([&](TObject*, TListItem* item, bool& allow) {
      // OnEditing must see the caption unchanged, and allowEditing is the case's answer.
      EXPECT_EQ(item->Caption(), "beta");
      allow = c.allowEditing;
    });
    f.lv->OnEdited = TLVEditedEvent::Lambda([&](TObject* sender, TListItem* item, AnsiString& s) {
      EXPECT_EQ(item->Caption(), "beta");  // not changed yet
      edited.push_back(s);
      if (c.edited) c.edited(sender, item, s);
    });
    TListItem* item = f.Item(0);
    // EditCaption reports whether editing began, which both refusing cases expect to be false.
    EXPECT_EQ(item->EditCaption(), c.expectEditStarted);
    EXPECT_EQ(f.lv->IsEditing(), c.expectEditStarted);
    if (c.expectEditStarted) {
      EXPECT_EQ(f.lv->EditText(), "beta");
    }
    c.act(f);
    // Every action must end the edit, whether it confirmed or cancelled it.
    EXPECT_FALSE(f.lv->IsEditing());
    EXPECT_EQ(item->Caption(), c.expectCaption);
    EXPECT_EQ(edited, c.expectEdited);
  }
}

TEST_F(ComCtrlsListView, EditingKeysStayWithTheEditor) {
  auto* ok = Make<TButton>();
  // A default button takes Enter from the form, so this checks that the editor keeps Enter while
  // it runs.
  ok->SetDefault(true);
  int okClicks = 0;
  ok->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++okClicks; });
  form.Show();
  lv->SetFocus();
  lv->SetItemIndex(0);
  // F2 edits the focused item, so item 0 is both selected and focused first.
  Item(0)->SetFocused(true);
  SendKey(VK_F2, 0, &form);
  ASSERT_TRUE(lv->IsEditing());
  SendKey(VK_DOWN, 0, &form);  // no item navigation while editing
  EXPECT_EQ(lv->ItemIndex(), 0);
  SendKey(VK_RETURN, 0, &form);
  EXPECT_EQ(okClicks, 0);
  EXPECT_FALSE(lv->IsEditing());
  SendKey(VK_RETURN, 0, &form);  // not editing: the form's default button
  EXPECT_EQ(okClicks, 1);
  // Deleting the item being edited drops the edit.
  Item(1)->EditCaption();
  // Deleting the item being edited must end the edit.
  Item(1)->Delete();
  EXPECT_FALSE(lv->IsEditing());
  EXPECT_EQ(lv->Items()->Count(), 2);
}

TEST_F(ComCtrlsListView, ClicksSelectOneItemAndReportBothSides) {
  RecordSelection();
  int clicks = 0;
  lv->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  ClickRow(0);
  ClickRow(1);
  // Selecting row 1 deselects row 0 first, so "-beta" comes before "+Alpha".
  EXPECT_EQ(log, (std::vector<std::string>{"+beta", "-beta", "+Alpha"}));
  EXPECT_EQ(lv->Selected(), Item(1));
  EXPECT_EQ(lv->ItemFocused(), Item(1));
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(clicks, 2);
  // Selecting by program deselects the others as well.
  log.clear();
  // In a single-select list, selecting gamma from code deselects Alpha first.
  Item(2)->SetSelected(true);
  EXPECT_EQ(log, (std::vector<std::string>{"-Alpha", "+gamma"}));
  // A click below the items clears the selection.
  log.clear();
  // y 150 is below the three rows, which end at 71, so the click hits no item.
  ClickControlAt(lv, 50, 150);
  EXPECT_EQ(log, (std::vector<std::string>{"-gamma"}));
  EXPECT_EQ(lv->Selected(), nullptr);
  EXPECT_EQ(lv->ItemIndex(), -1);
}

TEST_F(ComCtrlsListView, OnChangingCanRefuseAStateChange) {
  RecordSelection();
  std::vector<std::string> changes;
  lv->OnChange = TLVChangeEvent::Lambda([&](TObject*, TListItem* item, TItemChange change) {
    // This handler logs only state changes.
    if (change == TItemChange::ctState) changes.push_back(item->Caption());
  });
  ClickRow(0);
  // The selected item refuses to let go: nothing else gets selected.
  lv->OnChanging =
      TLVChangingEvent::Lambda([&](TObject*, TListItem* item, TItemChange change, bool& allow) {
        EXPECT_EQ(change, TItemChange::ctState);
        // Refusing beta's deselection stops the whole click, so row 1 is neither selected nor
        // reported.
        if (item == Item(0)) allow = false;
      });
  log.clear();
  changes.clear();
  ClickRow(1);
  EXPECT_EQ(lv->Selected(), Item(0));
  EXPECT_FALSE(Item(1)->Selected());
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(changes.empty());
  // Refusing the new item only: the old one is already deselected, as the platform does.
  lv->OnChanging = TLVChangingEvent::Lambda(
      [&](TObject*, TListItem* item, TItemChange, bool& allow) { allow = item != Item(2); });
  // Beta's deselection is allowed and gamma's selection refused, so the list ends with nothing
  // selected.
  ClickRow(2);
  EXPECT_EQ(log, (std::vector<std::string>{"-beta"}));
  EXPECT_EQ(lv->SelCount(), 0);
  // Text changes are reported without asking.
  changes.clear();
  std::vector<TItemChange> kinds;
  lv->OnChange = TLVChangeEvent::Lambda(
      [&](TObject*, TListItem*, TItemChange change) { kinds.push_back(change); });
  // A caption change and an image change each fire OnChange with their own kind, without
  // OnChanging.
  Item(1)->SetCaption("renamed");
  Item(1)->SetImageIndex(3);
  EXPECT_EQ(kinds, (std::vector<TItemChange>{TItemChange::ctText, TItemChange::ctImage}));
}

TEST_F(ComCtrlsListView, MultiSelectWithCtrlAndShift) {
  for (int i = 0; i < 3; ++i) lv->Items()->Add()->SetCaption("extra" + std::to_string(i));
  lv->SetMultiSelect(true);
  // These are the Win32 MK_CONTROL and MK_SHIFT bits of a mouse message's wParam.
  constexpr WPARAM kCtrl = 0x0008, kShift = 0x0004;
  ClickRow(1);
  ClickRow(3, kCtrl);
  EXPECT_EQ(lv->SelCount(), 2);
  ClickRow(1, kCtrl);  // toggles off
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(lv->Selected(), Item(3));
  // The last Ctrl click was on row 1, even though it deselected it, so the range is rows 1 to 5,
  // five items.
  ClickRow(5, kShift);  // the range starts at the last Ctrl click
  EXPECT_EQ(lv->SelCount(), 5);
  EXPECT_FALSE(Item(0)->Selected());
  EXPECT_EQ(lv->ItemFocused(), Item(5));
  // The range keeps row 1 as its start, so Shift-clicking row 2 replaces it with rows 1 and 2.
  ClickRow(2, kShift);  // the range keeps its start
  std::vector<bool> selected;
  for (int i = 0; i < 6; ++i) selected.push_back(Item(i)->Selected());
  EXPECT_EQ(selected, (std::vector<bool>{false, true, true, false, false, false}));
  // Keys extend with Shift too.
  form.Show();
  lv->SetFocus();
  // The focus is on row 2, so Shift+Down extends the range from row 1 to row 3, three items.
  SendKey(VK_DOWN, ssShift, &form);
  EXPECT_EQ(lv->SelCount(), 3);
  EXPECT_EQ(lv->ItemFocused(), Item(3));
  SendKey(VK_UP, ssShift, &form);
  // Two Shift+Up presses take the focus to row 1, leaving only the range's start selected.
  SendKey(VK_UP, ssShift, &form);
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(lv->ItemIndex(), 1);
  lv->SelectAll();
  EXPECT_EQ(lv->SelCount(), 6);
  // A single-select list keeps only the first.
  lv->SetMultiSelect(false);
  // Leaving multi-select keeps only the first selected item, row 0 after SelectAll.
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(lv->Selected(), Item(0));
}

TEST_F(ComCtrlsListView, KeysMoveTheSelection) {
  // The 20 new rows make 23 items, indices 0 to 22.
  for (int i = 0; i < 20; ++i) lv->Items()->Add()->SetCaption("row" + std::to_string(i));
  form.Show();
  lv->SetFocus();
  struct Step {
    std::uint16_t key;
    int expectIndex;
  };
  // 200 pixels less the header leave 10 visible rows.
  const std::vector<Step> steps = {
      {VK_DOWN, 0},  {VK_DOWN, 1}, {VK_UP, 0},   {VK_UP, 0},    {VK_END, 22},
      {VK_DOWN, 22}, {VK_HOME, 0}, {VK_NEXT, 9}, {VK_NEXT, 18}, {VK_PRIOR, 9},
      {'G', 2},      {'R', 3},     {'R', 4},
  };
  // The first Down selects item 0 from no selection. PageDown moves 9 rows, to the last fully
  // shown row, so 0 goes to 9 and then 18, and PageUp goes back to 9. 'G' jumps to gamma (2), and
  // each 'R' goes to the next caption starting with R: "row0" at 3, then "row1" at 4.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    SendKey(step.key, 0, &form);
    EXPECT_EQ(lv->ItemIndex(), step.expectIndex);
    EXPECT_EQ(lv->ItemFocused(), Item(step.expectIndex));
  }
  // The focused row scrolls into view.
  SendKey(VK_END, 0, &form);
  // After End, item 22 is the tenth and last shown row, so the top item is 13, and y 20 + 9 * 17 +
  // 1 falls in item 22.
  EXPECT_EQ(lv->TopItem(), Item(13));
  EXPECT_EQ(lv->GetItemAt(5, 20 + 9 * 17 + 1), Item(22));
}

TEST_F(ComCtrlsListView, SpaceTogglesCheckBoxes) {
  lv->SetCheckboxes(true);
  form.Show();
  lv->SetFocus();
  RecordSelection();
  // Down selects item 0, the only selection in this test.
  SendKey(VK_DOWN, 0, &form);
  bool allow = true;
  lv->OnChanging =
      TLVChangingEvent::Lambda([&](TObject*, TListItem*, TItemChange, bool& a) { a = allow; });
  SendKey(VK_SPACE, 0, &form);
  EXPECT_TRUE(Item(0)->Checked());
  // A refused OnChanging blocks the uncheck, so the box stays checked.
  allow = false;
  SendKey(VK_SPACE, 0, &form);
  EXPECT_TRUE(Item(0)->Checked());
  allow = true;
  // x 5 is the check box at the start of the row; clicking it checks the item without selecting
  // it.
  ClickControlAt(lv, 5, Row(1).Y);  // the check box of the second row
  EXPECT_TRUE(Item(1)->Checked());
  EXPECT_FALSE(Item(1)->Selected());
  // Check marks are no selection: only the first key selected anything.
  EXPECT_EQ(log, (std::vector<std::string>{"+beta"}));
}

TEST_F(ComCtrlsListView, HeaderClicksReportTheColumnAndNoItemClick) {
  std::vector<std::string> columns;
  int clicks = 0;
  lv->OnColumnClick = TLVColumnClickEvent::Lambda(
      [&](TObject*, TListColumn* column) { columns.push_back(column->Caption()); });
  lv->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  // y 10 is inside the 20-pixel header; x 120 is Size (100 to 160) and x 200 is Kind (160 to 240).
  ClickControlAt(lv, 120, 10);
  ClickControlAt(lv, 200, 10);
  lv->SetColumnClick(false);
  // With ColumnClick off, a header click reports nothing.
  ClickControlAt(lv, 20, 10);
  EXPECT_EQ(columns, (std::vector<std::string>{"Size", "Kind"}));
  EXPECT_EQ(clicks, 0);
  // Header clicks neither select an item nor fire OnClick.
  EXPECT_EQ(lv->Selected(), nullptr);
  ClickRow(0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ComCtrlsListView, DeletionAndInsertionEvents) {
  std::vector<std::string> events;
  lv->OnDeletion = TLVDeletedEvent::Lambda([&](TObject*, TListItem* item) {
    events.push_back("delete " + item->Caption() + " at " + std::to_string(item->Index()));
  });
  lv->OnInsert = TLVDeletedEvent::Lambda([&](TObject*, TListItem* item) {
    events.push_back("insert at " + std::to_string(item->Index()));
  });
  lv->Items()->Delete(1);
  // The inserted item has an empty caption, hence "delete  at 0" with two spaces when Clear
  // removes it first.
  lv->Items()->Insert(0);
  // Clear removes from the front, so every item reports index 0.
  lv->Items()->Clear();
  EXPECT_EQ(events, (std::vector<std::string>{"delete Alpha at 1", "insert at 0", "delete  at 0",
                                              "delete beta at 0", "delete gamma at 0"}));
  EXPECT_EQ(lv->Items()->Count(), 0);
}

TEST_F(ComCtrlsListView, FreeingTheListReportsItsItemsUnlessItsFormGoes) {
  // Freed on its own: the program hears of each item (to free its data).
  auto* standalone = new TListView(nullptr);
  int* owned = new int(7);
  // Only the first item has data, so the handler deletes a null pointer for the second, which does
  // nothing.
  standalone->Items()->Add()->SetData(owned);
  standalone->Items()->Add();
  int deletions = 0;
  standalone->OnDeletion = TLVDeletedEvent::Lambda([&](TObject*, TListItem* item) {
    ++deletions;
    delete static_cast<int*>(item->Data());
  });
  delete standalone;
  EXPECT_EQ(deletions, 2);
  // Freed with its form: no events reach the half-destroyed form.
  int formDeletions = 0;
  {
    TForm owner(nullptr);
    auto* list = new TListView(&owner);
    list->SetParent(&owner);
    list->Items()->Add();
    list->OnDeletion = TLVDeletedEvent::Lambda([&](TObject*, TListItem*) { ++formDeletions; });
  }
  // The owning form was destroyed at the closing brace, and the count must still be zero.
  EXPECT_EQ(formDeletions, 0);
}

TEST_F(ComCtrlsListView, OtherStylesLayItemsOutInGrids) {
  struct Case {
    TViewStyle style;
    int index;
    TRect rect;
  };
  const std::vector<Case> cases = {
      {TViewStyle::vsIcon, 2, {152, 0, 228, 70}},
      {TViewStyle::vsSmallIcon, 2, {0, 17, 120, 34}},
      {TViewStyle::vsList, 2, {0, 34, 120, 51}},
      {TViewStyle::vsReport, 2, {0, 54, 240, 71}},
  };
  // Item 2's rect depends on the style: icons in cells 76 wide (152 = 2 * 76); small icons two
  // 120-wide cells per row, putting item 2 at y 17; list down one column, at y 34; report below
  // the header.
  for (const Case& c : cases) {
    lv->SetViewStyle(c.style);
    SCOPED_TRACE(GetEnumProp(lv, "ViewStyle"));
    EXPECT_EQ(lv->ItemRect(c.index), c.rect);
    EXPECT_EQ(lv->GetItemAt(c.rect.Left + 1, c.rect.Top + 1), Item(c.index));
  }
  // Index 3 is past the three items, and ItemRect gives an empty rect instead of raising.
  EXPECT_EQ(lv->ItemRect(3), TRect{});
}

TEST_F(ComCtrlsListView, PublishedCollectionsCopy) {
  TListView copy(nullptr);
  // Assigning a collection through its published property copies its contents into copy's own
  // collection.
  SetObjectProp(&copy, "Columns", lv->Columns());
  SetObjectProp(&copy, "Items", lv->Items());
  ASSERT_EQ(copy.Columns()->Count(), 3);
  EXPECT_EQ(copy.Columns()->Items(2)->Caption(), "Kind");
  EXPECT_EQ(copy.Columns()->Items(0)->Width(), 100);
  ASSERT_EQ(copy.Items()->Count(), 3);
  EXPECT_EQ(copy.Items()->Item(1)->SubItems()->CommaText(), "30,img");
  // Data pointers are copied as they are, still pointing into this setup's array.
  EXPECT_EQ(copy.Items()->Item(2)->Data(), data + 2);
  // Setting stText on the copy sorts its items, so "Alpha" comes first.
  SetEnumProp(&copy, "SortType", "stText");
  EXPECT_EQ(copy.Items()->Item(0)->Caption(), "Alpha");
  // Alignment reads back by enum name as the left-justify value.
  EXPECT_EQ(GetPropAsString(lv->Columns()->Items(1), "Alignment"), "taLeftJustify");
}

// =========================================================================================
// Tree view

struct TreeSetup : FormSetup {
  //  Root
  //    A
  //      A1
  //      A2
  //    B
  //  Other
  TreeSetup() {
    tv = Make<TTreeView>();
    tv->SetBounds(0, 0, 200, 200);
    TTreeNodes* nodes = tv->Items();
    root = nodes->Add(nullptr, "Root");
    a = nodes->AddChild(root, "A");
    a1 = nodes->AddChild(a, "A1");
    // Add(a1, ...) adds a sibling of a1 at the end of a's children, while AddChild adds under the
    // node given.
    a2 = nodes->Add(a1, "A2");
    b = nodes->AddChild(root, "B");
    // Add with root gives a second top-level node.
    other = nodes->Add(root, "Other");
  }

  void Record() {
    tv->OnChanging = TTVChangingEvent::Lambda([this](TObject*, TTreeNode* node, bool& allow) {
      // The node may be null, which is logged as "-".
      log.push_back("changing " + (node ? node->Text() : std::string("-")));
      allow = allowChange;
    });
    tv->OnChange = TTVChangedEvent::Lambda([this](TObject*, TTreeNode* node) {
      log.push_back("change " + (node ? node->Text() : std::string("-")));
    });
    tv->OnExpanded = TTVExpandedEvent::Lambda(
        [this](TObject*, TTreeNode* node) { log.push_back("expanded " + node->Text()); });
    tv->OnCollapsed = TTVExpandedEvent::Lambda(
        [this](TObject*, TTreeNode* node) { log.push_back("collapsed " + node->Text()); });
  }

  TTreeView* tv = nullptr;
  TTreeNode *root, *a, *a1, *a2, *b, *other;
  std::vector<std::string> log;
  bool allowChange = true;
};

class ComCtrlsTreeView : public ::testing::Test, public TreeSetup {};

TEST_F(ComCtrlsTreeView, WalkingVisitsEveryNodeDepthFirst) {
  const std::vector<std::string> expect = {"Root", "A", "A1", "A2", "B", "Other"};
  std::vector<std::string> byIndex, byNext;
  // Item(i) walks the nodes in the same depth-first order as GetNext, collapsed ones included.
  for (int i = 0; i < tv->Items()->Count(); ++i) byIndex.push_back(tv->Items()->Item(i)->Text());
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext()) byNext.push_back(n->Text());
  EXPECT_EQ(byIndex, expect);
  EXPECT_EQ(byNext, expect);
  std::vector<std::string> backwards;
  for (TTreeNode* n = other; n; n = n->GetPrev()) backwards.push_back(n->Text());
  EXPECT_EQ(backwards, (std::vector<std::string>{"Other", "B", "A2", "A1", "A", "Root"}));
  EXPECT_EQ(a2->Parent(), a);
  EXPECT_EQ(a2->Level(), 2);
  // Index counts among siblings (A2 is A's second child), while AbsoluteIndex counts along the
  // whole walk.
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a2->AbsoluteIndex(), 3);
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(1), b);
  EXPECT_THROW(root->Item(2), EListError);
  EXPECT_THROW(tv->Items()->Item(6), EListError);
  // Inserting keeps the walk in order.
  tv->Items()->Insert(b, "A3");
  // Insert put A3 before b, AddChildFirst makes "First" root's first child, and AddFirst makes
  // "Top" the first top-level node.
  tv->Items()->AddChildFirst(root, "First");
  tv->Items()->AddFirst(root, "Top");
  std::vector<std::string> after;
  for (int i = 0; i < tv->Items()->Count(); ++i) after.push_back(tv->Items()->Item(i)->Text());
  EXPECT_EQ(after, (std::vector<std::string>{"Top", "Root", "First", "A", "A1", "A2", "A3", "B",
                                             "Other"}));
  TTreeView elsewhere(nullptr);
  // A node of one tree cannot take children through another tree's node list.
  EXPECT_THROW(elsewhere.Items()->AddChild(root, "x"), EInvalidOperation);
}

TEST_F(ComCtrlsTreeView, SelectingAsksFirstAndShowsTheNode) {
  Record();
  allowChange = false;
  tv->SetSelected(a2);
  // A refused OnChanging leaves nothing selected and also skips expanding the ancestors.
  EXPECT_EQ(tv->Selected(), nullptr);
  EXPECT_FALSE(root->Expanded());
  allowChange = true;
  log.clear();
  tv->SetSelected(a2);
  // Selecting expands the ancestors from the top down, between the changing and change events.
  EXPECT_EQ(log,
            (std::vector<std::string>{"changing A2", "expanded Root", "expanded A", "change A2"}));
  EXPECT_TRUE(a2->Selected());
  EXPECT_TRUE(a2->IsVisible());
  // Collapsing an ancestor moves the selection up to it.
  log.clear();
  // Collapsing root while A2 is selected moves the selection to root, with the selection events
  // before the collapsed event.
  root->Collapse(false);
  EXPECT_EQ(log, (std::vector<std::string>{"changing Root", "change Root", "collapsed Root"}));
  EXPECT_EQ(tv->Selected(), root);
}

TEST_F(ComCtrlsTreeView, ExpandingOnDemand) {
  TTreeNode* lazy = tv->Items()->Add(nullptr, "Lazy");
  lazy->SetHasChildren(true);
  bool refuse = true;
  tv->OnExpanding = TTVExpandingEvent::Lambda([&](TObject*, TTreeNode* node, bool& allow) {
    if (refuse) {
      allow = false;
      return;
    }
    // Children are added once, the first time the node expands with none.
    if (node == lazy && node->Count() == 0) tv->Items()->AddChild(node, "Loaded");
  });
  lazy->Expand(false);
  EXPECT_FALSE(lazy->Expanded());
  refuse = false;
  lazy->Expand(false);
  EXPECT_TRUE(lazy->Expanded());
  EXPECT_EQ(lazy->GetFirstChild()->Text(), "Loaded");
  // A node that still has no children loses its button.
  TTreeNode* empty = tv->Items()->Add(nullptr, "Empty");
  empty->SetHasChildren(true);
  empty->Expand(false);
  // The handler adds nothing for this node, so it stays collapsed and loses HasChildren.
  EXPECT_FALSE(empty->Expanded());
  EXPECT_FALSE(empty->HasChildren());
  // FullExpand opens every node and FullCollapse closes them all, inner ones included.
  tv->FullExpand();
  EXPECT_TRUE(a->Expanded());
  tv->FullCollapse();
  EXPECT_FALSE(root->Expanded());
  EXPECT_FALSE(a->Expanded());
}

TEST_F(ComCtrlsTreeView, MouseAndKeysMoveThroughShownNodes) {
  form.Show();
  tv->SetFocus();
  // Rows: Root, Other (collapsed). The button of Root sits at x 0..18.
  ClickControlAt(tv, 30, 17 + 5);
  // Rows are 17 pixels high, and with root collapsed the second row is Other, so y 22 hits it.
  EXPECT_EQ(tv->Selected(), other);
  // x 5 is on root's expand button, which expands without selecting.
  ClickControlAt(tv, 5, 5);
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(tv->Selected(), other);  // the button does not select
  // A is still collapsed, so the rows are Root, A, B, Other, and y 35 falls in the third, B.
  EXPECT_EQ(tv->GetNodeAt(40, 17 * 2 + 1), b);
  // Right on a collapsed node expands it and stays; Right again goes to the first child. Left on
  // an expanded node collapses it, and on a leaf or a collapsed node goes to the parent.
  const std::vector<std::pair<std::uint16_t, std::string>> steps = {
      {VK_HOME, "Root"}, {VK_DOWN, "A"},    {VK_RIGHT, "A"},  // expands
      {VK_RIGHT, "A1"},  {VK_DOWN, "A2"},   {VK_DOWN, "B"},
      {VK_UP, "A2"},     {VK_LEFT, "A"},    {VK_LEFT, "A"},  // collapses
      {VK_LEFT, "Root"}, {VK_END, "Other"},
  };
  for (const auto& [key, expect] : steps) {
    SendKey(key, 0, &form);
    ASSERT_NE(tv->Selected(), nullptr);
    EXPECT_EQ(tv->Selected()->Text(), expect);
  }
  EXPECT_FALSE(a->Expanded());
  // A double click toggles the selected node.
  tv->SetSelected(a);
  // The keys left a collapsed, so the double click expands it.
  DoubleClickControl(tv);
  EXPECT_TRUE(a->Expanded());
}

TEST_F(ComCtrlsTreeView, DeletingMovesTheSelectionAndReportsChildrenFirst) {
  Record();
  std::vector<std::string> deleted;
  tv->OnDeletion =
      TTVExpandedEvent::Lambda([&](TObject*, TTreeNode* node) { deleted.push_back(node->Text()); });
  tv->SetSelected(a1);
  log.clear();
  a->Delete();
  // Children are reported before their parent, the last child first.
  EXPECT_EQ(deleted, (std::vector<std::string>{"A2", "A1", "A"}));
  EXPECT_EQ(tv->Selected(), b);  // the next sibling
  // Moving the selection to B runs OnChanging and OnChange, like any selection change.
  EXPECT_EQ(log, (std::vector<std::string>{"changing B", "change B"}));
  EXPECT_EQ(tv->Items()->Count(), 3);
  b->Delete();
  EXPECT_EQ(tv->Selected(), root);  // no sibling left: the parent
  deleted.clear();
  tv->Items()->Clear();
  // Clear deletes the remaining top-level nodes in order.
  EXPECT_EQ(deleted, (std::vector<std::string>{"Root", "Other"}));
  EXPECT_EQ(tv->Selected(), nullptr);
  EXPECT_EQ(tv->Items()->GetFirstNode(), nullptr);
}

// =========================================================================================
// Tool bar

struct ToolBarSetup : FormSetup {
  ToolBarSetup() {
    bar = Make<TToolBar>();
    // alNone keeps the bar from aligning to a form edge, so its width can be set directly.
    bar->SetAlign(TAlign::alNone);
    bar->SetWidth(300);
  }

  TToolButton* Add(TToolButtonStyle style, bool grouped = false, const char* caption = "") {
    auto* button = new TToolButton(&form);
    button->SetStyle(style);
    button->SetGrouped(grouped);
    button->SetCaption(caption);
    button->SetParent(bar);
    return button;
  }

  TToolBar* bar = nullptr;
};

class ComCtrlsToolBar : public ::testing::Test, public ToolBarSetup {};

TEST_F(ComCtrlsToolBar, ButtonsAreLaidOutLeftToRight) {
  TToolButton* b1 = Add(TToolButtonStyle::tbsButton);
  TToolButton* sep = Add(TToolButtonStyle::tbsSeparator);
  TToolButton* drop = Add(TToolButtonStyle::tbsDropDown);
  TToolButton* b2 = Add(TToolButtonStyle::tbsCheck);
  EXPECT_EQ(bar->ButtonCount(), 4);
  EXPECT_EQ(bar->Buttons(2), drop);
  EXPECT_EQ(b2->Index(), 3);
  // Plain and check buttons are 23 by 22, the separator 8 wide and the drop-down 37, laid end to
  // end at 0, 23, 31 and 68.
  EXPECT_EQ(b1->BoundsRect(), (TRect{0, 0, 23, 22}));
  EXPECT_EQ(sep->BoundsRect(), (TRect{23, 0, 31, 22}));
  EXPECT_EQ(drop->BoundsRect(), (TRect{31, 0, 68, 22}));
  EXPECT_EQ(b2->BoundsRect(), (TRect{68, 0, 91, 22}));
  // A wrapping button ends its row; a narrow bar wraps by itself.
  drop->SetWrap(true);
  // With Wrap on drop, b2 starts a second 22-pixel row.
  EXPECT_EQ(b2->BoundsRect(), (TRect{0, 22, 23, 44}));
  drop->SetWrap(false);
  bar->SetWidth(60);
  // At 60 pixels wide, drop would end at 31 + 37 = 68, so it moves to the second row.
  EXPECT_EQ(drop->BoundsRect(), (TRect{0, 22, 37, 44}));
  bar->SetWidth(300);
  // Captions widen the buttons; hidden ones take no room.
  bar->SetShowCaptions(true);
  b1->SetCaption("Open file");
  // The margin is the same 12 as the page tabs, and the assert makes sure the caption really
  // widens the button.
  const int captioned = b1->Canvas()->TextWidth("Open file") + 12;
  ASSERT_GT(captioned, 23);
  EXPECT_EQ(b1->Width(), captioned);
  sep->Hide();
  // The hidden separator takes no room, so drop follows b1 directly.
  EXPECT_EQ(drop->Left(), captioned);
  delete b1;
  EXPECT_EQ(bar->ButtonCount(), 3);
  // Deleting b1 removes it from the bar, and the rest move left.
  EXPECT_EQ(drop->Left(), 0);
  EXPECT_THROW(bar->Buttons(3), EListError);
}

TEST_F(ComCtrlsToolBar, CheckButtonsAndGroups) {
  struct Case {
    const char* name;
    bool allowAllUp;
    std::vector<int> clicks;  // buttons 0..4: check, check, check (grouped), sep, check
    std::vector<bool> expectDown;
  };
  // Buttons 0 to 2 form one group ended by the separator, and button 4 is an ungrouped check. For
  // example, "the separator ends the group": clicking 2 and then 4 leaves both down, since 4 is
  // not in 2's group.
  const std::vector<Case> cases = {
      {"one down in a group", false, {0, 1}, {false, true, false, false, false}},
      {"the down one stays down", false, {1, 1}, {false, true, false, false, false}},
      {"all up allowed", true, {1, 1}, {false, false, false, false, false}},
      {"the separator ends the group", false, {2, 4}, {false, false, true, false, true}},
      {"plain check buttons toggle", false, {4, 4, 4}, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolBarSetup f;
    std::vector<TToolButton*> buttons = {
        f.Add(TToolButtonStyle::tbsCheck, true), f.Add(TToolButtonStyle::tbsCheck, true),
        f.Add(TToolButtonStyle::tbsCheck, true), f.Add(TToolButtonStyle::tbsSeparator),
        f.Add(TToolButtonStyle::tbsCheck, false)};
    int clicks = 0;
    for (TToolButton* b : buttons) {
      // AllowAllUp lets a group's down button go up on a second click.
      b->SetAllowAllUp(c.allowAllUp);
      b->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
    }
    for (int i : c.clicks) ClickControl(buttons[static_cast<size_t>(i)]);
    std::vector<bool> down;
    for (TToolButton* b : buttons) down.push_back(b->Down());
    EXPECT_EQ(down, c.expectDown);
    // Every click fires OnClick, even one that leaves the state unchanged.
    EXPECT_EQ(clicks, static_cast<int>(c.clicks.size()));
  }
  // Down set by the program also puts the rest of the group up.
  ToolBarSetup f;
  TToolButton* x = f.Add(TToolButtonStyle::tbsCheck, true);
  TToolButton* y = f.Add(TToolButtonStyle::tbsCheck, true);
  x->SetDown(true);
  // x and y share a group, so putting y down puts x up.
  y->SetDown(true);
  EXPECT_FALSE(x->Down());
  // Separators and disabled buttons do not click.
  int clicks = 0;
  TToolButton* sep = f.Add(TToolButtonStyle::tbsSeparator);
  sep->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  // y shares the separator's handler, and neither the separator nor a disabled y may fire it.
  y->OnClick = sep->OnClick;
  ClickControl(sep);
  y->SetEnabled(false);
  ClickControl(y);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ComCtrlsToolBar, TheDropDownArrowPopsTheMenuUpInsteadOfClicking) {
  auto* menu = new TPopupMenu(&form);
  std::vector<TPoint> popups;
  // The handler replaces the popup and records where it was asked to show; the previous handler is
  // restored at the end.
  TPopupMenuHandler previous = SetPopupMenuHandler([&](TPopupMenu& m, int x, int y) {
    EXPECT_EQ(&m, menu);
    popups.push_back({x, y});
  });
  Add(TToolButtonStyle::tbsButton);
  TToolButton* drop = Add(TToolButtonStyle::tbsDropDown);
  int clicks = 0;
  drop->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  // x Width - 5 is on the arrow part of the drop-down button, which does nothing without a menu,
  // not even OnClick.
  ClickControlAt(drop, drop->Width() - 5, 10);  // no menu yet: nothing
  EXPECT_EQ(clicks, 0);
  drop->SetDropdownMenu(menu);
  ClickControlAt(drop, drop->Width() - 5, 10);
  EXPECT_EQ(clicks, 0);
  ASSERT_EQ(popups.size(), 1u);
  // (23, 22) is drop's lower-left corner: the first button is 23 wide and the buttons are 22 high.
  EXPECT_EQ(popups[0], (TPoint{23, 22}));  // below the button's left edge
  EXPECT_EQ(menu->PopupComponent(), drop);
  // x 5 is on the button part, which clicks and opens no menu.
  ClickControlAt(drop, 5, 10);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(popups.size(), 1u);
  delete menu;
  // Freeing the menu must clear the button's reference to it.
  EXPECT_EQ(drop->DropdownMenu(), nullptr);
  SetPopupMenuHandler(previous);
}

// =========================================================================================
// Status bar

TEST_F(ComCtrlsForm, StatusBarPanels) {
  auto* bar = Make<TStatusBar>();
  EXPECT_EQ(bar->Align(), TAlign::alBottom);
  // alBottom on the 400-high form with a bar 19 high gives y 381 to 400, spanning the full 500.
  EXPECT_EQ(bar->BoundsRect(), (TRect{0, 381, 500, 400}));
  for (auto [text, width] : {std::pair{"Ready", 100}, std::pair{"Line 1", 60}, std::pair{"", 50}}) {
    TStatusPanel* panel = bar->Panels()->Add();
    panel->SetText(text);
    panel->SetWidth(width);
  }
  EXPECT_EQ(bar->PanelRect(1), (TRect{100, 0, 160, 19}));
  EXPECT_EQ(bar->PanelRect(2), (TRect{160, 0, 500, 19}));  // the last reaches the edge
  // x 170 is past 160, inside the last panel.
  EXPECT_EQ(bar->PanelAtPos(170, 5), 2);
  EXPECT_EQ(bar->Panels()->Items(0)->Text(), "Ready");
  EXPECT_THROW(bar->PanelRect(3), EListError);
  EXPECT_THROW(bar->Panels()->Items(-1), EListError);
  std::vector<std::string> drawn;
  bar->OnDrawPanel = TDrawPanelEvent::Lambda([&](TStatusBar*, TStatusPanel* p, const TRect& r) {
    drawn.push_back(p->Text() + "@" + std::to_string(r.Left));
  });
  bar->Panels()->Items(1)->SetStyle(TStatusPanelStyle::psOwnerDraw);
  bar->DrawPanels();
  // Only the owner-drawn panel is handed to OnDrawPanel, with its rect starting at 100.
  EXPECT_EQ(drawn, (std::vector<std::string>{"Line 1@100"}));
  bar->SetSimplePanel(true);
  bar->SetSimpleText("Busy");
  // In simple-panel mode, there are no panels to hit.
  EXPECT_EQ(bar->PanelAtPos(170, 5), -1);
  EXPECT_EQ(GetStrProp(bar, "SimpleText"), "Busy");
  // Panels change repaints the bar; a copy takes the panels along.
  const int before = bar->InvalidateCount();
  bar->Panels()->Items(0)->SetText("Done");
  EXPECT_GT(bar->InvalidateCount(), before);
  TStatusBar copy(nullptr);
  // SetPanels copies the panels' text and style into the copy's own collection.
  copy.SetPanels(bar->Panels());
  ASSERT_EQ(copy.Panels()->Count(), 3);
  EXPECT_EQ(copy.Panels()->Items(0)->Text(), "Done");
  EXPECT_EQ(copy.Panels()->Items(1)->Style(), TStatusPanelStyle::psOwnerDraw);
}

// =========================================================================================
// Animation

struct AnimateSetup : FormSetup {
  AnimateSetup() {
    anim = Make<TAnimate>();
    // A member pointer per event assigns all four handlers in one loop, each logging its name.
    for (auto [event, name] :
         {std::pair{&TAnimate::OnOpen, "open"}, std::pair{&TAnimate::OnClose, "close"},
          std::pair{&TAnimate::OnStart, "start"}, std::pair{&TAnimate::OnStop, "stop"}}) {
      // The name is copied into a std::string, so the lambda holds its own text.
      std::string n = name;
      anim->*event = TNotifyEvent::Lambda([this, n](TObject*) { log.push_back(n); });
    }
  }

  void Tick(int times) {
    // WM_TIMER with timer id 1 advances the clip by one frame per message, so ticks are driven by
    // hand instead of by a real timer.
    for (int i = 0; i < times; ++i) anim->Perform(WM_TIMER, 1, 0);
  }

  // A minimal AVI file: RIFF header and the main header chunk.
  static std::string AviBytes(std::uint32_t frames, std::uint32_t usPerFrame) {
    // Four bytes, least significant first, as RIFF stores its 32-bit values.
    auto u32 = [](std::uint32_t v) {
      return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    // The main header fields in order. The test reads back the microseconds per frame (50000 gives
    // a 50 ms interval), the total frames and the 64x48 frame size; the 16 zero bytes are the
    // reserved words.
    std::string avih = u32(usPerFrame) + u32(0) + u32(0) + u32(0) + u32(frames) + u32(0) + u32(1) +
                       u32(0) + u32(64) + u32(48) + std::string(16, '\0');
    std::string hdrl =
        "hdrl" + std::string("avih") + u32(static_cast<std::uint32_t>(avih.size())) + avih;
    std::string list = "LIST" + u32(static_cast<std::uint32_t>(hdrl.size())) + hdrl;
    std::string body = "AVI " + list;
    // Each chunk's size counts only the bytes after its size field.
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
  }

  TAnimate* anim = nullptr;
  std::vector<std::string> log;
};

class ComCtrlsAnimate : public ::testing::Test, public AnimateSetup {};

TEST_F(ComCtrlsAnimate, PlaysTheFramesTheGivenNumberOfTimes) {
  // A built-in clip needs no file, and opening it logs "open".
  anim->SetCommonAVI(TCommonAVI::aviCopyFiles);
  // Play(2, 4, 2) plays frames 2 to 4 twice. The first frame shows at once, each tick advances (3,
  // 4, back to 2, 3, 4), and the sixth tick ends the second pass and stops.
  anim->Play(2, 4, 2);
  EXPECT_TRUE(anim->Active());
  EXPECT_EQ(anim->CurrentFrame(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"open", "start"}));
  std::vector<int> frames;
  for (int i = 0; i < 5; ++i) {
    Tick(1);
    frames.push_back(anim->CurrentFrame());
  }
  EXPECT_EQ(frames, (std::vector<int>{3, 4, 2, 3, 4}));
  EXPECT_TRUE(anim->Active());
  Tick(1);
  EXPECT_FALSE(anim->Active());
  EXPECT_EQ(log, (std::vector<std::string>{"open", "start", "stop"}));
  Tick(3);  // a stopped clip ignores stray timer messages
  // The clip stops on its last frame, 4.
  EXPECT_EQ(anim->CurrentFrame(), 4);
  // Endless repetition until stopped; choosing another clip closes this one.
  log.clear();
  // 0 repetitions plays until stopped, so 50 ticks leave it running.
  anim->SetRepetitions(0);
  anim->SetActive(true);
  Tick(50);
  EXPECT_TRUE(anim->Active());
  // Choosing another built-in clip stops and closes the running one, leaving no frames.
  anim->SetCommonAVI(TCommonAVI::aviFindFile);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "stop", "close"}));
  EXPECT_FALSE(anim->Open());
  EXPECT_EQ(anim->FrameCount(), 0);
}

TEST_F(ComCtrlsAnimate, OpensAviFilesAndRejectsBadOnes) {
  testsupport::TempDir dir;
  // A 5-frame clip at 50000 microseconds per frame, 64 by 48; FrameInterval reports 50
  // milliseconds.
  anim->SetFileName(dir.Write("clip.avi", AviBytes(5, 50000)));
  anim->SetOpen(true);
  EXPECT_EQ(anim->FrameCount(), 5);
  EXPECT_EQ(anim->FrameWidth(), 64);
  EXPECT_EQ(anim->FrameHeight(), 48);
  EXPECT_EQ(anim->FrameInterval(), 50);
  // Frames count from 1, so the stop frame of a 5-frame clip is 5 and Seek(0) is out of range.
  EXPECT_EQ(anim->StopFrame(), 5);
  // Opening a file leaves no built-in clip chosen.
  EXPECT_EQ(anim->CommonAVI(), TCommonAVI::aviNone);
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"frames past the clip", [&] { anim->Play(1, 6, 1); }, "Invalid frame range"},
      {"reversed range", [&] { anim->Play(4, 2, 1); }, "Invalid frame range"},
      {"seek before the first frame", [&] { anim->Seek(0); }, "Invalid frame range"},
      {"not an AVI file",
       [&] {
         // A RIFF file of another form type is refused when it is opened.
         anim->SetFileName(dir.Write("text.avi", "RIFF....WAVEfmt "));
         anim->SetActive(true);
       },
       "Cannot open AVI"},
      {"a missing file",
       [&] {
         anim->SetFileName(dir.File("missing.avi"));
         anim->SetOpen(true);
       },
       "Cannot open AVI"},
      {"no clip at all",
       [&] {
         // An empty file name with no built-in clip leaves nothing to open.
         anim->SetFileName("");
         anim->SetActive(true);
       },
       "Cannot open AVI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.act();
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // After every failure, the animation must not be left running.
    EXPECT_FALSE(anim->Active());
  }
}

TEST_F(ComCtrlsAnimate, SeekAndResetStopOnAFrame) {
  anim->SetCommonAVI(TCommonAVI::aviFindFolder);
  anim->SetActive(true);
  Tick(3);
  // Seek stops a running clip on the given frame.
  anim->Seek(9);
  EXPECT_FALSE(anim->Active());
  EXPECT_EQ(anim->CurrentFrame(), 9);
  anim->SetStartFrame(5);
  // Reset goes back to the start frame, 5, and logs no further event.
  anim->Reset();
  EXPECT_EQ(anim->CurrentFrame(), 5);
  EXPECT_EQ(log, (std::vector<std::string>{"open", "start", "stop"}));
  // The enum is set by its name through the published property.
  SetPropAsString(anim, "CommonAVI", "aviDeleteFile");
  EXPECT_EQ(anim->CommonAVI(), TCommonAVI::aviDeleteFile);
}

}  // namespace
