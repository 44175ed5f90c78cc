/*
 * A modal calendar dialog for choosing one day, optionally with Republic of China year numbers,
 * plus helpers reading and writing days as eight-digit yyyymmdd text. All state hangs on chosen_:
 * month buttons, mouse presses and keys compute a new day and pass it to SetChosen, which clamps
 * it, recomputes firstCell_, the top-left day cell, and calls ShowChosen to refresh caption, edit
 * and grid. The grid's current cell follows chosen_ through syncing_. ShowDatePicker runs the
 * dialog and returns Answer's text; the two Action builders drive an open picker as a user would.
 */
#include "suite/host/DatePicker.h"

#include <cmath>
#include <memory>

#include "platform/gfx/Painter.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/Input.h"

namespace suite {

using vcl::DesignText;

VCL_IMPLEMENT_COMPONENT(TDatePicker, vcl::TForm)

void TDatePicker::Publish(vcl::TPublisher&) {}

namespace {

// Six day rows fit any month: at most six leading days plus 31 fill 37 of the 42 cells.
constexpr int kCellWidth = 34, kCellHeight = 22, kDayRows = 6;
constexpr int kMargin = 8, kHeaderHeight = 24, kButtonWidth = 75, kButtonHeight = 25;

// The range EncodeDate accepts; SetChosen and AddMonths keep every day within it.
TDateTime FirstDay() {
  return vcl::EncodeDate(1, 1, 1);
}
TDateTime LastDay() {
  return vcl::EncodeDate(9999, 12, 31);
}

// Drops the fractional part so days compare as whole numbers.
TDateTime DayOnly(TDateTime date) {
  return std::floor(date);
}

// Moves `date` by whole months, the day clamped to the new month's length, within the years
// 1 to 9999.
TDateTime AddMonths(TDateTime date, int months) {
  int y = 0, m = 0, d = 0;
  vcl::DecodeDate(date, y, m, d);
  // Months are counted from year 0: 2024-01-31 minus one gives 24287, December 2023, day 31; plus
  // one gives 24289, February 2024, with day 31 clamped to 29.
  const int index = y * 12 + (m - 1) + months;
  // Anything before January of year 1 or after December 9999 stops at that end of the range.
  if (index < 12) return FirstDay();
  if (index > 9999 * 12 + 11) return LastDay();
  const int year = index / 12, month = index % 12 + 1;
  return vcl::EncodeDate(year, month, std::min(d, vcl::DaysInAMonth(year, month)));
}

}  // namespace

bool ParseYmd(const AnsiString& text, TDateTime& date) {
  // Example: "20230229" fails in TryEncodeDate, "2024029" fails on length, and any non-digit fails
  // below.
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)),
            d = std::stoi(text.substr(6, 2));
  // stoi cannot fail here since all eight characters are digits; year 0 is refused because the
  // picker's range starts at year 1.
  return y >= 1 && vcl::TryEncodeDate(y, m, d, date);
}

AnsiString FormatYmd(TDateTime date) {
  return vcl::FormatDateTime("yyyymmdd", date);
}

