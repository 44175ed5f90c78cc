// The selection panel's list: rows added from texts, padding, duplicate removal, the panel's
// sort order with column clicks, column widths, deleting and clearing, column captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "controls/SelectPnl.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Input.h"

using namespace vcl;
using kv::TQorListView;
using kv::TSelectPanel;

namespace {

using Row = std::vector<std::string>;  // caption, then the sub-items

// Fixture for the list tests. It builds a 640 x 400 form with one panel, "sp02", in the discrete
// style, so the panel shows its list part. It keeps a pointer to the panel's list, and small
// readers flatten that list into plain vectors, so each assertion can compare the whole state at
// once.
class SelectPanelList : public ::testing::Test {
 protected:
  SelectPanelList() {
    form.SetBounds(0, 0, 640, 400);
    // The panel is created with the form as its owner, so the fixture never frees it; `list`
    // points into the panel and is only valid while the form exists.
    panel = new TSelectPanel(&form);
    panel->SetName("sp02");
    panel->SetParent(&form);
    panel->SetStyle(kv::sp_Discrete);
    panel->SetBounds(7, 63, 400, 200);
    // ListBox() gives the panel's own list view. Every test adds, reads and deletes through this
    // pointer and not through a copy.
    list = panel->ListBox();
  }

  // Reads every row as its caption followed by its sub-items in order. A padded row shows up as
  // trailing empty strings, and a row with no sub-items as a single element.
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int i = 0; i < list->Items()->Count(); ++i) {
      const TListItem* item = list->Items()->Item(i);
      Row row{item->Caption()};
      for (int k = 0; k < item->SubItems()->Count(); ++k) row.push_back(item->SubItems()->Get(k));
      rows.push_back(row);
    }
    return rows;
  }
  // Only the first column of each row, in the list's current order; enough where sub-items do not
  // matter.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < list->Items()->Count(); ++i)
      captions.push_back(list->Items()->Item(i)->Caption());
    return captions;
  }
  // Header texts in column order; the list is empty until the first row creates columns.
  std::vector<std::string> ColumnCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < list->Columns()->Count(); ++i)
      captions.push_back(list->Columns()->Items(i)->Caption());
    return captions;
  }
  // Current pixel widths of all columns, in column order, as the list holds them at this moment.
  std::vector<int> Widths() const {
    std::vector<int> widths;
    for (int i = 0; i < list->Columns()->Count(); ++i)
      widths.push_back(list->Columns()->Items(i)->Width());
    return widths;
  }
  void Add(const std::vector<Row>& rows) {
    // ASSERT_TRUE in a void helper returns from this helper only. On a refused row the remaining
    // rows are skipped, the failure is recorded and the calling test goes on.
    for (const Row& row : rows) ASSERT_TRUE(list->AddItem(row));
  }
  // Width of "W" on the list's canvas. Width expectations are written as a character count times
  // this, e.g. "Sales" as 5 * Letter(), so every character is treated as this wide.
  int Letter() const { return list->Canvas()->TextWidth("W"); }

  // Declared before the form, so it is constructed before the form and panel are built and
  // destroyed after them.
  controltest::FakeGlyphs glyphs;
  controltest::LookupForm form{nullptr};
  TSelectPanel* panel = nullptr;
  // Not owned by the fixture; it belongs to the panel.
  TQorListView* list = nullptr;
};

