// The condition form's date fields, required fields and code checks: the company's date
// layout, hooks in front of the controls' own enter, exit and click handlers, the colours of
// required fields and the check of codes against the host's validator.
#include <vector>

#include "controls/KvSpin.h"
#include "framework/BaseGene.h"
#include "framework/BaseGeneU.h"
#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/TypInfo.h"

namespace kv {

using vcl::AnsiString;
using vcl::TControl;
using vcl::TNotifyEvent;
using vcl::TWinControl;

namespace {

constexpr const char* kCommandButtons[] = {"btnOk", "btnQuery", "btnDesign", "btnPeriod"};

// The trimmed, non-empty names of a comma-separated list.
std::vector<AnsiString> ListedNames(const AnsiString& list) {
  std::vector<AnsiString> names;
  const int count = CountFields(list, ",");
  for (int i = 1; i <= count; ++i) {
    AnsiString name = vcl::Trim(GetField(list, ",", i));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool IsListed(const AnsiString& list, const AnsiString& name) {
  for (const AnsiString& listed : ListedNames(list))
    if (vcl::SameText(listed, name)) return true;
  return false;
}

AnsiString HandlerKey(const TControl* control, const char* event) {
  return control->Name() + "." + event;
}

// Installs `hook` as the control's handler, remembering the handler it replaces. A control
// that already runs the hook keeps the handler remembered first, so the hook never calls
// itself.
void Hook(std::map<AnsiString, vcl::TMethod>& record, const TControl* control, const char* event,
          TNotifyEvent& handler, const TNotifyEvent& hook) {
  if (handler == hook) return;
  const AnsiString key = HandlerKey(control, event);
  record.erase(key);
  if (handler) record.emplace(key, handler.Method());
  handler = hook;
}

// Gives the control back the handler it had before the hook. A handler that someone put in
// place of the hook since then stays.
void Unhook(std::map<AnsiString, vcl::TMethod>& record, const TControl* control, const char* event,
            TNotifyEvent& handler, const TNotifyEvent& hook) {
  const auto it = record.find(HandlerKey(control, event));
  if (handler == hook)
    handler = it != record.end() ? TNotifyEvent::FromMethod(it->second) : TNotifyEvent();
  if (it != record.end()) record.erase(it);
}

void CallRemembered(const std::map<AnsiString, vcl::TMethod>& record, TControl* control,
                    const char* event) {
  const auto it = record.find(HandlerKey(control, event));
  if (it != record.end()) TNotifyEvent::FromMethod(it->second)(control);
}

TDateType DateTypeOf(int type) {
  return type >= dt_YYYYMMDD && type <= dt_YYYMMDD ? static_cast<TDateType>(type) : dt_NoneCare;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The company's date layout

int TfrmBaseGene::GetDateType() {
  return vcl::StrToIntDef(vcl::Trim(GetSysItem("Sys001")), 1);
}

AnsiString TfrmBaseGene::GetDateSeparator() {
  const AnsiString separator = GetSysItem("Sys002");
  return separator.empty() ? AnsiString("/") : separator.substr(0, 1);
}

AnsiString TfrmBaseGene::DateMask() {
  return DateMaskOf(GetDateType(), GetDateSeparator());
}

AnsiString TfrmBaseGene::EmptyDateText() {
  return EmptyDateTextOf(GetDateType(), GetDateSeparator());
}

AnsiString TfrmBaseGene::NormaliseDate(const AnsiString& text) {
  return NormaliseDateText(text, GetDateType(), GetDateSeparator());
}

AnsiString TfrmBaseGene::DatePick(const AnsiString& text) {
  return PickDate(text, true);
}

// ---------------------------------------------------------------------------------------
// Date fields

bool TfrmBaseGene::ValidateDateField(TControl* control, bool entering) {
  FieldMessage.clear();
  auto* panel = dynamic_cast<TSelectPanel*>(control);
  auto* masked = dynamic_cast<vcl::TMaskEdit*>(control);
  auto* edit = dynamic_cast<vcl::TEdit*>(control);
  if (!panel && !masked && !edit) {
    AnsiString text;
    GetLangText(kBaseGeneSection, "sDatePramError", text, true,
                vcl::DesignText(u8"判断日期的函数第一个参数错误, 只能传下列三种物件:"));
    vcl::MessageBox(text + "\r" + "TSelectPanel, TMaskedit, TEdit", Caption(), 0);
    return false;
  }

  if (entering) {
    const AnsiString mask = DateMask();
    if (panel && panel->EditMask() != mask) panel->SetEditMask(mask);
    if (masked) masked->SetEditMask(mask);
    // An empty plain edit shows the date's separators; a date already typed stays.
    if (edit && vcl::Trim(edit->GetText()).empty()) edit->SetText(EmptyDateText());
    return true;
  }

  // A panel's value is in its edits only in range input; a hidden edit is not its value.
  std::vector<vcl::TCustomEdit*> fields;
  if (panel) {
    if (panel->IsRangeInput()) fields = {panel->edBegin(), panel->edFinal()};
  } else {
    fields = {static_cast<vcl::TCustomEdit*>(control)};
  }
  for (vcl::TCustomEdit* field : fields) {
    const AnsiString date = NormaliseDate(field->GetText());
    // Only a whole "YYYYMMDD" date passes: a longer text could start with a real date.
    if (date.empty() || (date.size() == 8 && IsValidDateText(date))) continue;
    FieldMessage = "E;000005";
    if (field->CanFocus()) field->SetFocus();
    return false;
  }
  return true;
}

void TfrmBaseGene::SetDateControls(const AnsiString& list) {
  AnsiString next = vcl::Trim(list);
  if (next == DateControls) return;
  const TNotifyEvent enter = OnDateFieldEnter(), exit = OnDateFieldExit();
  for (const AnsiString& name : ListedNames(DateControls)) {
    if (auto* control = dynamic_cast<TWinControl*>(FindComponent(name))) {
      Unhook(DateFieldHandlers, control, "OnEnter", control->OnEnter, enter);
      Unhook(DateFieldHandlers, control, "OnExit", control->OnExit, exit);
    }
  }
  // Each layer's fields go in front of those declared before (the print date's list last).
  if (!DateControls.empty() && vcl::Pos("edPrintDate", next) == 0)
    next = next.empty() ? DateControls : next + "," + DateControls;
  DateControls = next;

  const int dateType = GetDateType();
  const AnsiString separator = GetDateSeparator();
  for (const AnsiString& name : ListedNames(DateControls)) {
    auto* control = dynamic_cast<TWinControl*>(FindComponent(name));
    if (!control) continue;
    Hook(DateFieldHandlers, control, "OnEnter", control->OnEnter, enter);
    Hook(DateFieldHandlers, control, "OnExit", control->OnExit, exit);
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
      panel->SetValueType(vt_Date);
      panel->SetDateSign(separator);
      panel->SetDateType(DateTypeOf(dateType));
    }
  }
}

void TfrmBaseGene::DateFieldEnter(vcl::TObject* sender) {
  CheckDateField(sender, true);
}

void TfrmBaseGene::DateFieldExit(vcl::TObject* sender) {
  // Leaving towards Cancel checks nothing.
  if (btnCancel && ActiveControl() == btnCancel) return;
  CheckDateField(sender, false);
}

// A listed date field is checked on entering or leaving; a failed check shows its message,
// else the field's own handler for that event runs.
void TfrmBaseGene::CheckDateField(vcl::TObject* sender, bool entering) {
  ValidationFailed = false;
  auto* control = dynamic_cast<TWinControl*>(sender);
  if (control && IsListed(DateControls, control->Name()))
    ValidationFailed = !ValidateDateField(control, entering);
  if (ValidationFailed) {
    if (!FieldMessage.empty()) ShowMessageId(FieldMessage);
    return;
  }
  if (control) CallRemembered(DateFieldHandlers, control, entering ? "OnEnter" : "OnExit");
}

// ---------------------------------------------------------------------------------------
// Required fields

void TfrmBaseGene::SetRequiredControls(const AnsiString& list) {
  const AnsiString next = vcl::Trim(list);
  const TNotifyEvent hook = OnRequiredExit();
  if (!RequiredControls.empty()) {
    RestoreColors(this);
    for (const char* name : kCommandButtons)
      if (auto* button = dynamic_cast<TControl*>(FindComponent(name)))
        Unhook(ButtonHandlers, button, "OnClick", button->OnClick, hook);
  }
  RequiredControls = next;

  bool declared = false;
  for (const TRequiredItem& item : ParseRequiredControls(RequiredControls)) {
    vcl::TComponent* component = FindComponent(item.Name);
    if (!component) continue;
    declared = true;
    if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
      if (item.Part == 0 || item.Part == 1) panel->edBegin()->SetColor(kRequiredColor);
      if (item.Part == 0 || item.Part == 2) panel->edFinal()->SetColor(kRequiredColor);
      if (item.Part == 0 || item.Part == 3) panel->ListBox()->SetColor(kRequiredColor);
    } else if (HasProperty(component, "Color")) {
      SetOrdPropByName(component, "Color", kRequiredColor);
    }
  }
  if (!declared) return;
  for (const char* name : kCommandButtons)
    if (auto* button = dynamic_cast<TControl*>(FindComponent(name)))
      Hook(ButtonHandlers, button, "OnClick", button->OnClick, hook);
}

void TfrmBaseGene::RequiredExit(vcl::TObject* sender) {
  ValidationFailed = false;
  auto* button = dynamic_cast<TControl*>(sender);
  auto* period = dynamic_cast<vcl::TSpeedButton*>(FindComponent("btnPeriod"));
  const bool isOk = button && button == btnOk;
  if (period ? isOk || period->Down() : isOk) ValidationFailed = CheckRequired();
  if (button && vcl::SameText(button->Name(), "btnQuery")) ValidationFailed = CheckRequired();
  if (button && vcl::SameText(button->Name(), "btnDesign")) ValidationFailed = CheckRequired();

  if (ValidationFailed) {
    // Periodic mode that cannot be switched on for want of a field goes back up, its page
    // hidden. A failed OK leaves the mode as the user set it.
    if (period && button == period && pgOption->PageCount() > 0) {
      vcl::TTabSheet* last = pgOption->Pages(pgOption->PageCount() - 1);
      if (pgOption->ActivePage() != last) {
        period->SetDown(false);
        last->SetTabVisible(false);
      }
    }
    return;
  }
  if (button) CallRemembered(ButtonHandlers, button, "OnClick");
}

bool TfrmBaseGene::CheckRequired() {
  for (const TRequiredItem& item : ParseRequiredControls(RequiredControls)) {
    if (!item.Tested) continue;
    vcl::TComponent* component = FindComponent(item.Name);
    if (!component) continue;
    bool empty;
    TWinControl* focus;
    if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
      if (panel->IsRangeInput()) {
        empty = IsTextEmpty(panel->edBegin()) || IsTextEmpty(panel->edFinal());
        focus = panel->edBegin();
      } else {
        empty = panel->ListBox()->Items()->Count() == 0;
        focus = panel->ListBox();
      }
    } else {
      empty = IsTextEmpty(component);
      focus = dynamic_cast<TWinControl*>(component);
    }
    if (!empty) continue;

    ShowMessageId("E;000037");
    if (auto* control = dynamic_cast<TControl*>(component)) {
      for (TWinControl* p = control->Parent(); p; p = p->Parent()) {
        if (auto* sheet = dynamic_cast<vcl::TTabSheet*>(p)) {
          if (sheet->PageControl()) sheet->PageControl()->SetActivePage(sheet);
          break;
        }
      }
    }
    if (focus && focus->CanFocus()) focus->SetFocus();
    return true;
  }
  return false;
}

bool TfrmBaseGene::IsTextEmpty(vcl::TComponent* component) {
  if (!HasProperty(component, "Text")) return false;
  const AnsiString text = GetStrPropByName(component, "Text");
  // With the literals kept in the text, an empty edit shows its mask's literals and blanks.
  AnsiString empty;
  if (HasProperty(component, "EditMask")) {
    const AnsiString mask = GetStrPropByName(component, "EditMask");
    if (GetField(mask, ";", 2) == "1") empty = vcl::FormatMaskText(mask, "");
  }
  return vcl::Trim(text) == vcl::Trim(empty);
}

// ---------------------------------------------------------------------------------------
// Colours

namespace {

// Walks the controls as the colour record sees them: a selection panel by its three parts,
// a windowed control with children (except a spin edit) by its children, any other named
// control by itself. `visit` gets the record's name and the control that holds the colour.
template <typename Visit>
void WalkColors(TWinControl* container, const Visit& visit) {
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* control = container->Controls(i);
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
      if (panel->Name().empty()) continue;
      visit(panel->Name() + ".edBegin", panel->edBegin());
      visit(panel->Name() + ".edFinal", panel->edFinal());
      visit(panel->Name() + ".ListBox", panel->ListBox());
      continue;
    }
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win && win->ControlCount() > 0 && !dynamic_cast<TKvSpinEdit*>(win)) {
      WalkColors(win, visit);
      continue;
    }
    // Controls without a name (parts of compound controls) cannot be told apart by name.
    if (!control->Name().empty() && HasProperty(control, "Color")) visit(control->Name(), control);
  }
}

}  // namespace

