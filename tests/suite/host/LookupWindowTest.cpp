// The launcher's lookup window: filtering as the user types and the rows it answers with,
// driven by a scripted user through keys and clicks.
#include "suite/host/LookupWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/rtl/CodePages.h"
#include "platform/ui/Render.h"
#include "platform/vcl/Input.h"
#include "tests/support/TestSupport.h"

namespace suite {
namespace {

using vcl::DesignText;

// Turns the test's UTF-8 texts into AnsiString through DesignText, so they compare in the same
// encoding the window shows.
AnsiString Gb(std::u8string_view text) {
  return DesignText(text);
}

// A company table: code, name shown; a third value kept out of sight.
TLookupData Companies() {
  TLookupData data;
  data.caption = Gb(u8"选择公司");
  // Only two columns are described, so each row's third value is kept but neither shown nor
  // searched.
  data.columns = {{Gb(u8"编号"), 60}, {Gb(u8"名称"), 0}};
  data.rows = {{"01", Gb(u8"示范公司"), "Hidden1"},
               {"02", Gb(u8"华南分公司"), "Hidden2"},
               {"A10", "Alpha Trading", "Hidden3"},
               {"B20", Gb(u8"北京alpha"), "Hidden4"},
               {"C30", Gb(u8"中国贸易"), "Hidden5"}};
  return data;
}

// The codes of the rows a window shows, in order.
std::vector<AnsiString> ShownCodes(const TLookupWindow& window) {
  std::vector<AnsiString> codes;
  // Each item's caption is its first column, the code.
  for (int i = 0; i < window.lvRows->Items()->Count(); ++i)
    codes.push_back(window.lvRows->Items()->Item(i)->Caption());
  return codes;
}

// The first value (the code) of each row of an answer.
std::vector<AnsiString> AnswerCodes(const Variant& answer) {
  std::vector<AnsiString> codes;
  if (!answer.IsArray()) return codes;
  // Iterates from the array's own low bound, so the helper works whatever base the answer uses.
  for (int i = vcl::VarArrayLowBound(answer, 1); i <= vcl::VarArrayHighBound(answer, 1); ++i) {
    const Variant& row = answer[i];
    codes.push_back(row[vcl::VarArrayLowBound(row, 1)].AsString());
  }
  return codes;
}

// Replaces the filter edit's text by keys, as a user does (clicking into it first when the
// focus is elsewhere).
void TypeFilter(TLookupWindow& window, const AnsiString& text) {
  // Home, then Shift+End, selects the whole text, so the typed text replaces it. An empty text
  // needs Delete, because typing nothing would leave the old text in place.
  if (!window.edFilter->Focused()) vcl::ClickControl(window.edFilter);
  vcl::SendKey(vcl::VK_HOME, 0, &window);
  vcl::SendKey(vcl::VK_END, vcl::ssShift, &window);
  if (text.empty())
    vcl::SendKey(vcl::VK_DELETE, 0, &window);
  else
    vcl::TypeText(text, &window);
}

// Mouse messages to a point of the list: a double click.
void DoubleClickAt(vcl::TWinControl* control, int x, int y) {
  // The press and release before the double click follow a real double click. The first press
  // selects the row under the point.
  const vcl::LPARAM pos = vcl::MakeMousePos(x, y);
  control->Perform(vcl::WM_LBUTTONDOWN, 1, pos);
  control->Perform(vcl::WM_LBUTTONUP, 0, pos);
  control->Perform(vcl::WM_LBUTTONDBLCLK, 1, pos);
  control->Perform(vcl::WM_LBUTTONUP, 0, pos);
}

struct LookupFixture : ::testing::Test {
  // Code page 936 makes the Gb texts double-byte, which the matching rules below depend on.
  testsupport::ScopedCodePage chinese{936};
  // Serves each modal window with the next queued answer and records the windows shown.
  vcl::TScriptedUser user;
};

// The second argument is how many leading values count as shown columns. Only those are searched.
TEST(LookupRowMatches, CodePrefixShownColumnsAndWholeCharacters) {
  const std::vector<AnsiString> row = {"A10", Gb(u8"中国贸易Alpha"), "Hidden"};
  const AnsiString chinese = Gb(u8"中国");
  struct Case {
    AnsiString filter;
    bool match;
    const char* why;
  } cases[] = {
      {"", true, "an empty filter shows every row"},
      {"a1", true, "code prefix, ASCII case ignored"},
      {"10", true, "the code is a shown column too"},
      {"ALPHA", true, "a shown column contains it"},
      {Gb(u8"贸易"), true, "double-byte text inside a column"},
      {chinese.substr(1, 2), false, "bytes across two characters are no character"},
      {"hidden", false, "values beyond the shown columns are not searched"},
      {Gb(u8"中國"), false, "no such text"},
  };
  // With 2 shown columns, the hidden third value is never searched.
  for (const Case& c : cases) EXPECT_EQ(LookupRowMatches(row, 2, c.filter), c.match) << c.why;
  EXPECT_TRUE(LookupRowMatches(row, 3, "hidden")) << "all three shown";
  // An empty row matches nothing, not even with values counted.
  EXPECT_FALSE(LookupRowMatches({}, 2, "x"));
}

TEST_F(LookupFixture, TypingNarrowsTheRowsAndClearingRestoresThem) {
  TLookupWindow window(nullptr);
  window.Setup(Companies(), "", false);
  window.Show();
  // The filter edit takes the focus as soon as the window shows.
  ASSERT_TRUE(window.edFilter->Focused());
  EXPECT_EQ(window.Caption(), Gb(u8"选择公司"));
  EXPECT_EQ(window.lvRows->Columns()->Count(), 2);
  // SubItems()->Get(0) is the second column, the name.
  EXPECT_EQ(window.lvRows->Items()->Item(1)->SubItems()->Get(0), Gb(u8"华南分公司"));

  struct Step {
    AnsiString typed;
    std::vector<AnsiString> codes;
  } steps[] = {
      {"a", {"A10", "B20"}},  // code prefix, and "alpha" inside a name
      {"al", {"A10", "B20"}},
      {"alX", {}},  // no match: an empty list
      {Gb(u8"分公司"), {"02"}},
      {Gb(u8"公司"), {"01", "02"}},
      {"", {"01", "02", "A10", "B20", "C30"}},
  };
  for (const Step& s : steps) {
    TypeFilter(window, s.typed);
    EXPECT_EQ(window.edFilter->GetText(), s.typed);
    EXPECT_EQ(ShownCodes(window), s.codes) << s.typed;
  }
  window.Hide();
}

TEST_F(LookupFixture, RowsStillShownKeepTheirSelectionWhileTheFilterChanges) {
  TLookupWindow window(nullptr);
  // The third argument allows several rows to be chosen.
  window.Setup(Companies(), "", true);
  window.Show();
  window.lvRows->Items()->Item(0)->SetSelected(true);  // 01
  window.lvRows->Items()->Item(2)->SetSelected(true);  // A10
  TypeFilter(window, Gb(u8"公司"));
  EXPECT_EQ(ShownCodes(window), (std::vector<AnsiString>{"01", "02"}));
  EXPECT_TRUE(window.lvRows->Items()->Item(0)->Selected());
  // A10 lost its selection when the filter hid it, while 01 kept its selection because it is still
  // shown.
  EXPECT_EQ(window.lvRows->SelCount(), 1) << "A10 is no longer shown";
  window.Hide();
}

TEST_F(LookupFixture, SinglePickByEnterDoubleClickAndOk) {
  // Enter after moving down from the filter edit: the pre-filled filter narrowed the rows.
  user.Answer([](vcl::TCustomForm& form) {
    auto& window = dynamic_cast<TLookupWindow&>(form);
    EXPECT_EQ(window.edFilter->GetText(), Gb(u8"公司"));
    vcl::SendKey(vcl::VK_DOWN, 0, &form);
    vcl::SendKey(vcl::VK_DOWN, 0, &form);
    EXPECT_TRUE(window.edFilter->Focused()) << "the focus stays in the filter";
    vcl::SendKey(vcl::VK_RETURN, 0, &form);
  });
  Variant answer = ShowLookupWindow(Companies(), Gb(u8"公司"), false);
  ASSERT_TRUE(answer.IsArray());
  // Exactly one row, because the high bound equals the low bound.
  ASSERT_EQ(vcl::VarArrayHighBound(answer, 1) - vcl::VarArrayLowBound(answer, 1), 0);
  const Variant row = answer[vcl::VarArrayLowBound(answer, 1)];
  ASSERT_TRUE(row.IsArray());
  const int low = vcl::VarArrayLowBound(row, 1);
  EXPECT_EQ(vcl::VarArrayHighBound(row, 1) - low, 2) << "every value, the hidden one too";
  EXPECT_EQ(row[low].AsString(), "02");
  EXPECT_EQ(row[low + 1].AsString(), Gb(u8"华南分公司"));
  EXPECT_EQ(row[low + 2].AsString(), "Hidden2");

  user.Answer([](vcl::TCustomForm& form) {
    auto& window = dynamic_cast<TLookupWindow&>(form);
    // Row 3 is B20, and x + 80 lands inside its name column.
    const vcl::TRect r = window.lvRows->Items()->Item(3)->DisplayRect();
    DoubleClickAt(window.lvRows, r.Left + 80, (r.Top + r.Bottom) / 2);
  });
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "", false)),
            (std::vector<AnsiString>{"B20"}));
  // A double click below the rows is no choice.
  user.Answer([](vcl::TCustomForm& form) {
    auto& window = dynamic_cast<TLookupWindow&>(form);
    window.lvRows->Items()->Item(0)->SetSelected(true);
    // The point is near the list's bottom edge, below all five rows.
    DoubleClickAt(window.lvRows, 20, window.lvRows->Height() - 10);
    EXPECT_EQ(form.ModalResult(), vcl::mrNone);
    EXPECT_EQ(window.lvRows->SelCount(), 0) << "the press on empty space cleared the choice";
    vcl::SendKey(vcl::VK_HOME, 0, &form);
    vcl::SendKey(vcl::VK_RETURN, 0, &form);
  });
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "", false)), (std::vector<AnsiString>{"01"}));

  // LookupAction and LookupActionAt build scripted answers for a lookup window from a filter and
  // the rows to choose.
  user.Answer(LookupAction("c", {"C30"}));
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "", false)),
            (std::vector<AnsiString>{"C30"}));
  // The empty filter replaces "zz", and rows 4 then 1 are clicked. A single-choice window keeps
  // only 02, the last clicked.
  user.Answer(LookupActionAt("", {4, 1}));
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "zz", false)),
            (std::vector<AnsiString>{"02"}))
      << "a single-choice window keeps the last row clicked";
  EXPECT_EQ(user.UnansweredCount(), 0);
  // Five lookup windows were opened in this test, and each was answered.
  ASSERT_EQ(user.Shown().size(), 5u);
  EXPECT_EQ(user.Shown()[0].ClassName, "TLookupWindow");
  EXPECT_EQ(user.Shown()[0].Caption, Gb(u8"选择公司"));
}

