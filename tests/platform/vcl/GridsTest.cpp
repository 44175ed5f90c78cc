/*
 * Exercises the grid controls through their public calls and through simulated keys and mouse
 * messages. It checks counts, index errors, cell geometry, scrolling, current-cell movement,
 * selection, drawing states, in-place editing, string storage and the align grid's per-cell
 * attributes. Each test either builds a bare grid with no parent and drives it directly, or uses
 * the GridsForm fixture. That fixture puts a focused 320 x 120 string grid on a shown form with an
 * edit and a default button, so keys sent to the form reach the grid and can move the focus on.
 * GridsEditing extends the fixture with editing switched on and a recorder of OnSetEditText calls.
 * CellOf and ExpectGridError keep expectations short.
 */
#include "platform/vcl/Grids.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Aligrid.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/StdCtrls.h"

using namespace vcl;

namespace {

// Joins Col and Row as "col,row", so one EXPECT_EQ checks both coordinates and a failure prints
// them together, e.g. "3,2" after the fixed counts grow.
std::string CellOf(const TCustomGrid* grid) {
  return std::to_string(grid->Col()) + "," + std::to_string(grid->Row());
}

// Fails the test unless action throws EInvalidGridOperation whose Message equals message; what
// labels the failure. Any other exception type is not caught here and escapes to the test
// framework, which reports it as an error.
void ExpectGridError(const std::function<void()>& action, const std::string& message,
                     const std::string& what) {
  try {
    action();
    // Reached only when action returned normally; ADD_FAILURE records the failure but lets the
    // caller go on to its next case.
    ADD_FAILURE() << what << ": no exception";
  } catch (const EInvalidGridOperation& e) {
    EXPECT_EQ(e.Message(), message) << what;
  }
}

// A form with a 320 x 120 string grid of 10 x 10 cells holding the focus, an edit after it
// and a default button.
class GridsForm : public ::testing::Test {
 protected:
  // Builds the controls in tab order, grid then edit, so Tab from the grid lands on next. The grid
  // is focused last because the tests send keys to the form and expect the grid to take them. The
  // controls get the form as owner and are never deleted here.
  GridsForm() {
    form.SetBounds(0, 0, 500, 400);
    grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 320, 120);
    // 10 x 10 instead of the default 5 x 5 gives more cells than fit. With 65-pixel columns and
    // 25-pixel rows only 3 non-fixed columns and rows fit wholly, which the page-key cases rely
    // on.
    grid->SetColCount(10);
    grid->SetRowCount(10);
    next = new TEdit(&form);
    next->SetParent(&form);
    next->SetBounds(0, 200, 100, 21);
    // Tab without goTabs has to find this control, and the key test checks that the form's active
    // control became it.
    next->SetTabStop(true);
    ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetBounds(0, 300, 75, 25);
    // Being the default button makes Enter click it when the grid is not editing; the editing
    // tests count those clicks in okClicks.
    ok->SetDefault(true);
    ok->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++okClicks; });
    // Counts accepted current-cell moves, not only mouse clicks: a key move or SetRow raises it, a
    // refused move does not.
    grid->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++gridClicks; });
    form.Show();
    grid->SetFocus();
  }
  // Has no owner; it is constructed before the constructor body runs, so the controls can take it
  // as owner and parent.
  TForm form{nullptr};
  TStringGrid* grid;
  TEdit* next;
  TButton* ok;
  int okClicks = 0;
  int gridClicks = 0;
};

// One key press for SendKey; shift defaults to no modifiers, so most cases list just the virtual
// key.
struct Key {
  std::uint16_t key;
  TShiftState shift = 0;
};

// ---------------------------------------------------------------------------------------
// Counts and errors

TEST(GridsCounts, FixedCountsMustStayBelowTheCounts) {
  // A fresh grid is 5 x 5 with one fixed column and row, and the current cell starts on the first
  // non-fixed cell.
  TStringGrid grid(nullptr);
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(CellOf(&grid), "1,1");
  // Equal counts are refused as firmly as larger ones: at least one non-fixed column must remain.
  ExpectGridError([&] { grid.SetFixedCols(5); },
                  "Fixed column count must be less than column count", "fixed cols = count");
  ExpectGridError([&] { grid.SetFixedRows(9); }, "Fixed row count must be less than row count",
                  "fixed rows > count");
  // A negative count is an index error, not a count error, and none of the three failed calls
  // changes FixedCols.
  ExpectGridError([&] { grid.SetFixedCols(-1); }, "Grid index out of range", "negative");
  EXPECT_EQ(grid.FixedCols(), 1);

  // The current cell leaves the fixed part when it grows.
  grid.SetFixedCols(3);
  // Growing the fixed part to 3 columns and 2 rows pushes the current cell and the top-left scroll
  // position onto the first non-fixed cell, 3,2.
  grid.SetFixedRows(2);
  EXPECT_EQ(CellOf(&grid), "3,2");
  EXPECT_EQ(grid.LeftCol(), 3);
  EXPECT_EQ(grid.TopRow(), 2);
  // Shrinking a count below the fixed part lowers the fixed count.
  grid.SetColCount(2);
  // With 2 columns the fixed count drops to 1, the largest that still leaves one column, and the
  // current column follows to 1.
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(CellOf(&grid), "1,2");
  // A count of 0 is raised to 1; that single row cannot be fixed, so FixedRows becomes 0 and the
  // current row is 0.
  grid.SetRowCount(0);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.FixedRows(), 0);
  EXPECT_EQ(grid.Row(), 0);
}