void TfrmBaseGene::SaveColors(TWinControl* container) {
  if (!container) return;
  WalkColors(container, [this](const AnsiString& name, TControl* control) {
    SavedColors.SetValue(name, vcl::IntToStr(control->Color()));
  });
}

void TfrmBaseGene::RestoreColors(TWinControl* container) {
  if (!container) return;
  WalkColors(container, [this](const AnsiString& name, TControl* control) {
    int color;
    if (vcl::TryStrToInt(SavedColors.Values(name), color)) control->SetColor(color);
  });
}

// ---------------------------------------------------------------------------------------
// Code checks

bool TfrmBaseGene::CheckCode(const AnsiString& table, const AnsiString& key, const Variant& values,
                             const AnsiString& kind, int column, Variant& value) {
  if (btnCancel && ActiveControl() == btnCancel) return true;
  const Variant& v = values.Deref();
  value = Variant();
  if (VarIsEmptyOrNull(v) || (vcl::VarIsStr(v) && vcl::VarToStr(v).empty())) return true;

  AnsiString message;
  Variant row;
  const bool found = CheckCodeCall(table, key, column == -2, row, values);
  if (!found) {
    if (kind == "E") message = "E;000001;" + GetMessageText("I", "000008");
    if (kind == "W") message = "W;000004;" + GetMessageText("I", "000008");
  } else {
    const Variant& r = row.Deref();
    if (!VarIsEmptyOrNull(r)) {
      const bool inside = r.IsArray() && vcl::VarArrayDimCount(r) == 1 &&
                          column >= vcl::VarArrayLowBound(r, 1) &&
                          column <= vcl::VarArrayHighBound(r, 1);
      value = inside ? r[column] : r;
    }
  }
  ShowMessageId(message);
  return found;
}