TDatePicker::TDatePicker(vcl::TComponent* owner) : vcl::TForm(owner) {
  SetName("frmDatePicker");
  SetCaption(DesignText(u8"选择日期"));
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetKeyPreview(true);
  Font()->SetName(DesignText(u8"宋体"));
  Font()->SetHeight(-12);
  Font()->SetCharset(vcl::GB2312_CHARSET);

  // Seven cells, each with one pixel of grid line, plus 3: 7*35+3 = 248 wide and 7*23+3 = 164
  // high, making the form 264 wide.
  const int gridWidth = 7 * (kCellWidth + 1) + 3;
  const int gridHeight = (kDayRows + 1) * (kCellHeight + 1) + 3;
  const int width = gridWidth + 2 * kMargin;

  btnPrior = new vcl::TSpeedButton(this);
  btnPrior->SetName("btnPrior");
  btnPrior->SetParent(this);
  btnPrior->SetCaption("<");
  btnPrior->SetBounds(kMargin, kMargin, kHeaderHeight, kHeaderHeight);
  btnPrior->SetHint(DesignText(u8"上个月 (PgUp)"));

  btnNext = new vcl::TSpeedButton(this);
  btnNext->SetName("btnNext");
  btnNext->SetParent(this);
  btnNext->SetCaption(">");
  // The next button sits flush with the right margin, and the month label fills the gap between
  // the two buttons.
  btnNext->SetBounds(width - kMargin - kHeaderHeight, kMargin, kHeaderHeight, kHeaderHeight);
  btnNext->SetHint(DesignText(u8"下个月 (PgDn)"));

  lblMonth = new vcl::TLabel(this);
  lblMonth->SetName("lblMonth");
  lblMonth->SetParent(this);
  lblMonth->SetAutoSize(false);
  lblMonth->SetAlignment(vcl::TAlignment::taCenter);
  lblMonth->SetLayout(vcl::TTextLayout::tlCenter);
  lblMonth->Font()->SetStyle(vcl::fsBold);
  lblMonth->SetBounds(kMargin + kHeaderHeight, kMargin, width - 2 * (kMargin + kHeaderHeight),
                      kHeaderHeight);

  grdDays = new vcl::TDrawGrid(this);
  grdDays->SetName("grdDays");
  grdDays->SetParent(this);
  grdDays->SetColCount(7);
  grdDays->SetRowCount(kDayRows + 1);
  grdDays->SetFixedCols(0);
  grdDays->SetFixedRows(1);
  grdDays->SetDefaultColWidth(kCellWidth);
  grdDays->SetDefaultRowHeight(kCellHeight);
  grdDays->SetScrollBars(vcl::TScrollStyle::ssNone);
  grdDays->SetOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine |
                      vcl::goHorzLine);
  grdDays->SetTabStop(true);
  const int gridTop = kMargin + kHeaderHeight + 6;
  grdDays->SetBounds(kMargin, gridTop, gridWidth, gridHeight);

  edDate = new vcl::TEdit(this);
  edDate->SetName("edDate");
  edDate->SetParent(this);
  edDate->SetReadOnly(true);
  edDate->SetTabStop(false);
  const int bottomTop = gridTop + gridHeight + 8;
  // The edit takes the width left of both buttons and their 6-pixel gaps: 264-16-162 = 86.
  edDate->SetBounds(kMargin, bottomTop + 2, width - 2 * kMargin - 2 * (kButtonWidth + 6), 21);

  btnOk = new vcl::TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetCaption(DesignText(u8"确定"));
  btnOk->SetDefault(true);
  btnOk->SetModalResult(vcl::mrOk);
  btnOk->SetTabStop(true);
  btnOk->SetBounds(width - kMargin - 2 * kButtonWidth - 6, bottomTop, kButtonWidth, kButtonHeight);

  btnCancel = new vcl::TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(DesignText(u8"取消"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);
  btnCancel->SetTabStop(true);
  btnCancel->SetBounds(width - kMargin - kButtonWidth, bottomTop, kButtonWidth, kButtonHeight);

  SetBounds(Left(), Top(), width, bottomTop + kButtonHeight + kMargin);

  btnPrior->OnClick = vcl::MethodOf<&TDatePicker::btnPriorClick>(this);
  btnNext->OnClick = vcl::MethodOf<&TDatePicker::btnNextClick>(this);
  grdDays->OnDrawCell = vcl::MethodOf<&TDatePicker::grdDaysDrawCell>(this);
  grdDays->OnSelectCell = vcl::MethodOf<&TDatePicker::grdDaysSelectCell>(this);
  grdDays->OnMouseDown = vcl::MethodOf<&TDatePicker::grdDaysMouseDown>(this);
  grdDays->OnDblClick = vcl::MethodOf<&TDatePicker::grdDaysDblClick>(this);

  SetActiveControl(grdDays);
  // Starts on today so the grid and texts are valid before Setup is called.
  SetChosen(vcl::Date());
  DoCreate();
}

void TDatePicker::Setup(TDateTime start, bool rocYears) {
  // rocYears_ is set first because the refresh inside SetChosen already formats the years.
  rocYears_ = rocYears;
  SetChosen(start);
  ShowChosen();
}

void TDatePicker::SetChosen(TDateTime date) {
  // A time of day is dropped, and a day outside years 1 to 9999 moves to the nearest end.
  chosen_ = std::clamp(DayOnly(date), FirstDay(), LastDay());
  int y = 0, m = 0, d = 0;
  vcl::DecodeDate(chosen_, y, m, d);
  // With DayOfWeek counting Sunday as 1, a month starting on a Wednesday (4) gets firstCell_ three
  // days before its first.
  const TDateTime first = vcl::EncodeDate(y, m, 1);
  // Row 1 starts with the Sunday on or before the first of the month.
  firstCell_ = first - (vcl::DayOfWeek(first) - 1);
  ShowChosen();
}

TDateTime TDatePicker::CellDate(int col, int row) const {
  // Row 0 is the weekday header, so row 1, column 0 is firstCell_ itself and row 6, column 6 is
  // firstCell_ + 41.
  return firstCell_ + (row - 1) * 7 + col;
}

bool TDatePicker::CellOf(TDateTime date, int& col, int& row) const {
  const int offset = static_cast<int>(DayOnly(date) - firstCell_);
  // Days outside the 42 shown cells have no cell; the chosen day always has one, since its month
  // starts within the first seven.
  if (offset < 0 || offset >= 7 * kDayRows) return false;
  col = offset % 7;
  row = offset / 7 + 1;
  return true;
}