TEST_F(LookupFixture, MultiplePicksComeInTableOrder) {
  // The answer follows the table's order, not the order in which the rows were picked.
  user.Answer(LookupAction("", {"C30", "01", "A10"}));
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "", true)),
            (std::vector<AnsiString>{"01", "A10", "C30"}));

  // Ctrl+A selects the shown rows only.
  user.Answer([](vcl::TCustomForm& form) {
    auto& window = dynamic_cast<TLookupWindow&>(form);
    TypeFilter(window, Gb(u8"公司"));
    vcl::SendKey('A', vcl::ssCtrl, &form);
    EXPECT_EQ(window.lvRows->SelCount(), 2);
    EXPECT_EQ(window.edFilter->GetText(), Gb(u8"公司")) << "Ctrl+A typed nothing";
    vcl::SendKey(vcl::VK_RETURN, 0, &form);
  });
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "", true)),
            (std::vector<AnsiString>{"01", "02"}));

  // Space toggles the focused row in the list; a Shift click extends the range from the
  // anchor (the row Home chose).
  user.Answer([](vcl::TCustomForm& form) {
    auto& window = dynamic_cast<TLookupWindow&>(form);
    vcl::ClickControl(window.lvRows);  // focus the list (the click lands on row 1 or so)
    window.lvRows->ClearSelection();
    vcl::SendKey(vcl::VK_HOME, 0, &form);   // selects and focuses 01
    vcl::SendKey(vcl::VK_SPACE, 0, &form);  // 01 off
    vcl::SendKey(vcl::VK_DOWN, vcl::ssCtrl, &form);
    vcl::SendKey(vcl::VK_SPACE, 0, &form);  // 02 on
    const vcl::TRect r = window.lvRows->Items()->Item(3)->DisplayRect();
    vcl::ClickControlAt(window.lvRows, r.Left + 4, (r.Top + r.Bottom) / 2, vcl::ssShift);
    vcl::SendKey(vcl::VK_RETURN, 0, &form);
  });
  // The Shift click extends from the anchor 01 through B20 and adds A10 and B20, so the answer
  // holds the first four rows in table order.
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), "", true)),
            (std::vector<AnsiString>{"01", "02", "A10", "B20"}));
  EXPECT_EQ(user.UnansweredCount(), 0);
}