// Columns are named "DataN" by position once a row brings more values than there are columns. Rows
// are padded with empty sub-items to the longest row in the list.
TEST_F(SelectPanelList, AddItemMakesColumnsAndPadsTheRows) {
  // Three values on an empty list create three columns at once.
  ASSERT_TRUE(list->AddItem({"D01", "Sales", "North"}));
  EXPECT_EQ(ColumnCaptions(), (std::vector<std::string>{"Data1", "Data2", "Data3"}));
  // A one-value row adds no column and is padded to ("D02", "", "").
  ASSERT_TRUE(list->AddItem({"D02"}));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"D01", "Sales", "North"}, {"D02", "", ""}}));
  EXPECT_EQ(ColumnCaptions().size(), 3u);
  // A longer row pads every row before it.
  ASSERT_TRUE(list->AddItem({"D03", "a", "b", "c"}));
  EXPECT_EQ(ColumnCaptions(), (std::vector<std::string>{"Data1", "Data2", "Data3", "Data4"}));
  EXPECT_EQ(Rows(),
            (std::vector<Row>{
                {"D01", "Sales", "North", ""}, {"D02", "", "", ""}, {"D03", "a", "b", "c"}}));
  // Columns the program made are kept: only missing ones are added.
  list->Columns()->Items(0)->SetCaption("Code");
  // The renamed first column survives. The two-value row is padded to four cells because the other
  // rows already have four.
  ASSERT_TRUE(list->AddItem({"D04", "x"}));
  EXPECT_EQ(ColumnCaptions()[0], "Code");
  EXPECT_EQ(Rows().back(), (Row{"D04", "x", "", ""}));
  // Nothing to add.
  EXPECT_FALSE(list->AddItem({}));
  EXPECT_EQ(list->Items()->Count(), 4);
}

// A handler that throws while the row is being inserted makes AddItem return false instead of
// passing the exception on.
TEST_F(SelectPanelList, AddItemReportsAFailedStep) {
  list->OnInsert =
      TLVDeletedEvent::Lambda([](TObject*, TListItem*) { throw EListError("refused"); });
  // If the EListError reached the test instead, the test would fail, so false here also shows the
  // exception was caught inside AddItem.
  EXPECT_FALSE(list->AddItem({"A", "1"}));
  // Cleared first, so the next AddItem is not refused as well.
  list->OnInsert = nullptr;
  // The row stays as far as it got; the next row brings every row up to date.
  ASSERT_EQ(list->Items()->Count(), 1);
  ASSERT_TRUE(list->AddItem({"B", "22"}));
  // The half-built first row now reads ("", ""): its caption was never set, and the next add
  // padded it to two cells.
  EXPECT_EQ(Rows(), (std::vector<Row>{{"", ""}, {"B", "22"}}));
  // Both widths are five letters: the headers "Data1" and "Data2" are longer than "B", "22" and
  // the empty cells.
  EXPECT_EQ(Widths(), (std::vector<int>{Letter() * 5, Letter() * 5}));
}

// With sorting on, rows with equal captions end up next to each other, and the later of the two is
// removed. Only the caption is compared, never the sub-items.
TEST_F(SelectPanelList, DuplicateRulesRemoveTheLaterOfTwoNeighbours) {
  struct Case {
    const char* name;
    kv::TCheckDuplicate rule;
    std::vector<Row> added;
    std::vector<Row> expected;
  };
  // Traces: "with case, exact copies" drops only the second exact "abc", so "ABC" stays. In
  // "many", the seven rows are sorted as a, A, b, B, b, c, C ignoring case, and each run of equals
  // keeps its first row, leaving a, b, c.
  const std::vector<Case> cases = {
      {"ignoring case", kv::cd_CaseInsensitive, {{"abc"}, {"ABC"}}, {{"abc"}}},
      {"with case", kv::cd_CheckCase, {{"abc"}, {"ABC"}}, {{"abc"}, {"ABC"}}},
      {"with case, exact copies",
       kv::cd_CheckCase,
       {{"abc"}, {"abc"}, {"ABC"}},
       {{"abc"}, {"ABC"}}},
      {"none", kv::cd_None, {{"abc"}, {"abc"}}, {{"abc"}, {"abc"}}},
      {"sub-items are not compared",
       kv::cd_CaseInsensitive,
       {{"D1", "x"}, {"d1", "y"}},
       {{"D1", "x"}}},
      // The new row sorts before its equal (by the second column): the old row goes.
      {"the new row can stay", kv::cd_CaseInsensitive, {{"D1", "y"}, {"d1", "x"}}, {{"d1", "x"}}},
      {"many",
       kv::cd_CaseInsensitive,
       {{"b"}, {"a"}, {"B"}, {"c"}, {"A"}, {"b"}, {"C"}},
       {{"a"}, {"b"}, {"c"}}},
  };
  // Each case starts from an empty list. Sorting and the rule are set before any row is added, so
  // every add is sorted into place and then checked against its neighbours.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ClearItems also resets the padding length, so rows from the previous case do not widen this
    // case's rows.
    list->ClearItems();
    panel->SetSortListBox(true);
    panel->SetCheckDuplicate(c.rule);
    Add(c.added);
    EXPECT_EQ(Rows(), c.expected);
  }
}

