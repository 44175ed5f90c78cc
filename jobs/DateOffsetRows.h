// The controls that set the offsets of relative date conditions, shared by the option form's
// periodic page and the scheme-saving dialog: a drop-down of the date conditions, one row for
// a single date (shown for a date edit) and a begin and an end row (shown for a date range).
// Each row reads "=scheduled run day", a count of weeks or months, the unit, a mode (add or
// subtract days, first day, last day) and the days. The editor keeps the list of entries
// (lib/DynamicDates) parallel to the drop-down's items.
#pragma once

#include <vector>

#include "controls/KvSpin.h"
#include "lib/DynamicDates.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

struct TOffsetRow {
  vcl::TCheckBox* Box = nullptr;
  TKvSpinEdit* Count = nullptr;
  vcl::TComboBox* Unit = nullptr;
  vcl::TComboBox* Mode = nullptr;
  TKvSpinEdit* Days = nullptr;
  bool IsEnd = false;
};

// Component names of one set of controls: the drop-down, then per row the box, count, unit,
// mode and days; and the box captions of the single, begin and end rows.
struct TOffsetNames {
  const char* Conditions;
  const char* Single[5];
  const char* Begin[5];
  const char* End[5];
  const char8_t* SingleCaption;
  const char8_t* BeginCaption;
  const char8_t* EndCaption;
};

// The caption a date condition is listed under: the caption of the condition text naming the
// control (`texts`: items [caption, control name]), else the control's own Caption property,
// else the caption of a label (owned by the control's owner) whose focus control it is,
// else the control's name.
AnsiString DateConditionCaption(const Variant& texts, vcl::TComponent* control);

// The names of the date conditions in a date-control list: all but the last `skip` names.
std::vector<AnsiString> DateConditionNames(const AnsiString& dateControls, int skip);

class TDateOffsetEditor {
 public:
  // Creates the controls (owned by `owner`) in `group`; no handlers are attached.
  void Build(vcl::TComponent* owner, vcl::TWinControl* group, const TOffsetNames& names);

  vcl::TWinControl* Group = nullptr;
  vcl::TComboBox* Conditions = nullptr;
  vcl::TPanel* pnEdit = nullptr;
  vcl::TPanel* pnSp = nullptr;
  TOffsetRow Single, Begin, End;
  // The entries, parallel to the items of Conditions (owned by the form).
  vcl::TStrings* Entries = nullptr;
  // An offset control was entered: changes are stored from then on.
  bool Touched = false;

  // Unit and mode combo boxes to their first item; the drop-down and the entries emptied.
  void Reset();
  // Adds a condition: a range entry (panel) or a single entry (edit) made from the rows as
  // they stand, with date kind 'D' or 'M'.
  void AddRange(const AnsiString& caption, const AnsiString& name, char dateKind);
  void AddSingle(const AnsiString& caption, const AnsiString& name, char dateKind);
  // Without entries the group is disabled; otherwise the first is selected and loaded.
  void Finish();

  // Puts the selected entry into the rows (the drop-down's change), then stores it back.
  void Load();
  // Rebuilds the selected entry from the rows, keeping its kind, control name and date kind
  // and dropping appended position fields.
  void Store();
  // The rows' enabling after a box click (stored when the box itself was clicked).
  void BoxClicked(vcl::TObject* sender);
  // The days follow the mode: only add/subtract takes days.
  void ModeChanged(vcl::TObject* sender);
  // A count, unit or days change: stored once an offset control was entered.
  void ValueChanged();
  // A count or days spin left with no non-zero integer gets "0".
  static void SpinExit(vcl::TObject* sender);

 private:
  TOffsetRow* RowOf(vcl::TObject* sender);
  void EnableRow(TOffsetRow& row);
  char SelectedDateKind() const;
  static TDateOffset Read(const TOffsetRow& row);
  static void Write(TOffsetRow& row, const TDateOffset& offset);
  bool loading_ = false;
};

}  // namespace kv
