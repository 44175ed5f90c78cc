// The selection panel: the condition-entry control for a range (a begin and a final value,
// each in a masked edit with a lookup button) or a list of chosen rows, or either of them at
// the user's choice through a check box at the top of the panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "controls/BtChkBox.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "lib/LibStrs.h"
#include "platform/rtl/TStringList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

// The entry modes a panel offers.
enum TSelectStyle { sp_Range = 0, sp_Discrete = 1, sp_UserChoice = 2 };
// How begin and final are compared when the panel is left.
enum TValueType {
  vt_String = 0,
  vt_Number = 1,
  vt_Date = 2,
  vt_Time = 3,
  vt_Float = 4,
  vt_OtherMask = 5
};
// Removal of list rows whose caption equals the caption of the row before them.
enum TCheckDuplicate { cd_None = 0, cd_CheckCase = 1, cd_CaseInsensitive = 2 };

const vcl::TTypeInfo* TypeSelectStyle();
const vcl::TTypeInfo* TypeValueType();
const vcl::TTypeInfo* TypeCheckDuplicate();

class TSelectPanel;

using TOpenWinClickEvent = vcl::TEvent<TSelectPanel*, vcl::TWinControl*>;
using TDeleteClickEvent = vcl::TEvent<vcl::TObject*, bool&>;
using TStyleChangingEvent = vcl::TEvent<vcl::TObject*, TSelectStyle, TSelectStyle&, bool&>;
using TStyleChangeEvent = vcl::TEvent<vcl::TObject*, TSelectStyle, TSelectStyle>;
using TItemSelectEvent = vcl::TEvent<vcl::TObject*, vcl::TListItem*, int, bool>;

// A masked edit whose change notification can be held back.
class TQorMaskEdit : public vcl::TMaskEdit {
  VCL_DECLARE_COMPONENT(TQorMaskEdit)
 public:
  explicit TQorMaskEdit(vcl::TComponent* owner);

  // While set, the edit raises no change notification.
  bool SuppressChange() const { return suppressChange_; }
  void SetSuppressChange(bool value) { suppressChange_ = value; }

 protected:
  void Change() override;

 private:
  bool suppressChange_ = false;
};

// The range-selection check box.
class TQorCheckBox : public TBitCheckBox {
  VCL_DECLARE_COMPONENT(TQorCheckBox)
 public:
  explicit TQorCheckBox(vcl::TComponent* owner);
};

// The list of chosen rows. Rows are added one at a time from a list of texts (caption, then
// sub-items); the list creates the columns it needs, keeps every row with the same number of
// sub-items and sizes its columns to the longest text. Inside a selection panel it also keeps
// the panel's order and removes the panel's duplicates.
class TQorListView : public vcl::TListView {
  VCL_DECLARE_COMPONENT(TQorListView)
 public:
  explicit TQorListView(vcl::TComponent* owner);

  // Size the columns after each added row (default true).
  bool ColumnsAutoSize() const { return columnsAutoSize_; }
  void SetColumnsAutoSize(bool value) { columnsAutoSize_ = value; }

  // Adds one row: values[0] is the caption, the rest the sub-items. Columns "Data1",
  // "Data2", ... are added until there is one per value; every row is padded with empty
  // sub-items to the longest row; duplicates are removed by the panel's rule; the columns are
  // sized when ColumnsAutoSize. False when the row could not be added (no values, or a step
  // failed; the row stays as far as it got).
  bool AddItem(const std::vector<vcl::AnsiString>& values);
  // Removes all rows.
  void ClearItems();
  // Column 0 as wide as "W" times the longest caption (its header included), column k as wide
  // as "W" times the longest sub-item k - 1.
  void AutoSizeColumns();

  // A left-button press first moves the focus here and goes on only when it arrived.
  void WndProc(vcl::TMessage& message) override;

 protected:
  void InsertItem(vcl::TListItem* item) override;
  void Delete(vcl::TListItem* item) override;
  void SubItemsChanged(vcl::TListItem* item) override;
  void Change(vcl::TListItem* item, vcl::TItemChange change) override;
  void FontChanged() override;

 private:
  friend class TSelectPanel;
  // Byte lengths of the texts of one column: length -> rows (empty texts are not counted).
  using TLengths = std::map<std::size_t, int>;

