// Condition schemes of the generic condition form: the list panel of the schemes the
// application server keeps for the user and program, saving the controls' values under a
// name, opening, renaming and deleting a scheme, and the check of a scheme sent by the host.
#include <memory>
#include <vector>

#include "framework/BaseGene.h"
#include "lang/CodeConverter.h"
#include "lib/DynamicDates.h"
#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "platform/vcl/TypInfo.h"
#include "plugin/ServerIntf.h"

namespace kv {

using vcl::AnsiString;
using vcl::DesignText;
using vcl::TComponent;
using vcl::TControl;
using vcl::TMsgDlgType;

namespace {

// Separators of the stored values: between the parts of a panel's line, after every list
// row, and before each sub-item of a row.
constexpr char kPartSeparator = '\x03';
constexpr char kRowEnd = '\x04';
constexpr char kSubItemMark = '\x01';
constexpr const char* kLineEnd = "\r\n";
// A scheme name holds at most this many bytes in the database code page.
constexpr std::size_t kSchemeNameBytes = 20;

// `text` cut at every `separator`; a separator at the very end starts no further piece.
std::vector<AnsiString> SplitTerminated(const AnsiString& text, std::string_view separator) {
  std::vector<AnsiString> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == AnsiString::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  return pieces;
}

// Part `n` (from 1) of a panel's value line; "" beyond the last part.
AnsiString Part(const AnsiString& line, int n) {
  return GetField(line, std::string_view(&kPartSeparator, 1), n);
}

// A property list item: the component and the property name; false when either is missing.
bool SplitItem(const AnsiString& item, AnsiString& component, AnsiString& property) {
  const std::size_t dot = item.find('.');
  if (dot == AnsiString::npos) return false;
  component = vcl::Trim(item.substr(0, dot));
  property = vcl::Trim(item.substr(dot + 1));
  return !component.empty() && !property.empty();
}

bool IsComboBox(const TComponent* c) {
  return c->InheritsFrom("TCustomComboBox") || c->InheritsFrom("TComboBox");
}

// Raised for a stored value that cannot be put back.
[[noreturn]] void Unreadable(const AnsiString& what) {
  throw vcl::Exception("unreadable scheme value: " + what);
}

// Shows the hourglass while it lives.
class THourglass {
 public:
  THourglass() : saved_(vcl::Screen()->Cursor()) { vcl::Screen()->SetCursor(vcl::crHourGlass); }
  ~THourglass() { vcl::Screen()->SetCursor(saved_); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  vcl::TCursor saved_;
};

const char* StyleName(vcl::TViewStyle style) {
  switch (style) {
    case vcl::TViewStyle::vsIcon:
      return "ViewIcon";
    case vcl::TViewStyle::vsSmallIcon:
      return "ViewSmallIcon";
    case vcl::TViewStyle::vsList:
      return "ViewList";
    case vcl::TViewStyle::vsReport:
      return "ViewReport";
  }
  return "ViewIcon";
}

// The text of an error as the user reads it.
AnsiString SchemeErrorText(const std::exception& e) {
  if (const auto* v = dynamic_cast<const vcl::Exception*>(&e)) return v->Message();
  return e.what();
}

// Runs a user's action on the list panel; an error is shown to the user (the platform shows
// no errors of event handlers).
template <class Fn>
void ShowSchemeFailure(TfrmBaseGene& form, Fn&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    form.KvConverter->ShowMessageDlg(SchemeErrorText(e), TMsgDlgType::mtError, vcl::mbOK);
  }
}

AnsiString SchemeLangText(const TfrmBaseGene& form, const char* key, const char8_t* defaultText) {
  AnsiString text;
  form.GetLangText(kBaseGeneSection, key, text, true, DesignText(defaultText));
  return text;
}

// A scheme name the user typed: an error dialog refuses a blank name, one longer than the
// server keeps, and (renaming `item`) the name of another scheme.
bool CheckSchemeName(TfrmBaseGene& form, const AnsiString& name, const vcl::TListItem* item) {
  auto refuse = [&form](const char* key, const char8_t* text) {
    form.KvConverter->ShowMessageDlg(SchemeLangText(form, key, text), TMsgDlgType::mtError,
                                     vcl::mbOK);
    return false;
  };
  if (vcl::Trim(name).empty()) return refuse("sProjNameEmpty", u8"方案名不可空白!");
  if (vcl::VarToStr(form.RevertDBText(Variant(name))).size() > kSchemeNameBytes)
    return refuse("sProjNameError", u8"方案名长度不可大于20!");
  if (item) {
    const vcl::TListItem* other = form.SchemeItem(name);
    if (other && other != item) return refuse("sProjNameExist", u8"此方案名称已经存在！");
  }
  return true;
}

// Moves the scheme data set to the user's scheme `name`; false when it has none.
bool FindScheme(TfrmBaseGene& form, const AnsiString& name) {
  vcl::TwwClientDataSet* data = form.ClientDataSet1;
  if (!data->Active()) return false;
  if (data->IndexName() != "Index1") data->SetIndexName("Index1");
  return data->FindKey(
      {form.RevertDBText(Variant(name)), Variant(form.UserID), Variant(form.ProgramID)});
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The list panel

void TfrmBaseGene::WireSchemeList() {
  btnInsert->OnClick = vcl::MethodOf<&TfrmBaseGene::btnInsertClick>(this);
  btnOpen->OnClick = vcl::MethodOf<&TfrmBaseGene::btnOpenClick>(this);
  muOpen->OnClick = vcl::MethodOf<&TfrmBaseGene::btnOpenClick>(this);
  btnDelete->OnClick = vcl::MethodOf<&TfrmBaseGene::btnDeleteClick>(this);
  muDelete->OnClick = vcl::MethodOf<&TfrmBaseGene::btnDeleteClick>(this);
  ToolButton1->OnClick = vcl::MethodOf<&TfrmBaseGene::ToolButton1Click>(this);
  lstCondition->OnEdited = vcl::MethodOf<&TfrmBaseGene::lstConditionEdited>(this);
}

void TfrmBaseGene::PrepareSchemeColumns() {
  if (lstCondition->Columns()->Count() >= 2) return;
  auto column = [this](const char* key, const char8_t* text, vcl::TAlignment alignment) {
    AnsiString caption;
    GetLangText(kBaseGeneSection, key, caption, true, DesignText(text));
    vcl::TListColumn* c = lstCondition->Columns()->Add();
    c->SetCaption(caption);
    c->SetAlignment(alignment);
    // As wide as the header, with the header's own margins.
    c->SetWidth(lstCondition->Canvas()->TextWidth(caption) + 14);
  };
  column("sProjectName", u8"方案名称", vcl::TAlignment::taRightJustify);
  column("sCreateTime", u8"创建时间", vcl::TAlignment::taLeftJustify);
}

void TfrmBaseGene::SetControlStateSpec(const AnsiString& list) {
  ControlStateSpec = list;
  pnlCondition->SetVisible(!vcl::Trim(list).empty());
}

bool TfrmBaseGene::LoadSchemeList() {
  TAppServerObject server(ServerObject);
  if (!server.Assigned()) return false;
  vcl::TListItems* items = lstCondition->Items();
  const vcl::TViewStyle style = lstCondition->ViewStyle();
  THourglass hourglass;
  items->BeginUpdate();
  try {
    lstCondition->SetViewStyle(vcl::TViewStyle::vsList);
    items->Clear();
    Variant owner = vcl::VarArrayOf({Variant(UserID), Variant(ProgramID)});
    server.LoadTable(owner);
    ClientDataSet1->Close();
    ClientDataSet1->Open();
    ClientDataSet1->SetIndexName("Index1");
    for (ClientDataSet1->First(); !ClientDataSet1->Eof(); ClientDataSet1->Next()) {
      vcl::TListItem* item = items->Add();
      item->SetCaption(
          vcl::VarToStr(ConvertDBText(ClientDataSet1->FieldByName("NCONDITION")->AsString())));
      item->SetImageIndex(0);
      const AnsiString created = ClientDataSet1->FieldByName("CREATE_DATE")->AsString();
      const vcl::TDateTime date = YYYYMMDDToDate(created);
      item->SubItems()->Add(date != 0 ? vcl::DateToStr(date) : created);
    }
  } catch (const std::exception& e) {
    lstCondition->SetViewStyle(style);
    items->EndUpdate();
    throw vcl::Exception(SchemeErrorText(e));
  }
  lstCondition->SetViewStyle(style);
  items->EndUpdate();
  return true;
}

void TfrmBaseGene::ViewIconExecute(vcl::TObject*) {
  lstCondition->SetViewStyle(vcl::TViewStyle::vsIcon);
  mnLargeIcon->SetChecked(true);
}

void TfrmBaseGene::ViewSmallIconExecute(vcl::TObject*) {
  lstCondition->SetViewStyle(vcl::TViewStyle::vsSmallIcon);
  mnSmallIcon->SetChecked(true);
}

void TfrmBaseGene::ViewListExecute(vcl::TObject*) {
  lstCondition->SetViewStyle(vcl::TViewStyle::vsList);
  mnListStyle->SetChecked(true);
}

void TfrmBaseGene::ViewReportExecute(vcl::TObject*) {
  lstCondition->SetViewStyle(vcl::TViewStyle::vsReport);
  mnDetails->SetChecked(true);
}

void TfrmBaseGene::mnListClick(vcl::TObject* sender) {
  if (sender == mnLargeIcon) ViewIconExecute(sender);
  if (sender == mnSmallIcon) ViewSmallIconExecute(sender);
  if (sender == mnListStyle) ViewListExecute(sender);
  if (sender == mnDetails) ViewReportExecute(sender);
}

void TfrmBaseGene::ToolButton1Click(vcl::TObject* sender) {
  using Handler = void (TfrmBaseGene::*)(vcl::TObject*);
  struct Named {
    const char* name;
    Handler handler;
  };
  static constexpr Named kHandlers[] = {
      {"ViewIconExecute", &TfrmBaseGene::ViewIconExecute},
      {"ViewSmallIconExecute", &TfrmBaseGene::ViewSmallIconExecute},
      {"ViewListExecute", &TfrmBaseGene::ViewListExecute},
      {"ViewReportExecute", &TfrmBaseGene::ViewReportExecute},
  };
  // The next style in the order of the menu, after the last the first again.
  const auto next =
      static_cast<vcl::TViewStyle>((static_cast<int>(lstCondition->ViewStyle()) + 1) % 4);
  const AnsiString wanted = AnsiString(StyleName(next)) + "Execute";
  for (const Named& h : kHandlers)
    if (wanted == h.name) (this->*h.handler)(sender);
}

// ---------------------------------------------------------------------------------------
// Values

AnsiString TfrmBaseGene::ListText(TSelectPanel* panel) {
  AnsiString text;
  vcl::TListItems* rows = panel->ListBox()->Items();
  for (int i = 0; i < rows->Count(); ++i) {
    vcl::TListItem* row = rows->Item(i);
    text += row->Caption();
    for (int s = 0; s < row->SubItems()->Count(); ++s)
      text += kSubItemMark + row->SubItems()->Get(s);
    text += kRowEnd;
  }
  return text;
}

bool TfrmBaseGene::FillList(const AnsiString& line, TSelectPanel* panel, int part) {
  try {
    panel->ListBox()->ClearItems();
    const AnsiString s = Part(line, part);
    if (s.empty()) return true;
    for (const AnsiString& row : SplitTerminated(s, std::string_view(&kRowEnd, 1))) {
      std::vector<AnsiString> fields;
      std::size_t start = 0;
      for (std::size_t mark; (mark = row.find(kSubItemMark, start)) != AnsiString::npos;
           start = mark + 1)
        fields.push_back(row.substr(start, mark - start));
      fields.push_back(row.substr(start));
      if (!panel->ListBox()->AddItem(fields)) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// A control named in the form's date fields.
bool IsDateControl(const TfrmBaseGene& form, const AnsiString& name) {
  for (const AnsiString& listed : SplitTerminated(form.DateControls, ","))
    if (vcl::SameText(vcl::Trim(listed), name)) return true;
  return false;
}

// A shown date as YYYYMMDD: "" for a field without digits (empty, or only the mask's
// separators), the text itself when it is no date.
AnsiString ShownDateToYmd(TfrmBaseGene& form, const AnsiString& shown) {
  const AnsiString text = vcl::Trim(shown);
  if (text.find_first_of("0123456789") == AnsiString::npos) return "";
  const vcl::TDateTime date = ParseDateByType(text, form.GetDateType(), form.GetDateSeparator());
  return date != 0 ? vcl::FormatDateTime("yyyymmdd", date) : text;
}

// A stored YYYYMMDD date shown in the company's format; "" stays "".
AnsiString YmdToShownDate(TfrmBaseGene& form, const AnsiString& ymd) {
  if (vcl::Trim(ymd).empty()) return "";
  const vcl::TDateTime date = YYYYMMDDToDate(vcl::Trim(ymd));
  if (date == 0) Unreadable("date \"" + ymd + "\"");
  return FormatDateByType(form.GetDateType(), form.GetDateSeparator(), date);
}

}  // namespace

AnsiString TfrmBaseGene::ApplySchemeDateOffsets(TControl* control) {
  if (!control) return "";
  // The entry the save dialog left for the control; without one the date is kept as it is.
  AnsiString entry;
  for (int i = 0; i < SchemeDateEntries->Count(); ++i)
    if (vcl::SameText(EntryField(SchemeDateEntries->Get(i), 2), control->Name()))
      entry = SchemeDateEntries->Get(i);
  auto shifted = [&entry](const AnsiString& date, int first) {
    if (entry.empty() || date.empty()) return date;
    const TDateOffset offset = EntryOffset(entry, first);
    return offset.Changes ? ApplyOffset(date, offset) : date;
  };
  // An entry of the other kind (a panel and an edit of the same name) moves nothing.
  const bool isPanel = dynamic_cast<TSelectPanel*>(control) != nullptr;
  if (!entry.empty() && IsRangeEntry(entry) != isPanel) entry.clear();
  if (auto* panel = dynamic_cast<TSelectPanel*>(control))
    return shifted(ShownDateToYmd(*this, panel->edBegin()->GetText()), 3) + kPartSeparator +
           shifted(ShownDateToYmd(*this, panel->edFinal()->GetText()), 8);
  return shifted(ShownDateToYmd(*this, control->GetText()), 3);
}

AnsiString TfrmBaseGene::SchemeValue(const AnsiString& item) {
  AnsiString name, property;
  if (!SplitItem(item, name, property)) return "";
  TComponent* component = FindComponent(name);
  if (!component) return "";
  const AnsiString sep(1, kPartSeparator);
  if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
    switch (panel->Style()) {
      case sp_Range:
        if (IsDateControl(*this, panel->Name()))
          return "sp_Range" + sep + ApplySchemeDateOffsets(panel);
        return "sp_Range" + sep + panel->edBegin()->GetText() + sep + panel->edFinal()->GetText();
      case sp_Discrete:
        return "sp_Discrete" + sep + ListText(panel);
      case sp_UserChoice:
        if (panel->UserChoice())
          return "sp_UserChoice" + sep + "True" + sep + panel->edBegin()->GetText() + sep +
                 panel->edFinal()->GetText();
        return "sp_UserChoice" + sep + "False" + sep + ListText(panel);
    }
    return "";
  }
  const vcl::TPropInfo* info = vcl::GetPropInfo(component, property);
  if (!info) {
    if (IsComboBox(component) && HasProperty(component, "ItemIndex"))
      return vcl::IntToStr(GetOrdPropByName(component, "ItemIndex"));
    return "";
  }
  switch (info->Kind()) {
    case vcl::TTypeKind::tkInteger:
    case vcl::TTypeKind::tkChar:
    case vcl::TTypeKind::tkSet:
      return vcl::IntToStr(vcl::GetOrdProp(component, info->Name));
    case vcl::TTypeKind::tkEnumeration:
      return vcl::GetEnumProp(component, info->Name);
    case vcl::TTypeKind::tkFloat:
      return vcl::FloatToStr(vcl::GetFloatProp(component, info->Name));
    case vcl::TTypeKind::tkString:
      if (IsDateControl(*this, component->Name()))
        return ApplySchemeDateOffsets(dynamic_cast<TControl*>(component));
      return vcl::GetStrProp(component, info->Name);
    default:
      return "";
  }
}

// ---------------------------------------------------------------------------------------
// Save

bool TfrmBaseGene::SaveScheme(const AnsiString& properties, const AnsiString& name, bool replace) {
  try {
    AnsiString values;
    for (const AnsiString& item : SplitTerminated(properties, ";"))
      values += SchemeValue(item) + kLineEnd;
    Variant record =
        vcl::VarArrayOf({RevertDBText(Variant(name)), Variant(UserID),
                         Variant(vcl::FormatDateTime("yyyymmdd", vcl::Date())), Variant(ProgramID),
                         Variant(properties), RevertDBText(Variant(values)), Variant(replace)});
    const AnsiString answer = TAppServerObject(ServerObject).InsertConTable({&record});
    // The refusal is kept as the reason of the failure; nothing is shown here.
    SchemeSaveError = vcl::VarToStr(ConvertDBText(Variant(answer)));
    return answer.empty();
  } catch (const std::exception& e) {
    SchemeSaveError = SchemeErrorText(e);
    return false;
  }
}

vcl::TListItem* TfrmBaseGene::SchemeItem(const AnsiString& name) const {
  vcl::TListItems* items = lstCondition->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Item(i)->Caption() == name) return items->Item(i);
  return nullptr;
}

bool TfrmBaseGene::RunSaveSchemeDialog(AnsiString&, bool&) {
  // The generic form has no save dialog: the option form brings it with the date offsets.
  SchemeDateEntries->Clear();
  return false;
}

void TfrmBaseGene::SaveConditions() {
  // Leaving the active field validates it; a field that fails keeps the focus.
  ValidationFailed = false;
  if (lstCondition->CanFocus()) lstCondition->SetFocus();
  if (ValidationFailed) return;
  AnsiString name;
  bool replace = false;
  if (!RunSaveSchemeDialog(name, replace) || name.empty()) return;
  const bool saved = SaveScheme(ControlStateSpec, name, replace);
  LoadSchemeList();
  // The user learns that nothing was stored, and why.
  if (!saved)
    KvConverter->ShowMessageDlg(
        SchemeLangText(*this, "sFailedSave", u8"保存方案失败!") +
            (SchemeSaveError.empty() ? AnsiString() : "\r" + SchemeSaveError),
        TMsgDlgType::mtError, vcl::mbOK);
}

void TfrmBaseGene::btnInsertClick(vcl::TObject*) {
  ShowSchemeFailure(*this, [this] { SaveConditions(); });
}

// ---------------------------------------------------------------------------------------
// Open

void TfrmBaseGene::OpenSelectedScheme() {
  vcl::TListItem* item = lstCondition->Selected();
  if (!item || !FindScheme(*this, item->Caption())) return;
  THourglass hourglass;
  const AnsiString properties = ClientDataSet1->FieldByName("SCONDITION")->AsString();
  const AnsiString values =
      vcl::VarToStr(ConvertDBText(Variant(ClientDataSet1->FieldByName("VCONDITION")->AsString())));
  if (!LoadScheme(properties, values)) ShowMessageKind("R", "200235", 0, {});
  AfterLoadScheme();
}

void TfrmBaseGene::btnOpenClick(vcl::TObject*) {
  ShowSchemeFailure(*this, [this] { OpenSelectedScheme(); });
}

void TfrmBaseGene::lstConditionDblClick(vcl::TObject* sender) {
  btnOpenClick(sender);
}

namespace {

// Puts one stored value back into `component`; raises when it cannot be read.
void LoadSchemeValue(TfrmBaseGene& form, TComponent* component, const AnsiString& property,
                     AnsiString line) {
  form.BeforeSchemeValue(component, line);
  if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
    const AnsiString style = Part(line, 1);
    if (style == "sp_Range") {
      if (IsDateControl(form, panel->Name())) {
        panel->SetEditMask(form.DateMask());
        panel->edBegin()->SetText(YmdToShownDate(form, Part(line, 2)));
        panel->edFinal()->SetText(YmdToShownDate(form, Part(line, 3)));
      } else {
        panel->edBegin()->SetText(Part(line, 2));
        panel->edFinal()->SetText(Part(line, 3));
      }
    } else if (style == "sp_Discrete") {
      if (!form.FillList(line, panel, 2)) throw vcl::Exception("parse spSaveValue error");
    } else if (style == "sp_UserChoice") {
      const AnsiString choice = Part(line, 2);
      if (choice != "True" && choice != "False") Unreadable("input mode \"" + choice + "\"");
      panel->SetUserChoice(choice == "True");
      if (choice != "True") {
        if (!form.FillList(line, panel, 3)) throw vcl::Exception("parse spSaveValue error");
      } else {
        panel->edBegin()->SetText(Part(line, 3));
        panel->edFinal()->SetText(Part(line, 4));
      }
    } else if (!line.empty()) {
      Unreadable("panel style \"" + style + "\"");
    }
    return;
  }
  const vcl::TPropInfo* info = vcl::GetPropInfo(component, property);
  auto* control = dynamic_cast<TControl*>(component);
  if (!info) {
    // A combo box without the property keeps its item index; nothing else was stored.
    if (!IsComboBox(component)) return;
    SetOrdPropByName(component, "ItemIndex", vcl::StrToInt(line));
  } else {
    switch (info->Kind()) {
      case vcl::TTypeKind::tkInteger:
      case vcl::TTypeKind::tkChar:
      case vcl::TTypeKind::tkSet:
        vcl::SetOrdProp(component, info->Name, vcl::StrToInt64(line));
        break;
      case vcl::TTypeKind::tkEnumeration:
        vcl::SetEnumProp(component, info->Name, line);
        break;
      case vcl::TTypeKind::tkFloat:
        vcl::SetFloatProp(component, info->Name, vcl::StrToFloat(line));
        break;
      case vcl::TTypeKind::tkString:
        if (IsDateControl(form, component->Name())) {
          if (HasProperty(component, "EditMask"))
            SetStrPropByName(component, "EditMask", form.DateMask());
          vcl::SetStrProp(component, info->Name, YmdToShownDate(form, line));
        } else {
          vcl::SetStrProp(component, info->Name, line);
        }
        break;
      default:
        // Properties of other kinds keep no value in a scheme.
        return;
    }
  }
  if (control) form.ValidateControl(control);
}

}  // namespace

bool TfrmBaseGene::LoadScheme(const AnsiString& properties, const AnsiString& values) {
  const std::vector<AnsiString> items = SplitTerminated(properties, ";");
  const std::vector<AnsiString> lines = SplitTerminated(values, kLineEnd);
  // A value that cannot be put back costs only itself: the others are still loaded.
  bool result = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    AnsiString name, property;
    if (!SplitItem(items[i], name, property)) continue;
    TComponent* component = FindComponent(name);
    if (!component || i >= lines.size()) {
      result = false;
      continue;
    }
    try {
      LoadSchemeValue(*this, component, property, lines[i]);
    } catch (const std::exception&) {
      result = false;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Delete and rename

void TfrmBaseGene::DeleteSelectedScheme() {
  vcl::TListItem* item = lstCondition->Selected();
  if (!item) return;
  const AnsiString name = item->Caption();
  if (KvConverter->ShowMessageDlg(
          SchemeLangText(*this, "sDeleteProj", u8"确实要删除此方案吗？") + name,
          TMsgDlgType::mtConfirmation, vcl::mbYesNo) != vcl::mrYes)
    return;
  Variant key = vcl::VarArrayOf({RevertDBText(Variant(name)), Variant(UserID), Variant(ProgramID)});
  const AnsiString answer = TAppServerObject(ServerObject).DeleteConTable({&key});
  if (!answer.empty()) throw vcl::Exception(vcl::VarToStr(ConvertDBText(Variant(answer))));
  LoadSchemeList();
}

void TfrmBaseGene::btnDeleteClick(vcl::TObject*) {
  ShowSchemeFailure(*this, [this] { DeleteSelectedScheme(); });
}

bool TfrmBaseGene::RenameScheme(vcl::TListItem* item, const AnsiString& newName) {
  if (!item || !CheckSchemeName(*this, newName, item)) return false;
  const AnsiString oldName = item->Caption();
  if (newName == oldName) return true;
  Variant oldKey =
      vcl::VarArrayOf({RevertDBText(Variant(oldName)), Variant(UserID), Variant(ProgramID)});
  Variant newKey =
      vcl::VarArrayOf({RevertDBText(Variant(newName)), Variant(UserID), Variant(ProgramID)});
  const AnsiString answer = TAppServerObject(ServerObject).ChangeConName({&oldKey, &newKey});
  if (!answer.empty()) {
    KvConverter->ShowMessageDlg(SchemeLangText(*this, "sFailedRename", u8"更改方案名失败!"),
                                TMsgDlgType::mtError, vcl::mbOK);
    throw vcl::Exception(vcl::VarToStr(ConvertDBText(Variant(answer))));
  }
  // The local record follows, so that opening finds the scheme under its new name.
  if (FindScheme(*this, oldName)) {
    ClientDataSet1->Edit();
    ClientDataSet1->FieldByName("NCONDITION")->SetAsString(vcl::VarToStr(RevertDBText(newName)));
    ClientDataSet1->Post();
  }
  return true;
}

void TfrmBaseGene::lstConditionEdited(vcl::TObject*, vcl::TListItem* item, AnsiString& text) {
  const AnsiString oldName = item->Caption();
  bool renamed = false;
  ShowSchemeFailure(*this, [&] { renamed = RenameScheme(item, text); });
  if (!renamed) text = oldName;
}

// ---------------------------------------------------------------------------------------
// Hooks and the host's scheme command

bool TfrmBaseGene::AfterLoadScheme() {
  return true;
}

void TfrmBaseGene::BeforeSchemeValue(TComponent*, AnsiString&) {}

bool TfrmBaseGene::CheckHostScheme(const Variant& values) {
  AnsiString message;
  bool result = false;
  if (!vcl::VarArrayHasItems(values)) {
    ShowMessageId(message);
    return false;
  }
  message = "W;000014";
  const Variant& items = vcl::VarArrayItem(values, 0);
  if (vcl::VarArrayHasItems(items)) {
    const int low = vcl::VarArrayLowBound(items, 1), high = vcl::VarArrayHighBound(items, 1);
    for (int i = low; i <= high; ++i) {
      const Variant& entry = items[i].Deref();
      const AnsiString name =
          vcl::VarArrayHasItems(entry) &&
                  vcl::VarArrayHighBound(entry, 1) - vcl::VarArrayLowBound(entry, 1) >= 1
              ? vcl::VarToStr(vcl::VarArrayItem(entry, 1))
              : AnsiString();
      TComponent* c = name.empty() ? nullptr : FindComponent(name);
      result =
          c && (c->InheritsFrom("TSelectPanel") || IsComboBox(c) || HasProperty(c, "ItemIndex") ||
                HasProperty(c, "Checked") || HasProperty(c, "Text") || HasProperty(c, "Lines"));
    }
  }
  if (result) message.clear();
  ShowMessageId(message);
  return result;
}

}  // namespace kv