TEST(GridsCounts, OutOfRangeIndexesRaise) {
  TStringGrid grid(nullptr);
  // Each pair names an action that must raise the same index error, and the name labels any
  // failure. The cases cover negative and past-the-end indexes for getters and setters, moving the
  // current cell onto a fixed column or past the end, a selection over fixed cells, and moves and
  // deletes on a 5 x 5 grid.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"Cells col -1", [&] { grid.Cells(-1, 0); }},
      {"Cells col 5", [&] { grid.Cells(5, 0); }},
      {"Cells row 5", [&] { grid.Cells(0, 5); }},
      {"SetCells row -1", [&] { grid.SetCells(0, -1, "x"); }},
      {"Objects", [&] { grid.Objects(9, 9); }},
      {"Cols", [&] { grid.Cols(5); }},
      {"Rows", [&] { grid.Rows(-1); }},
      {"ColWidths", [&] { grid.ColWidths(5); }},
      {"SetRowHeights", [&] { grid.SetRowHeights(-1, 10); }},
      {"Col on a fixed column", [&] { grid.SetCol(0); }},
      {"Row past the end", [&] { grid.SetRow(7); }},
      {"Selection on fixed cells",
       [&] {
         grid.SetSelection({0, 0, 2, 2});
       }},
      {"MoveColumn", [&] { grid.MoveColumn(0, 5); }},
      {"DeleteRow", [&] { grid.DeleteRow(5); }},
  };
  // The actions run once each in list order, so a case that wrongly succeeds could change the grid
  // for later cases.
  for (const auto& [name, action] : cases) ExpectGridError(action, "Grid index out of range", name);
  // None of the failing calls moved the current cell.
  EXPECT_EQ(CellOf(&grid), "1,1");
}

TEST(GridsCounts, PublishedOptionsAsASet) {
  TDrawGrid grid(nullptr);
  // Options reads back as a set property listing the flags present; this is the default flag set
  // of a draw grid.
  EXPECT_EQ(GetSetProp(&grid, "Options"),
            "[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goRangeSelect]");
  // Setting the set replaces it whole rather than adding flags.
  SetSetProp(&grid, "Options", "[goEditing,goTabs]");
  EXPECT_EQ(grid.Options(), TGridOptions(goEditing | goTabs));
  // ColCount is set from a string through the property system and read back as an int.
  SetPropAsString(&grid, "ColCount", "7");
  EXPECT_EQ(grid.ColCount(), 7);
  // Row selection leaves no room for an always-shown editor.
  grid.SetOptions(goRowSelect | goAlwaysShowEditor | goEditing);
  // goAlwaysShowEditor is dropped from the stored options when goRowSelect is present, while
  // goEditing stays.
  EXPECT_EQ(grid.Options(), TGridOptions(goRowSelect | goEditing));
}

// ---------------------------------------------------------------------------------------
// Geometry

TEST(GridsGeometry, CellRectAndMouseToCell) {
  TDrawGrid grid(nullptr);  // 320 x 120, cells 64 x 24 with 1-pixel lines
  // A cell and its line take 65 x 25, so cell 1,1 starts at 65,25 and ends at 65 + 64 = 129 and 25
  // + 24 = 49. Cell 4,4 starts at 260,100 and runs past the 320 x 120 client area.
  const struct {
    int col, row;
    TRect rect;
  } rects[] = {
      {0, 0, {0, 0, 64, 24}},
      {1, 1, {65, 25, 129, 49}},
      {4, 4, {260, 100, 324, 124}},  // partly shown
  };
  for (const auto& c : rects)
    EXPECT_EQ(grid.CellRect(c.col, c.row), c.rect) << c.col << "," << c.row;

  // Points map to cells by the same 65 x 25 steps. A point on the line at 64,24 belongs to cell
  // 0,0. A coordinate beyond the client width or height, or negative, yields -1 for that axis
  // while the other axis still resolves.
  const struct {
    int x, y, col, row;
  } points[] = {
      {0, 0, 0, 0},   {63, 23, 0, 0},   {64, 24, 0, 0},  // the line after a cell is the cell's
      {65, 25, 1, 1}, {319, 119, 4, 4}, {320, 5, -1, 0}, {5, 120, 0, -1}, {-1, -1, -1, -1},
  };
  for (const auto& p : points) {
    // Seeded with 99 so the check fails if MouseToCell leaves an output unset.
    int col = 99, row = 99;
    grid.MouseToCell(p.x, p.y, col, row);
    EXPECT_EQ(col, p.col) << p.x << "," << p.y;
    EXPECT_EQ(row, p.row) << p.x << "," << p.y;
  }
  // Past the last column.
  grid.SetColCount(3);
  // With 3 columns the cells end at 3 * 65 = 195, so x = 200 is past the last column and gives col
  // -1 while row 0 still resolves.
  EXPECT_EQ(grid.MouseCoord(200, 5), (TGridCoord{-1, 0}));

  // Custom widths and line width.
  grid.SetColWidths(1, 100);
  grid.SetGridLineWidth(2);
  grid.SetRowHeights(0, 10);
  // With a 2-pixel line, column 1 at 100 wide and row 0 at 10 high, column 2 starts at 64 + 2 +
  // 100 + 2 = 168 and ends at 232. Row 1 starts at 10 + 2 = 12 and ends at 36.
  EXPECT_EQ(grid.CellRect(2, 1), (TRect{168, 12, 232, 36}));
  EXPECT_EQ(grid.MouseCoord(167, 11), (TGridCoord{1, 0}));
}

