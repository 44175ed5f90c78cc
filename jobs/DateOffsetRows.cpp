/*
 * Builds and drives the date-offset rows of a date-condition editor. Build creates the drop-down,
 * the single row in pnEdit and the begin and end rows in pnSp, which starts hidden. Reset,
 * AddRange or AddSingle, and Finish then fill Conditions and Entries in step, one entry for each
 * item. Load writes the selected entry into the rows and Store reads the rows back into it;
 * loading_ keeps the change handlers from storing half-written rows. Read and Write convert
 * between a row's controls and a TDateOffset, and EnableRow decides which controls of a row take
 * input, from the box and the entry's date kind.
 */
#include "jobs/DateOffsetRows.h"

#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace kv {

using vcl::DesignText;

AnsiString DateConditionCaption(const Variant& texts, vcl::TComponent* control) {
  if (!control) return "";
  const AnsiString name = control->Name();
  const Variant& t = texts.Deref();
  // Each item of texts is read as [caption, control name]. Items that are not arrays, or have
  // fewer than two elements, are skipped, and the first name that matches regardless of case wins.
  if (t.IsArray()) {
    for (int j = vcl::VarArrayLowBound(t, 1); j <= vcl::VarArrayHighBound(t, 1); ++j) {
      const Variant& item = t[j].Deref();
      if (!item.IsArray()) continue;
      const int low = vcl::VarArrayLowBound(item, 1);
      // A high bound above the low bound means at least two elements, so item[low + 1] exists.
      if (vcl::VarArrayHighBound(item, 1) > low &&
          vcl::SameText(vcl::VarToStr(item[low + 1]), name))
        return vcl::VarToStr(item[low]);
    }
  }
  if (HasProperty(control, "Caption")) {
    const AnsiString caption = GetStrPropByName(control, "Caption");
    // A caption of blanks counts as none, so the search falls through to a label.
    if (!vcl::Trim(caption).empty()) return caption;
  }
  // Only components of the same owner are searched, and the first label whose FocusControl is this
  // control wins.
  if (vcl::TComponent* owner = control->Owner())
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (auto* label = dynamic_cast<vcl::TLabel*>(owner->Components(i));
          label && label->FocusControl() == control)
        return label->Caption();
  return name;
}