TEST_F(LookupFixture, EscapeCancelAndOkWithoutAChoiceGiveNothing) {
  user.Answer([](vcl::TCustomForm& form) {
    vcl::SendKey(vcl::VK_DOWN, 0, &form);
    vcl::SendKey(vcl::VK_ESCAPE, 0, &form);
  });
  // Escape yields an empty variant, not an empty array.
  EXPECT_TRUE(ShowLookupWindow(Companies(), "", false).IsEmpty());
  user.Answer(LookupAction("", {"01", "02"}, false));
  EXPECT_TRUE(ShowLookupWindow(Companies(), "", true).IsEmpty()) << "Cancel drops the rows";

  // Nothing selected: OK takes the only row shown, and does nothing when there are more.
  user.Answer([](vcl::TCustomForm& form) {
    auto& window = dynamic_cast<TLookupWindow&>(form);
    vcl::ClickControl(window.btnOk);
    // With two rows shown and none chosen, OK leaves the window open.
    EXPECT_EQ(form.ModalResult(), vcl::mrNone) << "two rows, none chosen: the window stays";
    // "a1" leaves only A10 shown, so the second OK takes it without any selection.
    TypeFilter(window, "a1");
    EXPECT_EQ(window.lvRows->SelCount(), 0);
    vcl::ClickControl(window.btnOk);
  });
  EXPECT_EQ(AnswerCodes(ShowLookupWindow(Companies(), Gb(u8"公司"), false)),
            (std::vector<AnsiString>{"A10"}));
  user.Answer([](vcl::TCustomForm& form) {
    vcl::SendKey('A', vcl::ssCtrl, &form);  // no "select all" in a single-choice window
    vcl::SendKey(vcl::VK_RETURN, 0, &form);
  });
  EXPECT_TRUE(ShowLookupWindow(Companies(), "", false).IsEmpty());
  // The Ctrl+A window still had several rows and no choice after Enter. It stayed open, was
  // counted unanswered, and was then cancelled, which also gives an empty answer.
  EXPECT_EQ(user.UnansweredCount(), 1) << "the last window was left open, then cancelled";

  TLookupData empty = Companies();
  // An empty table gives an empty answer too.
  empty.rows.clear();
  user.Answer(LookupAction("", {}));
  EXPECT_TRUE(ShowLookupWindow(empty, "", false).IsEmpty());
}