TEST(GridsGeometry, ScrolledCellsLeaveTheView) {
  TDrawGrid grid(nullptr);
  grid.SetColCount(10);
  grid.SetRowCount(10);
  EXPECT_EQ(grid.VisibleColCount(), 3);  // 65 + 3 * 65 = 260 wholly shown
  // Rows work the same way: 25 + 3 * 25 = 100 fits in 120, while a fourth row would end at 124.
  EXPECT_EQ(grid.VisibleRowCount(), 3);
  int topLeftChanges = 0;
  // Counts scroll changes so the test can check that one SetLeftCol raises OnTopLeftChanged
  // exactly once.
  grid.OnTopLeftChanged = TNotifyEvent::Lambda([&](TObject*) { ++topLeftChanges; });
  grid.SetLeftCol(2);
  EXPECT_EQ(topLeftChanges, 1);
  // Column 1 is scrolled out of view, so its rectangle is empty, and column 2 takes the place
  // right after the fixed column.
  EXPECT_EQ(grid.CellRect(1, 1), TRect{});
  EXPECT_EQ(grid.CellRect(2, 1), (TRect{65, 25, 129, 49}));
  EXPECT_EQ(grid.CellRect(0, 1), (TRect{0, 25, 64, 49}));  // fixed columns stay
  // MouseCoord applies the scroll offset: x = 70 lands in the first scrolled column, now column 2.
  EXPECT_EQ(grid.MouseCoord(70, 30), (TGridCoord{2, 1}));
  // Scrolling stops when the last column is wholly shown.
  grid.SetLeftCol(100);
  // Columns 7, 8 and 9 are the last three that fit wholly, so 100 is clamped to 7.
  EXPECT_EQ(grid.LeftCol(), 7);
  grid.SetLeftCol(0);
  // A LeftCol inside the fixed part is raised to the first non-fixed column.
  EXPECT_EQ(grid.LeftCol(), 1);
  // Making a cell current brings it into view.
  grid.SetTopRow(5);
  // Row 2 lies above TopRow 5, so the grid scrolls up to put it at the top. Column 3 is already
  // among columns 1 to 3, so LeftCol does not move.
  grid.FocusCell(3, 2);
  EXPECT_EQ(grid.TopRow(), 2);
  EXPECT_EQ(grid.LeftCol(), 1);
  grid.FocusCell(4, 2);  // column 4 is only partly shown
  // LeftCol moves just far enough, to 2, that columns 2 to 4 are wholly shown.
  EXPECT_EQ(grid.LeftCol(), 2);
  grid.FocusCell(9, 9);
  // The far corner scrolls both axes to their maximum, 7, the same clamp seen with
  // SetLeftCol(100).
  EXPECT_EQ(grid.LeftCol(), 7);
  EXPECT_EQ(grid.TopRow(), 7);
}

// ---------------------------------------------------------------------------------------
// Keys and the current cell

TEST_F(GridsForm, KeysMoveTheCurrentCell) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* cell;
  };
  // Each case starts from 1,1 with the grid focused. Page keys move by the 3 wholly shown rows, so
  // page down from row 1 lands on row 4 and page up from row 2 clamps at the first non-fixed row.
  // Home and End stay on the current row unless Ctrl is held.
  const Case cases[] = {
      {"right", {{VK_RIGHT}}, "2,1"},
      {"down twice", {{VK_DOWN}, {VK_DOWN}}, "1,3"},
      {"left stops at the fixed column", {{VK_LEFT}}, "1,1"},
      {"up stops at the fixed row", {{VK_UP}}, "1,1"},
      {"end", {{VK_END}}, "9,1"},
      {"ctrl end", {{VK_END, ssCtrl}}, "9,9"},
      {"home", {{VK_RIGHT}, {VK_RIGHT}, {VK_DOWN}, {VK_HOME}}, "1,2"},
      {"ctrl home", {{VK_RIGHT}, {VK_DOWN}, {VK_HOME, ssCtrl}}, "1,1"},
      {"page down", {{VK_NEXT}}, "1,4"},
      {"page up clamps", {{VK_DOWN}, {VK_PRIOR}}, "1,1"},
      {"tab without goTabs leaves the grid", {{VK_TAB}}, "1,1"},
  };
  for (const Case& c : cases) {
    // Resetting both the cell and the focus keeps cases independent, since the Tab case moves the
    // focus to the edit.
    grid->FocusCell(1, 1);
    grid->SetFocus();
    for (const Key& k : c.keys) SendKey(k.key, k.shift, &form);
    EXPECT_EQ(CellOf(grid), c.cell) << c.name;
  }
  EXPECT_EQ(form.ActiveControl(), next);  // the last Tab moved the focus on
}