// With the range part shown, setting a rule only turns sorting on and sorts. Duplicates are
// removed at once only when the list part is shown.
TEST_F(SelectPanelList, SettingARuleSortsAndRemovesAtOnceUnlessTheRangeIsShown) {
  // No sorting has been set yet, so rows stay in the order they were added.
  Add({{"b"}, {"B"}, {"a"}, {"b"}});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "B", "a", "b"})) << "unsorted";
  panel->SetStyle(kv::sp_UserChoice);
  // In the user-choice style, UserChoice true shows the range part and hides the list.
  panel->SetUserChoice(true);
  panel->SetCheckDuplicate(kv::cd_CaseInsensitive);
  // Sorting is switched on as a side effect of setting a rule.
  EXPECT_TRUE(panel->SortListBox());
  // "b", "B", "b" are equal ignoring case and keep their order of adding; none is removed while
  // the range is shown.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "B", "b"})) << "sorted, kept";
  panel->SetUserChoice(false);
  // The same rule is set again, now with the list shown, and this time the duplicates go: the
  // first of each equal run is kept, leaving a, b.
  panel->SetCheckDuplicate(kv::cd_CaseInsensitive);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b"}));
  // Turning the rule off keeps the order; rows are then allowed twice.
  panel->SetCheckDuplicate(kv::cd_None);
  // cd_None leaves sorting on.
  EXPECT_TRUE(panel->SortListBox());
  Add({{"A"}});
  // "A" equals "a" ignoring case, so it sorts right after it. With no rule it is kept.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "A", "b"}));
  panel->SetSortListBox(false);
  // With sorting off, a new row is appended at the end, although "0" would sort first.
  Add({{"0"}});
  EXPECT_EQ(Captions().back(), "0");
}