TEST_F(LookupFixture, PictureShowsColumnsRowsAndButtons) {
  TLookupWindow window(nullptr);
  window.Setup(Companies(), "", true);
  window.Show();
  window.lvRows->Items()->Item(1)->SetSelected(true);
  window.lvRows->Items()->Item(3)->SetSelected(true);
  vcl::TBitmap picture;
  vcl::RenderForm(window, picture);
  // STEWARD_ARTEFACTS is optional. Without it, the picture is written to the working directory.
  const char* dir = std::getenv("STEWARD_ARTEFACTS");
  vcl::RenderToPng(window, (dir ? std::string(dir) + "/" : std::string()) + "lookup-window.png");
  std::set<std::uint32_t> colours;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) colours.insert(picture.Pixel(x, y));
  // More than 8 distinct colours is taken as a sign that text, lines and selections were drawn.
  EXPECT_GT(colours.size(), 8u);
  // The count label reports 5 of 5 rows shown and 2 selected.
  EXPECT_EQ(window.lblCount->Caption(), Gb(u8"显示 5 / 5 笔, 已选 2 笔"));
  // Nothing overlaps: the list lies between the filter and the buttons, all inside the form.
  EXPECT_LE(window.edFilter->BoundsRect().Bottom, window.lvRows->Top());
  EXPECT_LE(window.lvRows->BoundsRect().Bottom, window.btnOk->Top());
  EXPECT_LE(window.lblCount->BoundsRect().Right, window.btnOk->Left());
  EXPECT_LE(window.btnCancel->BoundsRect().Right, window.ClientWidth());
  window.Hide();
}

}  // namespace
}  // namespace suite