TEST_F(GridsForm, TabWalksTheCellsWithGoTabs) {
  // goTabs makes Tab move between cells instead of leaving the grid.
  grid->SetOptions(grid->Options() | goTabs);
  grid->FocusCell(8, 1);
  SendKey(VK_TAB, 0, &form);
  EXPECT_EQ(CellOf(grid), "9,1");
  SendKey(VK_TAB, 0, &form);
  // Tab past the last column goes to the first non-fixed column of the next row, and Shift+Tab
  // from there returns to the end of the row before.
  EXPECT_EQ(CellOf(grid), "1,2");
  SendKey(VK_TAB, ssShift, &form);
  EXPECT_EQ(CellOf(grid), "9,1");
  grid->FocusCell(9, 9);
  SendKey(VK_TAB, 0, &form);
  EXPECT_EQ(CellOf(grid), "1,1");  // wraps around
  // Even when wrapping from the last cell, the focus stays in the grid.
  EXPECT_EQ(form.ActiveControl(), grid);
}

TEST_F(GridsForm, OnSelectCellCanRefuseAMove) {
  std::vector<std::string> asked;
  // The handler logs every cell the grid asks about and refuses column 3; a refusal leaves the
  // current cell where it was.
  grid->OnSelectCell = TSelectCellEvent::Lambda([&](TObject*, int col, int row, bool& can) {
    asked.push_back(std::to_string(col) + "," + std::to_string(row));
    if (col == 3) can = false;
  });
  SendKey(VK_RIGHT, 0, &form);
  EXPECT_EQ(gridClicks, 1);
  SendKey(VK_RIGHT, 0, &form);
  EXPECT_EQ(CellOf(grid), "2,1");
  EXPECT_EQ(gridClicks, 1);  // a refused move is no click
  // A move made from code is asked about too and refused the same way, so 3,1 appears twice in
  // asked.
  grid->SetCol(3);
  EXPECT_EQ(CellOf(grid), "2,1");
  grid->SetRow(4);
  EXPECT_EQ(CellOf(grid), "2,4");
  EXPECT_EQ(asked, (std::vector<std::string>{"2,1", "3,1", "3,1", "2,4"}));
  // The accepted SetRow counted as a click as well.
  EXPECT_EQ(gridClicks, 2);
}

TEST_F(GridsForm, ShiftExtendsTheSelectionWithGoRangeSelect) {
  // Shift+arrow keeps the anchor at 1,1 and extends the range to the new current cell.
  SendKey(VK_RIGHT, ssShift, &form);
  SendKey(VK_DOWN, ssShift, &form);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 2}));
  EXPECT_EQ(CellOf(grid), "2,2");
  SendKey(VK_LEFT, ssShift, &form);
  SendKey(VK_LEFT, ssShift, &form);  // at the edge: the range stays
  // Only the first Shift+Left took effect, narrowing the range to column 1.
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 1, 2}));
  SendKey(VK_RIGHT, 0, &form);
  // A move without Shift collapses the selection to the new current cell.
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, 2}));

  // Without goRangeSelect, Shift is ignored and the selection just follows the current cell.
  grid->SetOptions(grid->Options() & ~TGridOptions(goRangeSelect));
  SendKey(VK_DOWN, ssShift, &form);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
  grid->SetOptions(grid->Options() | goRowSelect);
  // Turning on goRowSelect at once widens the selection to every non-fixed column, 1 to 9, of the
  // current row.
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 3, 9, 3}));

  grid->SetOptions((grid->Options() & ~TGridOptions(goRowSelect)) | goRangeSelect);
  // The rectangle is given with its corners reversed. The grid stores it normalised and makes the
  // second corner given, 2,3, the current cell.
  grid->SetSelection({4, 5, 2, 3});
  EXPECT_EQ(CellOf(grid), "2,3");
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 4, 5}));
}

TEST_F(GridsForm, MouseClicksAndDragsSelectCells) {
  // At 65 x 25 steps, x = 140 is column 2 and y = 55 is row 2.
  ClickControlAt(grid, 140, 55);
  EXPECT_EQ(CellOf(grid), "2,2");
  EXPECT_EQ(gridClicks, 1);
  // Fixed cells are not selectable.
  ClickControlAt(grid, 10, 55);
  // x = 10 is in fixed column 0, so that click left the current cell at 2,2.
  EXPECT_EQ(CellOf(grid), "2,2");

  // Raw messages drive a drag. The press at 70,30 anchors on cell 1,1 and the move to 200,80
  // reaches cell 3,3, so the rectangle between them becomes the selection and the end cell becomes
  // current.
  grid->Perform(WM_LBUTTONDOWN, 0, MakeMousePos(70, 30));
  grid->Perform(WM_MOUSEMOVE, 0, MakeMousePos(200, 80));
  grid->Perform(WM_LBUTTONUP, 0, MakeMousePos(200, 80));
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 3}));
  EXPECT_EQ(CellOf(grid), "3,3");
  // Moving without the button down selects nothing.
  grid->Perform(WM_MOUSEMOVE, 0, MakeMousePos(10, 10));
  EXPECT_EQ(CellOf(grid), "3,3");
}

