/*
 * Drives controls the way a window backend routes the pointer. A form point goes to an open
 * drop-down's PopupMouse when it falls inside one. Otherwise it goes to SendMouseMessage for the
 * control ControlAtFormPoint finds, converted to that control's client coordinates. The combo
 * tests check that an open list takes clicks, moves and wheel turns before anything beneath it,
 * and that the first press outside it only closes it. The page tests check hit-testing through
 * nested and hidden parents, mouse messages to a control without a window, wheel turns passed up
 * to a parent's handler, and cursor lookup up the parent chain.
 */
#include "platform/vcl/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

using namespace vcl;

namespace {

// Fixture with one parentless 400x300 form; every control made here has the form as its owner.
class InputForm : public ::testing::Test {
 protected:
  InputForm() { form.SetBounds(0, 0, 400, 300); }

  // Creates a T owned by the form, puts it on `parent` and gives it bounds in that parent's
  // coordinates.
  template <typename T>
  T* Make(TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(&form);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }

  // A press and release at a point of the form, as a window backend delivers them: inside
  // an open drop-down to its owner; else a press that closes drop-downs is used up; else to
  // the control under the mouse.
  void ClickAt(TPoint p) {
    // The route is worked out again for the release because the press may have opened or closed a
    // list. The closing check applies to presses only, so the release after a press that opened a
    // list still reaches the box.
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
      if (TControl* owner = OpenPopupAt(&form, p)) {
        owner->PopupMouse(msg, Local(owner, p), 0);
        continue;
      }
      // ClosePopups reports whether it closed something. If it did, the press reaches no control
      // and the return skips the release too, so a click outside a list only closes it.
      if (msg == WM_LBUTTONDOWN && ClosePopups(&form)) return;
      TControl* target = ControlAtFormPoint(&form, p);
      const TPoint at = Local(target, p);
      SendMouseMessage(target, msg, at.X, at.Y, 0);
    }
  }
  // The mouse moved to (or the wheel turned at) a point of the form.
  void MouseAt(TPoint p, UINT msg = WM_MOUSEMOVE, int wheelDelta = 0) {
    if (TControl* owner = OpenPopupAt(&form, p)) {
      owner->PopupMouse(msg, Local(owner, p), 0, wheelDelta);
      return;
    }
    TControl* target = ControlAtFormPoint(&form, p);
    const TPoint at = Local(target, p);
    SendMouseMessage(target, msg, at.X, at.Y, 0, wheelDelta);
  }
  // Subtracts the form position of the control's client origin. For example, an origin at (30,40)
  // turns form point (35,46) into client point (5,6).
  static TPoint Local(TControl* control, TPoint formPoint) {
    const TPoint origin = control->ClientToParentForm({0, 0});
    return {formPoint.X - origin.X, formPoint.Y - origin.Y};
  }

  // Sized in the constructor; derived fixtures show it only after adding their controls.
  TForm form{nullptr};
};

// ---------------------------------------------------------------------------------------
// Drop-down lists under the mouse

class InputCombo : public InputForm {
 protected:
  // A four-item drop-down-list combo at (20,20) and a button far away at (250,250). Each event
  // appends its name to `events`, so tests can check the order.
  InputCombo() {
    combo = Make<TComboBox>(&form, 20, 20, 150, 21);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    for (const char* s : {"Beijing", "Shanghai", "Shenzhen", "Guangzhou"}) combo->Items()->Add(s);
    combo->OnChange = TNotifyEvent::Lambda([this](TObject*) { events.push_back("change"); });
    combo->OnSelect = TNotifyEvent::Lambda([this](TObject*) { events.push_back("select"); });
    combo->OnDropDown = TNotifyEvent::Lambda([this](TObject*) { events.push_back("drop"); });
    combo->OnCloseUp = TNotifyEvent::Lambda([this](TObject*) { events.push_back("close"); });
    other = Make<TButton>(&form, 250, 250, 75, 25);
    other->OnClick = TNotifyEvent::Lambda([this](TObject*) { events.push_back("button"); });
    form.Show();
  }
  // The middle of row `row` of the open list, in the form's coordinates.
  TPoint RowPoint(int row) {
    // PopupBounds is in the combo's client coordinates, which is why the result is converted at
    // the end. Rows are taken as equal and filling the frame inside a one-pixel border. With four
    // rows in a frame 62 high, each row is 15, so row 2's middle is at Top + 1 + 30 + 7.
    const TRect frame = combo->PopupBounds();
    const int rows = std::min(combo->Items()->Count(), combo->DropDownCount());
    const int height = (frame.Height() - 2) / rows;
    return combo->ClientToParentForm({40, frame.Top + 1 + row * height + height / 2});
  }
  // A point inside the closed box, above the list that opens below it.
  TPoint BoxPoint() { return combo->ClientToParentForm({30, 10}); }

