/*
 * Implements a group-box control that gathers a selection in one of two ways: as a range typed
 * into two masked edits, or as rows in a report-style list view, with a check box in sp_UserChoice
 * switching between them. The constructor builds every sub-control, routes their events to the
 * panel and lays them out, and property setters store state and call ShowParts, Layout or
 * Relayout. TQorListView keeps a cache of facts about its rows, and AddItem updates it step by
 * step. The list's own notifications mark that cache unknown when rows change from outside. The
 * panel's sort order drives CompareItems, RowKeys and CompareKeys, which let AddItem place a new
 * row by binary search. DoExit swaps a reversed range.
 */
#include "controls/SelectPnl.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Forms.h"

namespace kv {

using vcl::AnsiString;
using vcl::TListItem;
using vcl::TObject;
using vcl::TStrings;

namespace {

// Names follow the TDateType enumerator order; the type is built once and reused.
const vcl::TTypeInfo* TypeDateTypeInfo() {
  static const vcl::TTypeInfo* type = vcl::MakeEnumType(
      "TDateType",
      {"dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY", "dt_DDMMYYYY", "dt_YYMMDD", "dt_YYYMMDD"});
  return type;
}

// A string-list property whose setter copies from a list it does not keep.
template <typename C>
vcl::TPropInfo StringsProperty(const char* name, TStrings* (C::*get)() const,
                               void (C::*set)(const TStrings*)) {
  // Publishes the list as an object property of type TStrings; the setter receives nullptr when
  // the assigned object is no TStrings, through dynamic_cast.
  vcl::TPropInfo p;
  p.Name = name;
  p.PropType = vcl::ClassTypeInfo(TStrings::StaticClass());
  p.GetObj = [get](TObject* o) -> TObject* { return (static_cast<C*>(o)->*get)(); };
  p.SetObj = [set](TObject* o, TObject* v) {
    (static_cast<C*>(o)->*set)(dynamic_cast<const TStrings*>(v));
  };
  return p;
}

// The text of column `column` of a row: the caption for column 0, sub-item column - 1 after
// it, empty when the row has no such sub-item.
AnsiString ColumnText(const TListItem* item, int column) {
  // Example: for a row with sub-items {"a","b"}, column 2 reads "b" and column 3 reads empty.
  if (column == 0) return item->Caption();
  const TStrings* sub = item->SubItems();
  return column - 1 < sub->Count() ? sub->Get(column - 1) : AnsiString();
}

AnsiString ValueText(const std::vector<AnsiString>& values, int column) {
  // The cast to size_t turns a negative column into a huge index, so it also yields empty.
  return static_cast<size_t>(column) < values.size() ? values[static_cast<size_t>(column)]
                                                     : AnsiString();
}

// Entry `index` of a caption list; with fewer entries the last one, with none `current`.
AnsiString Word(const TStrings& words, int index, const AnsiString& current) {
  // Example: with entries {"A","B"}, index 1 gives "B"; with only {"A"}, index 1 gives "A".
  if (index < words.Count()) return words.Get(index);
  if (words.Count() > 0) return words.Get(words.Count() - 1);
  return current;
}

// A plain decimal number written the short way: sign, the integer part without leading zeros
// ("0" when there is none), then the decimal separator and the fraction without trailing zeros
// when anything of it is left ("007.50" -> "7.5", ".5" -> "0.5"). Other texts are returned as
// they are.
AnsiString ReformDecimal(const AnsiString& text) {
  const AnsiString s = vcl::Trim(text);
  size_t i = 0;
  bool negative = false;
  // The sign is consumed, but only '-' is remembered, so "+3" comes back as "3".
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t intStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  AnsiString whole = s.substr(intStart, i - intStart);
  AnsiString fraction;
  if (i < s.size() && s[i] == vcl::DecimalSeparator) {
    const size_t fracStart = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    fraction = s.substr(fracStart, i - fracStart);
  }
  // Anything left after the digits, such as letters, inner spaces or a second separator, or a text
  // with no digits at all, returns the untrimmed input unchanged.
  if (i != s.size() || (whole.empty() && fraction.empty())) return text;
  // For an all-zero whole part find_first_not_of gives npos, and min clamps it so that everything
  // is erased; the next line then makes it "0".
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  // For an all-zero fraction find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // fraction is erased.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  AnsiString result = whole;
  if (!fraction.empty()) result += vcl::DecimalSeparator + fraction;
  // Example: "-0.00" reduces to "0" and drops its sign, while "-007.50" gives "-7.5".
  if (negative && result != "0") result = "-" + result;
  return result;
}

// Runs `fn` for every control inside `parent`, at any depth.
void ForEachDescendant(const vcl::TWinControl* parent,
                       const std::function<void(vcl::TControl*)>& fn) {
  // Depth-first: each child is visited before its own children.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    vcl::TControl* child = parent->Controls(i);
    fn(child);
    if (auto* win = dynamic_cast<vcl::TWinControl*>(child)) ForEachDescendant(win, fn);
  }
}

// Measures with the control's canvas, so the result follows that control's current font.
int TextWidthOf(const vcl::TControl* control, const AnsiString& text) {
  return control->Canvas()->TextWidth(text);
}

int TextHeightOf(const vcl::TControl* control, const AnsiString& text) {
  return control->Canvas()->TextHeight(text);
}

int Right(const vcl::TControl* control) {
  return control->Left() + control->Width();
}

// Moves the control without resizing it.
void Place(vcl::TControl* control, int left, int top) {
  control->SetBounds(left, top, control->Width(), control->Height());
}

}  // namespace

const vcl::TTypeInfo* TypeSelectStyle() {
  static const vcl::TTypeInfo* type =
      vcl::MakeEnumType("TSelectStyle", {"sp_Range", "sp_Discrete", "sp_UserChoice"});
  return type;
}

const vcl::TTypeInfo* TypeValueType() {
  static const vcl::TTypeInfo* type = vcl::MakeEnumType(
      "TValueType", {"vt_String", "vt_Number", "vt_Date", "vt_Time", "vt_Float", "vt_OtherMask"});
  return type;
}

const vcl::TTypeInfo* TypeCheckDuplicate() {
  static const vcl::TTypeInfo* type =
      vcl::MakeEnumType("TCheckDuplicate", {"cd_None", "cd_CheckCase", "cd_CaseInsensitive"});
  return type;
}

// ---------------------------------------------------------------------------------------
// TQorMaskEdit

VCL_IMPLEMENT_COMPONENT(TQorMaskEdit, vcl::TMaskEdit)

void TQorMaskEdit::Publish(vcl::TPublisher&) {}

TQorMaskEdit::TQorMaskEdit(vcl::TComponent* owner) : vcl::TMaskEdit(owner) {}

// suppressChange_ lets the panel rewrite the text while a mask changes without raising OnChange.
void TQorMaskEdit::Change() {
  if (!suppressChange_) vcl::TMaskEdit::Change();
}

// ---------------------------------------------------------------------------------------
// TQorCheckBox

VCL_IMPLEMENT_COMPONENT(TQorCheckBox, TBitCheckBox)

void TQorCheckBox::Publish(vcl::TPublisher&) {}

TQorCheckBox::TQorCheckBox(vcl::TComponent* owner) : TBitCheckBox(owner) {}

// ---------------------------------------------------------------------------------------
// TQorListView

VCL_IMPLEMENT_COMPONENT(TQorListView, vcl::TListView)

void TQorListView::Publish(vcl::TPublisher& p) {
  p.Bool("ColumnsAutoSize", &TQorListView::ColumnsAutoSize, &TQorListView::SetColumnsAutoSize);
}

// The owner is taken as the panel when it is one. Otherwise panel_ is nullptr, new rows are
// appended and no duplicates are checked.
TQorListView::TQorListView(vcl::TComponent* owner)
    : vcl::TListView(owner), panel_(dynamic_cast<TSelectPanel*>(owner)) {}

