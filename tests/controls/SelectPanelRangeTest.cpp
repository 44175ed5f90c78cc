// The range check when the focus leaves a selection panel: begin and final are exchanged when
// begin comes after final by the panel's value type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestKit.h"
#include "controls/SelectPnl.h"
#include "platform/rtl/Strings.h"

using namespace vcl;
using kv::TSelectPanel;

namespace {

// One leaving case: value type, the texts set into both edits, the texts expected after the focus
// has left, and the settings that differ from the defaults.
struct RangeCase {
  const char* name;
  kv::TValueType type;
  const char* begin;
  const char* final;
  const char* expectBegin;
  const char* expectFinal;
  // By default no date type is given, so dates without one are compared as text.
  kv::TDateType dateType = kv::dt_NoneCare;
  const char* dateSign = "/";
  const char* mask = "";
  // When true, an edit whose text equals `discard` leaves both texts as they are.
  bool useDiscard = false;
  const char* discard = "";
  // When false, a date range is left as set, even in the wrong order.
  bool autoChangeDateSite = true;
};

// Parameterized fixture: one panel in its default range style, plus an edit outside it that takes
// the focus away.
class SelectPanelRange : public ::testing::TestWithParam<RangeCase> {
 protected:
  SelectPanelRange() {
    form.SetBounds(0, 0, 640, 400);
    // Owned by the form, like the outside edit created below.
    panel = new TSelectPanel(&form);
    panel->SetName("sp04");
    panel->SetParent(&form);
    outside = new TEdit(&form);
    outside->SetName("edOutside");
    outside->SetParent(&form);
    outside->SetBounds(400, 10, 100, 21);
    // Shown in the constructor, so the focus moves in Leave and in the plain tests have a visible
    // form to work in.
    form.Show();
  }

  // Types nothing: sets both texts, enters the final edit and leaves the panel.
  void Leave(const RangeCase& c) {
    panel->SetValueType(c.type);
    panel->SetDateType(c.dateType);
    panel->SetDateSign(c.dateSign);
    panel->SetEditMask(c.mask);
    panel->SetUseDiscard(c.useDiscard);
    panel->SetDiscard(c.discard);
    panel->SetAutoChangeDateSite(c.autoChangeDateSite);
    panel->edBegin()->SetText(c.begin);
    panel->edFinal()->SetText(c.final);
    // The final edit gets the focus first, so the move to the outside edit is a real exit from the
    // panel.
    panel->edFinal()->SetFocus();
    outside->SetFocus();
  }

