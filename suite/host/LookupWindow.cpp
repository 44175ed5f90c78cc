/*
 * The lookup dialog and its scripted answers. The constructor builds the controls. Setup stores
 * the data, sizes the columns and the window, and fills the list. Every change of the filter text
 * runs ApplyFilter, which rebuilds the list items and `shown_`, the map from item index to row
 * index. OK collects the selected rows into `chosen_`, and Answer turns them into variant arrays
 * once the modal loop ends. LookupAction and LookupActionAt return callbacks that drive an open
 * window with synthetic keys and clicks. Matching steps through GB2312 text one character at a
 * time, so a double-byte character is never split.
 */
#include "suite/host/LookupWindow.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Input.h"

namespace suite {

using vcl::DesignText;

VCL_IMPLEMENT_COMPONENT(TLookupWindow, vcl::TForm)

void TLookupWindow::Publish(vcl::TPublisher&) {}

namespace {

constexpr int kMargin = 8, kButtonWidth = 75, kButtonHeight = 25, kEditHeight = 21;
constexpr int kMinClientWidth = 380, kMaxClientWidth = 760, kClientHeight = 360;
// Room for the list's border and vertical scroll bar beside the columns.
constexpr int kListChrome = 24;

// Bytes of the character starting at text[i]: 2 for a GB2312 lead byte with a byte after it.
size_t CharBytes(const AnsiString& text, size_t i) {
  // A lead byte in the last position has no trail byte, so it counts as one byte. For "a" followed
  // by a lead byte, CharBytes(text, 1) is 1.
  const auto byte = static_cast<unsigned char>(text[i]);
  return i + 1 < text.size() && vcl::IsDBCSLeadByteEx(vcl::CP_GB2312, byte) ? 2 : 1;
}

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` holds `part` from byte `at` (a character start), character by character.
bool MatchesAt(const AnsiString& text, size_t at, const AnsiString& part) {
  // Each character of `part` must meet a character of the same byte length in `text`. This stops a
  // single-byte filter character from matching the trail byte of a double-byte character.
  size_t i = at, j = 0;
  while (j < part.size()) {
    if (i >= text.size()) return false;
    const size_t n = CharBytes(part, j);
    if (CharBytes(text, i) != n) return false;
    if (n == 1 ? FoldAscii(text[i]) != FoldAscii(part[j]) : text.compare(i, 2, part, j, 2) != 0)
      return false;
    i += n;
    j += n;
  }
  return true;
}

// The start moves by whole characters, so a match never begins inside a double-byte character. An
// empty `text` gives false without calling MatchesAt.
bool ContainsText(const AnsiString& text, const AnsiString& part) {
  for (size_t i = 0; i < text.size(); i += CharBytes(text, i))
    if (MatchesAt(text, i, part)) return true;
  return false;
}

AnsiString Gb(std::u8string_view text) {
  return DesignText(text);
}

}  // namespace

bool LookupRowMatches(const std::vector<AnsiString>& row, size_t shownColumns,
                      const AnsiString& filter) {
  if (filter.empty()) return true;
  // The code must start with the filter. The other shown values only need to contain it somewhere.
  if (!row.empty() && MatchesAt(row[0], 0, filter)) return true;
  // The limit guards rows that hold fewer values than there are shown columns.
  const size_t n = std::min(shownColumns, row.size());
  for (size_t c = 0; c < n; ++c)
    if (ContainsText(row[c], filter)) return true;
  return false;
}

TLookupWindow::TLookupWindow(vcl::TComponent* owner) : vcl::TForm(owner) {
  SetName("frmLookup");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetKeyPreview(true);
  Font()->SetName(Gb(u8"宋体"));
  Font()->SetHeight(-12);
  Font()->SetCharset(vcl::GB2312_CHARSET);

  lblFilter = new vcl::TLabel(this);
  lblFilter->SetName("lblFilter");
  lblFilter->SetParent(this);
  lblFilter->SetCaption(Gb(u8"查找(&F):"));

  edFilter = new vcl::TEdit(this);
  edFilter->SetName("edFilter");
  edFilter->SetParent(this);
  lblFilter->SetFocusControl(edFilter);

  lvRows = new vcl::TListView(this);
  lvRows->SetName("lvRows");
  lvRows->SetParent(this);
  lvRows->SetViewStyle(vcl::TViewStyle::vsReport);
  lvRows->SetRowSelect(true);
  lvRows->SetReadOnly(true);
  lvRows->SetHideSelection(false);
  lvRows->SetColumnClick(false);
  lvRows->SetGridLines(true);
  lvRows->SetTabStop(true);

  lblCount = new vcl::TLabel(this);
  lblCount->SetName("lblCount");
  lblCount->SetParent(this);

  btnOk = new vcl::TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetCaption(Gb(u8"确定"));
  btnOk->SetDefault(true);
  btnOk->SetTabStop(true);

  btnCancel = new vcl::TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(Gb(u8"取消"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);
  btnCancel->SetTabStop(true);

  edFilter->OnChange = vcl::MethodOf<&TLookupWindow::edFilterChange>(this);
  lvRows->OnSelectItem = vcl::MethodOf<&TLookupWindow::lvRowsSelectItem>(this);
  lvRows->OnMouseDown = vcl::MethodOf<&TLookupWindow::lvRowsMouseDown>(this);
  lvRows->OnDblClick = vcl::MethodOf<&TLookupWindow::lvRowsDblClick>(this);
  btnOk->OnClick = vcl::MethodOf<&TLookupWindow::btnOkClick>(this);

  // This gives the form a first size and layout before Setup resizes it to fit its columns.
  // DoCreate runs last, once every control exists.
  SetClientSize(kMinClientWidth, kClientHeight);
  SetActiveControl(edFilter);
  DoCreate();
}

void TLookupWindow::SetClientSize(int width, int height) {
  // The form's Width and Height are its client area; the frame is drawn around it.
  SetBounds(Left(), Top(), width, height);
  Arrange();
}

void TLookupWindow::Arrange() {
  const int w = ClientWidth(), h = ClientHeight();
  lblFilter->SetBounds(kMargin, kMargin + 4, lblFilter->Width(), lblFilter->Height());
  // The edit starts 6 pixels past the label and fills the rest of the row. With a 60-pixel label
  // it starts at 74 and is w - 82 wide.
  const int editLeft = kMargin + lblFilter->Width() + 6;
  edFilter->SetBounds(editLeft, kMargin, w - editLeft - kMargin, kEditHeight);
  const int listTop = kMargin + kEditHeight + 6;
  const int buttonTop = h - kMargin - kButtonHeight;
  // The list fills the space between the edit and the buttons. At a height of 360, buttonTop is
  // 327 and listTop is 35, so the list is 284 pixels tall.
  lvRows->SetBounds(kMargin, listTop, w - 2 * kMargin, buttonTop - kMargin - listTop);
  btnCancel->SetBounds(w - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  // Cancel sits at w - 83 and OK at w - 166, which leaves an 8-pixel gap between the two buttons.
  btnOk->SetBounds(w - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight);
  lblCount->SetBounds(kMargin, buttonTop + 6, lblCount->Width(), lblCount->Height());
}

void TLookupWindow::Setup(const TLookupData& data, const AnsiString& filter, bool multi) {
  data_ = data;
  multi_ = multi;
  SetCaption(data.caption);
  lvRows->SetMultiSelect(multi);

  std::vector<TLookupColumn> columns = data.columns;
  if (columns.empty()) {
    size_t widest = 0;
    for (const auto& row : data.rows) widest = std::max(widest, row.size());
    // Without columns there is one column per value of the widest row, each with an empty caption
    // and width 0 so it is fitted. There is always at least one column, so every item has a
    // caption column.
    columns.resize(std::max<size_t>(widest, 1));
  }
  shownColumns_ = columns.size();

  lvRows->Columns()->Clear();
  vcl::TCanvas* canvas = lvRows->Canvas();
  int total = 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    int width = columns[c].width;
    if (width <= 0) {
      // Fit the caption and the widest value, within reason.
      width = canvas->TextWidth(columns[c].caption);
      for (const auto& row : data.rows)
        if (c < row.size()) width = std::max(width, canvas->TextWidth(row[c]));
      // A caption 30 pixels wide becomes 46. A value 400 pixels wide is cut to 320.
      width = std::clamp(width + 16, 40, 320);
    }
    vcl::TListColumn* column = lvRows->Columns()->Add();
    column->SetCaption(columns[c].caption);
    column->SetWidth(width);
    total += width;
  }
  // The window is sized to the columns plus margins and list chrome. Three 100-pixel columns give
  // 340, which is raised to the 380 minimum.
  SetClientSize(std::clamp(total + 2 * kMargin + kListChrome, kMinClientWidth, kMaxClientWidth),
                kClientHeight);

  // Setting the text runs the change event, which fills the list.
  edFilter->SetText(filter);
  // The explicit call fills the list even when setting the text raises no change event.
  ApplyFilter();
}

void TLookupWindow::edFilterChange(vcl::TObject*) {
  ApplyFilter();
}

void TLookupWindow::ApplyFilter() {
  // Rows that stay shown keep their selection and focus.
  std::set<int> selected;
  int focused = -1;
  vcl::TListItems* items = lvRows->Items();
  for (int i = 0; i < items->Count(); ++i) {
    if (items->Item(i)->Selected()) selected.insert(shown_[size_t(i)]);
    if (items->Item(i)->Focused()) focused = shown_[size_t(i)];
  }

  const AnsiString filter = edFilter->GetText();
  items->BeginUpdate();
  items->Clear();
  shown_.clear();
  for (size_t r = 0; r < data_.rows.size(); ++r) {
    const auto& row = data_.rows[r];
    if (!LookupRowMatches(row, shownColumns_, filter)) continue;
    vcl::TListItem* item = items->Add();
    item->SetCaption(row.empty() ? AnsiString() : row[0]);
    // Short rows get empty sub-items, so every item has one sub-item per shown column after the
    // first.
    for (size_t c = 1; c < shownColumns_; ++c)
      item->SubItems()->Add(c < row.size() ? row[c] : AnsiString());
    shown_.push_back(static_cast<int>(r));
  }
  items->EndUpdate();
  // Selection and focus are restored after EndUpdate, onto the rebuilt items whose rows were
  // selected or focused before.
  for (size_t i = 0; i < shown_.size(); ++i) {
    vcl::TListItem* item = items->Item(static_cast<int>(i));
    if (selected.count(shown_[i])) item->SetSelected(true);
    if (shown_[i] == focused) item->SetFocused(true);
  }
  UpdateCount();
}

void TLookupWindow::UpdateCount() {
  AnsiString text =
      vcl::Format(Gb(u8"显示 %d / %d 笔"), {int(shown_.size()), int(data_.rows.size())});
  // Only a multiple-choice window shows how many rows are selected.
  if (multi_) text += vcl::Format(Gb(u8", 已选 %d 笔"), {lvRows->SelCount()});
  lblCount->SetCaption(text);
}

void TLookupWindow::lvRowsSelectItem(vcl::TObject*, vcl::TListItem*, bool) {
  UpdateCount();
}

void TLookupWindow::lvRowsMouseDown(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x,
                                    int y) {
  // The double-click handler reads this flag to tell a click on a row from one on empty space.
  pressOnRow_ = lvRows->GetItemAt(x, y) != nullptr;
}

void TLookupWindow::lvRowsDblClick(vcl::TObject*) {
  // A double click on a row takes it; one on the header or below the rows is no choice.
  if (pressOnRow_) btnOk->Click();
}

void TLookupWindow::btnOkClick(vcl::TObject*) {
  chosen_.clear();
  vcl::TListItems* items = lvRows->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Item(i)->Selected()) chosen_.push_back(shown_[size_t(i)]);
  // When nothing is selected and the filter leaves exactly one row, that row is taken.
  if (chosen_.empty() && shown_.size() == 1) chosen_.push_back(shown_[0]);
  // Nothing to take: the window stays open.
  if (!chosen_.empty()) SetModalResult(vcl::mrOk);
}

Variant TLookupWindow::Answer() const {
  // Cancel, Escape, or closing the window gives an empty variant.
  if (ModalResult() != vcl::mrOk || chosen_.empty()) return Variant();
  std::vector<Variant> rows;
  for (int r : chosen_) {
    std::vector<Variant> values;
    // Every value of the row goes into the answer, including those beyond the shown columns.
    for (const AnsiString& value : data_.rows[size_t(r)]) values.emplace_back(value);
    rows.push_back(vcl::VarArrayOf(values));
  }
  return vcl::VarArrayOf(rows);
}

void TLookupWindow::KeyDown(std::uint16_t& key, vcl::TShiftState shift) {
  // The base handler runs first. A key it sets to 0 has already been consumed, so nothing else is
  // done with it.
  vcl::TForm::KeyDown(key, shift);
  if (key == 0) return;
  // In a multiple-choice window, Ctrl+A without Alt selects every shown row, wherever the focus
  // is.
  if (multi_ && key == 'A' && (shift & vcl::ssCtrl) && !(shift & vcl::ssAlt)) {
    key = 0;
    lvRows->SelectAll();
    return;
  }
  vcl::TWinControl* active = ActiveControl();
  if (active == edFilter) {
    // The rows move under the filter edit as if the list had the keys.
    switch (key) {
      case vcl::VK_UP:
      case vcl::VK_DOWN:
      case vcl::VK_PRIOR:
      case vcl::VK_NEXT:
        // The key is passed to the list and then cleared, so the edit does not also act on it.
        lvRows->KeyDown(key, shift);
        key = 0;
        break;
      default:
        break;
    }
  } else if (active == lvRows && multi_ && key == vcl::VK_SPACE && !(shift & vcl::ssCtrl)) {
    key = 0;
    if (vcl::TListItem* item = lvRows->ItemFocused()) item->SetSelected(!item->Selected());
  }
}

Variant ShowLookupWindow(const TLookupData& data, const AnsiString& filter, bool multi) {
  vcl::TCustomForm* over = vcl::Screen()->ActiveForm();
  // The active form owns the window and may free it while it is shown. The alive token tells
  // whether that happened.
  std::unique_ptr<TLookupWindow> window(new TLookupWindow(over));
  if (over) window->SetPosition(vcl::TPosition::poOwnerFormCenter);
  window->Setup(data, filter, multi);
  auto alive = window->AliveToken();
  window->ShowModal();
  if (!*alive) {
    // Freed while shown (its owner went away): nothing was chosen.
    window.release();
    return Variant();
  }
  return window->Answer();
}

namespace {

// Replaces the filter edit's text as a person does: select it all, then type over it.
void TypeFilter(TLookupWindow& window, const AnsiString& filter) {
  if (!window.edFilter->Focused()) vcl::ClickControl(window.edFilter);
  // Home and then Shift+End select the whole text. Delete clears it, or the typed filter replaces
  // it. Each change refilters the list.
  vcl::SendKey(vcl::VK_HOME, 0, &window);
  vcl::SendKey(vcl::VK_END, vcl::ssShift, &window);
  if (filter.empty())
    vcl::SendKey(vcl::VK_DELETE, 0, &window);
  else
    vcl::TypeText(filter, &window);
}

// Clicks the shown rows at `positions` (Ctrl for the second and later ones), scrolling each
// into view first, then OK or Cancel.
void ClickRows(TLookupWindow& window, const std::vector<int>& positions, bool ok) {
  bool first = true;
  for (int position : positions) {
    // Positions outside the items now shown are skipped.
    if (position < 0 || position >= window.lvRows->Items()->Count()) continue;
    vcl::TListItem* item = window.lvRows->Items()->Item(position);
    item->MakeVisible(false);
    const vcl::TRect r = item->DisplayRect();
    // The first click replaces the selection. Later clicks add rows with Ctrl, but only in a
    // multiple-choice window.
    const vcl::TShiftState shift = first || !window.Multi() ? 0 : vcl::ssCtrl;
    // The click lands 4 pixels inside the row's left edge, halfway down, where the row is hit.
    vcl::ClickControlAt(window.lvRows, r.Left + 4, (r.Top + r.Bottom) / 2, shift);
    first = false;
  }
  // Clicking OK with nothing chosen leaves the window open, as btnOkClick keeps it.
  vcl::ClickControl(ok ? static_cast<vcl::TControl*>(window.btnOk) : window.btnCancel);
}

}  // namespace

vcl::TScriptedUser::Action LookupAction(const AnsiString& filter,
                                        const std::vector<AnsiString>& codes, bool ok) {
  return [filter, codes, ok](vcl::TCustomForm& form) {
    // Any form that is not a lookup window is left untouched.
    auto* window = dynamic_cast<TLookupWindow*>(&form);
    if (!window) return;
    TypeFilter(*window, filter);
    std::vector<int> positions;
    // Codes are looked up after the filter has been typed, against the item captions. Each code
    // takes its first matching item, positions keep the order of the codes, and a code that is not
    // shown adds nothing.
    for (const AnsiString& code : codes) {
      vcl::TListItems* items = window->lvRows->Items();
      for (int i = 0; i < items->Count(); ++i)
        if (vcl::SameText(items->Item(i)->Caption(), code)) {
          positions.push_back(i);
          break;
        }
    }
    ClickRows(*window, positions, ok);
  };
}

vcl::TScriptedUser::Action LookupActionAt(const AnsiString& filter,
                                          const std::vector<int>& positions, bool ok) {
  // Positions count the rows shown after the filter is typed, not the rows of the data.
  return [filter, positions, ok](vcl::TCustomForm& form) {
    auto* window = dynamic_cast<TLookupWindow*>(&form);
    if (!window) return;
    TypeFilter(*window, filter);
    ClickRows(*window, positions, ok);
  };
}

}  // namespace suite