  TComboBox* combo;
  TButton* other;
  std::vector<std::string> events;
};

TEST_F(InputCombo, ClickOpensMoveHighlightsClickChooses) {
  EXPECT_EQ(combo->PopupBounds().Width(), 0) << "nothing open";
  ClickAt(BoxPoint());
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(form.ActiveControl(), combo);
  const TRect frame = combo->PopupBounds();
  EXPECT_EQ(frame.Top, combo->Height()) << "the list opens below the box";
  EXPECT_EQ(frame.Width(), combo->Width());
  // OpenPopupAt finds the owner only for points inside the list frame, not the box above it.
  EXPECT_EQ(OpenPopupAt(&form, RowPoint(0)), combo);
  EXPECT_EQ(OpenPopupAt(&form, BoxPoint()), nullptr) << "the box is not the list";

  // Moves over the open list go to PopupMouse, which changes only the highlight.
  MouseAt(RowPoint(1));
  MouseAt(RowPoint(2));
  EXPECT_EQ(combo->ItemIndex(), -1) << "a move only highlights";
  EXPECT_EQ(events, (std::vector<std::string>{"drop"}));

  // Choosing a row fires change, then select, then close, all after the drop from opening.
  ClickAt(RowPoint(2));
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->GetText(), "Shenzhen");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "change", "select", "close"}));
  EXPECT_EQ(combo->PopupBounds().Width(), 0);
}

// ItemIndex starts at 0; Enter sent to the form takes the highlighted row 3 instead.
TEST_F(InputCombo, EnterTakesTheHighlightedItem) {
  combo->SetItemIndex(0);
  ClickAt(BoxPoint());
  MouseAt(RowPoint(3));
  SendKey(VK_RETURN, 0, &form);
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "change", "select", "close"}));
}

TEST_F(InputCombo, AClickOutsideClosesWithoutChoosing) {
  combo->SetItemIndex(1);
  ClickAt(BoxPoint());
  MouseAt(RowPoint(3));
  // This press falls outside the list, so ClickAt stops after closing it.
  ClickAt(other->ClientToParentForm({10, 10}));
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "close"}))
      << "the closing press does not reach the button";
  // Returns false now, so the next click reaches the button normally.
  EXPECT_FALSE(ClosePopups(&form)) << "nothing is open any more";
  ClickAt(other->ClientToParentForm({10, 10}));
  EXPECT_EQ(events.back(), "button");
}

TEST_F(InputCombo, TheWheelScrollsTheOpenList) {
  // 4 + 16 gives 20 items, with 8 rows shown at a time.
  for (int i = 0; i < 16; ++i) combo->Items()->Add("Town " + std::to_string(i));
  combo->SetDropDownCount(8);
  combo->SetItemIndex(0);
  ClickAt(BoxPoint());
  // One notch down (-WHEEL_DELTA) scrolls three rows, so row 0 then shows item 3.
  MouseAt(RowPoint(0), WM_MOUSEWHEEL, -WHEEL_DELTA);
  ClickAt(RowPoint(0));
  EXPECT_EQ(combo->ItemIndex(), 3) << "three rows a notch";
  ClickAt(BoxPoint());
  // Ten notches would pass the end; with 20 items and 8 rows the top stops at item 12, so row 7 is
  // item 19.
  MouseAt(RowPoint(4), WM_MOUSEWHEEL, -10 * WHEEL_DELTA);
  ClickAt(RowPoint(7));
  EXPECT_EQ(combo->ItemIndex(), 19) << "the scroll stops at the last page";
}