TEST_F(GridsForm, DrawCellsReportsEveryShownCellWithItsState) {
  // At 5 x 5 every cell is at least partly shown, so one pass reports all 25.
  grid->SetColCount(5);
  grid->SetRowCount(5);
  SendKey(VK_RIGHT, ssShift, &form);
  SendKey(VK_DOWN, ssShift, &form);  // selection 1,1 - 2,2 with 2,2 current
  std::map<std::pair<int, int>, TGridDrawState> states;
  // The handler checks each reported rectangle against CellRect and fails if a cell is drawn
  // twice. states.at in the lambda below throws if a cell was never drawn.
  grid->OnDrawCell = TDrawCellEvent::Lambda(
      [&](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
        EXPECT_EQ(rect, grid->CellRect(col, row));
        EXPECT_TRUE(states.emplace(std::make_pair(col, row), state).second) << "drawn twice";
      });
  auto at = [&](int col, int row) { return states.at({col, row}); };
  grid->DrawCells();
  EXPECT_EQ(states.size(), 25u);
  // Cells in the fixed row or column get only gdFixed. Selected cells other than the current one
  // get gdSelected, the current cell gets gdFocused alone, and the rest get no state.
  EXPECT_EQ(at(0, 0), gdFixed);
  EXPECT_EQ(at(3, 0), gdFixed);
  EXPECT_EQ(at(0, 2), gdFixed);
  EXPECT_EQ(at(1, 1), gdSelected);
  EXPECT_EQ(at(2, 1), gdSelected);
  EXPECT_EQ(at(2, 2), gdFocused);
  EXPECT_EQ(at(3, 3), 0);

  grid->SetOptions(grid->Options() | goDrawFocusSelected);
  states.clear();
  grid->DrawCells();
  // goDrawFocusSelected adds the selected state to the current cell.
  EXPECT_EQ(at(2, 2), gdFocused | gdSelected);
  // Unfocused: no focus state.
  next->SetFocus();
  states.clear();
  grid->DrawCells();
  // With the focus on the edit, the current cell keeps only gdSelected.
  EXPECT_EQ(at(2, 2), gdSelected);
}

// ---------------------------------------------------------------------------------------
// In-place editing

class GridsEditing : public GridsForm {
 protected:
  // Adds goEditing to the fixture's options and puts "old" into the starting cell 1,1, so each
  // test begins on a cell with text to replace or restore.
  GridsEditing() {
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCells(1, 1, "old");
    grid->OnSetEditText =
        TSetEditEvent::Lambda([this](TObject*, int col, int row, const AnsiString& text) {
          // Records every text change the editor pushes to a cell as "col,row=text".
          edits.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + text);
        });
  }
  std::vector<std::string> edits;
};

TEST_F(GridsEditing, TypingReplacesTheCellAndEscapeRestoresIt) {
  // The first typed character opens the editor and replaces the cell's text. Each key writes
  // through to the cell and fires OnSetEditText, giving one record per character.
  TypeText("abc", &form);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditorText(), "abc");
  EXPECT_EQ(grid->Cells(1, 1), "abc");
  EXPECT_EQ(edits, (std::vector<std::string>{"1,1=a", "1,1=ab", "1,1=abc"}));
  SendKey(VK_BACK, 0, &form);
  EXPECT_EQ(grid->Cells(1, 1), "ab");
  // Escape closes the editor and puts back the text the cell had when it opened, reporting that
  // restore as one more edit.
  SendKey(VK_ESCAPE, 0, &form);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "old");
  EXPECT_EQ(edits.back(), "1,1=old");
}

TEST_F(GridsEditing, F2EditsAtTheEndAndEnterTogglesTheEditor) {
  // F2 opens the editor with nothing selected, so typing appends to the existing text.
  SendKey(VK_F2, 0, &form);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditorSelLength(), 0);
  TypeText("X", &form);
  EXPECT_EQ(grid->Cells(1, 1), "oldX");
  SendKey(VK_LEFT, 0, &form);  // the caret moves inside the editor, not the cell
  SendKey(VK_DELETE, 0, &form);
  // Delete after moving left removed the appended X, and neither key moved the current cell.
  EXPECT_EQ(grid->Cells(1, 1), "old");
  EXPECT_EQ(CellOf(grid), "1,1");
  // Enter closes the editor (the default button stays alone), and opens it again.
  SendKey(VK_RETURN, 0, &form);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(okClicks, 0);
  grid->SetCells(2, 1, "next");
  SendKey(VK_RIGHT, 0, &form);
  // With no default button, Enter on a cell that is not being edited opens the editor instead; the
  // next test shows the default button taking that Enter.
  ok->SetDefault(false);
  SendKey(VK_RETURN, 0, &form);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditorText(), "next");
  // Moving to another cell keeps the text and closes the editor.
  TypeText("!", &form);
  SendKey(VK_DOWN, 0, &form);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(2, 1), "!");
  EXPECT_EQ(CellOf(grid), "2,2");
  // Leaving the grid closes the editor too.
  SendKey(VK_F2, 0, &form);
  next->SetFocus();
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridsEditing, EnterClicksTheDefaultButtonWhenNotEditing) {
  // The grid is focused and not editing, so Enter clicks the default button and does not open the
  // editor.
  SendKey(VK_RETURN, 0, &form);
  EXPECT_EQ(okClicks, 1);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridsEditing, EditorNeedsGoEditingAndNoRowSelect) {
  struct Case {
    const char* name;
    TGridOptions options;
    bool opens;
  };
  // SetOptions replaces all options, so each case sets exactly the listed flags. Typing and F2
  // must both open the editor only with goEditing and without goRowSelect.
  const Case cases[] = {
      {"goEditing", goEditing, true},
      {"no goEditing", 0, false},
      {"row select", goEditing | goRowSelect, false},
  };
  for (const Case& c : cases) {
    grid->SetOptions(c.options);
    // Each case restores the cell to "old", because a case that opens the editor writes "z" into
    // it.
    grid->SetCells(1, 1, "old");
    TypeText("z", &form);
    EXPECT_EQ(grid->EditorMode(), c.opens) << c.name;
    EXPECT_EQ(grid->Cells(1, 1), c.opens ? "z" : "old") << c.name;
    // Closing the editor between the two checks makes F2 start from a closed editor.
    grid->SetEditorMode(false);
    SendKey(VK_F2, 0, &form);
    EXPECT_EQ(grid->EditorMode(), c.opens) << c.name;
    grid->SetEditorMode(false);
  }
}

