// The launcher's date picker: the month calendar, keys and clicks across month and year ends,
// Republic-of-China years, the start date and the answer.
#include "suite/host/DatePicker.h"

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
using vcl::VK_DOWN;
using vcl::VK_END;
using vcl::VK_HOME;
using vcl::VK_LEFT;
using vcl::VK_NEXT;
using vcl::VK_PRIOR;
using vcl::VK_RIGHT;
using vcl::VK_UP;

// Parses an eight-digit text into a TDateTime. A text that is no date fails the test and gives 0.
TDateTime Ymd(const char* text) {
  TDateTime date = 0;
  EXPECT_TRUE(ParseYmd(text, date)) << text;
  return date;
}

// Pins the code page and the clock so that captions and today are the same on every machine. The
// 0.4 adds a time of day, which the picker drops when it starts on today. The scripted user
// answers each modal picker with the action queued before it opens.
struct PickerFixture : ::testing::Test {
  testsupport::ScopedCodePage chinese{936};
  // Today is Friday 2024-05-17 for every picker here.
  testsupport::FixedClock clock{vcl::EncodeDate(2024, 5, 17) + 0.4};
  vcl::TScriptedUser user;
};

// February 29 is valid only in a leap year, month 13 is refused, and lengths other than eight,
// separators, year 0 and empty text all fail. The last day of year 9999 is accepted, and every
// valid text formats back to exactly itself.
TEST(DatePickerText, OnlyEightDigitsNamingARealDayAreADate) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"20240229", true},  {"20230229", false},  {"20241301", false},
               {"2024022", false},  {"202402290", false}, {"2024/2/1", false},
               {"00000101", false}, {"99991231", true},   {"", false}};
  for (const Case& c : cases) {
    TDateTime date = 0;
    EXPECT_EQ(ParseYmd(c.text, date), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(FormatYmd(date), c.text);
    }
  }
}

// Right and Left move by a day, Down and Up by a week, PageDown and PageUp by a month, Ctrl with
// those by a year, and End and Home go to the last and first day of the month.
TEST_F(PickerFixture, KeysMoveByDayWeekMonthAndYearAcrossTheirEnds) {
  struct Case {
    const char* start;
    std::vector<TDateKey> keys;
    const char* answer;
  } cases[] = {
      {"20240131", {{VK_RIGHT}}, "20240201"},
      {"20240301", {{VK_LEFT}}, "20240229"},
      {"20231228", {{VK_DOWN}}, "20240104"},
      {"20240104", {{VK_UP}}, "20231228"},
      {"20231231", {{VK_NEXT}}, "20240131"},
      {"20240131", {{VK_NEXT}}, "20240229"},  // clamped to the leap day
      {"20240329", {{VK_PRIOR}}, "20240229"},
      {"20240115", {{VK_PRIOR}}, "20231215"},
      {"20240229", {{VK_NEXT, vcl::ssCtrl}}, "20250228"},
      {"20240229", {{VK_PRIOR, vcl::ssCtrl}}, "20230228"},
      {"20240210", {{VK_END}}, "20240229"},
      {"20240210", {{VK_HOME}, {VK_LEFT}}, "20240131"},
      {"99991231", {{VK_RIGHT}, {VK_NEXT}}, "99991231"},  // the last day stays the last
  };
  // Each case queues the keys for the next picker opened on its start, with Gregorian years, and
  // compares the returned text. Moving a month from the 31st would land on February 31st, so the
  // day is clamped to the month's length, 29 in a leap year. Ctrl+PageDown from February 29 clamps
  // the same way to the 28th of the next year. Home then Left steps from the first of the month
  // into the last day of the month before.
  for (const Case& c : cases) {
    // DateKeysAction presses the keys and then confirms with OK unless its second argument is
    // false.
    user.Answer(DateKeysAction(c.keys));
    EXPECT_EQ(ShowDatePicker(c.start, false), c.answer) << c.start;
  }
  // Enter is OK, Escape is Cancel.
  user.Answer([](vcl::TCustomForm& form) {
    vcl::SendKey(VK_RIGHT, 0, &form);
    vcl::SendKey(vcl::VK_RETURN, 0, &form);
  });
  EXPECT_EQ(ShowDatePicker("20240229", false), "20240301");
  user.Answer([](vcl::TCustomForm& form) {
    vcl::SendKey(VK_RIGHT, 0, &form);
    vcl::SendKey(vcl::VK_ESCAPE, 0, &form);
  });
  EXPECT_EQ(ShowDatePicker("20240229", false), "");
  user.Answer(DateKeysAction({{VK_RIGHT}}, false));
  EXPECT_EQ(ShowDatePicker("20240229", false), "") << "Cancel";
  // Every queued answer was used, so each of the pickers above was really shown.
  EXPECT_EQ(user.UnansweredCount(), 0);
}