// The skip is applied to field positions before blank fields are dropped. For example "a, b,c,d"
// with skip 1 reads fields 1..3 and gives a, b, c. A skip at or above the field count gives an
// empty list.
std::vector<AnsiString> DateConditionNames(const AnsiString& dateControls, int skip) {
  std::vector<AnsiString> names;
  const int count = CountFields(dateControls, ",");
  for (int i = 1; i <= count - skip; ++i) {
    const AnsiString name = vcl::Trim(GetField(dateControls, ",", i));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Every control is created with owner as its owner, so the owner frees them all. The helpers below
// share a height of 21 pixels for single-line controls.
void TDateOffsetEditor::Build(vcl::TComponent* owner, vcl::TWinControl* group,
                              const TOffsetNames& names) {
  Group = group;
  auto label = [owner](vcl::TWinControl* parent, const char8_t* caption, int left, int top) {
    auto* l = new vcl::TLabel(owner);
    l->SetParent(parent);
    l->SetCaption(DesignText(caption));
    l->SetLeft(left);
    l->SetTop(top);
    return l;
  };
  auto combo = [owner](vcl::TWinControl* parent, const char* name, int left, int top, int width,
                       std::initializer_list<const char8_t*> items) {
    auto* c = new vcl::TComboBox(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, 21);
    c->SetStyle(vcl::TComboBoxStyle::csDropDownList);
    for (const char8_t* item : items) c->Items()->Add(DesignText(item));
    // An empty item list leaves no selection, as for the Conditions drop-down.
    if (c->Items()->Count() > 0) c->SetItemIndex(0);
    return c;
  };
  auto spin = [owner](vcl::TWinControl* parent, const char* name, int left, int top, int limit,
                      int length) {
    auto* s = new TKvSpinEdit(owner);
    s->SetName(name);
    s->SetParent(parent);
    s->SetBounds(left, top, 45, 21);
    // The range is -limit..limit, and MaxLength leaves room for the sign. For example limit 99
    // with length 3 fits "-99", and 999 with 4 fits "-999".
    s->SetMinValue(-limit);
    s->SetMaxValue(limit);
    s->SetMaxLength(length);
    s->SetText("0");
    // Spins start disabled with "0"; EnableRow enables them once the row's box is checked.
    s->SetEnabled(false);
    return s;
  };
  // Both panels sit at the same place in group, so only one of them should show. Store keeps
  // pnEdit visible exactly when pnSp is not.
  auto panel = [owner, group](const char* name, int top, int height) {
    auto* p = new vcl::TPanel(owner);
    p->SetName(name);
    p->SetParent(group);
    p->SetCaption("");
    p->SetBevelOuter(vcl::TBevelCut::bvNone);
    p->SetBounds(8, top, 494, height);
    return p;
  };
  // n holds the five names in the order box, count, unit, mode and days, the layout of
  // TOffsetNames.
  auto row = [&](vcl::TWinControl* parent, const char* const n[5], const char8_t* caption, int top,
                 bool isEnd) {
    TOffsetRow r;
    r.IsEnd = isEnd;
    r.Box = new vcl::TCheckBox(owner);
    r.Box->SetName(n[0]);
    r.Box->SetParent(parent);
    r.Box->SetCaption(DesignText(caption));
    r.Box->SetBounds(0, top, 104, 17);
    label(parent, u8"=预定运行日", 106, top + 2);
    r.Count = spin(parent, n[1], 184, top, 99, 3);
    r.Unit = combo(parent, n[2], 232, top, 44, {u8"周", u8"月"});
    r.Mode = combo(parent, n[3], 280, top, 80, {u8"加/减", u8"第一天", u8"最后一天"});
    r.Days = spin(parent, n[4], 364, top, 999, 4);
    label(parent, u8"天", 412, top + 2);
    // Unit and mode start disabled like the spins, so a fresh row takes input only in its box.
    for (vcl::TWinControl* c :
         {static_cast<vcl::TWinControl*>(r.Unit), static_cast<vcl::TWinControl*>(r.Mode)})
      c->SetEnabled(false);
    return r;
  };

  label(group, u8"   条件:", 8, 20);
  Conditions = combo(group, names.Conditions, 60, 16, 200, {});
  pnEdit = panel("pnEdit", 44, 28);
  Single = row(pnEdit, names.Single, names.SingleCaption, 4, false);
  pnSp = panel("pnSp", 44, 56);
  Begin = row(pnSp, names.Begin, names.BeginCaption, 4, false);
  End = row(pnSp, names.End, names.EndCaption, 30, true);
  // Hiding pnSp shows the single row until Load selects a range entry.
  pnSp->SetVisible(false);
}

// Spin texts and box states are left as they stand. Entries added after Reset therefore carry unit
// and mode 0, plus whatever the boxes and spins hold.
void TDateOffsetEditor::Reset() {
  for (vcl::TComboBox* c : {Begin.Unit, Begin.Mode, End.Unit, End.Mode, Single.Unit, Single.Mode})
    c->SetItemIndex(0);
  Conditions->Items()->Clear();
  Entries->Clear();
}

void TDateOffsetEditor::AddRange(const AnsiString& caption, const AnsiString& name, char dateKind) {
  // The caption and the entry land at the same index, keeping Conditions and Entries parallel;
  // Entries must be set before this call.
  Conditions->Items()->Add(caption);
  Entries->Add(MakeRangeEntry(name, Read(Begin), Read(End), dateKind));
}

void TDateOffsetEditor::AddSingle(const AnsiString& caption, const AnsiString& name,
                                  char dateKind) {
  Conditions->Items()->Add(caption);
  Entries->Add(MakeSingleEntry(name, Read(Single), dateKind));
}

void TDateOffsetEditor::Finish() {
  if (Entries->Count() == 0) {
    Group->SetEnabled(false);
    return;
  }
  // Load then fills the rows from entry 0 and stores it back.
  Conditions->SetItemIndex(0);
  Load();
  Group->SetEnabled(true);
}

TDateOffset TDateOffsetEditor::Read(const TOffsetRow& row) {
  TDateOffset o;
  o.Changes = row.Box->Checked();
  o.Count = vcl::Trim(row.Count->GetText());
  // An ItemIndex of -1 (no selection) is read as 0, so unit and mode are never negative.
  o.Unit = vcl::IntToStr(std::max(row.Unit->ItemIndex(), 0));
  o.Mode = vcl::IntToStr(std::max(row.Mode->ItemIndex(), 0));
  o.Days = vcl::Trim(row.Days->GetText());
  return o;
}

void TDateOffsetEditor::Write(TOffsetRow& row, const TDateOffset& offset) {
  row.Box->SetChecked(offset.Changes);
  row.Count->SetText(offset.Count.empty() ? AnsiString("0") : offset.Count);
  // Any unit other than 1 selects item 0, and a mode outside 0..2 selects item 0. An entry with
  // mode "5" therefore shows the first mode. Write enables nothing, so callers follow it with
  // EnableRow.
  row.Unit->SetItemIndex(vcl::StrToIntDef(offset.Unit, 0) == 1 ? 1 : 0);
  const int mode = vcl::StrToIntDef(offset.Mode, 0);
  row.Mode->SetItemIndex(mode >= 0 && mode <= 2 ? mode : 0);
  row.Days->SetText(offset.Days.empty() ? AnsiString("0") : offset.Days);
}

char TDateOffsetEditor::SelectedDateKind() const {
  const int i = Conditions->ItemIndex();
  // Without a valid selection the kind is 'D'.
  return i >= 0 && i < Entries->Count() ? EntryDateKind(Entries->Get(i)) : 'D';
}

void TDateOffsetEditor::EnableRow(TOffsetRow& row) {
  const bool on = row.Box->Checked();
  if (SelectedDateKind() == 'M') {
    // A year and month moves by whole months only.
    row.Count->SetEnabled(on);
    row.Unit->SetEnabled(false);
    row.Mode->SetEnabled(false);
    row.Days->SetEnabled(false);
    // Only the end row's unit is forced to the second item; the begin row keeps its own.
    if (row.IsEnd) row.Unit->SetItemIndex(1);
    return;
  }
  row.Count->SetEnabled(on);
  row.Unit->SetEnabled(on);
  row.Mode->SetEnabled(on);
  // Days take input only with the box checked and the first mode (or none) selected. For example
  // mode index 1 disables days even when the box is checked.
  row.Days->SetEnabled(on && row.Mode->ItemIndex() <= 0);
}

void TDateOffsetEditor::Load() {
  // Clearing Touched means value changes raised while writing are not stored until the user enters
  // an offset control again.
  Touched = false;
  const int i = Conditions->ItemIndex();
  if (i < 0 || i >= Entries->Count()) return;
  const AnsiString entry = Entries->Get(i);
  // While loading_ is set, BoxClicked, ModeChanged and Store ignore the events Write raises.
  // Without it, the first written control would store an entry built from rows not yet filled.
  loading_ = true;
  try {
    if (IsRangeEntry(entry)) {
      pnSp->SetVisible(true);
      // The single and begin offsets are read from field 3 of the entry, the end offset from field
      // 8.
      Write(Begin, EntryOffset(entry, 3));
      Write(End, EntryOffset(entry, 8));
      EnableRow(Begin);
      EnableRow(End);
    } else {
      pnSp->SetVisible(false);
      Write(Single, EntryOffset(entry, 3));
      EnableRow(Single);
    }
  } catch (const vcl::Exception&) {
    // The rows keep what they could take.
  }
  loading_ = false;
  // loading_ is cleared first so this Store runs. It rewrites the entry from the rows, so for
  // example a mode of "5" comes back as "0".
  Store();
}

void TDateOffsetEditor::Store() {
  if (loading_) return;
  const int i = Conditions->ItemIndex();
  if (i >= 0 && i < Entries->Count()) {
    const AnsiString entry = Entries->Get(i);
    // Field 2 is the control name; it and the date kind are carried over unchanged.
    const AnsiString name = EntryField(entry, 2);
    const char kind = EntryDateKind(entry);
    Entries->Put(i, IsRangeEntry(entry) ? MakeRangeEntry(name, Read(Begin), Read(End), kind)
                                        : MakeSingleEntry(name, Read(Single), kind));
  }
  // This runs even without a valid selection, keeping the panels' visibility in sync.
  pnEdit->SetVisible(!pnSp->Visible());
}

TOffsetRow* TDateOffsetEditor::RowOf(vcl::TObject* sender) {
  // Any of a row's five controls maps back to that row. Other senders give null, which the
  // handlers ignore.
  for (TOffsetRow* row : {&Single, &Begin, &End})
    if (sender == row->Box || sender == row->Count || sender == row->Unit || sender == row->Mode ||
        sender == row->Days)
      return row;
  return nullptr;
}

void TDateOffsetEditor::BoxClicked(vcl::TObject* sender) {
  TOffsetRow* row = RowOf(sender);
  if (!row || loading_) return;
  EnableRow(*row);
  // Unlike ModeChanged and ValueChanged, a box click stores without waiting for Touched.
  Store();
}

void TDateOffsetEditor::ModeChanged(vcl::TObject* sender) {
  TOffsetRow* row = RowOf(sender);
  if (!row || loading_) return;
  EnableRow(*row);
  if (Touched) Store();
}

void TDateOffsetEditor::ValueChanged() {
  if (Touched) Store();
}

void TDateOffsetEditor::SpinExit(vcl::TObject* sender) {
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(sender);
  int n = 0;
  // Text that is not an integer, or is zero, becomes "0": "abc", "" and "00" all become "0". Other
  // text, such as " 7 ", is left untouched, and non-edit senders are ignored.
  if (edit && !(vcl::TryStrToInt(vcl::Trim(edit->GetText()), n) && n != 0)) edit->SetText("0");
}

}  // namespace kv