// Rows are compared case-insensitively on the sort column first, then on the remaining key
// columns: column 0 then 1, or column 1 then 0, or column s then 0 then 1 (as ListModel::Compare
// does).
TEST_F(SelectPanelList, TheSortRuleComparesColumnsInTheSortColumnsOrder) {
  // The header must be shown for the clicks below to land on a header and not on a row.
  panel->SetShowColumnHeader(true);
  panel->SetSortListBox(true);
  Add({{"b", "2", "y"}, {"a", "2", "z"}, {"B", "1", "x"}, {"a", "1", "z"}, {"c", "1", "x"}});
  // Sorted by column 0 ignoring case, then by column 1: "B" and "b" tie on the caption and are
  // ordered by "1" < "2".
  EXPECT_EQ(
      Rows(),
      (std::vector<Row>{
          {"a", "1", "z"}, {"a", "2", "z"}, {"B", "1", "x"}, {"b", "2", "y"}, {"c", "1", "x"}}));
  // The form is shown so the simulated clicks reach the list.
  form.Show();
  // Clicks on the headers: a new column sorts ascending, the same column flips.
  struct Click {
    int column;
    int sortColumn;
    bool ascending;
    std::vector<std::string> captions;  // with column 1, 2 when they matter
  };
  // Joins the first three cells of each row into a key such as "a1z", so one vector shows the
  // whole order.
  auto keys = [&] {
    std::vector<std::string> k;
    for (const Row& r : Rows()) k.push_back(r[0] + r[1] + r[2]);
    return k;
  };
  // Traces: column 0 is already the sort column, so the first click turns it to descending.
  // Clicking column 1 sorts ascending on it, with ties ordered by column 0: a1z, B1x, c1x, then
  // a2z, b2y. Column 2 puts the x rows first, ordered by caption: B1x, c1x, then b2y, then a1z,
  // a2z.
  const std::vector<Click> clicks = {
      {0, 0, false, {"c1x", "b2y", "B1x", "a2z", "a1z"}},
      {0, 0, true, {"a1z", "a2z", "B1x", "b2y", "c1x"}},
      {1, 1, true, {"a1z", "B1x", "c1x", "a2z", "b2y"}},
      {2, 2, true, {"B1x", "c1x", "b2y", "a1z", "a2z"}},
      {2, 2, false, {"a2z", "a1z", "b2y", "c1x", "B1x"}},
      {2, 2, true, {"B1x", "c1x", "b2y", "a1z", "a2z"}},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.column);
    int left = 0;
    // The left edge of the clicked header is the sum of the widths of the columns before it; 2
    // pixels in and 5 down lands inside that header.
    for (int i = 0; i < c.column; ++i) left += list->Columns()->Items(i)->Width();
    ClickControlAt(list, left + 2, 5);
    EXPECT_EQ(panel->SortColumn(), c.sortColumn);
    EXPECT_EQ(panel->SortAscending(), c.ascending);
    EXPECT_EQ(keys(), c.captions);
  }
  // New rows take their place by the current order.
  Add({{"a", "0", "y"}});
  // With column 2 ascending, "a0y" goes into the y group and, by caption, before "b2y".
  EXPECT_EQ(keys(), (std::vector<std::string>{"B1x", "c1x", "a0y", "b2y", "a1z", "a2z"}));
}

// Each column is as wide as its longest text in characters, header included, times Letter(). The
// widths are measured again when a row is added or AutoSizeColumns is called.
TEST_F(SelectPanelList, ColumnsAreSizedToTheirLongestText) {
  const int w = Letter();
  Add({{"D1", "Sales"}, {"D0002", "IT"}});
  // Column 0: "Data1" and "D0002" are 5 characters; column 1: "Data2" and "Sales" are 5.
  EXPECT_EQ(Widths(), (std::vector<int>{5 * w, 5 * w}));
  // A header longer than the texts counts too.
  list->Columns()->Items(1)->SetCaption("Department");
  Add({{"D3", "Ops", "x"}});
  // "Department" makes column 1 ten letters wide. The new third column is sized by its header
  // "Data3", not by "x".
  EXPECT_EQ(Widths(), (std::vector<int>{5 * w, 10 * w, 5 * w}));
  // A removed row no longer counts.
  list->Items()->Delete(1);
  list->Columns()->Items(0)->SetCaption("");
  list->Columns()->Items(1)->SetCaption("");
  Add({{"D4"}});
  EXPECT_EQ(Widths(), (std::vector<int>{2 * w, 5 * w, 5 * w}));
  // A row changed from elsewhere is measured again.
  list->Items()->Item(0)->SubItems()->Put(0, "Administration");
  list->Items()->Item(1)->SetCaption("D000000005");
  Add({{"D5"}});
  EXPECT_EQ(Widths(), (std::vector<int>{10 * w, 14 * w, 5 * w}));
  // AutoSizeColumns alone measures as well.
  list->Items()->Item(0)->SubItems()->Put(0, "HR");
  list->AutoSizeColumns();
  // "HR" replaces "Administration", so column 1 falls back to "Ops", 3 letters; its header is
  // still blank.
  EXPECT_EQ(Widths(), (std::vector<int>{10 * w, 3 * w, 5 * w}));
  // Without ColumnsAutoSize the widths stay as they are.
  SetPropAsString(panel, "ColumnsAutoSize", "False");
  EXPECT_FALSE(list->ColumnsAutoSize());
  Add({{"D00000000000006", "a much longer text"}});
  // The widths stay as they were, although both new texts are longer.
  EXPECT_EQ(Widths(), (std::vector<int>{10 * w, 3 * w, 5 * w}));
}