// ---------------------------------------------------------------------------------------
// The handlers the form installs

TNotifyEvent TfrmBaseGene::OnDateFieldEnter() const {
  return vcl::MethodOf<&TfrmBaseGene::DateFieldEnter>(const_cast<TfrmBaseGene*>(this));
}

TNotifyEvent TfrmBaseGene::OnDateFieldExit() const {
  return vcl::MethodOf<&TfrmBaseGene::DateFieldExit>(const_cast<TfrmBaseGene*>(this));
}

TNotifyEvent TfrmBaseGene::OnRequiredExit() const {
  return vcl::MethodOf<&TfrmBaseGene::RequiredExit>(const_cast<TfrmBaseGene*>(this));
}

void TfrmBaseGene::PublishFieldEvents(vcl::TPublisher& p) {
  using Getter = TNotifyEvent (TfrmBaseGene::*)() const;
  auto readOnly = [&p](const char* name, Getter get) {
    vcl::TPropInfo info;
    info.Name = name;
    info.PropType = vcl::MakeMethodType("TNotifyEvent", TNotifyEvent::SignatureType());
    info.GetMethod = [get](vcl::TObject* o) {
      return (static_cast<TfrmBaseGene*>(o)->*get)().Method();
    };
    p.Add(std::move(info));
  };
  readOnly("OnDateFieldEnter", &TfrmBaseGene::OnDateFieldEnter);
  readOnly("OnDateFieldExit", &TfrmBaseGene::OnDateFieldExit);
  readOnly("OnRequiredExit", &TfrmBaseGene::OnRequiredExit);
}

}  // namespace kv