TEST_F(GridsEditing, GetEditTextShapesTheEditorTextAndCellChangesReachIt) {
  // The handler rewrites the text handed to the editor, here wrapping it in brackets.
  grid->OnGetEditText =
      TGetEditEvent::Lambda([](TObject*, int, int, AnsiString& text) { text = "[" + text + "]"; });
  SendKey(VK_F2, 0, &form);
  EXPECT_EQ(grid->InplaceEditorText(), "[old]");
  // A program change of the edited cell shows in the editor.
  grid->SetCells(1, 1, "new");
  // Setting the edited cell from code refreshes the editor, passing the new text through
  // OnGetEditText again.
  EXPECT_EQ(grid->InplaceEditorText(), "[new]");
  // Changes made from code do not fire OnSetEditText; only editor changes do.
  EXPECT_TRUE(edits.empty());
}

TEST_F(GridsEditing, AlwaysShowEditorOpensItOnEveryCell) {
  // The grid has the focus, so adding the option opens the editor at once.
  grid->SetOptions(grid->Options() | goAlwaysShowEditor);
  EXPECT_TRUE(grid->EditorMode());
  grid->SetCells(2, 1, "b");
  SendKey(VK_RIGHT, 0, &form);
  EXPECT_TRUE(grid->EditorMode());
  // Moving to another cell reopens the editor there with that cell's text.
  EXPECT_EQ(grid->InplaceEditorText(), "b");
  // Enter keeps it open.
  SendKey(VK_RETURN, 0, &form);
  EXPECT_TRUE(grid->EditorMode());
}

TEST_F(GridsEditing, ClickOnTheCurrentCellOpensTheEditor) {
  ClickControlAt(grid, 140, 30);  // 2,1
  // The first click only moves the current cell; a second click on the cell that is already
  // current opens the editor.
  EXPECT_FALSE(grid->EditorMode());
  ClickControlAt(grid, 140, 30);
  EXPECT_TRUE(grid->EditorMode());
}

// ---------------------------------------------------------------------------------------
// String grid contents

TEST(GridsStrings, ColsAndRowsAreLiveViewsOfTheCells) {
  TStringGrid grid(nullptr);
  // Rows(0) is a list of ColCount entries backed by the cells of row 0, so writing to it writes
  // cells.
  TStrings* header = grid.Rows(0);
  header->SetCommaText("Name,Qty,Price");
  EXPECT_EQ(grid.Cells(1, 0), "Qty");
  EXPECT_EQ(grid.Cells(3, 0), "");
  // Count stays at ColCount, 5, though only three names were given; the rest are empty.
  EXPECT_EQ(header->Count(), 5);

  TStrings* names = grid.Cols(0);
  names->Put(2, "apple");
  grid.SetCells(0, 3, "pear");
  EXPECT_EQ(grid.Cells(0, 2), "apple");
  EXPECT_EQ(names->Get(3), "pear");
  // Text joins all five rows of column 0, empty ones included, each ended by CR LF.
  EXPECT_EQ(names->Text(), "Name\r\n\r\napple\r\npear\r\n\r\n");
  EXPECT_EQ(grid.Cols(0), names);  // one view per column

  // Add fills the first empty cell; a full list takes no more.
  EXPECT_EQ(names->Add("plum"), 1);
  EXPECT_EQ(names->Add("fig"), 4);
  EXPECT_EQ(names->Add("kiwi"), -1);
  EXPECT_EQ(grid.Cells(0, 4), "fig");
  // The view has a fixed length, so Insert and Delete raise a grid error, while reading past its
  // end raises the string-list error instead.
  ExpectGridError([&] { names->Insert(0, "x"); }, "Cannot insert or delete rows from grid",
                  "insert");
  ExpectGridError([&] { names->Delete(0); }, "Cannot insert or delete rows from grid", "delete");
  EXPECT_THROW(names->Get(5), EStringListError);

  TObject tag;
  // Objects set on the grid show through the column view at the same row.
  grid.SetObjects(0, 2, &tag);
  EXPECT_EQ(names->GetObject(2), &tag);

  // Assigning copies as many lines as fit and empties the rest.
  TStringList source;
  source.SetCommaText("a,b");
  grid.SetCols(0, source);
  // Rows 0 and 1 get a and b; rows 2 to 4 are emptied, and the object on row 2 is cleared along
  // with its text.
  EXPECT_EQ(names->CommaText(), "a,b,\"\",\"\",\"\"");
  EXPECT_EQ(grid.Objects(0, 2), nullptr);
  // Clear empties every cell of the column rather than removing lines.
  names->Clear();
  EXPECT_EQ(grid.Cells(0, 0), "");
}