  controltest::FakeGlyphs glyphs;
  controltest::LookupForm form{nullptr};
  TSelectPanel* panel = nullptr;
  TEdit* outside = nullptr;
};

// Leaving the panel compares begin with final by the value type and exchanges them when begin
// comes later. E.g. NumberNotTextOrder keeps "9" then "10" as numbers, and
// NumberUnreadableFinalCountsZero swaps "5" and "x", since "x" counts 0.
TEST_P(SelectPanelRange, LeavingThePanelPutsTheRangeInOrder) {
  const RangeCase& c = GetParam();
  std::vector<std::pair<std::string, std::string>> atExit;
  // Records both texts at the moment the panel raises OnExit, with the panel as the sender.
  panel->OnExit = TNotifyEvent::Lambda([&](TObject* sender) {
    EXPECT_EQ(sender, panel);
    atExit.emplace_back(panel->edBegin()->GetText(), panel->edFinal()->GetText());
  });
  Leave(c);
  // Both texts may also change form: trimmed, masked or, for floats, rewritten the short way, e.g.
  // "10.50" becomes "10.5".
  EXPECT_EQ(panel->edBegin()->GetText(), c.expectBegin);
  EXPECT_EQ(panel->edFinal()->GetText(), c.expectFinal);
  // A single entry also proves that OnExit runs once per exit.
  ASSERT_EQ(atExit.size(), 1u) << "OnExit runs once, after the check";
  // The recorded texts are already in order, so the check runs before OnExit.
  EXPECT_EQ(atExit[0].first, c.expectBegin);
  EXPECT_EQ(atExit[0].second, c.expectFinal);
}

// clang-format off
const RangeCase kRangeCases[] = {
    // Texts compare byte by byte.
    {"StringLaterBeginIsSwapped", kv::vt_String, "B02", "A01", "A01", "B02"},
    {"StringInOrderStays", kv::vt_String, "A01", "B02", "A01", "B02"},
    {"StringLowerCaseIsGreater", kv::vt_String, "a", "B", "B", "a"},
    {"StringBlanksAreTrimmedFirst", kv::vt_String, "  B ", " A", "A", "B"},
    {"TimeComparesAsText", kv::vt_Time, "12:30", "09:15", "09:15", "12:30"},
    {"EmptyBeginStays", kv::vt_String, "", "A", "", "A"},
    {"EmptyFinalStays", kv::vt_Number, "7", "", "7", ""},
    {"BlankFinalCountsEmpty", kv::vt_String, "B", "   ", "B", ""},
    {"DiscardTextSuppressesTheSwap", kv::vt_String, "Z", "*", "Z", "*", kv::dt_NoneCare, "/", "",
     true, "*"},
    {"DiscardBeginSuppressesTheSwap", kv::vt_String, "*", "A", "*", "A", kv::dt_NoneCare, "/", "",
     true, "*"},
    {"DiscardUnusedSwaps", kv::vt_String, "Z", "*", "*", "Z", kv::dt_NoneCare, "/", "", false,
     "*"},
    {"EmptyMaskTextIsNoValue", kv::vt_String, "", "2005/01/01", "    /  /  ", "2005/01/01",
     kv::dt_NoneCare, "/", "9999/99/99;1;_"},
    {"MaskedTextsSwap", kv::vt_String, "20050301", "20050201", "2005/02/01", "2005/03/01",
     kv::dt_NoneCare, "/", "9999/99/99;1;_"},
    {"BangMaskKeepsBlanks", kv::vt_String, " B", "A", " B    ", "A     ", kv::dt_NoneCare, "/",
     "!cccccc;1;_"},
    {"OtherMaskTrims", kv::vt_String, " B", "A", "A     ", "B     ", kv::dt_NoneCare,
     "/", "cccccc;1;_"},
    // Numbers: text that is no integer counts 0.
    {"NumberLaterBeginIsSwapped", kv::vt_Number, "10", "9", "9", "10"},
    {"NumberNotTextOrder", kv::vt_Number, "9", "10", "9", "10"},
    {"NumberUnreadableBeginCountsZero", kv::vt_Number, "x", "5", "x", "5"},
    {"NumberUnreadableFinalCountsZero", kv::vt_Number, "5", "x", "x", "5"},
    {"NumberNegative", kv::vt_Number, "-3", "-12", "-12", "-3"},
    // Floats are compared by value and written the short way.
    {"FloatLaterBeginIsSwapped", kv::vt_Float, "10.50", "9.5", "9.5", "10.5"},
    {"FloatReformedInOrder", kv::vt_Float, "007.50", "8", "7.5", "8"},
    {"FloatFractionOnly", kv::vt_Float, ".5", "0.25", "0.25", "0.5"},
    {"FloatUnreadableCountsZero", kv::vt_Float, "abc", "1.5", "abc", "1.5"},
    {"OtherMaskNeverSwaps", kv::vt_OtherMask, "B", "A", "B", "A"},
    // Dates by date type; the texts are exchanged as they are.
    {"DateMonthOnlyIsTheFirstDay", kv::vt_Date, "2005/03/01", "2005/02", "2005/02",
     "2005/03/01", kv::dt_YYYYMMDD},
    {"DateMonthOnlyInOrder", kv::vt_Date, "2005/02", "2005/02/01", "2005/02", "2005/02/01",
     kv::dt_YYYYMMDD},
    {"DateInvalidCountsZero", kv::vt_Date, "2005/01/01", "2005/13/01", "2005/13/01",
     "2005/01/01", kv::dt_YYYYMMDD},
    {"DateNotTextOrder", kv::vt_Date, "2005/9/01", "2005/10/01", "2005/9/01", "2005/10/01",
     kv::dt_YYYYMMDD},
    {"DateRepublicYears", kv::vt_Date, "94/01/03", "94/01/02", "94/01/02", "94/01/03",
     kv::dt_YYMMDD},
    // 93 + 1911 = 2004, a leap year: 29 February exists and is later.
    {"DateRepublicLeapDay", kv::vt_Date, "93/02/29", "93/02/28", "93/02/28", "93/02/29",
     kv::dt_YYMMDD},
    {"DateThreeDigitRepublicYears", kv::vt_Date, "100/01/01", "99/12/31", "99/12/31",
     "100/01/01", kv::dt_YYYMMDD},
    {"DateMonthFirst", kv::vt_Date, "03/2005", "02/15/2005", "02/15/2005", "03/2005",
     kv::dt_MMDDYYYY},
    {"DateDayFirst", kv::vt_Date, "03/2005", "15/02/2005", "15/02/2005", "03/2005",
     kv::dt_DDMMYYYY},
    {"DateOtherSign", kv::vt_Date, "2005-03-01", "2005-02-01", "2005-02-01", "2005-03-01",
     kv::dt_YYYYMMDD, "-"},
    {"DateTooManySignsCountsZero", kv::vt_Date, "2005/01/01", "2005/01/01/01", "2005/01/01/01",
     "2005/01/01", kv::dt_YYYYMMDD},
    {"DateOfNoTypeComparesAsText", kv::vt_Date, "2005/9/01", "2005/10/01", "2005/10/01",
     "2005/9/01"},
    {"DateWithoutAutoChangeStays", kv::vt_Date, "2005/03/01", "2005/02/01", "2005/03/01",
     "2005/02/01", kv::dt_YYYYMMDD, "/", "", false, "", false},
    {"DateDiscard", kv::vt_Date, "2005/03/01", "*", "2005/03/01", "*", kv::dt_YYYYMMDD, "/", "",
     true, "*"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rules, SelectPanelRange, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                           // The case name becomes the test's name, so each name must be unique
                           // and a valid identifier.
                           return std::string(info.param.name);
                         });

// Moving the focus between the panel's own edits is no exit: no check, no OnExit. Only leaving for
// the outside edit exchanges "B" and "A".
TEST_F(SelectPanelRange, NoCheckWhileTheFocusStaysInside) {
  int exits = 0;
  panel->OnExit = TNotifyEvent::Lambda([&](TObject*) { ++exits; });
  panel->edBegin()->SetText("B");
  panel->edFinal()->SetText("A");
  panel->edBegin()->SetFocus();
  panel->edFinal()->SetFocus();
  // Still "B": moving between the two edits did not trigger the check.
  EXPECT_EQ(panel->edBegin()->GetText(), "B");
  EXPECT_EQ(exits, 0);
  outside->SetFocus();
  EXPECT_EQ(panel->edBegin()->GetText(), "A");
  // One exit, raised by the move to the outside edit.
  EXPECT_EQ(exits, 1);
}

// The exchange happens before OnExit. A handler that puts the focus back into the panel keeps it
// there, and the texts stay exchanged.
TEST_F(SelectPanelRange, AnExitHandlerMayMoveTheFocusBack) {
  panel->OnExit = TNotifyEvent::Lambda([&](TObject*) { panel->edBegin()->SetFocus(); });
  panel->edBegin()->SetText("9");
  panel->edFinal()->SetText("1");
  panel->edBegin()->SetFocus();
  outside->SetFocus();
  // The focus stays where the handler put it and does not go back to the outside edit.
  EXPECT_TRUE(panel->edBegin()->Focused());
  EXPECT_EQ(panel->edBegin()->GetText(), "1");
  EXPECT_EQ(panel->edFinal()->GetText(), "9");
}

}  // namespace