bool TQorListView::AddItem(const std::vector<AnsiString>& values) {
  // Refused when empty; values[0] is the caption and the rest are sub-items.
  if (values.empty()) return false;
  const int n = static_cast<int>(values.size()) - 1;
  try {
    // A column is added for each value that has none, named "Data" plus the new one-based column
    // count.
    while (Columns()->Count() < n + 1) {
      vcl::TListColumn* column = Columns()->Add();
      column->SetCaption("Data" + vcl::IntToStr(Columns()->Count()));
    }
    // The cache state from before the insertion decides below between an incremental update and a
    // full Survey.
    const bool known = known_;
    // The sub-items go in before the caption, padded to the other rows, so that a sorted
    // list places the row once, by all of its texts.
    inserting_ = true;
    // inserting_ makes InsertItem take this row as ownItem_, so the sub-item and caption writes
    // that follow do not mark the cache unknown.
    TListItem* item = Items()->Insert(NewRowPlace(values));
    inserting_ = false;
    for (int i = 1; i <= n; ++i) item->SubItems()->Add(values[static_cast<size_t>(i)]);
    // Padded to the known width here; an unknown cache is rebuilt by Survey instead, which pads
    // every row.
    if (known) Pad(item, subItemCount_);
    item->SetCaption(values[0]);
    if (!known) {
      Survey();
    } else {
      if (n > subItemCount_) {
        // The longest row so far: the others grow to it.
        subItemCount_ = n;
        // Example: rows with 2 sub-items and a new row with 3 make subItemCount_ 3, and every
        // older row is padded to 3.
        for (int i = 0; i < Items()->Count(); ++i) Pad(Items()->Item(i), n);
      }
      // Lengths are counted after padding and the caption, so they reflect the row's final texts.
      CountTexts(item, +1);
    }

    const TCheckDuplicate rule = panel_ ? panel_->CheckDuplicate() : cd_None;
    const int at = item->Index();
    // Both removals compare only adjacent rows, so they rely on equal captions sitting next to
    // each other in the list's order.
    if (rule != cd_None) {
      // Rows known to differ from their neighbours under the rule (a difference ignoring
      // case is one with case too) can only have become equal next to the new row.
      if (at >= 0 && (uniqueUnder_ == rule || uniqueUnder_ == cd_CaseInsensitive))
        RemoveDuplicatesNear(at, rule);
      else
        RemoveAllDuplicates(rule);
      // Records that every neighbouring pair now differs under this rule.
      uniqueUnder_ = rule;
    } else if (uniqueUnder_ != cd_None && at >= 0) {
      const int count = Items()->Count();
      auto equalNear = [&](TCheckDuplicate r) {
        return (at > 0 && SameCaption(Items()->Item(at - 1), item, r)) ||
               (at + 1 < count && SameCaption(item, Items()->Item(at + 1), r));
      };
      // Without a rule nothing is removed, but the new row can break the recorded uniqueness. If
      // it matches a neighbour under uniqueUnder_, the record drops to cd_CheckCase when the match
      // only holds ignoring case, and to cd_None otherwise.
      if (equalNear(uniqueUnder_))
        uniqueUnder_ =
            uniqueUnder_ == cd_CaseInsensitive && !equalNear(cd_CheckCase) ? cd_CheckCase : cd_None;
    }
    // The row is complete; later changes to it count as coming from outside.
    ownItem_ = nullptr;
    if (columnsAutoSize_) AutoSizeColumns();
    return true;
  } catch (...) {
    inserting_ = false;
    ownItem_ = nullptr;
    known_ = false;
    uniqueUnder_ = cd_None;
    return false;
  }
}