AnsiString TDatePicker::YearText(int year) const {
  if (!rocYears_) return vcl::Format(DesignText(u8"%d年"), {year});
  // 1912 is year 1; 1911 gives 0 and 1900 gives -11, shown as 1 and 12 years before.
  const int roc = year - 1911;
  return roc >= 1 ? vcl::Format(DesignText(u8"民国%d年"), {roc})
                  : vcl::Format(DesignText(u8"民国前%d年"), {1 - roc});
}

void TDatePicker::ShowChosen() {
  int y = 0, m = 0, d = 0;
  vcl::DecodeDate(chosen_, y, m, d);
  lblMonth->SetCaption(YearText(y) + vcl::Format(DesignText(u8"%.2d月"), {m}));
  // ROC dates print with a three-digit year: 2024-05-07 shows as 113/05/07.
  edDate->SetText(rocYears_ ? vcl::Format("%.3d/%.2d/%.2d", {y - 1911, m, d})
                            : vcl::FormatDateTime("yyyy/mm/dd", chosen_));
  int col = 0, row = 0;
  if (CellOf(chosen_, col, row)) {
    // FocusCell moves the grid's current cell, a move grdDaysSelectCell allows only while syncing_
    // is set.
    syncing_ = true;
    grdDays->FocusCell(col, row);
    syncing_ = false;
  }
  // Redrawn in full because the highlight, the grey neighbour days or the whole month may have
  // changed.
  grdDays->Invalidate();
}

AnsiString TDatePicker::Answer() const {
  // Any other result, such as Cancel or closing the window, yields an empty text.
  return ModalResult() == vcl::mrOk ? FormatYmd(chosen_) : AnsiString();
}

void TDatePicker::btnPriorClick(vcl::TObject*) {
  SetChosen(AddMonths(chosen_, -1));
}

void TDatePicker::btnNextClick(vcl::TObject*) {
  SetChosen(AddMonths(chosen_, 1));
}

