// The host's date picker: a month calendar on a grid, moved by keys, clicks and the month
// buttons; the answer is the chosen day as "YYYYMMDD". Years may be shown counted from the
// founding of the Republic of China (Gregorian year - 1911); the answer stays Gregorian.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"

namespace suite {

using vcl::AnsiString;
using vcl::TDateTime;

// "YYYYMMDD" as a date; false unless it is exactly eight digits naming a real day.
bool ParseYmd(const AnsiString& text, TDateTime& date);
AnsiString FormatYmd(TDateTime date);

// The modal form. Keys go to the calendar: Left and Right move a day, Up and Down a week,
// Page Up and Page Down a month (Ctrl: a year), Home and End to the month's first and last
// day; Enter is OK and Escape Cancel. A click on a day chooses it (days of the neighbouring
// months included), a double click chooses it and is OK.
class TDatePicker : public vcl::TForm {
  VCL_DECLARE_COMPONENT(TDatePicker)
 public:
  explicit TDatePicker(vcl::TComponent* owner);

  // The day chosen at the start and how years are shown.
  void Setup(TDateTime start, bool rocYears);

  vcl::TSpeedButton* btnPrior;
  vcl::TLabel* lblMonth;
  vcl::TSpeedButton* btnNext;
  vcl::TDrawGrid* grdDays;
  vcl::TEdit* edDate;
  vcl::TButton* btnOk;
  vcl::TButton* btnCancel;

  TDateTime Chosen() const { return chosen_; }
  // Chooses a day (kept within the years 1 to 9999) and shows its month.
  void SetChosen(TDateTime date);
  // The day shown in a cell of the day rows (row 1 to 6), days of the neighbouring months
  // included.
  TDateTime CellDate(int col, int row) const;
  // The cell showing `date`; false when it lies outside the month shown.
  bool CellOf(TDateTime date, int& col, int& row) const;
  // After the form closed with OK: the chosen day as "YYYYMMDD"; else "".
  AnsiString Answer() const;

  void KeyDown(std::uint16_t& key, vcl::TShiftState shift) override;

 private:
  void ShowChosen();
  AnsiString YearText(int year) const;
  void btnPriorClick(vcl::TObject* sender);
  void btnNextClick(vcl::TObject* sender);
  void grdDaysDrawCell(vcl::TObject* sender, int col, int row, const vcl::TRect& rect,
                       vcl::TGridDrawState state);
  void grdDaysSelectCell(vcl::TObject* sender, int col, int row, bool& canSelect);
  void grdDaysMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift,
                        int x, int y);
  void grdDaysDblClick(vcl::TObject* sender);

  TDateTime chosen_ = 0;
  TDateTime firstCell_ = 0;  // the day in row 1, column 0
  bool rocYears_ = false;
  bool syncing_ = false;     // the program moves the grid's current cell
  bool pressOnDay_ = false;  // the last button press on the grid hit a day
};

// Shows the picker modally over the active form, starting at `yyyymmdd` when that is a real
// day, else today; returns the chosen day as "YYYYMMDD", or "" when cancelled.
AnsiString ShowDatePicker(const AnsiString& yyyymmdd, bool rocYears);

// A key as a person presses it.
struct TDateKey {
  std::uint16_t key = 0;
  vcl::TShiftState shift = 0;
};

// A scripted user's answer to a date picker, given as a person gives it. By keys: the keys
// are pressed on the calendar, then OK or Cancel is clicked. By date: the month buttons are
// clicked until the day's month shows, the day is clicked, then OK or Cancel; an invalid
// date clicks no day.
vcl::TScriptedUser::Action DateKeysAction(const std::vector<TDateKey>& keys, bool ok = true);
vcl::TScriptedUser::Action DatePickAction(const AnsiString& yyyymmdd, bool ok = true);

}  // namespace suite