// The delete button asks OnDeleteClick first. A handler that sets its flag to false keeps every
// row; otherwise the selected rows are removed.
TEST_F(SelectPanelList, DeleteRemovesTheSelectedRowsUnlessRefused) {
  Add({{"A"}, {"B"}, {"C"}, {"D"}});
  list->Items()->Item(1)->SetSelected(true);
  list->Items()->Item(3)->SetSelected(true);
  // The first click is refused, the second is accepted.
  bool accept = false;
  std::vector<TObject*> senders;
  panel->OnDeleteClick = kv::TDeleteClickEvent::Lambda([&](TObject* sender, bool& ok) {
    senders.push_back(sender);
    EXPECT_TRUE(ok);
    ok = accept;
  });
  form.Show();
  ClickControl(panel->btnDelete());
  // After the refusal all four rows are there, and rows 1 and 3 are still selected for the next
  // click.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "B", "C", "D"}));
  accept = true;
  ClickControl(panel->btnDelete());
  // B and D, the selected rows, are gone.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "C"}));
  // The handler ran once per click, each time with the delete button as the sender.
  EXPECT_EQ(senders, (std::vector<TObject*>{panel->btnDelete(), panel->btnDelete()}));
}

// The clear button empties the list, moves the focus to it and only then raises OnClearClick with
// the button as the sender.
TEST_F(SelectPanelList, ClearEmptiesTheListAndFocusesIt) {
  Add({{"A", "x"}, {"B"}});
  form.Show();
  std::vector<TObject*> senders;
  panel->OnClearClick = TNotifyEvent::Lambda([&](TObject* sender) {
    EXPECT_EQ(list->Items()->Count(), 0) << "raised after clearing";
    senders.push_back(sender);
  });
  ClickControl(panel->btnClear());
  EXPECT_EQ(list->Items()->Count(), 0);
  // The focus is on the list itself, not merely on the panel.
  EXPECT_TRUE(list->Focused());
  EXPECT_EQ(senders, std::vector<TObject*>{panel->btnClear()});
  // A fresh start: no padding from the rows that are gone.
  Add({{"C"}});
  EXPECT_EQ(Rows(), (std::vector<Row>{{"C"}}));
  EXPECT_EQ(Widths()[1], 5 * Letter()) << "the header caption still counts";
}

TEST_F(SelectPanelList, ColumnCaptionsReadAndReplaceTheColumns) {
  Add({{"A", "x"}});
  // Read by name as a string, an object property gives its class name.
  EXPECT_EQ(GetPropAsString(panel, "ColumnCaptions"), "TStringList");
  TStrings* captions = panel->ColumnCaptions();
  // The list from the getter reflects the columns made by the first row.
  EXPECT_EQ(captions->CommaText(), "Data1,Data2");
  TStringList replaced;
  replaced.Add("Code");
  replaced.Add("Department name");
  replaced.Add("Note");
  // Setting the property replaces all captions and adds a third column.
  SetObjectProp(panel, "ColumnCaptions", &replaced);
  EXPECT_EQ(ColumnCaptions(), (std::vector<std::string>{"Code", "Department name", "Note"}));
  // These expectations are each caption's own text width plus 12 pixels, not a multiple of
  // Letter(); the row texts "A" and "x" are shorter than every caption.
  EXPECT_EQ(Widths(), (std::vector<int>{list->Canvas()->TextWidth("Code") + 12,
                                        list->Canvas()->TextWidth("Department name") + 12,
                                        list->Canvas()->TextWidth("Note") + 12}));
  // Changing the list read (as a language file does by index) renames the columns.
  panel->ColumnCaptions()->Put(1, "Name");
  // Put on the list from the getter renames column 1 at once, with no further call.
  EXPECT_EQ(ColumnCaptions(), (std::vector<std::string>{"Code", "Name", "Note"}));
  EXPECT_EQ(list->Items()->Count(), 1) << "rows stay";
}