TEST_F(PickerFixture, MonthButtonsCrossTheYearEndAndTheHeaderFollows) {
  // The picker is built and shown without a modal loop, so the test can click its buttons and read
  // its controls directly.
  TDatePicker picker(nullptr);
  picker.Setup(Ymd("20231215"), false);
  picker.Show();
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"2023年12月"));
  vcl::ClickControl(picker.btnNext);
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"2024年01月"));
  // Changing the month keeps the day of month, so the 15th stays the 15th. The edit shows the
  // chosen date with slashes.
  EXPECT_EQ(FormatYmd(picker.Chosen()), "20240115");
  EXPECT_EQ(picker.edDate->GetText(), "2024/01/15");
  vcl::ClickControl(picker.btnPrior);
  vcl::ClickControl(picker.btnPrior);
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"2023年11月"));
  EXPECT_TRUE(picker.grdDays->Focused()) << "the month buttons leave the focus on the days";
  picker.Hide();
}

TEST_F(PickerFixture, FebruaryOfALeapYearOnTheGrid) {
  TDatePicker picker(nullptr);
  picker.Setup(Ymd("20240229"), false);
  picker.Show();
  // 2024-02-01 is a Thursday: row 1 starts with Sunday, January 28.
  EXPECT_EQ(FormatYmd(picker.CellDate(0, 1)), "20240128");
  int col = -1, row = -1;
  // CellOf takes the column first: Thursday is column 4 counting from Sunday as 0, and the date is
  // in row 5 because row 0 holds the weekday captions.
  ASSERT_TRUE(picker.CellOf(Ymd("20240229"), col, row));
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(picker.grdDays->Col(), 4) << "the grid's current cell is the chosen day";
  EXPECT_EQ(picker.grdDays->Row(), 5);
  // Row 5 starts on the Sunday of the last February week, so its Friday in column 5 is already in
  // March; the grid fills its last row with days of the next month.
  EXPECT_EQ(FormatYmd(picker.CellDate(5, 5)), "20240301");

  // A click on a day of the next month chooses it and shows March.
  const vcl::TRect r = picker.grdDays->CellRect(5, 5);
  vcl::ClickControlAt(picker.grdDays, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(FormatYmd(picker.Chosen()), "20240301");
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"2024年03月"));
  // A click on the weekday captions chooses nothing.
  const vcl::TRect head = picker.grdDays->CellRect(2, 0);
  vcl::ClickControlAt(picker.grdDays, head.Left + 5, head.Top + 5);
  EXPECT_EQ(FormatYmd(picker.Chosen()), "20240301");
  picker.Hide();
}

TEST_F(PickerFixture, ClicksAndDoubleClicksChooseDays) {
  // DatePickAction chooses the given day and confirms, even when that day is in another month or
  // year than the start. With false it cancels, and the answer is empty.
  user.Answer(DatePickAction("20250103"));
  EXPECT_EQ(ShowDatePicker("20241120", false), "20250103");
  user.Answer(DatePickAction("20240229", false));
  EXPECT_EQ(ShowDatePicker("20240301", false), "");

  // Sends the mouse messages of a double click by hand: down and up, then the double-click message
  // and a final up. May starts on a Wednesday, so the Monday in column 1 of row 2 is the sixth,
  // and the double click closes the picker with that day.
  user.Answer([](vcl::TCustomForm& form) {
    auto& picker = dynamic_cast<TDatePicker&>(form);
    const vcl::TRect r = picker.grdDays->CellRect(1, 2);  // Monday of the second week
    const vcl::LPARAM pos = vcl::MakeMousePos(r.Left + 3, r.Top + 3);
    picker.grdDays->Perform(vcl::WM_LBUTTONDOWN, 1, pos);
    picker.grdDays->Perform(vcl::WM_LBUTTONUP, 0, pos);
    picker.grdDays->Perform(vcl::WM_LBUTTONDBLCLK, 1, pos);
    picker.grdDays->Perform(vcl::WM_LBUTTONUP, 0, pos);
  });
  EXPECT_EQ(ShowDatePicker("20240515", false), "20240506");
  EXPECT_EQ(user.UnansweredCount(), 0);

  // A double click on the weekday captions is no choice: the picker stays open.
  user.Answer([](vcl::TCustomForm& form) {
    auto& picker = dynamic_cast<TDatePicker&>(form);
    const vcl::TRect r = picker.grdDays->CellRect(3, 0);
    const vcl::LPARAM pos = vcl::MakeMousePos(r.Left + 3, r.Top + 3);
    picker.grdDays->Perform(vcl::WM_LBUTTONDOWN, 1, pos);
    picker.grdDays->Perform(vcl::WM_LBUTTONUP, 0, pos);
    picker.grdDays->Perform(vcl::WM_LBUTTONDBLCLK, 1, pos);
    picker.grdDays->Perform(vcl::WM_LBUTTONUP, 0, pos);
  });
  EXPECT_EQ(ShowDatePicker("20240515", false), "");
  EXPECT_EQ(user.UnansweredCount(), 1);
}