TEST(GridsStrings, ShrinkingDropsCellsAndMovesKeepThem) {
  TStringGrid grid(nullptr);
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) grid.SetCells(c, r, std::to_string(c) + std::to_string(r));
  // A view of column 4, taken before the grid shrinks past it.
  TStrings* lastCol = grid.Cols(4);
  grid.SetColCount(3);
  grid.SetRowCount(3);
  // Once its column is dropped, the view has no lines and reading the cell raises.
  EXPECT_EQ(lastCol->Count(), 0);
  EXPECT_THROW(grid.Cells(4, 0), EInvalidGridOperation);
  grid.SetColCount(5);
  grid.SetRowCount(5);
  // Growing back brings empty cells, while cells that stayed inside the grid keep their text.
  EXPECT_EQ(grid.Cells(4, 4), "");
  EXPECT_EQ(grid.Cells(2, 2), "22");

  std::vector<std::pair<int, int>> moves;
  grid.OnColumnMoved =
      TMovedEvent::Lambda([&](TObject*, int from, int to) { moves.emplace_back(from, to); });
  EXPECT_EQ(grid.Rows(2)->CommaText(), "02,12,22,\"\",\"\"");
  grid.FocusCell(1, 1);
  // Moving column 1 to 3 takes it out and shifts columns 2 and 3 left by one, so row 2 reads
  // 02,22,"",12,"". OnColumnMoved reports the move once with its from and to indexes.
  grid.MoveColumn(1, 3);
  EXPECT_EQ(grid.Rows(2)->CommaText(), "02,22,\"\",12,\"\"");
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(grid.Col(), 3);  // the current cell moved with its column
  EXPECT_EQ(grid.Cells(3, 1), "11");
  EXPECT_EQ(grid.Cells(1, 1), "21");

  grid.SetColWidths(2, 10);
  // Column 2 had width 10. After deleting it, the former column 3 sits at index 2 with the default
  // 64, so widths move with their columns.
  grid.DeleteColumn(2);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.Cells(2, 1), "11");
  EXPECT_EQ(grid.ColWidths(2), 64);
  grid.DeleteRow(0);
  EXPECT_EQ(grid.RowCount(), 4);
  // Deleting row 0 moves row 1, with 01 in column 0, up to index 0.
  EXPECT_EQ(grid.Cells(0, 0), "01");
}

// ---------------------------------------------------------------------------------------
// Align grid

TEST(GridsAlign, CellWinsOverRowOverColumnOverDefault) {
  // Attributes are set at every level for column 2, row 3 and cell 2,3, so each case below picks
  // out one level.
  TStringAlignGrid grid(nullptr);
  grid.SetAlignCol(2, TAlignment::taRightJustify);
  grid.SetAlignRow(3, TAlignment::taCenter);
  grid.SetAlignCell(2, 3, TAlignment::taLeftJustify);
  grid.SetAlignment(TAlignment::taCenter);
  grid.SetColColor(2, clRed);
  grid.SetRowColor(3, clGreen);
  grid.SetCellColor(2, 3, clBlue);
  grid.SetColHint(2, "column");
  grid.SetRowHint(3, "row");
  grid.SetCellHint(2, 3, "cell");
  grid.SetHint("grid");
  grid.ColFont(2)->SetName("Col Font");
  grid.RowFont(3)->SetName("Row Font");
  grid.CellFont(2, 3)->SetName("Cell Font");

  struct Case {
    int col, row;
    TAlignment alignment;
    TColor color;
    const char* hint;
    const char* font;
  };
  // Cell 2,3 uses the cell's own values, 2,4 only column 2's, 1,3 only row 3's, and 1,1 the
  // grid's. The fixed cell 0,1 falls back to FixedColor instead of Color.
  const Case cases[] = {
      {2, 3, TAlignment::taLeftJustify, clBlue, "cell", "Cell Font"},
      {2, 4, TAlignment::taRightJustify, clRed, "column", "Col Font"},
      {1, 3, TAlignment::taCenter, clGreen, "row", "Row Font"},
      {1, 1, TAlignment::taCenter, grid.Color(), "grid", "MS Sans Serif"},
      {0, 1, TAlignment::taCenter, grid.FixedColor(), "grid", "MS Sans Serif"},
  };
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.col) + "," + std::to_string(c.row);
    EXPECT_EQ(grid.GetEffectiveAlignment(c.col, c.row), c.alignment) << at;
    EXPECT_EQ(grid.GetEffectiveColor(c.col, c.row), c.color) << at;
    EXPECT_EQ(grid.GetEffectiveHint(c.col, c.row), c.hint) << at;
    EXPECT_EQ(grid.GetEffectiveFont(c.col, c.row)->GetName(), c.font) << at;
  }
  // Resetting the cell's own values uncovers the row's.
  grid.ResetAlignCell(2, 3);
  grid.ResetCellColor(2, 3);
  grid.ResetCellFont(2, 3);
  // Setting the cell hint to empty removes it, so an empty hint counts as none.
  grid.SetCellHint(2, 3, "");
  EXPECT_EQ(grid.GetEffectiveAlignment(2, 3), TAlignment::taCenter);
  EXPECT_EQ(grid.GetEffectiveColor(2, 3), clGreen);
  EXPECT_EQ(grid.GetEffectiveFont(2, 3)->GetName(), "Row Font");
  EXPECT_EQ(grid.GetEffectiveHint(2, 3), "row");
  // After the resets the cell has no alignment or font of its own.
  EXPECT_FALSE(grid.AlignCell(2, 3).has_value());
  EXPECT_FALSE(grid.HasCellFont(2, 3));
  // A cell font starts as a copy of the font that applied.
  EXPECT_EQ(grid.CellFont(2, 3)->GetName(), "Row Font");
  EXPECT_TRUE(grid.HasCellFont(2, 3));

  // The default grid has 5 columns and 5 rows, so index 5 is out of range for both column and cell
  // attributes.
  ExpectGridError([&] { grid.SetAlignCol(5, TAlignment::taCenter); }, "Grid index out of range",
                  "column");
  ExpectGridError([&] { grid.CellFont(0, 5); }, "Grid index out of range", "cell");
}