// Setting Items and Columns by name copies them. Clearing the source list afterwards leaves the
// panel's rows and columns as they were.
TEST_F(SelectPanelList, ItemsAndColumnsAreCopied) {
  // A separate, ownerless list view on the stack, used only as the source of the copy.
  TQorListView other(nullptr);
  other.AddItem({"X", "1"});
  other.AddItem({"Y", "2"});
  SetObjectProp(panel, "Items", other.Items());
  SetObjectProp(panel, "Columns", other.Columns());
  // Clearing the source shows the panel kept copies and did not share the source's rows.
  other.ClearItems();
  EXPECT_EQ(Rows(), (std::vector<Row>{{"X", "1"}, {"Y", "2"}}));
  EXPECT_EQ(ColumnCaptions(), (std::vector<std::string>{"Data1", "Data2"}));
  // Rows copied in are taken into account by the next row.
  Add({{"Zed"}});
  // The copied rows have two cells, so "Zed" is padded to two: copied rows count for padding like
  // added ones.
  EXPECT_EQ(Rows().back(), (Row{"Zed", ""}));
  // Column 0 is five letters for "Data1"; "Zed", "X" and "Y" are shorter.
  EXPECT_EQ(Widths()[0], 5 * Letter()) << "the header is the longest";
}

// ---- the list against a plain model of its rules

// The rules of adding a row done the plain way: every step over the whole list.
struct ListModel {
  // Each row as caption plus sub-items, the way SelectPanelList::Rows() reads the real list.
  std::vector<Row> rows;
  // Header captions; the model only ever appends "DataN" names and never removes a column.
  std::vector<std::string> columns;
  // Recomputed only in Add. A delete, clear or edit leaves the widths unchanged until the next
  // add, which the test expects of the real list as well.
  std::vector<int> widths;
  // The duplicate rule. Duplicates are removed only while it is not cd_None.
  kv::TCheckDuplicate rule = kv::cd_None;
  // Whether each add is sorted into place. Header clicks sort the rows whatever this flag says.
  bool sorted = false;
  // Only 0 or 1 in the randomized test, because its header clicks pick one of the first two
  // columns.
  int sortColumn = 0;
  bool ascending = true;
  // Pixels per character, taken from Letter().
  int letter = 0;

