// The host's lookup window: the user picks one or several rows of a code table, narrowing the
// rows by typing a filter. Texts are GB2312 bytes (the database code page) and are shown with
// a GB2312 font.
#pragma once

#include <vector>

#include "platform/rtl/Variant.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace suite {

using vcl::AnsiString;
using vcl::Variant;

// A column shown in the window; width in pixels, 0 to fit the caption and the values.
struct TLookupColumn {
  AnsiString caption;
  int width = 0;
};

// What the window shows: its caption, the shown columns (the first columns of each row, code
// first) and the rows, in table order. Rows may hold more values than there are columns:
// those are not shown but are part of the answer. Without columns every value is shown.
struct TLookupData {
  AnsiString caption;
  std::vector<TLookupColumn> columns;
  std::vector<std::vector<AnsiString>> rows;
};

// Whether a row is shown for `filter`: an empty filter shows every row; otherwise the code
// (value 0) starts with the filter or one of the first `shownColumns` values contains it.
// Comparison goes character by character over GB2312 bytes: single-byte characters ignore
// ASCII case, double-byte characters compare exactly and are never split.
bool LookupRowMatches(const std::vector<AnsiString>& row, size_t shownColumns,
                      const AnsiString& filter);

// The modal form. Enter (or a double click on a row, or OK) takes the selected rows; with
// none selected and exactly one row shown, that row. Escape or Cancel takes nothing. The
// arrow and page keys move through the rows from the filter edit too; in a multiple-choice
// window Space toggles the focused row, Ctrl and Shift clicks add rows and Ctrl+A selects
// every shown row.
class TLookupWindow : public vcl::TForm {
  VCL_DECLARE_COMPONENT(TLookupWindow)
 public:
  explicit TLookupWindow(vcl::TComponent* owner);

  // Fills the window: caption, columns and rows, the filter text, and single or multiple
  // choice. Sizes the window to its columns.
  void Setup(const TLookupData& data, const AnsiString& filter, bool multi);

  vcl::TLabel* lblFilter;
  vcl::TEdit* edFilter;
  vcl::TListView* lvRows;
  vcl::TLabel* lblCount;
  vcl::TButton* btnOk;
  vcl::TButton* btnCancel;

  // Indexes (into the data's rows) of the rows shown, in table order; list item i shows
  // ShownRows()[i].
  const std::vector<int>& ShownRows() const { return shown_; }
  bool Multi() const { return multi_; }
  // After the window closed with OK: the chosen rows, each an array of all its values; else
  // an empty variant.
  Variant Answer() const;

  void KeyDown(std::uint16_t& key, vcl::TShiftState shift) override;

 private:
  void ApplyFilter();
  void UpdateCount();
  void edFilterChange(vcl::TObject* sender);
  void lvRowsSelectItem(vcl::TObject* sender, vcl::TListItem* item, bool selected);
  void lvRowsMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift,
                       int x, int y);
  void lvRowsDblClick(vcl::TObject* sender);
  void btnOkClick(vcl::TObject* sender);
  // Sizes the client area and places the controls in it.
  void SetClientSize(int width, int height);
  void Arrange();

  TLookupData data_;
  size_t shownColumns_ = 0;
  bool multi_ = false;
  std::vector<int> shown_;
  std::vector<int> chosen_;
  bool pressOnRow_ = false;  // the last button press on the list hit a row
};

// Shows the window modally over the active form and returns its answer: an array of the
// chosen rows (each an array of all its values, code first) or an empty variant when nothing
// was chosen.
Variant ShowLookupWindow(const TLookupData& data, const AnsiString& filter, bool multi);

// A scripted user's answer to a lookup window, given as a person gives it: the filter is
// typed over the filter edit's text, the rows are clicked (the first plainly, the others with
// Ctrl in a multiple-choice window), then OK or Cancel is clicked. Rows are named by their
// codes (ignoring ASCII case) or by their positions among the rows shown after filtering; a
// name that is not shown is skipped.
vcl::TScriptedUser::Action LookupAction(const AnsiString& filter,
                                        const std::vector<AnsiString>& codes, bool ok = true);
vcl::TScriptedUser::Action LookupActionAt(const AnsiString& filter,
                                          const std::vector<int>& positions, bool ok = true);

}  // namespace suite