TEST(GridsAlign, HintAtFollowsShowCellHints) {
  TStringAlignGrid grid(nullptr);
  grid.SetHint("grid");
  grid.SetCellHint(1, 1, "one-one");
  EXPECT_TRUE(grid.ShowCellHints());
  // Cell hints are on by default: 70,30 lies in cell 1,1, which has its own hint, while 140,30
  // lies in a cell without one.
  EXPECT_EQ(grid.HintAt(70, 30), "one-one");
  EXPECT_EQ(grid.HintAt(140, 30), "grid");  // no hint of its own
  EXPECT_EQ(grid.HintAt(-5, 30), "grid");   // outside the cells
  grid.SetShowCellHints(false);
  // With cell hints off the grid hint is used everywhere; the published property switches them
  // back on from the string True.
  EXPECT_EQ(grid.HintAt(70, 30), "grid");
  SetPropAsString(&grid, "ShowCellHints", "True");
  EXPECT_EQ(grid.HintAt(70, 30), "one-one");
}

TEST(GridsAlign, AttributesMoveWithTheirColumnsAndGoWithThem) {
  TStringAlignGrid grid(nullptr);
  // Column 1 gets an alignment, a pick list and an editor kind, cell 1,2 gets a hint, and row 2
  // gets a colour.
  grid.SetAlignCol(1, TAlignment::taRightJustify);
  grid.SetCellHint(1, 2, "hint");
  grid.ColumnPickList(1)->SetCommaText("yes,no");
  grid.SetColumnEditor(1, TColumnEditorKind::cePickList);
  grid.SetRowColor(2, clYellow);

  EXPECT_FALSE(grid.HasColumnPickList(3));
  // Moving column 1 to 3 carries all its column and cell attributes. Column 1 is left with none,
  // and its pick list reads back empty.
  grid.MoveColumn(1, 3);
  EXPECT_TRUE(grid.HasColumnPickList(3));
  EXPECT_FALSE(grid.HasColumnPickList(1));
  EXPECT_EQ(grid.AlignCol(3), TAlignment::taRightJustify);
  EXPECT_FALSE(grid.AlignCol(1).has_value());
  EXPECT_EQ(grid.CellHint(3, 2), "hint");
  EXPECT_EQ(grid.ColumnPickList(3)->CommaText(), "yes,no");
  EXPECT_EQ(grid.ColumnPickList(1)->Count(), 0);
  EXPECT_EQ(grid.ColumnEditor(3), TColumnEditorKind::cePickList);
  EXPECT_EQ(grid.ColumnEditor(1), TColumnEditorKind::ceNone);

  // Moving row 2 to 1 carries the cell hint, now at 3,1, and the row colour.
  grid.MoveRow(2, 1);
  EXPECT_EQ(grid.CellHint(3, 1), "hint");
  EXPECT_EQ(grid.RowColor(1), clYellow);

  // Dropped columns take their attributes along; new ones start plain.
  grid.SetColCount(3);
  // Shrinking to 3 columns drops column 3 with its attributes, so growing back gives a plain
  // column; row attributes are untouched.
  grid.SetColCount(5);
  EXPECT_FALSE(grid.AlignCol(3).has_value());
  EXPECT_EQ(grid.CellHint(3, 1), "");
  EXPECT_FALSE(grid.HasColumnPickList(3));
  EXPECT_EQ(grid.ColumnPickList(3)->Count(), 0);
  EXPECT_EQ(grid.ColumnEditor(3), TColumnEditorKind::ceNone);
  EXPECT_EQ(grid.RowColor(1), clYellow);
}

}  // namespace