  // A cell past the end of a row reads as empty.
  static std::string Text(const Row& r, size_t k) { return k < r.size() ? r[k] : ""; }
  // Builds the list of key columns for the sort column, then compares column by column ignoring
  // case. The first difference decides, and equal keys give 0.
  int Compare(const Row& a, const Row& b) const {
    std::vector<size_t> order;
    const auto s = static_cast<size_t>(sortColumn);
    if (s == 0)
      order = {0, 1};
    else if (s == 1)
      order = {1, 0};
    else
      order = {s, 0, 1};
    for (size_t k : order) {
      const int r = AnsiCompareText(Text(a, k), Text(b, k));
      // Descending turns each non-zero result around, so ties still compare as 0 both ways.
      if (r != 0) return ascending ? r : -r;
    }
    return 0;
  }
  // The sort is stable, so rows equal on every key column keep their current order; the real list
  // is expected to keep that order too.
  void Sort() {
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const Row& a, const Row& b) { return Compare(a, b) < 0; });
  }
  // Compares captions only: ignoring case for cd_CaseInsensitive, exactly for any other rule.
  bool Same(const Row& a, const Row& b) const {
    return rule == kv::cd_CaseInsensitive ? AnsiUpperCase(a[0]) == AnsiUpperCase(b[0])
                                          : a[0] == b[0];
  }
  // Walks from the end and compares each row with the one before it, erasing the later one. Only
  // neighbours are compared, so equal rows far apart stay unless the rows are sorted; e.g. a, a, a
  // loses index 2 and then index 1.
  void RemoveDuplicates() {
    for (size_t i = rows.size(); i-- > 1;)
      if (i < rows.size() && Same(rows[i - 1], rows[i]))
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // One add done over the whole list: new columns, the row itself, padding, sorting, duplicate
  // removal, then widths, in that order.
  void Add(const Row& values) {
    // A row longer than the header list adds "DataN" captions numbered by position, e.g. two
    // columns and four values add Data3 and Data4.
    while (columns.size() < values.size())
      columns.push_back("Data" + std::to_string(columns.size() + 1));
    rows.push_back(values);
    // Pads every row to the longest row, not to the number of columns, which is why rows can stay
    // short after a clear.
    size_t most = 0;
    for (const Row& r : rows) most = std::max(most, r.size());
    for (Row& r : rows) r.resize(most);
    // Sorting comes before duplicate removal, so equal captions are neighbours when they are
    // compared.
    if (sorted) Sort();
    if (rule != kv::cd_None) RemoveDuplicates();
    widths.assign(columns.size(), 0);
    for (size_t k = 0; k < columns.size(); ++k) {
      size_t longest = columns[k].size();
      for (const Row& r : rows) longest = std::max(longest, Text(r, k).size());
      // Width in characters of the longest of the header and the column's cells, times `letter`.
      widths[k] = letter * static_cast<int>(longest);
    }
  }
};