  // Where a row of `values` goes: its sorted place when the list follows the panel's order
  // (after the rows it equals), else the end.
  int NewRowPlace(const std::vector<vcl::AnsiString>& values) const;
  // Gives `item` empty sub-items up to `count`.
  void Pad(vcl::TListItem* item, int count);
  void CountTexts(const vcl::TListItem* item, int delta);
  // Recomputes what is known of the rows from all of them, padding every row to the longest.
  void Survey();
  // Duplicate removal under `rule`: around the row at `index` only (the other neighbours are
  // known to differ), or over the whole list.
  void RemoveDuplicatesNear(int index, TCheckDuplicate rule);
  void RemoveAllDuplicates(TCheckDuplicate rule);
  bool SameCaption(const vcl::TListItem* a, const vcl::TListItem* b, TCheckDuplicate rule) const;
  // Deletes a row as part of this list's own work.
  void DeleteOwn(vcl::TListItem* item);
  // The order of the rows changed: which neighbours are equal is no longer known.
  void ForgetNeighbours() { uniqueUnder_ = cd_None; }
  int LetterWidth();

  TSelectPanel* panel_ = nullptr;
  bool columnsAutoSize_ = true;
  // What is known of the rows, kept row by row while only this list's own operations change
  // them (a change from elsewhere makes the next added row survey the whole list): every row
  // has `subItemCount_` sub-items, and `lengths_` counts the text lengths of each column.
  bool known_ = true;
  int subItemCount_ = 0;
  std::vector<TLengths> lengths_;
  // No two neighbouring rows have captions equal under this rule (cd_None: not known).
  TCheckDuplicate uniqueUnder_ = cd_CaseInsensitive;
  // The row this list is adding, inserting, padding or deleting itself.
  const vcl::TListItem* ownItem_ = nullptr;
  bool inserting_ = false;
  int letterWidth_ = -1;  // width of "W" in the list's font, measured once per font
};

// The selection panel. Its value lives in its sub-controls: the edits' texts for range input,
// the list's rows otherwise (IsRangeInput tells which).
class TSelectPanel : public vcl::TGroupBox {
  VCL_DECLARE_COMPONENT(TSelectPanel)
 public:
  explicit TSelectPanel(vcl::TComponent* owner);
  ~TSelectPanel() override;

  TSelectStyle Style() const { return style_; }
  // Asks OnStyleChanging (which may change the new style or refuse), shows the parts of the
  // new style, exchanges the size with OtherWidth and OtherHeight when switching between the
  // range and another style (not with UseVertical, not while loading), lays out and raises
  // OnStyleChange before the style takes its new value.
  void SetStyle(TSelectStyle value);
  // The state of the range-selection check box (true: range input); acts with sp_UserChoice.
  bool UserChoice() const { return userChoice_; }
  void SetUserChoice(bool value);
  TValueType ValueType() const { return valueType_; }
  void SetValueType(TValueType value) { valueType_ = value; }
  TDateType DateType() const { return dateType_; }
  void SetDateType(TDateType value) { dateType_ = value; }
  vcl::AnsiString DateSign() const { return dateSign_; }
  void SetDateSign(const vcl::AnsiString& value) { dateSign_ = value; }
  bool AutoChangeDateSite() const { return autoChangeDateSite_; }
  void SetAutoChangeDateSite(bool value) { autoChangeDateSite_ = value; }
  vcl::AnsiString Discard() const { return discard_; }
  void SetDiscard(const vcl::AnsiString& value) { discard_ = value; }
  bool UseDiscard() const { return useDiscard_; }
  void SetUseDiscard(bool value) { useDiscard_ = value; }
  vcl::AnsiString EditMask() const { return editMask_; }
  // Gives both edits the mask, keeping edBegin's text, and records the text an empty edit
  // shows under it (EmptyMaskText).
  void SetEditMask(const vcl::AnsiString& value);
  vcl::AnsiString EmptyMaskText() const { return emptyMaskText_; }