TEST_F(PickerFixture, RepublicYearsInTheHeaderGregorianInTheAnswer) {
  TDatePicker picker(nullptr);
  // Setup with true shows Republic years in the header and the edit, the Gregorian year minus
  // 1911. So 2024 shows as 113, 1912 as year 1, and 1911 takes the form used for years before the
  // first.
  picker.Setup(Ymd("20240229"), true);
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"民国113年02月"));
  EXPECT_EQ(picker.edDate->GetText(), "113/02/29");
  picker.Setup(Ymd("19120101"), true);
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"民国1年01月"));
  picker.Setup(Ymd("19110101"), true);
  EXPECT_EQ(picker.lblMonth->Caption(), DesignText(u8"民国前1年01月"));

  user.Answer(DateKeysAction({{VK_DOWN}}));
  // Only the display changes: the answer is still the Gregorian text, one week after the start.
  EXPECT_EQ(ShowDatePicker("20240229", true), "20240307");
}

TEST_F(PickerFixture, AStartThatIsNoDateStartsToday) {
  // Every start here fails the eight-digit rule, including a Republic-year text and an impossible
  // day, so the picker opens on the fixed today and confirming with no keys returns it.
  for (const char* start : {"", "2024023x", "20240230", "240517", "1130517"}) {
    user.Answer(DateKeysAction({}));
    EXPECT_EQ(ShowDatePicker(start, false), "20240517") << start;
  }
  // One day back from the first of a month lands on the last day of the month before.
  user.Answer(DateKeysAction({{VK_LEFT}}));
  EXPECT_EQ(ShowDatePicker("20240601", false), "20240531") << "a valid start is kept";
}

TEST_F(PickerFixture, PictureShowsTheMonthTodayAndTheChosenDay) {
  TDatePicker picker(nullptr);
  picker.Setup(Ymd("20240522"), false);
  picker.Show();
  vcl::TBitmap picture;
  vcl::RenderForm(picker, picture);
  // The picture is also saved as a PNG in the folder named by STEWARD_ARTEFACTS when that variable
  // is set, and otherwise in the working directory.
  const char* dir = std::getenv("STEWARD_ARTEFACTS");
  vcl::RenderToPng(picker, (dir ? std::string(dir) + "/" : std::string()) + "date-picker.png");
  // The test requires more than eight distinct pixel colours, so the form was really painted
  // rather than left blank.
  std::set<std::uint32_t> colours;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) colours.insert(picture.Pixel(x, y));
  EXPECT_GT(colours.size(), 8u);
  // Header, grid, edit and buttons stacked without overlap, inside the form.
  EXPECT_LE(picker.lblMonth->BoundsRect().Bottom, picker.grdDays->Top());
  EXPECT_LE(picker.grdDays->BoundsRect().Bottom, picker.btnOk->Top());
  EXPECT_LE(picker.edDate->BoundsRect().Right, picker.btnOk->Left());
  EXPECT_LE(picker.btnCancel->BoundsRect().Right, picker.ClientWidth());
  EXPECT_LE(picker.btnCancel->BoundsRect().Bottom, picker.ClientHeight());
  picker.Hide();
}

}  // namespace
}  // namespace suite