int TQorListView::NewRowPlace(const std::vector<AnsiString>& values) const {
  const int count = Items()->Count();
  // The binary search is used only when the list sorts and its OnCompare is the panel's
  // ListCompare; otherwise, and without a panel, the row goes at the end.
  if (!panel_ || SortType() == vcl::TSortType::stNone ||
      !(OnCompare == vcl::MethodOf<&TSelectPanel::ListCompare>(panel_)))
    return count;
  // The new row's keys are upper-cased once, in the panel's sort-column order.
  const std::vector<AnsiString> keys = panel_->RowKeys(values);
  int lo = 0, hi = count;
  const vcl::TListItems* items = Items();
  // Upper-bound search: a new row equal to existing rows lands after them. Example: rows A,B,B,C
  // and key B: mid 2 compares equal, so lo = 3; mid 3 is greater, so hi = 3; the row goes at 3.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    // Both rows the next step may read, fetched while this one is compared.
    if (const int left = lo + (mid - lo) / 2; left < mid) __builtin_prefetch(items->Item(left));
    if (const int right = mid + 1 + (hi - mid - 1) / 2; right < hi)
      __builtin_prefetch(items->Item(right));
    if (panel_->CompareKeys(keys, items->Item(mid)) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

void TQorListView::Pad(TListItem* item, int count) {
  TStrings* sub = item->SubItems();
  if (sub->Count() >= count) return;
  // ownItem_ points at the row while blanks are added, so SubItemsChanged keeps the cache; the
  // outer value is restored for nested calls.
  const TListItem* outer = ownItem_;
  ownItem_ = item;
  // The update bracket groups the added blanks into one change.
  sub->BeginUpdate();
  while (sub->Count() < count) sub->Add("");
  sub->EndUpdate();
  ownItem_ = outer;
}

void TQorListView::CountTexts(const TListItem* item, int delta) {
  const TStrings* sub = item->SubItems();
  // lengths_ holds one TLengths per column, with the caption at index 0; it is grown to cover this
  // row.
  if (lengths_.size() < static_cast<size_t>(sub->Count()) + 1)
    lengths_.resize(static_cast<size_t>(sub->Count()) + 1);
  for (int column = 0; column <= sub->Count(); ++column) {
    const size_t length = ColumnText(item, column).size();
    // Empty texts are not counted, so a column of only blanks has no entry.
    if (length == 0) continue;
    TLengths& counts = lengths_[static_cast<size_t>(column)];
    // counts maps a text length to how many cells have it. A count that falls to zero removes its
    // key, so the largest key is always the longest text still present. Example: {3:2, 5:1} minus
    // the 5-long cell leaves {3:2}.
    if ((counts[length] += delta) <= 0) counts.erase(length);
  }
}

// Rebuilds the cache from nothing: every row is padded to the widest, then all lengths are counted
// again.
void TQorListView::Survey() {
  int most = 0;
  for (int i = 0; i < Items()->Count(); ++i)
    most = std::max(most, Items()->Item(i)->SubItems()->Count());
  for (int i = 0; i < Items()->Count(); ++i) Pad(Items()->Item(i), most);
  subItemCount_ = most;
  lengths_.clear();
  for (int i = 0; i < Items()->Count(); ++i) CountTexts(Items()->Item(i), +1);
  known_ = true;
}

bool TQorListView::SameCaption(const TListItem* a, const TListItem* b, TCheckDuplicate rule) const {
  if (rule == cd_CaseInsensitive)
    return vcl::AnsiUpperCase(a->Caption()) == vcl::AnsiUpperCase(b->Caption());
  return a->Caption() == b->Caption();
}

// Marks the deletion as the list's own, so Delete keeps the neighbour record. If the row was
// ownItem_, the pointer is cleared rather than restored, since the row no longer exists.
void TQorListView::DeleteOwn(TListItem* item) {
  const TListItem* outer = ownItem_;
  ownItem_ = item;
  item->Delete();
  ownItem_ = outer == item ? nullptr : outer;
}

void TQorListView::RemoveDuplicatesNear(int index, TCheckDuplicate rule) {
  const int count = Items()->Count();
  // An index outside the list does nothing, and at most one row is removed.
  if (index < 0 || index >= count) return;
  TListItem* row = Items()->Item(index);
  // As the walk from the last row would: the later row of an equal pair goes.
  if (index + 1 < count && SameCaption(row, Items()->Item(index + 1), rule))
    DeleteOwn(Items()->Item(index + 1));
  else if (index > 0 && SameCaption(Items()->Item(index - 1), row, rule))
    DeleteOwn(row);
}

// Walks from the end, so deleting row i leaves the lower indexes valid. Each row is compared with
// the one before it, so the first row of an equal run stays. Example: under cd_CaseInsensitive,
// A,a,B keeps B at i=2 and removes a at i=1.
void TQorListView::RemoveAllDuplicates(TCheckDuplicate rule) {
  for (int i = Items()->Count() - 1; i >= 1; --i) {
    if (i >= Items()->Count()) continue;  // a deletion handler took rows away
    TListItem* row = Items()->Item(i);
    if (SameCaption(Items()->Item(i - 1), row, rule)) DeleteOwn(row);
  }
  uniqueUnder_ = rule;
}

void TQorListView::ClearItems() {
  Items()->Clear();
}

// The width of "W" is cached; FontChanged resets it to -1, so it is measured again.
int TQorListView::LetterWidth() {
  if (letterWidth_ < 0) letterWidth_ = TextWidthOf(this, "W");
  return letterWidth_;
}

// Each column gets the letter width times its longest text, counting the header caption. A known
// cache supplies that length from the map's largest key; otherwise every row is scanned. Example:
// letter width 9 and a longest text of 7 characters give 63.
void TQorListView::AutoSizeColumns() {
  const int letter = LetterWidth();
  for (int column = 0; column < Columns()->Count(); ++column) {
    vcl::TListColumn* header = Columns()->Items(column);
    size_t longest = header->Caption().size();
    if (known_) {
      const size_t k = static_cast<size_t>(column);
      if (k < lengths_.size() && !lengths_[k].empty())
        longest = std::max(longest, lengths_[k].rbegin()->first);
    } else {
      for (int i = 0; i < Items()->Count(); ++i)
        longest = std::max(longest, ColumnText(Items()->Item(i), column).size());
    }
    const int width = letter * static_cast<int>(longest);
    // Set only when it differs, which avoids needless header updates.
    if (header->Width() != width) header->SetWidth(width);
  }
}

void TQorListView::WndProc(vcl::TMessage& message) {
  // A left press on an enabled, unfocused list takes the focus first; if the list is destroyed or
  // does not get the focus, the press never reaches the list.
  if (message.msg == vcl::WM_LBUTTONDOWN && Enabled() && !Focused()) {
    auto alive = AliveToken();
    if (CanFocus()) SetFocus();
    if (!*alive || !Focused()) return;
  }
  vcl::TListView::WndProc(message);
}

void TQorListView::InsertItem(TListItem* item) {
  // A row inserted by AddItem becomes ownItem_; any other insertion marks the cache unknown and
  // calls ForgetNeighbours.
  if (inserting_) {
    inserting_ = false;
    ownItem_ = item;
  } else {
    known_ = false;
    ForgetNeighbours();
  }
  vcl::TListView::InsertItem(item);
}

void TQorListView::Delete(TListItem* item) {
  vcl::TListView::Delete(item);
  if (Items()->Count() <= 1) {
    // The last row goes: nothing is left to match.
    known_ = true;
    subItemCount_ = 0;
    lengths_.clear();
    // cd_CaseInsensitive records the strongest uniqueness, so the next AddItem only has to check
    // around its new row.
    uniqueUnder_ = cd_CaseInsensitive;
    return;
  }
  // The deleted row's texts are still readable here and are subtracted from the length counts.
  if (known_) CountTexts(item, -1);
  // Taking a row out makes its neighbours meet; the list's own removal takes the later of two
  // equal rows, which leaves the neighbours different.
  if (item != ownItem_) ForgetNeighbours();
}

void TQorListView::SubItemsChanged(TListItem* item) {
  // Sub-item changes from outside AddItem and Pad mark the cache unknown; only captions decide
  // duplicates, so the neighbour record is kept.
  if (item != ownItem_) known_ = false;
  vcl::TListView::SubItemsChanged(item);
}

void TQorListView::Change(TListItem* item, vcl::TItemChange change) {
  // A caption change from outside invalidates both the cache and the neighbour record.
  if (change == vcl::TItemChange::ctText && item != ownItem_) {
    known_ = false;
    ForgetNeighbours();
  }
  vcl::TListView::Change(item, change);
}

void TQorListView::FontChanged() {
  letterWidth_ = -1;
  vcl::TListView::FontChanged();
}

// ---------------------------------------------------------------------------------------
// TSelectPanel

VCL_IMPLEMENT_COMPONENT(TSelectPanel, vcl::TGroupBox)

void TSelectPanel::Publish(vcl::TPublisher& p) {
  using C = TSelectPanel;
  // String lists go through StringsProperty, so a loaded list is copied into the panel's own list.
  p.Enum("Style", TypeSelectStyle(), &C::Style, &C::SetStyle);
  p.Bool("UserChoice", &C::UserChoice, &C::SetUserChoice);
  p.Enum("ValueType", TypeValueType(), &C::ValueType, &C::SetValueType);
  p.Enum("DateType", TypeDateTypeInfo(), &C::DateType, &C::SetDateType);
  p.String("DateSign", &C::DateSign, &C::SetDateSign);
  p.Bool("AutoChangeDateSite", &C::AutoChangeDateSite, &C::SetAutoChangeDateSite);
  p.String("Discard", &C::Discard, &C::SetDiscard);
  p.Bool("UseDiscard", &C::UseDiscard, &C::SetUseDiscard);
  p.String("EditMask", &C::EditMask, &C::SetEditMask);
  p.Add(StringsProperty("BeginWords", &C::BeginWords, &C::SetBeginWords));
  p.Add(StringsProperty("FinalWords", &C::FinalWords, &C::SetFinalWords));
  p.String("HintWord", &C::HintWord, &C::SetHintWord);
  p.Add(StringsProperty("ChildHints", &C::ChildHints, &C::SetChildHints));
  p.Bool("CanOpenWin", &C::CanOpenWin, &C::SetCanOpenWin);
  p.Integer("GlyphIndex", &C::GlyphIndex, &C::SetGlyphIndex);
  p.Bool("UseVertical", &C::UseVertical, &C::SetUseVertical);
  p.Integer("OtherWidth", &C::OtherWidth, &C::SetOtherWidth);
  p.Integer("OtherHeight", &C::OtherHeight, &C::SetOtherHeight);
  p.Enum("CheckDuplicate", TypeCheckDuplicate(), &C::CheckDuplicate, &C::SetCheckDuplicate);
  p.Bool("SortListBox", &C::SortListBox, &C::SetSortListBox);
  p.Bool("ColumnsAutoSize", &C::ColumnsAutoSize, &C::SetColumnsAutoSize);
  p.Object("Columns", &C::Columns, &C::SetColumns);
  p.Add(StringsProperty("ColumnCaptions", &C::ColumnCaptions, &C::SetColumnCaptions));
  p.Bool("ShowColumnHeader", &C::ShowColumnHeader, &C::SetShowColumnHeader);
  p.Bool("HideSelection", &C::HideSelection, &C::SetHideSelection);
  p.Object("Items", &C::Items, &C::SetItems);
  p.Event("OnOpenWinClick", "TOpenWinClickEvent", &C::OnOpenWinClick);
  p.Event("OnDeleteClick", "TDeleteClickEvent", &C::OnDeleteClick);
  p.Event("OnClearClick", "TNotifyEvent", &C::OnClearClick);
  p.Event("OnTypeClick", "TNotifyEvent", &C::OnTypeClick);
  p.Event("OnStyleChanging", "TStyleChangingEvent", &C::OnStyleChanging);
  p.Event("OnStyleChange", "TStyleChangeEvent", &C::OnStyleChange);
  p.Event("OnItemSelect", "TItemSelectEvent", &C::OnItemSelect);
  p.Event("OnItemChange", "TLVChangeEvent", &C::OnItemChange);
  p.Event("OnItemChanging", "TLVChangingEvent", &C::OnItemChanging);
}

TSelectPanel::TSelectPanel(vcl::TComponent* owner)
    : vcl::TGroupBox(owner),
      beginWords_(std::make_unique<vcl::TStringList>()),
      finalWords_(std::make_unique<vcl::TStringList>()),
      hintWord_(vcl::DesignText(u8"区间选择")),
      childHints_(std::make_unique<vcl::TStringList>()),
      columnCaptions_(std::make_unique<vcl::TStringList>()) {
  // Each word list holds two entries: index 0 is used by the horizontal range layout, index 1 by
  // the vertical one.
  beginWords_->Add(vcl::DesignText(u8"起"));
  beginWords_->Add(vcl::DesignText(u8"起"));
  finalWords_->Add(vcl::DesignText(u8"止"));
  finalWords_->Add(vcl::DesignText(u8"止"));
  // Nine hints, one for each target of ApplyChildHints, in the same order.
  for (const char8_t* hint :
       {u8"用户自定输入方式", u8"区间选择-起始信息", u8"区间选择-起始信息开窗",
        u8"区间选择-截止信息", u8"区间选择-截止信息开窗", u8"多选-己选择的信息", u8"多选-信息开窗",
        u8"多选-删除一笔信息", u8"多选-删除己选信息"})
    childHints_->Add(vcl::DesignText(hint));
  // The default size; the position is kept.
  SetBounds(Left(), Top(), 353, 45);

  auto name = [](vcl::TComponent* c, const char* n) { c->SetName(n); };
  // The sub-controls' mouse events reach the panel's handlers, which report them through
  // ForwardedSender.
  auto forwardMouse = [this](vcl::TControl* c) {
    c->OnDblClick = vcl::MethodOf<&TSelectPanel::SubDblClick>(this);
    c->OnMouseDown = vcl::MethodOf<&TSelectPanel::SubMouseDown>(this);
    c->OnMouseUp = vcl::MethodOf<&TSelectPanel::SubMouseUp>(this);
    c->OnMouseMove = vcl::MethodOf<&TSelectPanel::SubMouseMove>(this);
  };
  auto forwardKeys = [this](vcl::TWinControl* c) {
    c->OnKeyDown = vcl::MethodOf<&TSelectPanel::SubKeyDown>(this);
    c->OnKeyUp = vcl::MethodOf<&TSelectPanel::SubKeyUp>(this);
    c->OnKeyPress = vcl::MethodOf<&TSelectPanel::SubKeyPress>(this);
  };
  auto subPanel = [&](const char* n) {
    auto* panel = new vcl::TPanel(this);
    name(panel, n);
    panel->SetParent(this);
    panel->SetAlign(vcl::TAlign::alNone);
    panel->SetBevelInner(vcl::TBevelCut::bvNone);
    panel->SetBevelOuter(vcl::TBevelCut::bvNone);
    panel->SetCaption(" ");
    panel->OnClick = vcl::MethodOf<&TSelectPanel::SubClick>(this);
    forwardMouse(panel);
    return panel;
  };
  auto label = [&](const char* n, const AnsiString& caption) {
    auto* l = new vcl::TLabel(this);
    name(l, n);
    // Labels are placed on the range panel, so pnlRange_ must exist before this lambda runs.
    l->SetParent(pnlRange_);
    l->SetAutoSize(true);
    l->SetParentFont(true);
    l->SetCaption(caption);
    l->OnClick = vcl::MethodOf<&TSelectPanel::SubClick>(this);
    forwardMouse(l);
    return l;
  };
  auto edit = [&](const char* n, int height) {
    auto* e = new TQorMaskEdit(this);
    name(e, n);
    e->SetParent(pnlRange_);
    e->SetHeight(height);
    e->SetParentFont(true);
    // Starts with no mask; SetEditMask later applies the published one.
    e->SetEditMask("");
    e->OnClick = vcl::MethodOf<&TSelectPanel::SubClick>(this);
    forwardMouse(e);
    forwardKeys(e);
    return e;
  };
  // Shared setup for the speed buttons: flat and 23x23, with the given glyph and image count.
  auto button = [&](auto* b, const char* n, vcl::TWinControl* parent, int glyph, int images) {
    name(b, n);
    b->SetParent(parent);
    b->SetFlat(true);
    b->SetGlyphIndex(glyph);
    b->SetBounds(b->Left(), b->Top(), 23, 23);
    b->SetNumGlyphs(images);
    forwardMouse(b);
    return b;
  };

  chkUserChoice_ = new TQorCheckBox(this);
  name(chkUserChoice_, "chkUserChoice");
  chkUserChoice_->SetParent(this);
  chkUserChoice_->SetBounds(16, 17, chkUserChoice_->Width(), chkUserChoice_->Height());
  chkUserChoice_->SetCaption(hintWord_);
  chkUserChoice_->SetParentFont(true);
  chkUserChoice_->SetChecked(userChoice_);
  chkUserChoice_->OnClick = vcl::MethodOf<&TSelectPanel::chkUserChoiceClick>(this);
  forwardMouse(chkUserChoice_);
  forwardKeys(chkUserChoice_);

  // The range panel is built before its labels and edits, which use it as their parent.
  pnlRange_ = subPanel("pnlRange");
  lblBegin_ = label("lblBegin", beginWords_->Get(1));
  edBegin_ = edit("edBegin", 24);
  btnBegin_ = button(new TF2Button(this), "btnBegin", pnlRange_, glyphIndex_, 1);
  btnBegin_->SetAutoAlign(true);
  btnBegin_->OnClick = vcl::MethodOf<&TSelectPanel::btnBeginClick>(this);
  lblFinal_ = label("lblFinal", finalWords_->Get(1));
  // Takes the begin edit's height, so both edits match.
  edFinal_ = edit("edFinal", edBegin_->Height());
  btnFinal_ = button(new TF2Button(this), "btnFinal", pnlRange_, glyphIndex_, 1);
  btnFinal_->SetAutoAlign(true);
  btnFinal_->OnClick = vcl::MethodOf<&TSelectPanel::btnFinalClick>(this);

  pnlList_ = subPanel("pnlList");
  listBox_ = new TQorListView(this);
  name(listBox_, "ListBox");
  listBox_->SetParent(pnlList_);
  listBox_->SetViewStyle(vcl::TViewStyle::vsReport);
  listBox_->SetMultiSelect(true);
  listBox_->SetRowSelect(true);
  listBox_->SetReadOnly(true);
  listBox_->SetShowColumnHeaders(false);
  listBox_->SetHideSelection(false);
  listBox_->SetCursor(vcl::crHandPoint);
  // Unsorted until SortListBox or CheckDuplicate turns sorting on.
  listBox_->SetSortType(vcl::TSortType::stNone);
  listBox_->SetParentFont(true);
  listBox_->OnClick = vcl::MethodOf<&TSelectPanel::SubClick>(this);
  forwardMouse(listBox_);
  forwardKeys(listBox_);
  listBox_->OnSelectItem = vcl::MethodOf<&TSelectPanel::ListSelectItem>(this);
  listBox_->OnChange = vcl::MethodOf<&TSelectPanel::ListChange>(this);
  listBox_->OnChanging = vcl::MethodOf<&TSelectPanel::ListChanging>(this);
  listBox_->OnColumnClick = vcl::MethodOf<&TSelectPanel::ListColumnClick>(this);
  // ListCompare must remain the list's OnCompare for NewRowPlace to use the binary search.
  listBox_->OnCompare = vcl::MethodOf<&TSelectPanel::ListCompare>(this);
  btnOpenWin_ = button(new TF2Button(this), "btnOpenWin", pnlList_, glyphIndex_, 1);
  btnOpenWin_->SetAutoAlign(false);
  btnOpenWin_->OnClick = vcl::MethodOf<&TSelectPanel::btnOpenWinClick>(this);
  btnDelete_ = button(new TGSpeedButton(this), "btnDelete", pnlList_, 47, 1);
  btnDelete_->OnClick = vcl::MethodOf<&TSelectPanel::btnDeleteClick>(this);
  btnClear_ = button(new TGSpeedButton(this), "btnClear", pnlList_, 4, 2);
  btnClear_->OnClick = vcl::MethodOf<&TSelectPanel::btnClearClick>(this);

  // The change hooks are attached only after the lists were filled above, so that filling set off
  // no relayout.
  childHints_->OnChange = [this] { ApplyChildHints(); };
  beginWords_->OnChange = [this] {
    // Only a list with both entries relays out, and not while AssignWords is refilling it.
    if (!assigningWords_ && beginWords_->Count() >= 2) Relayout();
  };
  finalWords_->OnChange = [this] {
    if (!assigningWords_ && finalWords_->Count() >= 2) Relayout();
  };
  columnCaptions_->OnChange = [this] {
    // Editing the list that ColumnCaptions returns rebuilds the columns from it, except while
    // ColumnCaptions itself refills the list.
    if (!readingColumnCaptions_) SetColumnCaptions(columnCaptions_.get());
  };
  ApplyChildHints();
  edBegin_->Clear();
  edFinal_->Clear();

  // From here on Layout, Resize and FontChanged act; before this they leave the sub-controls
  // alone.
  built_ = true;
  ShowParts(style_);
  Relayout();
}

TSelectPanel::~TSelectPanel() {
  // The sub-controls go first, while the lists their events reach are still there.
  Destroying();
  DestroyComponents();
}

bool TSelectPanel::BeingLoaded() const {
  if (ComponentState() & vcl::csLoading) return true;
  // A loading parent counts too, so the size swaps are skipped while a whole form is being read.
  return Parent() && (Parent()->ComponentState() & vcl::csLoading);
}

void TSelectPanel::Loaded() {
  vcl::TGroupBox::Loaded();
  // At design time the box shows checked, and so the range part is shown; afterwards parts and
  // layout are redone once with all properties in place.
  chkUserChoice_->SetChecked(Designing() || userChoice_);
  ShowParts(style_);
  Relayout();
}

// ---- properties

void TSelectPanel::SetStyle(TSelectStyle value) {
  TSelectStyle next = value;
  if (!Designing()) {
    bool accept = true;
    // OnStyleChanging may veto the change through accept or replace the style through next.
    OnStyleChanging(this, style_, next, accept);
    if (!accept) return;
  }
  ShowParts(next);
  // Entering or leaving sp_Range in horizontal layout swaps the current size with the stored other
  // size. Example: a 353x45 panel with an other size of 200x120 becomes 200x120 and keeps 353x45
  // for the way back. changingStyle_ holds back Resize's relayout and is reset if SetBounds
  // throws.
  if (next != style_ && (next == sp_Range || style_ == sp_Range) && !useVertical_ &&
      !BeingLoaded()) {
    const int width = Width(), height = Height();
    changingStyle_ = true;
    try {
      SetBounds(Left(), Top(), otherWidth_, otherHeight_);
    } catch (...) {
      changingStyle_ = false;
      throw;
    }
    changingStyle_ = false;
    otherWidth_ = width;
    otherHeight_ = height;
  }
  Layout(next);
  // The event still sees the old style in style_; it is updated afterwards.
  if (!Designing()) OnStyleChange(this, style_, next);
  style_ = next;
}

void TSelectPanel::SetUserChoice(bool value) {
  userChoice_ = value;
  chkUserChoice_->SetChecked(value);
  // While loading, the layout waits for Loaded.
  if (style_ == sp_UserChoice && !BeingLoaded()) UserChoiceChanged();
}

void TSelectPanel::UserChoiceChanged() {
  // Reads the check box, so a click and SetUserChoice end up in the same state.
  userChoice_ = chkUserChoice_->Checked();
  Layout(sp_UserChoice);
  ShowParts(sp_UserChoice);
  if (!Designing()) OnTypeClick(this);
}

void TSelectPanel::SetEditMask(const AnsiString& value) {
  editMask_ = value;
  // An edit left empty stays empty: the blanks and literals an old mask showed are no text.
  const AnsiString text = edBegin_->IsMaskedTextEmpty() ? AnsiString() : edBegin_->GetText();
  const bool finalEmpty = edFinal_->IsMaskedTextEmpty();
  // Suppressing change events on the begin edit keeps the Clear and SetText steps below from
  // reaching its OnChange.
  edBegin_->SetSuppressChange(true);
  try {
    edBegin_->Clear();
    edBegin_->SetEditMask(value);
    edFinal_->SetEditMask(value);
    if (finalEmpty) edFinal_->Clear();
    // Cleared under the new mask, so its text gives emptyMaskText_, the look of an empty edit that
    // IsEmptyMaskText and ParseDate compare against.
    edBegin_->Clear();
    emptyMaskText_ = edBegin_->GetText();
    // The earlier begin text returns; the final edit keeps its text unless it was empty.
    edBegin_->SetText(text);
  } catch (...) {
    edBegin_->SetSuppressChange(false);
    throw;
  }
  edBegin_->SetSuppressChange(false);
}

void TSelectPanel::AssignWords(vcl::TStrings& words, const vcl::TStrings* value,
                               vcl::TLabel* label) {
  std::vector<AnsiString> entries;
  // At most two entries are taken, and they are copied before Clear, so the call also works when
  // value is the same list.
  for (int i = 0; value && i < value->Count() && i < 2; ++i) entries.push_back(value->Get(i));
  assigningWords_ = true;
  try {
    words.Clear();
    for (const AnsiString& entry : entries) words.Add(entry);
  } catch (...) {
    assigningWords_ = false;
    throw;
  }
  assigningWords_ = false;
  // An empty or null value leaves the list empty and the label unchanged.
  if (entries.empty()) return;
  // Entry 1 shows only in sp_UserChoice when there are two entries; Relayout then sets the caption
  // again from the list.
  label->SetCaption(entries.size() == 1 || style_ != sp_UserChoice ? entries[0] : entries[1]);
  Relayout();
}

void TSelectPanel::SetBeginWords(const vcl::TStrings* value) {
  AssignWords(*beginWords_, value, lblBegin_);
}

void TSelectPanel::SetFinalWords(const vcl::TStrings* value) {
  AssignWords(*finalWords_, value, lblFinal_);
}

void TSelectPanel::SetHintWord(const AnsiString& value) {
  chkUserChoice_->SetCaption(value);
  SizeCheckBox();
  hintWord_ = value;
}

void TSelectPanel::SetChildHints(const vcl::TStrings* value) {
  // The panel's own list does nothing, and null clears the list. Either change fires the list's
  // OnChange, which applies the hints.
  if (value == childHints_.get()) return;
  if (value)
    childHints_->Assign(*value);
  else
    childHints_->Clear();
}

void TSelectPanel::ApplyChildHints() {
  vcl::TControl* const targets[] = {chkUserChoice_, edBegin_,    btnBegin_,  edFinal_, btnFinal_,
                                    listBox_,       btnOpenWin_, btnDelete_, btnClear_};
  // Extra hints are ignored, and with fewer hints the remaining controls keep the hints they had.
  const int count = std::min(childHints_->Count(), static_cast<int>(std::size(targets)));
  for (int i = 0; i < count; ++i) targets[i]->SetHint(childHints_->Get(i));
}

void TSelectPanel::SetCanOpenWin(bool value) {
  if (value == canOpenWin_) return;
  canOpenWin_ = value;
  btnOpenWin_->SetVisible(value);
  btnBegin_->SetVisible(value);
  btnFinal_->SetVisible(value);
  Relayout();
}

// The begin button's glyph, as read back, is copied to the other two. If a setter throws, all
// three get glyph 0 and glyphIndex_ keeps its old value.
void TSelectPanel::SetGlyphIndex(int value) {
  try {
    btnBegin_->SetGlyphIndex(value);
    const int glyph = btnBegin_->GlyphIndex();
    btnFinal_->SetGlyphIndex(glyph);
    btnOpenWin_->SetGlyphIndex(glyph);
    glyphIndex_ = value;
  } catch (...) {
    btnBegin_->SetGlyphIndex(0);
    btnFinal_->SetGlyphIndex(0);
    btnOpenWin_->SetGlyphIndex(0);
  }
}

void TSelectPanel::SetUseVertical(bool value) {
  // Acts only in sp_Range; the size swap mirrors SetStyle's, so each layout keeps its own size.
  if (style_ != sp_Range || value == useVertical_) return;
  useVertical_ = value;
  if (!BeingLoaded()) {
    const int width = Width(), height = Height();
    changingStyle_ = true;
    try {
      SetBounds(Left(), Top(), otherWidth_, otherHeight_);
    } catch (...) {
      changingStyle_ = false;
      throw;
    }
    changingStyle_ = false;
    otherWidth_ = width;
    otherHeight_ = height;
  }
  Relayout();
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate value) {
  checkDuplicate_ = value;
  if (value == cd_None) return;
  // A rule turns sorting on, since duplicate removal only compares neighbouring rows; the list is
  // swept now only when it is the input in use.
  SetSortListBox(true);
  if (!IsRangeInput()) listBox_->RemoveAllDuplicates(value);
}

void TSelectPanel::SetSortListBox(bool value) {
  sortListBox_ = value;
  const vcl::TSortType type = value ? vcl::TSortType::stText : vcl::TSortType::stNone;
  if (listBox_->SortType() == type) return;
  listBox_->SetSortType(type);
  // A new order gives rows new neighbours.
  listBox_->ForgetNeighbours();
}

bool TSelectPanel::ColumnsAutoSize() const {
  return listBox_->ColumnsAutoSize();
}

void TSelectPanel::SetColumnsAutoSize(bool value) {
  listBox_->SetColumnsAutoSize(value);
}

vcl::TListColumns* TSelectPanel::Columns() const {
  return listBox_->Columns();
}

void TSelectPanel::SetColumns(vcl::TListColumns* value) {
  listBox_->SetColumns(value);
}

vcl::TStrings* TSelectPanel::ColumnCaptions() const {
  // The list is refilled from the columns on every read; readingColumnCaptions_ keeps that refill
  // from calling SetColumnCaptions through OnChange.
  readingColumnCaptions_ = true;
  columnCaptions_->BeginUpdate();
  columnCaptions_->Clear();
  for (int i = 0; i < Columns()->Count(); ++i) columnCaptions_->Add(Columns()->Items(i)->Caption());
  columnCaptions_->EndUpdate();
  readingColumnCaptions_ = false;
  return columnCaptions_.get();
}

void TSelectPanel::SetColumnCaptions(const vcl::TStrings* value) {
  std::vector<AnsiString> captions;
  // The captions are copied first; an empty or null list leaves no columns.
  for (int i = 0; value && i < value->Count(); ++i) captions.push_back(value->Get(i));
  vcl::TListColumns* columns = Columns();
  columns->BeginUpdate();
  try {
    columns->Clear();
    for (const AnsiString& caption : captions) {
      vcl::TListColumn* column = columns->Add();
      column->SetCaption(caption);
      // As wide as the caption with the header's margins.
      column->SetWidth(TextWidthOf(listBox_, caption) + 12);
    }
  } catch (...) {
    // EndUpdate runs on failure too, so the columns are not left inside an update.
    columns->EndUpdate();
    throw;
  }
  columns->EndUpdate();
}

bool TSelectPanel::ShowColumnHeader() const {
  return listBox_->ShowColumnHeaders();
}

void TSelectPanel::SetShowColumnHeader(bool value) {
  listBox_->SetShowColumnHeaders(value);
}

bool TSelectPanel::HideSelection() const {
  return listBox_->HideSelection();
}

void TSelectPanel::SetHideSelection(bool value) {
  listBox_->SetHideSelection(value);
}

vcl::TListItems* TSelectPanel::Items() const {
  return listBox_->Items();
}

void TSelectPanel::SetItems(vcl::TListItems* value) {
  listBox_->SetItems(value);
}

bool TSelectPanel::IsRangeInput() const {
  // sp_Range always, and sp_UserChoice while the box is checked.
  return style_ == sp_Range || (style_ == sp_UserChoice && chkUserChoice_->Checked());
}

void TSelectPanel::SetFocus() {
  vcl::TGroupBox::SetFocus();
  // In list mode the focus moves on to the list.
  if (!IsRangeInput() && listBox_->CanFocus()) listBox_->SetFocus();
}

void TSelectPanel::SetEnabled(bool value) {
  vcl::TGroupBox::SetEnabled(value);
  enabled_ = value;
  // Every sub-control at any depth follows, not only the direct children.
  ForEachDescendant(this, [value](vcl::TControl* c) { c->SetEnabled(value); });
}

// ---- layout

void TSelectPanel::Resize() {
  vcl::TGroupBox::Resize();
  // changingStyle_ holds the relayout back while a style change resizes the panel; the caller lays
  // out afterwards.
  if (built_ && !changingStyle_) Relayout();
}

void TSelectPanel::FontChanged() {
  vcl::TGroupBox::FontChanged();
  if (built_) Relayout();
}

void TSelectPanel::ShowParts(TSelectStyle style) {
  chkUserChoice_->SetVisible(style == sp_UserChoice);
  // Because the box is visible only in sp_UserChoice, range is its checked state there and
  // sp_Range anywhere else.
  const bool range = style == sp_Range || (chkUserChoice_->Visible() && chkUserChoice_->Checked());
  pnlRange_->SetVisible(range);
  pnlList_->SetVisible(!range);
}

void TSelectPanel::SizeCheckBox() {
  const AnsiString caption = chkUserChoice_->Caption();
  chkUserChoice_->SetBounds(chkUserChoice_->Left(), chkUserChoice_->Top(),
                            TextWidthOf(chkUserChoice_, caption) + 24,
                            TextHeightOf(chkUserChoice_, caption) + 2);
}

void TSelectPanel::Layout(TSelectStyle style) {
  if (!built_) return;
  SizeCheckBox();
  // The panels start below the height of the group box caption's text.
  const int captionHeight = TextHeightOf(this, Caption());
  switch (style) {
    case sp_Range:
    case sp_Discrete: {
      chkUserChoice_->Hide();
      vcl::TPanel* front = style == sp_Range ? pnlRange_ : pnlList_;
      vcl::TPanel* back = style == sp_Range ? pnlList_ : pnlRange_;
      const int margin = front->BevelWidth();
      const int left = 2, top = captionHeight + 3;
      // Example: a 353x45 panel with caption height 13 and bevel width 1 gives top 16, height
      // 45-16-1-2 = 26 and width 353-2-1-2 = 348.
      const int height = Height() - top - margin - 2, width = Width() - left - margin - 2;
      // Both panels share the same bounds; BringToFront puts the one for this style on top.
      front->BringToFront();
      front->SetBounds(left, top, width, height);
      back->SetBounds(left, top, width, height);
      if (style == sp_Discrete)
        ListLayout();
      else if (useVertical_)
        VerticalRangeLayout();
      else
        HorizontalRangeLayout();
      break;
    }
    case sp_UserChoice: {
      chkUserChoice_->Show();
      Place(chkUserChoice_, 16, captionHeight + 1);
      vcl::TPanel* front = userChoice_ ? pnlRange_ : pnlList_;
      vcl::TPanel* back = userChoice_ ? pnlList_ : pnlRange_;
      const int left = 2;
      // Starts below the check box: its text height plus its top plus 2.
      const int top =
          TextHeightOf(chkUserChoice_, chkUserChoice_->Caption()) + chkUserChoice_->Top() + 2;
      const int height = Height() - top - 2, width = Width() - left - 2;
      front->BringToFront();
      front->SetBounds(left, top, width, height);
      back->SetBounds(left, top, width, height);
      // In this style the range part is always vertical, and both parts are laid out because the
      // box can switch between them.
      VerticalRangeLayout();
      ListLayout();
      break;
    }
  }
}

void TSelectPanel::HorizontalRangeLayout() {
  // Both captions first: the widths below depend on them.
  lblBegin_->SetCaption(Word(*beginWords_, 0, lblBegin_->Caption()));
  lblFinal_->SetCaption(Word(*finalWords_, 0, lblFinal_->Caption()));
  const int space = pnlRange_->Width();
  const int top = (pnlRange_->Height() - edBegin_->Height()) / 2;
  Place(lblBegin_, 2, top);
  const int editLeft = Right(lblBegin_) + 1;
  int width = 0;
  if (canOpenWin_) {
    // The two edits share what is left after the labels, the buttons and 8 pixels of gaps.
    // Example: width 348, begin label at 2 and 12 wide, 23-wide buttons and a 12-wide final label
    // give (348-2-12-23-12-23-8)/2 = 134 each.
    width = (space - lblBegin_->Left() - lblBegin_->Width() - btnBegin_->Width() -
             lblFinal_->Width() - btnFinal_->Width() - 8) /
            2;
    edBegin_->SetBounds(editLeft, top, width, edBegin_->Height());
    Place(btnBegin_, Right(edBegin_) + 2, top);
    Place(lblFinal_, Right(btnBegin_) + 2, top);
  } else {
    width = (space - lblBegin_->Left() - lblBegin_->Width() - lblFinal_->Width() - 4) / 2;
    edBegin_->SetBounds(editLeft, top, width, edBegin_->Height());
    Place(lblFinal_, Right(edBegin_) + 4, top);
  }
  // The final edit copies the begin edit's width.
  edFinal_->SetBounds(Right(lblFinal_) + 2, top, edBegin_->Width(), edFinal_->Height());
  if (canOpenWin_) Place(btnFinal_, Right(edFinal_) + 2, top);
}

void TSelectPanel::VerticalRangeLayout() {
  lblBegin_->SetCaption(Word(*beginWords_, 1, lblBegin_->Caption()));
  lblFinal_->SetCaption(Word(*finalWords_, 1, lblFinal_->Caption()));
  // Three equal gaps: above the two edits, between them and below them.
  const int gap = (pnlRange_->Height() - edBegin_->Height() - edFinal_->Height()) / 3;
  Place(lblBegin_, 2, gap);
  const int editLeft = Right(lblBegin_) + 2;
  const int rest = pnlRange_->Width() - lblBegin_->Left() - lblBegin_->Width();
  if (canOpenWin_) {
    edBegin_->SetBounds(editLeft, gap, rest - btnBegin_->Width() - 4, edBegin_->Height());
    Place(btnBegin_, Right(edBegin_) + 1, gap);
  } else {
    edBegin_->SetBounds(editLeft, gap, rest - 2, edBegin_->Height());
  }
  // Example: gap 5 and an edit height of 24 give finalTop 5+5+24 = 34, a gap below the first edit.
  const int finalTop = gap + lblBegin_->Top() + edBegin_->Height();
  Place(lblFinal_, lblBegin_->Left(), finalTop);
  edFinal_->SetBounds(edBegin_->Left(), finalTop, edBegin_->Width(), edFinal_->Height());
  if (canOpenWin_) Place(btnFinal_, btnBegin_->Left(), finalTop);
}

void TSelectPanel::ListLayout() {
  // The list fills the panel's height and leaves room on the right for the button column.
  listBox_->SetBounds(listBox_->Left(), 0,
                      pnlList_->Width() - listBox_->Left() - btnOpenWin_->Width() - 3,
                      pnlList_->Height());
  // The open, delete and clear buttons stack downward to the right of the list.
  Place(btnOpenWin_, listBox_->Width() + 2, listBox_->Top());
  Place(btnDelete_, btnOpenWin_->Left(), btnOpenWin_->Top() + btnOpenWin_->Height());
  Place(btnClear_, btnDelete_->Left(), btnDelete_->Top() + btnDelete_->Height());
}

// ---- list

int TSelectPanel::SortOrder(int (&order)[3]) const {
  // The sort column first, then the caption and the first sub-item as far as not used yet.
  const int first = std::max(sortColumn_, 0);
  // Example: sortColumn_ 0 gives {0,1}, 1 gives {1,0} and 3 gives {3,0,1}; a negative column
  // counts as 0.
  order[0] = first;
  if (first <= 1) {
    order[1] = 1 - first;
    return 2;
  }
  order[1] = 0;
  order[2] = 1;
  return 3;
}

int TSelectPanel::CompareItems(const TListItem* a, const TListItem* b) const {
  int order[3];
  const int count = SortOrder(order);
  for (int i = 0; i < count; ++i) {
    // Columns are compared ignoring case, one after another; descending order negates the first
    // difference.
    const int result = vcl::AnsiCompareText(ColumnText(a, order[i]), ColumnText(b, order[i]));
    if (result != 0) return sortAscending_ ? result : -result;
  }
  return 0;
}

std::vector<AnsiString> TSelectPanel::RowKeys(const std::vector<AnsiString>& values) const {
  int order[3];
  const int count = SortOrder(order);
  std::vector<AnsiString> keys;
  for (int i = 0; i < count; ++i) keys.push_back(vcl::AnsiUpperCase(ValueText(values, order[i])));
  return keys;
}

int TSelectPanel::CompareKeys(const std::vector<AnsiString>& keys, const TListItem* item) const {
  // As CompareItems, with one side upper-cased once.
  int order[3];
  // Stops at the number of keys when there are fewer keys than columns in the order.
  const int count = std::min(SortOrder(order), static_cast<int>(keys.size()));
  for (int i = 0; i < count; ++i) {
    const AnsiString text = order[i] == 0 ? vcl::AnsiUpperCase(item->Caption())
                                          : vcl::AnsiUpperCase(ColumnText(item, order[i]));
    // Both sides are upper-cased, so case does not decide the order.
    const int result = vcl::CompareStr(keys[static_cast<size_t>(i)], text);
    if (result != 0) return sortAscending_ ? result : -result;
  }
  return 0;
}

void TSelectPanel::ListCompare(TObject*, TListItem* a, TListItem* b, int, int& compare) {
  compare = CompareItems(a, b);
}

void TSelectPanel::ListColumnClick(TObject*, vcl::TListColumn* column) {
  const int index = column->Index();
  // Clicking the sort column again flips the direction; another column sorts ascending by it.
  if (index == sortColumn_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortColumn_ = index;
    sortAscending_ = true;
  }
  ResortList();
}

void TSelectPanel::ResortList() {
  listBox_->AlphaSort();
  // After AlphaSort the rows have new neighbours, so the duplicate record is dropped.
  listBox_->ForgetNeighbours();
}

void TSelectPanel::ListSelectItem(TObject*, TListItem* item, bool selected) {
  OnItemSelect(listBox_, item, item->Index(), selected);
}

void TSelectPanel::ListChange(TObject*, TListItem* item, vcl::TItemChange change) {
  OnItemChange(listBox_, item, change);
}

void TSelectPanel::ListChanging(TObject*, TListItem* item, vcl::TItemChange change, bool& allow) {
  OnItemChanging(listBox_, item, change, allow);
}

// ---- range check

bool TSelectPanel::IsEmptyMaskText(const AnsiString& text) const {
  if (text == emptyMaskText_) return true;
  // Trimmed texts match too, unless the empty look is itself the empty string.
  return !emptyMaskText_.empty() && vcl::Trim(text) == vcl::Trim(emptyMaskText_);
}

bool TSelectPanel::IsDiscarded(const AnsiString& text) const {
  return useDiscard_ && vcl::Trim(text) == vcl::Trim(discard_);
}

vcl::TDateTime TSelectPanel::ParseDate(const AnsiString& text) const {
  AnsiString t = vcl::Trim(text);
  // Returns 0 for anything that is no date: empty, the empty mask look, no separator set, a wrong
  // separator count, a piece that is no number, or an impossible day.
  if (t.empty() || t == vcl::Trim(emptyMaskText_) || dateSign_.empty()) return 0;
  int separators = 0;
  // Counts the occurrences of dateSign_ that do not overlap.
  for (size_t at = t.find(dateSign_); at != AnsiString::npos;
       at = t.find(dateSign_, at + dateSign_.size()))
    ++separators;
  // Example with sign "/": dt_YYYYMMDD turns "2020/5" into "2020/5/01", dt_MMDDYYYY turns
  // "05/2020" into "05/01/2020", and dt_DDMMYYYY turns "5/2020" into "01/5/2020".
  if (separators == 1) {
    // A year and a month: the first day of that month.
    switch (dateType_) {
      case dt_YYYYMMDD:
      case dt_YYMMDD:
      case dt_YYYMMDD:
        t += dateSign_ + "01";
        break;
      case dt_MMDDYYYY:
        t.insert(std::min<size_t>(2, t.size()), dateSign_ + "01");
        break;
      case dt_DDMMYYYY:
        t = "01" + dateSign_ + t;
        break;
      case dt_NoneCare:
        return 0;
    }
  } else if (separators != 2) {
    return 0;
  }
  std::vector<AnsiString> pieces;
  for (size_t from = 0;;) {
    const size_t at = t.find(dateSign_, from);
    pieces.push_back(t.substr(from, at == AnsiString::npos ? AnsiString::npos : at - from));
    if (at == AnsiString::npos) break;
    from = at + dateSign_.size();
  }
  int parts[3] = {0, 0, 0};
  if (pieces.size() != 3) return 0;
  for (int i = 0; i < 3; ++i)
    if (!vcl::TryStrToInt(vcl::Trim(pieces[static_cast<size_t>(i)]), parts[i])) return 0;
  int year = 0, month = 0, day = 0;
  switch (dateType_) {
    case dt_YYYYMMDD:
      year = parts[0], month = parts[1], day = parts[2];
      break;
    case dt_MMDDYYYY:
      month = parts[0], day = parts[1], year = parts[2];
      break;
    case dt_DDMMYYYY:
      day = parts[0], month = parts[1], year = parts[2];
      break;
    case dt_YYMMDD:
    case dt_YYYMMDD:
      year = parts[0] + 1911, month = parts[1], day = parts[2];
      break;
    case dt_NoneCare:
      return 0;
  }
  vcl::TDateTime date = 0;
  // An impossible date, such as month 13, gives 0.
  return vcl::TryEncodeDate(year, month, day, date) ? date : 0;
}

// The texts are taken by reference because vt_Float may rewrite them, and the caller swaps the
// updated texts.
bool TSelectPanel::BeginIsAfterFinal(AnsiString& begin, AnsiString& final) {
  switch (valueType_) {
    case vt_String:
    case vt_Time:
      // An empty-looking or discarded side gives no order, so no swap happens.
      if (IsEmptyMaskText(begin) || IsEmptyMaskText(final)) return false;
      if (IsDiscarded(begin) || IsDiscarded(final)) return false;
      return vcl::CompareStr(begin, final) > 0;
    case vt_Number: {
      std::int64_t b = 0, f = 0;
      // A text that is no integer counts as 0. Example: begin "abc" and final "-3" compare as 0
      // and -3, so they swap.
      if (!vcl::TryStrToInt64(vcl::Trim(begin), b)) b = 0;
      if (!vcl::TryStrToInt64(vcl::Trim(final), f)) f = 0;
      return f < b;
    }
    case vt_Date:
      // Dates are compared only while AutoChangeDateSite is on.
      if (!autoChangeDateSite_) return false;
      if (IsEmptyMaskText(begin) || IsEmptyMaskText(final)) return false;
      if (IsDiscarded(begin) || IsDiscarded(final)) return false;
      if (dateType_ == dt_NoneCare) return vcl::CompareStr(begin, final) > 0;
      // A side that does not parse counts as 0.
      return ParseDate(begin) > ParseDate(final);
    case vt_Float: {
      // Numbers are shown the short way; a text that is no number counts as 0.
      for (auto [edit, text] : {std::pair{edBegin_, &begin}, std::pair{edFinal_, &final}}) {
        const AnsiString reformed = ReformDecimal(*text);
        if (reformed != *text) {
          // The edit's mask may reshape the text, so it is read back from the edit.
          edit->SetText(reformed);
          *text = edit->GetText();
        }
      }
      double b = 0, f = 0;
      if (!vcl::TryStrToFloat(vcl::Trim(begin), b)) b = 0;
      if (!vcl::TryStrToFloat(vcl::Trim(final), f)) f = 0;
      return b > f;
    }
    case vt_OtherMask:
      return false;
  }
  return false;
}

void TSelectPanel::DoExit() {
  auto alive = AliveToken();
  // Both texts are trimmed unless the mask starts with '!'.
  if (editMask_.empty() || editMask_[0] != '!') {
    edBegin_->SetText(vcl::Trim(edBegin_->GetText()));
    edFinal_->SetText(vcl::Trim(edFinal_->GetText()));
    // SetText can run handlers that destroy the panel; then the method stops here.
    if (!*alive) return;
  }
  AnsiString begin = edBegin_->GetText(), final = edFinal_->GetText();
  // Swaps only when both sides have text and BeginIsAfterFinal finds them reversed.
  if (!begin.empty() && !final.empty() && BeginIsAfterFinal(begin, final)) {
    edBegin_->SetText(final);
    edFinal_->SetText(begin);
  }
  if (!*alive) return;
  // OnExit comes last, after any swap.
  vcl::TGroupBox::DoExit();
}

// ---- sub-control events

void TSelectPanel::chkUserChoiceClick(TObject*) {
  if (style_ == sp_UserChoice) UserChoiceChanged();
}

// Does nothing at design time. It focuses the target, sends the owner form WM_KV_LOOKUP with the
// target control in LPARAM, then raises OnOpenWinClick, and stops as soon as a step has destroyed
// the panel.
void TSelectPanel::OpenWin(vcl::TWinControl* target) {
  if (Designing()) return;
  auto alive = AliveToken();
  if (target->CanFocus()) target->SetFocus();
  if (!*alive) return;
  // Only an owner that is a windowed control gets the message.
  if (auto* form = dynamic_cast<vcl::TWinControl*>(Owner()))
    vcl::SendMessage(form->Handle(), WM_KV_LOOKUP, 0,
                     reinterpret_cast<vcl::LPARAM>(static_cast<vcl::TControl*>(target)));
  if (!*alive) return;
  OnOpenWinClick(this, target);
}

void TSelectPanel::btnBeginClick(TObject*) {
  OpenWin(edBegin_);
}

void TSelectPanel::btnFinalClick(TObject*) {
  OpenWin(edFinal_);
}

void TSelectPanel::btnOpenWinClick(TObject*) {
  OpenWin(listBox_);
}

void TSelectPanel::btnDeleteClick(TObject*) {
  bool accept = true;
  // OnDeleteClick may veto the deletion through accept.
  if (!Designing()) OnDeleteClick(btnDelete_, accept);
  if (!accept) return;
  vcl::TListItems* items = listBox_->Items();
  // Selected rows are deleted from the end; the index check skips rows that a handler already took
  // away.
  for (int i = items->Count() - 1; i >= 0; --i)
    if (i < items->Count() && items->Item(i)->Selected()) items->Delete(i);
}

void TSelectPanel::btnClearClick(TObject*) {
  auto alive = AliveToken();
  listBox_->ClearItems();
  if (listBox_->CanFocus()) listBox_->SetFocus();
  // The event is raised only if the panel survived focusing the list.
  if (*alive && !Designing()) OnClearClick(btnClear_);
}

TObject* TSelectPanel::ForwardedSender(TObject* sender, int& x, int& y) const {
  // The two edits and the list report themselves. Any other sub-control reports the panel, with
  // the point moved into panel coordinates. Example: (3,4) on btnDelete at (300,0) inside pnlList
  // at (2,16) arrives as (305,20).
  if (sender == edBegin_ || sender == edFinal_ || sender == listBox_) return sender;
  for (auto* c = dynamic_cast<const vcl::TControl*>(sender); c && c != this; c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
  return const_cast<TSelectPanel*>(this);
}

void TSelectPanel::SubClick(TObject* sender) {
  // Click events carry no point, so x and y are thrown away.
  int x = 0, y = 0;
  OnClick(ForwardedSender(sender, x, y));
}

void TSelectPanel::SubDblClick(TObject* sender) {
  int x = 0, y = 0;
  OnDblClick(ForwardedSender(sender, x, y));
}

void TSelectPanel::SubMouseDown(TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift,
                                int x, int y) {
  TObject* from = ForwardedSender(sender, x, y);
  OnMouseDown(from, button, shift, x, y);
}

void TSelectPanel::SubMouseUp(TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift,
                              int x, int y) {
  TObject* from = ForwardedSender(sender, x, y);
  OnMouseUp(from, button, shift, x, y);
}

void TSelectPanel::SubMouseMove(TObject* sender, vcl::TShiftState shift, int x, int y) {
  TObject* from = ForwardedSender(sender, x, y);
  OnMouseMove(from, shift, x, y);
}

void TSelectPanel::SubKeyDown(TObject* sender, std::uint16_t& key, vcl::TShiftState shift) {
  // Key events pass the original sender through unchanged.
  OnKeyDown(sender, key, shift);
}

void TSelectPanel::SubKeyUp(TObject* sender, std::uint16_t& key, vcl::TShiftState shift) {
  OnKeyUp(sender, key, shift);
}

void TSelectPanel::SubKeyPress(TObject* sender, char& key) {
  OnKeyPress(sender, key);
}

}  // namespace kv