TEST_F(InputCombo, NearTheBottomTheListOpensAbove) {
  // At top 270 the list does not fit below the box, so it opens above. Bottom 0 is the box's top
  // edge in its own client coordinates.
  combo->SetTop(270);
  combo->SetDroppedDown(true);
  const TRect frame = combo->PopupBounds();
  EXPECT_EQ(frame.Bottom, 0);
  EXPECT_EQ(OpenPopupAt(&form, RowPoint(1)), combo);
  ClickAt(RowPoint(1));
  EXPECT_EQ(combo->GetText(), "Shanghai");
}

// ---------------------------------------------------------------------------------------
// Finding controls, cursors, messages

class InputPage : public InputForm {
 protected:
  // A two-page control whose first page holds a panel with a label and a disabled edit; page one
  // starts active.
  InputPage() {
    pages = Make<TPageControl>(&form, 10, 10, 300, 200);
    for (const char* caption : {"One", "Two"}) {
      auto* sheet = new TTabSheet(&form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pages);
      sheets.push_back(sheet);
    }
    pages->SetActivePage(sheets[0]);
    panel = Make<TPanel>(sheets[0], 10, 10, 200, 120);
    label = Make<TLabel>(panel, 0, 0, 0, 0);
    // Turned off before SetBounds so the 60x13 size is not replaced by one measured from the text.
    label->SetAutoSize(false);
    label->SetBounds(20, 30, 60, 13);
    edit = Make<TEdit>(panel, 20, 60, 100, 21);
    edit->SetEnabled(false);
    form.Show();
  }
  TPageControl* pages;
  std::vector<TTabSheet*> sheets;
  TPanel* panel;
  TLabel* label;
  TEdit* edit;
};

TEST_F(InputPage, ControlAtFormPointFindsTheDeepestShownControl) {
  struct Case {
    const char* name;
    TControl* control;  // the control whose client point (5, 5) is asked for
    TControl* expect;
  };
  const std::vector<Case> cases = {
      {"a label inside a panel inside a page", label, label},
      {"a disabled edit", edit, edit},
      {"the panel around them", panel, panel},
      {"the page", sheets[0], sheets[0]},
  };
  // Each case asks at client point (5,5) of a control and expects that control back. The disabled
  // edit is found too, so disabled controls are not skipped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ControlAtFormPoint(&form, c.control->ClientToParentForm({5, 5})), c.expect);
  }
  // (380,280) lies outside the page control, which spans 10..310 by 10..210.
  EXPECT_EQ(ControlAtFormPoint(&form, {380, 280}), &form) << "no control there";
  // With page two active, the label's old position falls on page two itself.
  pages->SetActivePage(sheets[1]);
  EXPECT_EQ(ControlAtFormPoint(&form, label->ClientToParentForm({5, 5})), sheets[1])
      << "a hidden page's controls are not found";
}