void TDatePicker::grdDaysDrawCell(vcl::TObject*, int col, int row, const vcl::TRect& rect,
                                  vcl::TGridDrawState) {
  vcl::TCanvas* canvas = grdDays->Canvas();
  static const char8_t* const kWeekdays[] = {u8"日", u8"一", u8"二", u8"三",
                                             u8"四", u8"五", u8"六"};
  vcl::TRect r = rect;
  if (row == 0) {
    canvas->Brush()->SetColor(vcl::clBtnFace);
    canvas->FillRect(r);
    canvas->Font()->SetColor(col == 0 || col == 6 ? vcl::clMaroon : vcl::clBtnText);
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    canvas->DrawText(DesignText(kWeekdays[col]), r,
                     vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE);
    return;
  }
  const TDateTime date = CellDate(col, row);
  int y = 0, m = 0, d = 0, cy = 0, cm = 0, cd = 0;
  vcl::DecodeDate(date, y, m, d);
  vcl::DecodeDate(chosen_, cy, cm, cd);
  // Both sides are whole days, so the exact comparison picks out the chosen cell.
  const bool chosen = date == chosen_;
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(chosen ? vcl::clHighlight : vcl::clWindow);
  canvas->FillRect(r);
  if (date == DayOnly(vcl::Date())) {
    // Today: a red frame around the day.
    canvas->Brush()->SetColor(vcl::clRed);
    // FrameRect draws with the brush, hence the red brush colour, inset one pixel inside the cell.
    canvas->FrameRect({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
  }
  vcl::TColor text = vcl::clWindowText;
  // Chosen outranks the grey of other months, which outranks the weekend colour; m != cm greys the
  // leading and trailing days of the neighbouring months.
  if (chosen)
    text = vcl::clHighlightText;
  else if (m != cm)
    text = vcl::clGrayText;
  else if (col == 0 || col == 6)
    text = vcl::clMaroon;
  canvas->Font()->SetColor(text);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  canvas->DrawText(vcl::Format("%d", {d}), r,
                   vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE);
}

void TDatePicker::grdDaysSelectCell(vcl::TObject*, int, int, bool& canSelect) {
  // The current cell follows the chosen day only; clicks and keys choose days instead.
  canSelect = syncing_;
}

void TDatePicker::grdDaysMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int x,
                                   int y) {
  if (button != vcl::TMouseButton::mbLeft) return;
  int col = -1, row = -1;
  grdDays->MouseToCell(x, y, col, row);
  // The -1 start values count as no cell and row 0 is the header, so only day cells choose;
  // pressing a grey day also switches the month.
  pressOnDay_ = col >= 0 && row >= 1;
  if (pressOnDay_) SetChosen(CellDate(col, row));
}

void TDatePicker::grdDaysDblClick(vcl::TObject*) {
  // The press before the double click chose the day; a double click on the weekday row is no
  // choice.
  if (pressOnDay_) btnOk->Click();
}

void TDatePicker::KeyDown(std::uint16_t& key, vcl::TShiftState shift) {
  // The base handler runs first, and a key it zeroed was handled there; KeyPreview lets the form
  // see keys before the focused control.
  vcl::TForm::KeyDown(key, shift);
  // The calendar has the keys, also while the date edit has the focus.
  vcl::TWinControl* active = ActiveControl();
  // Alt combinations are left to the rest of the form.
  if (key == 0 || (active != grdDays && active != edDate) || (shift & vcl::ssAlt)) return;
  const bool ctrl = (shift & vcl::ssCtrl) != 0;
  int y = 0, m = 0, d = 0;
  vcl::DecodeDate(chosen_, y, m, d);
  TDateTime target = chosen_;
  switch (key) {
    case vcl::VK_LEFT:
      // Steps past the first or last day of the range are clamped by SetChosen.
      target = chosen_ - 1;
      break;
    case vcl::VK_RIGHT:
      target = chosen_ + 1;
      break;
    case vcl::VK_UP:
      target = chosen_ - 7;
      break;
    case vcl::VK_DOWN:
      target = chosen_ + 7;
      break;
    case vcl::VK_PRIOR:
      // Ctrl with PgUp or PgDn moves a whole year.
      target = AddMonths(chosen_, ctrl ? -12 : -1);
      break;
    case vcl::VK_NEXT:
      target = AddMonths(chosen_, ctrl ? 12 : 1);
      break;
    case vcl::VK_HOME:
      target = vcl::EncodeDate(y, m, 1);
      break;
    case vcl::VK_END:
      target = vcl::EncodeDate(y, m, vcl::DaysInAMonth(y, m));
      break;
    default:
      return;
  }
  // Zeroing the key keeps the focused control from acting on it as well.
  key = 0;
  SetChosen(target);
}

AnsiString ShowDatePicker(const AnsiString& yyyymmdd, bool rocYears) {
  TDateTime start = 0;
  // Missing or malformed text starts the picker on today.
  if (!ParseYmd(yyyymmdd, start)) start = vcl::Date();
  vcl::TCustomForm* over = vcl::Screen()->ActiveForm();
  std::unique_ptr<TDatePicker> picker(new TDatePicker(over));
  // With an active form as owner, the dialog centres over it rather than the screen.
  if (over) picker->SetPosition(vcl::TPosition::poOwnerFormCenter);
  picker->Setup(start, rocYears);
  // The token tells whether the picker still exists after ShowModal returns.
  auto alive = picker->AliveToken();
  picker->ShowModal();
  if (!*alive) {
    // Freed while shown (its owner went away): no date was chosen.
    picker.release();
    return AnsiString();
  }
  return picker->Answer();
}

vcl::TScriptedUser::Action DateKeysAction(const std::vector<TDateKey>& keys, bool ok) {
  // The keys are copied into the action, so the caller's vector may end before it runs; a form
  // that is not a picker is ignored.
  return [keys, ok](vcl::TCustomForm& form) {
    auto* picker = dynamic_cast<TDatePicker*>(&form);
    if (!picker) return;
    for (const TDateKey& k : keys) vcl::SendKey(k.key, k.shift, picker);
    vcl::ClickControl(ok ? static_cast<vcl::TControl*>(picker->btnOk) : picker->btnCancel);
  };
}

vcl::TScriptedUser::Action DatePickAction(const AnsiString& yyyymmdd, bool ok) {
  return [yyyymmdd, ok](vcl::TCustomForm& form) {
    auto* picker = dynamic_cast<TDatePicker*>(&form);
    if (!picker) return;
    TDateTime date = 0;
    if (ParseYmd(yyyymmdd, date)) {
      int y = 0, m = 0, d = 0, cy = 0, cm = 0, cd = 0;
      vcl::DecodeDate(date, y, m, d);
      vcl::DecodeDate(picker->Chosen(), cy, cm, cd);
      // One click on a month button per month between the shown month and the day's.
      const int months = (y * 12 + m) - (cy * 12 + cm);
      for (int i = 0; i < std::abs(months); ++i)
        vcl::ClickControl(months > 0 ? picker->btnNext : picker->btnPrior);
      int col = 0, row = 0;
      if (picker->CellOf(date, col, row)) {
        const vcl::TRect r = picker->grdDays->CellRect(col, row);
        // Clicking the cell's centre runs the same mouse-down path as a user's press.
        vcl::ClickControlAt(picker->grdDays, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      }
    }
    // An unparseable date only confirms or cancels the current choice.
    vcl::ClickControl(ok ? static_cast<vcl::TControl*>(picker->btnOk) : picker->btnCancel);
  };
}

}  // namespace suite