  // Captions of the begin and final labels: entry 0 for the horizontal range layout, entry 1
  // for the vertical and the user-choice layouts. Assigning copies.
  vcl::TStrings* BeginWords() const { return beginWords_.get(); }
  void SetBeginWords(const vcl::TStrings* value);
  vcl::TStrings* FinalWords() const { return finalWords_.get(); }
  void SetFinalWords(const vcl::TStrings* value);
  // Caption of the range-selection check box.
  vcl::AnsiString HintWord() const { return hintWord_; }
  void SetHintWord(const vcl::AnsiString& value);
  // Hints of the nine sub-controls by position: check box, begin edit, its button, final
  // edit, its button, list, lookup, delete and clear buttons. Assigning copies.
  vcl::TStrings* ChildHints() const { return childHints_.get(); }
  void SetChildHints(const vcl::TStrings* value);
  // Whether the three lookup buttons are shown.
  bool CanOpenWin() const { return canOpenWin_; }
  void SetCanOpenWin(bool value);
  // Glyph of the three lookup buttons.
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int value);
  // Begin above final in the range style; changes only in the range style.
  bool UseVertical() const { return useVertical_; }
  void SetUseVertical(bool value);
  // The panel's second size, exchanged with its size on a change between range and list.
  int OtherWidth() const { return otherWidth_; }
  void SetOtherWidth(int value) { otherWidth_ = value; }
  int OtherHeight() const { return otherHeight_; }
  void SetOtherHeight(int value) { otherHeight_ = value; }
  TCheckDuplicate CheckDuplicate() const { return checkDuplicate_; }
  // A rule also sorts the list and, unless the range is the input, removes duplicates now.
  void SetCheckDuplicate(TCheckDuplicate value);
  // Keep the list in the panel's order.
  bool SortListBox() const { return sortListBox_; }
  void SetSortListBox(bool value);
  bool ColumnsAutoSize() const;
  void SetColumnsAutoSize(bool value);
  vcl::TListColumns* Columns() const;
  void SetColumns(vcl::TListColumns* value);  // copies the columns
  // Reading gives the column captions in order; writing (or changing the list read) replaces
  // all columns by one per caption, each as wide as its caption.
  vcl::TStrings* ColumnCaptions() const;
  void SetColumnCaptions(const vcl::TStrings* value);
  bool ShowColumnHeader() const;
  void SetShowColumnHeader(bool value);
  bool HideSelection() const;
  void SetHideSelection(bool value);
  vcl::TListItems* Items() const;
  void SetItems(vcl::TListItems* value);  // copies the rows

  // The sort key of the list: the column and the direction.
  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return sortAscending_; }

  // True for the range style, and for the user-choice style with the check box checked.
  bool IsRangeInput() const;
  TQorListView* ListBox() const { return listBox_; }
  TQorMaskEdit* edBegin() const { return edBegin_; }
  TQorMaskEdit* edFinal() const { return edFinal_; }
  TQorCheckBox* chkUserChoice() const { return chkUserChoice_; }
  vcl::TPanel* pnlRange() const { return pnlRange_; }
  vcl::TPanel* pnlList() const { return pnlList_; }
  vcl::TLabel* lblBegin() const { return lblBegin_; }
  vcl::TLabel* lblFinal() const { return lblFinal_; }
  TF2Button* btnBegin() const { return btnBegin_; }
  TF2Button* btnFinal() const { return btnFinal_; }
  TF2Button* btnOpenWin() const { return btnOpenWin_; }
  TGSpeedButton* btnDelete() const { return btnDelete_; }
  TGSpeedButton* btnClear() const { return btnClear_; }

  // The panel's compare rule for two rows: case-insensitive comparison of the sort column,
  // then of the caption (and of column 1 after both when sorting by a later column), negated
  // when descending.
  int CompareItems(const vcl::TListItem* a, const vcl::TListItem* b) const;

  // Focuses the panel, then the list unless the range is the input.
  void SetFocus() override;
  // Sets the panel and every control inside it, at any depth.
  void SetEnabled(bool value) override;
  // The range check, then OnExit.
  void DoExit() override;

  TOpenWinClickEvent OnOpenWinClick;
  TDeleteClickEvent OnDeleteClick;
  vcl::TNotifyEvent OnClearClick;
  vcl::TNotifyEvent OnTypeClick;
  TStyleChangingEvent OnStyleChanging;
  TStyleChangeEvent OnStyleChange;
  TItemSelectEvent OnItemSelect;
  vcl::TLVChangeEvent OnItemChange;
  vcl::TLVChangingEvent OnItemChanging;

 protected:
  void Resize() override;
  void FontChanged() override;
  void Loaded() override;

 private:
  friend class TQorListView;
  bool Designing() const { return (ComponentState() & vcl::csDesigning) != 0; }
  bool BeingLoaded() const;
  void ApplyChildHints();
  void WordsChanged();
  void AssignWords(vcl::TStrings& words, const vcl::TStrings* value, vcl::TLabel* label);
  // Shows and hides the check box and the sub-panels for `style`.
  void ShowParts(TSelectStyle style);
  void Relayout() { Layout(style_); }
  void Layout(TSelectStyle style);
  void SizeCheckBox();
  void HorizontalRangeLayout();
  void VerticalRangeLayout();
  void ListLayout();
  void UserChoiceChanged();
  void ResortList();
  void RemoveDuplicates();
  // The range check of leaving the panel: true when begin and final are to be exchanged.
  bool BeginIsAfterFinal(vcl::AnsiString& begin, vcl::AnsiString& final);
  bool IsEmptyMaskText(const vcl::AnsiString& text) const;
  bool IsDiscarded(const vcl::AnsiString& text) const;
  vcl::TDateTime ParseDate(const vcl::AnsiString& text) const;
  // The columns the compare rule reads, in order; gives their number.
  int SortOrder(int (&order)[3]) const;
  // A row given by its texts as the compare rule reads it: those columns, upper-cased.
  std::vector<vcl::AnsiString> RowKeys(const std::vector<vcl::AnsiString>& values) const;
  // Compares a row given by its keys with a listed row by the panel's rule.
  int CompareKeys(const std::vector<vcl::AnsiString>& keys, const vcl::TListItem* item) const;
  void OpenWin(vcl::TWinControl* target);

  // Handlers of the sub-controls' events.
  void chkUserChoiceClick(vcl::TObject* sender);
  void btnBeginClick(vcl::TObject* sender);
  void btnFinalClick(vcl::TObject* sender);
  void btnOpenWinClick(vcl::TObject* sender);
  void btnDeleteClick(vcl::TObject* sender);
  void btnClearClick(vcl::TObject* sender);
  void SubClick(vcl::TObject* sender);
  void SubDblClick(vcl::TObject* sender);
  void SubMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                    int y);
  void SubMouseUp(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                  int y);
  void SubMouseMove(vcl::TObject* sender, vcl::TShiftState shift, int x, int y);
  void SubKeyDown(vcl::TObject* sender, std::uint16_t& key, vcl::TShiftState shift);
  void SubKeyUp(vcl::TObject* sender, std::uint16_t& key, vcl::TShiftState shift);
  void SubKeyPress(vcl::TObject* sender, char& key);
  void ListSelectItem(vcl::TObject* sender, vcl::TListItem* item, bool selected);
  void ListChange(vcl::TObject* sender, vcl::TListItem* item, vcl::TItemChange change);
  void ListChanging(vcl::TObject* sender, vcl::TListItem* item, vcl::TItemChange change,
                    bool& allow);
  void ListColumnClick(vcl::TObject* sender, vcl::TListColumn* column);
  void ListCompare(vcl::TObject* sender, vcl::TListItem* a, vcl::TListItem* b, int data,
                   int& compare);
  // The sender of a forwarded event: an edit or the list as itself, anything else as the
  // panel, with (x, y) turned into the panel's client coordinates.
  vcl::TObject* ForwardedSender(vcl::TObject* sender, int& x, int& y) const;

  TQorCheckBox* chkUserChoice_ = nullptr;
  vcl::TPanel* pnlRange_ = nullptr;
  vcl::TLabel* lblBegin_ = nullptr;
  TQorMaskEdit* edBegin_ = nullptr;
  TF2Button* btnBegin_ = nullptr;
  vcl::TLabel* lblFinal_ = nullptr;
  TQorMaskEdit* edFinal_ = nullptr;
  TF2Button* btnFinal_ = nullptr;
  vcl::TPanel* pnlList_ = nullptr;
  TQorListView* listBox_ = nullptr;
  TF2Button* btnOpenWin_ = nullptr;
  TGSpeedButton* btnDelete_ = nullptr;
  TGSpeedButton* btnClear_ = nullptr;

  TSelectStyle style_ = sp_Range;
  bool userChoice_ = true;
  TValueType valueType_ = vt_String;
  TDateType dateType_ = dt_NoneCare;
  vcl::AnsiString dateSign_ = "/";
  bool autoChangeDateSite_ = true;
  vcl::AnsiString discard_;
  bool useDiscard_ = false;
  vcl::AnsiString editMask_;
  vcl::AnsiString emptyMaskText_;
  std::unique_ptr<vcl::TStringList> beginWords_;
  std::unique_ptr<vcl::TStringList> finalWords_;
  vcl::AnsiString hintWord_;
  std::unique_ptr<vcl::TStringList> childHints_;
  std::unique_ptr<vcl::TStringList> columnCaptions_;
  mutable bool readingColumnCaptions_ = false;
  bool canOpenWin_ = true;
  int glyphIndex_ = 8;
  bool useVertical_ = false;
  int otherWidth_ = 200;
  int otherHeight_ = 105;
  TCheckDuplicate checkDuplicate_ = cd_None;
  bool sortListBox_ = false;
  int sortColumn_ = 0;
  bool sortAscending_ = true;
  bool enabled_ = true;
  bool built_ = false;
  bool changingStyle_ = false;
  bool assigningWords_ = false;
};

}  // namespace kv