// Drives the real list and ListModel through 1500 random steps and compares rows, captions and
// widths after each one, so any step that breaks a rule is named in the trace.
TEST_F(SelectPanelList, KeepsToThePlainRulesThroughAnySequence) {
  // The header is shown so the simulated presses below land on header cells.
  panel->SetShowColumnHeader(true);
  form.Show();
  ListModel model;
  model.letter = Letter();
  // A fixed seed makes the sequence the same on every run, so a failing step can be repeated.
  std::mt19937 rng(20240607);
  // A number in [0, n); n must be positive.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Captions that differ only in case, a longer pair and an empty caption, so both duplicate rules
  // and empty keys are exercised.
  const std::vector<std::string> codes = {"a", "A", "b", "B", "ab", "aB", "c", "C", "d", ""};
  // From zero to six letters taken from "a" to "c"; may be empty.
  auto word = [&] {
    std::string w;
    for (int i = pick(7); i > 0; --i) w += static_cast<char>('a' + pick(3));
    return w;
  };
  for (int step = 0; step < 1500; ++step) {
    // Shares of the actions: 60 add, 6 delete one, 4 delete selected, 4 caption, 4 sub-item, 4
    // rule, 4 sorting, 4 header click, 1 clear, the rest skipped. With no rows, 60 to 81 all fall
    // through to the rule branch.
    const int action = pick(100);
    // Set only where the sub-item condition gets far enough to pick a row.
    int pickedRow = 0;
    std::string did;
    if (action < 60) {
      // A random caption followed by zero to three random sub-items.
      Row values{codes[static_cast<size_t>(pick(static_cast<int>(codes.size())))]};
      for (int i = pick(4); i > 0; --i) values.push_back(word());
      did = "add";
      ASSERT_TRUE(list->AddItem(values));
      model.Add(values);
    } else if (action < 66 && !model.rows.empty()) {
      did = "delete one";
      const int at = pick(static_cast<int>(model.rows.size()));
      // Deleting a row by index changes no widths, in the model as in the list.
      list->Items()->Delete(at);
      model.rows.erase(model.rows.begin() + at);
    } else if (action < 70 && !model.rows.empty()) {
      did = "delete selected";
      // Goes from the back, so erasing from the model does not shift the indices still to visit.
      // The button then removes the same rows from the list; no OnDeleteClick handler is set, so
      // nothing refuses.
      for (size_t i = model.rows.size(); i-- > 0;)
        if (pick(3) == 0) {
          list->Items()->Item(static_cast<int>(i))->SetSelected(true);
          model.rows.erase(model.rows.begin() + static_cast<std::ptrdiff_t>(i));
        }
      panel->btnDelete()->Click();
    } else if (action < 74 && !model.rows.empty()) {
      did = "caption changed elsewhere";
      const int at = pick(static_cast<int>(model.rows.size()));
      const std::string caption =
          codes[static_cast<size_t>(pick(static_cast<int>(codes.size())))] + word();
      // A caption set from outside is followed by re-sorting when sorting is on, but no duplicate
      // removal.
      list->Items()->Item(at)->SetCaption(caption);
      model.rows[static_cast<size_t>(at)][0] = caption;
      if (model.sorted) model.Sort();
    } else if (action < 78 && !model.rows.empty() &&
               model.rows[static_cast<size_t>(pickedRow =
                                                  pick(static_cast<int>(model.rows.size())))]
                       .size() >= 2) {
      // Columns after the first two do not take part in the order (sorting by 0 or 1 here).
      did = "sub-item changed elsewhere";
      // Only rows with at least two cells get here, so Put(1) and Add below always have a sub-item
      // list to work on.
      const int at = pickedRow;
      Row& row = model.rows[static_cast<size_t>(at)];
      TStrings* sub = list->Items()->Item(at)->SubItems();
      const std::string text = word() + word();
      if (row.size() >= 3 && pick(2) == 0) {
        // Replaces the second sub-item, which is the row's third cell.
        sub->Put(1, text);
        row[2] = text;
      } else {
        // Makes this row one cell longer than the columns without adding a column; the next add
        // pads the other rows to it.
        sub->Add(text);
        row.push_back(text);
      }
    } else if (action < 82) {
      did = "rule";
      // The three values 0 to 2 of the rule type are picked equally often.
      const auto rule = static_cast<kv::TCheckDuplicate>(pick(3));
      panel->SetCheckDuplicate(rule);
      model.rule = rule;
      // This fixture shows the list part, so a rule sorts the rows (turning sorting on) and
      // removes duplicates at once.
      if (rule != kv::cd_None) {
        if (!model.sorted) model.Sort();
        model.sorted = true;
        model.RemoveDuplicates();
      }
    } else if (action < 86) {
      did = "sorting";
      const bool on = pick(2) == 0;
      panel->SetSortListBox(on);
      // Turning sorting on sorts at once; turning it off keeps the current order.
      if (on && !model.sorted) model.Sort();
      model.sorted = on;
    } else if (action < 90 && !model.columns.empty()) {
      did = "header click";
      // Only the first two columns are clicked, as the existing comment on sub-items relies on.
      const int column = pick(std::min(2, static_cast<int>(model.columns.size())));
      // Presses inside column 0 at x = 1, or just past column 0's right edge for column 1, and
      // releases at (1, 5).
      list->Perform(WM_LBUTTONDOWN, 0,
                    MakeMousePos(column == 0 ? 1 : list->Columns()->Items(0)->Width() + 1, 5));
      list->Perform(WM_LBUTTONUP, 0, MakeMousePos(1, 5));
      // The same column flips the direction; a new column sorts ascending.
      if (column == model.sortColumn) {
        model.ascending = !model.ascending;
      } else {
        model.sortColumn = column;
        model.ascending = true;
      }
      // The rows are sorted once, even while sorting is off.
      model.Sort();
    } else if (action < 91) {
      did = "clear";
      // Clearing keeps the columns and widths; only the rows go.
      list->ClearItems();
      model.rows.clear();
    } else {
      // Skipped steps are not checked, as nothing has changed.
      continue;
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + did);
    // The whole state is compared after each step, so a failure stops at the first step that
    // breaks a rule.
    ASSERT_EQ(Rows(), model.rows);
    ASSERT_EQ(ColumnCaptions(), model.columns);
    ASSERT_EQ(Widths(), model.widths);
  }
}

}  // namespace