TEST_F(InputPage, SendMouseMessageReachesAControlWithoutAWindow) {
  std::vector<std::string> log;
  label->OnMouseDown =
      TMouseEvent::Lambda([&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log.push_back((b == TMouseButton::mbRight ? "right " : "left ") + std::to_string(x) + "," +
                      std::to_string(y) + ((s & ssCtrl) ? " ctrl" : ""));
      });
  label->OnMouseMove = TMouseMoveEvent::Lambda([&](TObject*, TShiftState s, int x, int y) {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y) +
                  ((s & ssLeft) ? " left" : ""));
  });
  label->OnClick = TNotifyEvent::Lambda([&](TObject*) { log.push_back("click"); });
  // x, y and the shift flags pass straight into the events. The left press and release at the same
  // point add a click; the right press gives only its mouse-down.
  SendMouseMessage(label, WM_MOUSEMOVE, 7, 8, ssLeft);
  SendMouseMessage(label, WM_LBUTTONDOWN, 3, 4, ssCtrl);
  SendMouseMessage(label, WM_LBUTTONUP, 3, 4, 0);
  SendMouseMessage(label, WM_RBUTTONDOWN, 9, 2, 0);
  EXPECT_EQ(log,
            (std::vector<std::string>{"move 7,8 left", "left 3,4 ctrl", "click", "right 9,2"}));
}

TEST_F(InputPage, TheWheelGoesUpToWhoeverHandlesIt) {
  std::vector<std::string> log;
  panel->OnMouseWheel =
      TMouseWheelEvent::Lambda([&](TObject*, TShiftState, int delta, TPoint p, bool& handled) {
        log.push_back("panel " + std::to_string(delta) + " at " + std::to_string(p.X) + "," +
                      std::to_string(p.Y));
        handled = true;
      });
  // The label has no wheel handler, so the turn goes up to the panel with the point moved to panel
  // coordinates: the label at (20,30) plus (5,6) gives (25,36).
  SendMouseMessage(label, WM_MOUSEWHEEL, 5, 6, 0, -WHEEL_DELTA);
  EXPECT_EQ(log, (std::vector<std::string>{"panel -120 at 25,36"})) << "in the panel's coordinates";

  auto* list = Make<TListBox>(panel, 120, 0, 80, 100);
  for (int i = 0; i < 30; ++i) list->Items()->Add("Row " + std::to_string(i));
  // Two notches at three rows each give top index 6.
  SendMouseMessage(list, WM_MOUSEWHEEL, 10, 10, 0, -2 * WHEEL_DELTA);
  EXPECT_EQ(list->TopIndex(), 6) << "a list scrolls three rows a notch";
  SendMouseMessage(list, WM_MOUSEWHEEL, 10, 10, 0, -20 * WHEEL_DELTA);
  // `shown` is the number of whole rows that fit after a 4-pixel allowance. Twenty notches stop at
  // 30 - shown.
  const int shown = (list->ClientHeight() - 4) / list->ItemHeight();
  EXPECT_EQ(list->TopIndex(), 30 - shown) << "the last page stays full";
  // Thirty notches up clamp at 0.
  SendMouseMessage(list, WM_MOUSEWHEEL, 10, 10, 0, 30 * WHEEL_DELTA);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_EQ(log.size(), 1u) << "the list handled its own turns";
}

TEST_F(InputPage, CursorAtWalksUpWhileTheCursorIsDefault) {
  // A control left at the default cursor takes its parent's, so the label gets the panel's hand.
  // The edit reports its own I-beam until one is set, and a non-default Screen cursor overrides
  // them all.
  panel->SetCursor(crHandPoint);
  EXPECT_EQ(CursorAt(&form, label->ClientToParentForm({5, 5})), crHandPoint);
  EXPECT_EQ(CursorAt(&form, edit->ClientToParentForm({5, 5})), crIBeam) << "an edit's own";
  edit->SetCursor(crNo);
  EXPECT_EQ(CursorAt(&form, edit->ClientToParentForm({5, 5})), crNo);
  label->SetCursor(crHelp);
  EXPECT_EQ(CursorAt(&form, label->ClientToParentForm({5, 5})), crHelp);
  EXPECT_EQ(CursorAt(&form, {380, 280}), crDefault);
  Screen()->SetCursor(crHourGlass);
  EXPECT_EQ(CursorAt(&form, label->ClientToParentForm({5, 5})), crHourGlass)
      << "the screen's cursor wins";
  // Reset because Screen() is shared with every later test.
  Screen()->SetCursor(crDefault);
}

}  // namespace
