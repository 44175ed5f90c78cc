/*
 * Converts Chinese text between two encodings for variant values, string lists and the components
 * of whole forms, and sets font character sets to match. A kind byte picks the direction: 1 calls
 * the translator's Big5ToGB and 2 its GBToBig5. Other kinds change no text, although font charsets
 * and owner-draw styles still respond to some of them. The settings come from a server or client
 * INI object at construction, and the Translator is made only when UIConvertKind is then non-zero;
 * without it, every text conversion hands its input back. ConvertForm runs each component of a
 * form through the per-property steps, leaving out what ExclusionList names, and then through
 * ConvertSpecial for controls that keep text elsewhere.
 */
#include "lang/CodeConverter.h"

#include <cctype>
#include <optional>
#include <vector>

#include "controls/SelectPnl.h"
#include "lib/LibStrs.h"
#include "lib/StewardINI.h"
#include "platform/db/DBCtrls.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Aligrid.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"

namespace kv {

using vcl::TComponent;
using vcl::TStrings;

namespace {

// Kind 1 selects the translator's Big5ToGB and kind 2 its GBToBig5.
constexpr std::uint8_t kToGB = 1;
constexpr std::uint8_t kToBig5 = 2;

bool ConvertsText(std::uint8_t kind) {
  return kind == kToGB || kind == kToBig5;
}

// An array element that refers to another variant is replaced by a copy of it, so that the
// conversion never writes through to the variant referred to.
Variant& OwnElement(Variant& slot) {
  // ConvertValue calls this on each element before writing it: result is a copy of the source
  // array, but a by-reference element in it still reaches the original variant.
  if (slot.IsByRef()) {
    Variant copy(slot.Deref());
    slot = std::move(copy);
  }
  return slot;
}

// The form that `component` belongs to: itself, or the nearest owner that is a form.
vcl::TCustomForm* OwnerForm(const TComponent* component) {
  // The search starts at the component's owner, so the component itself is never returned, and a
  // null component gives null.
  for (TComponent* c = component ? component->Owner() : nullptr; c; c = c->Owner())
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(c)) return form;
  return nullptr;
}

// True when the component publishes a true boolean property of that name.
bool IsTrue(TComponent* component, std::string_view name) {
  // Only a Boolean-typed property counts, so a Sorted of any other type reads as false.
  return HasPropertyOfType(component, name, "Boolean") && GetOrdPropByName(component, name) != 0;
}

// The property names an exclusion entry keeps unconverted: the words after its component
// name, separated by anything that cannot be part of a name.
bool EntryNamesProperty(std::string_view entry, std::string_view property) {
  // An entry without the separator names no property. With separator S, the entry "cbo1" S "Items,
  // Hint" names Items and Hint. Words match whole and without regard to case, so "Item" does not
  // match "Items".
  const size_t mark = entry.find(kExclusionSeparator);
  if (mark == std::string_view::npos) return false;
  std::string_view rest = entry.substr(mark + 1);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && !std::isalnum(static_cast<unsigned char>(rest[i])) && rest[i] != '_')
      ++i;
    size_t start = i;
    while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '_'))
      ++i;
    if (i > start && vcl::SameText(rest.substr(start, i - start), property)) return true;
  }
  return false;
}

}  // namespace

const vcl::TTypeInfo* TypeDesignType() {
  // The type is built on the first call, and the same pointer is returned after that.
  static const vcl::TTypeInfo* type = vcl::MakeEnumType("TDesignType", {"dtClient", "dtServer"});
  return type;
}

VCL_IMPLEMENT_COMPONENT(TCodeConverter, vcl::TComponent)

void TCodeConverter::Publish(vcl::TPublisher& p) {
  p.Enum("DesignType", TypeDesignType(), &TCodeConverter::DesignType,
         &TCodeConverter::SetDesignType);
}

TCodeConverter::TCodeConverter(vcl::TComponent* owner)
    : vcl::TComponent(owner), ExclusionList(std::make_unique<vcl::TStringList>()) {
  // Settings are read before the Translator is decided. It exists only when UIConvertKind is
  // non-zero at this point, so DB conversion also changes nothing while the UI kind is 0.
  LoadSettings();
  if (UIConvertKind != 0) Translator = std::make_unique<TTranslator>();
}

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::LoadSettings() {
  auto copy = [this](const auto& ini) {
    SystemCodePage = ini.SystemCodePage;
    UICodePage = ini.UICodePage;
    DBCodePage = ini.DBCodePage;
    UIConvertKind = ini.UIConvertKind;
    DBConvertKind = ini.DBConvertKind;
  };
  // Both INI kinds offer the same five fields, so one generic lambda copies from either.
  if (designType_ == dtServer) {
    TStewardIniS ini;
    copy(ini);
  } else {
    TStewardIniC ini;
    copy(ini);
  }
}

// ---- values ---------------------------------------------------------------------------------

AnsiString TCodeConverter::ConvertString(std::uint8_t kind, const AnsiString& text) const {
  // Empty text, a missing Translator or a kind other than 1 or 2 returns the text unchanged.
  if (!Translator || text.empty()) return text;
  if (kind == kToGB) return Translator->Big5ToGB(text);
  if (kind == kToBig5) return Translator->GBToBig5(text);
  return text;
}

Variant TCodeConverter::ConvertValue(std::uint8_t kind, const Variant& value) const {
  const Variant& source = value.Deref();
  Variant result = source;
  // Kind 0, a missing Translator, or an empty or null value returns a copy of the dereferenced
  // value.
  if (kind == 0 || !Translator || source.IsEmpty() || source.IsNull()) return result;

  // One scalar as text: wide text is taken in the code page the conversion starts from.
  auto scalar = [this, kind](const Variant& v) -> Variant {
    if (!ConvertsText(kind)) return v;
    // Wide text is narrowed in code page 950 for kind 1 and 936 for kind 2; any other value is
    // read with AsString and comes back as a text variant.
    AnsiString text = vcl::VarType(v) == vcl::varOleStr
                          ? WideToCodePage(v.AsWideString(), kind == kToGB ? 950 : 936)
                          : v.AsString();
    return Variant(ConvertString(kind, text));
  };

  if (!source.IsArray()) return scalar(source);
  const int dims = vcl::VarArrayDimCount(source);
  // A one-dimensional array recurses into nested arrays and skips empty and null elements. A
  // two-dimensional array sends every cell through ConvertValue, which skips those itself. Arrays
  // with three or more dimensions come back unconverted.
  if (dims == 1) {
    for (int i = vcl::VarArrayLowBound(result, 1); i <= vcl::VarArrayHighBound(result, 1); ++i) {
      Variant& item = OwnElement(result[i]);
      if (item.IsArray())
        item = ConvertValue(kind, item);
      else if (!item.IsEmpty() && !item.IsNull())
        item = scalar(item);
    }
  } else if (dims == 2) {
    for (int i = vcl::VarArrayLowBound(result, 1); i <= vcl::VarArrayHighBound(result, 1); ++i)
      for (int j = vcl::VarArrayLowBound(result, 2); j <= vcl::VarArrayHighBound(result, 2); ++j) {
        Variant& item = OwnElement(result.At({i, j}));
        item = ConvertValue(kind, item);
      }
  }
  return result;
}

Variant TCodeConverter::ConvertDBText(const Variant& value) const {
  return ConvertValue(DBConvertKind, value);
}

Variant TCodeConverter::ConvertUIText(const Variant& value) const {
  return ConvertValue(UIConvertKind, value);
}

namespace {

// The kind that undoes `kind`: 1 and 2 swap, anything else converts nothing.
std::uint8_t ReverseKind(std::uint8_t kind) {
  if (kind == kToGB) return kToBig5;
  if (kind == kToBig5) return kToGB;
  return 0;
}

}  // namespace

Variant TCodeConverter::RevertDBText(const Variant& value) const {
  // Any exception returns the value exactly as it was passed in.
  try {
    return ConvertValue(ReverseKind(DBConvertKind), value);
  } catch (...) {
    return value;
  }
}

Variant TCodeConverter::RevertUIText(const Variant& value) const {
  try {
    return ConvertValue(ReverseKind(UIConvertKind), value);
  } catch (...) {
    return value;
  }
}

// Unlike ConvertString, these take no kind and always convert in the named direction.
AnsiString TCodeConverter::Big5ToGB(const AnsiString& text) const {
  if (text.empty() || !Translator) return text;
  return Translator->Big5ToGB(text);
}

AnsiString TCodeConverter::GBToBig5(const AnsiString& text) const {
  if (text.empty() || !Translator) return text;
  return Translator->GBToBig5(text);
}

// ---- fonts and dialogs ----------------------------------------------------------------------

void TCodeConverter::SetFontCharset(std::uint8_t kind, vcl::TFont* font) const {
  if (!font) return;
  int charset;
  // Kinds 0, 1 and 4 select the GB2312 charset, and kinds 2 and 3 the Big5 charset; any other kind
  // leaves the font as it is. For the handled kinds, the font's name is set as well.
  switch (kind) {
    case 0:
    case 1:
    case 4:
      charset = vcl::GB2312_CHARSET;
      break;
    case 2:
    case 3:
      charset = vcl::CHINESEBIG5_CHARSET;
      break;
    default:
      return;
  }
  font->SetName("SimSun");
  font->SetCharset(charset);
}

int TCodeConverter::ShowMessageDlg(const AnsiString& text, vcl::TMsgDlgType type,
                                   vcl::TMsgDlgButtons buttons) const {
  // Empty text shows no dialog and returns 0; otherwise the ShowModal result is returned, and the
  // unique_ptr frees the dialog afterwards.
  if (text.empty()) return 0;
  AnsiString message = text;
  // On a GB interface or system the message gets six spaces of room at its end.
  if (UICodePage == "936" || SystemCodePage == "936") message += "      ";
  std::unique_ptr<vcl::TForm, vcl::TFreeDeleter> dialog(
      vcl::CreateMessageDialog(message, type, buttons));
  // The caption comes from the owner when the owner is a form, otherwise from the nearest form
  // above it; a minimized form is restored first.
  vcl::TCustomForm* form = dynamic_cast<vcl::TCustomForm*>(Owner());
  if (!form) form = OwnerForm(this);
  if (form && form->WindowState() == vcl::TWindowState::wsMinimized)
    form->SetWindowState(vcl::TWindowState::wsNormal);
  if (form) dialog->SetCaption(form->Caption());
  SetFontCharset(UIConvertKind, dialog->Font());
  return dialog->ShowModal();
}

// ---- property steps -------------------------------------------------------------------------

void TCodeConverter::ConvertCaption(TComponent* component, std::uint8_t kind) const {
  if (!HasPropertyOfType(component, "Caption", "String")) return;
  AnsiString caption = GetStrPropByName(component, "Caption");
  if (caption.empty()) return;
  AnsiString converted = ConvertString(kind, caption);
  // The property is written only when conversion changed it.
  if (converted != caption) SetStrPropByName(component, "Caption", converted);
}

void TCodeConverter::ConvertHints(TComponent* component, std::uint8_t kind) const {
  // Both hint properties are handled the same way, and a component that has neither is left alone.
  for (const char* name : {"Hint", "ButtonHint"}) {
    if (!HasPropertyOfType(component, name, "String")) continue;
    AnsiString hint = GetStrPropByName(component, name);
    if (hint.empty()) continue;
    AnsiString converted = ConvertString(kind, hint);
    if (converted != hint) SetStrPropByName(component, name, converted);
  }
}

void TCodeConverter::ConvertFont(TComponent* component, std::uint8_t kind) const {
  if (!HasPropertyOfType(component, "Font", "TFont")) return;
  SetFontCharset(kind, dynamic_cast<vcl::TFont*>(GetClassProp(component, "Font")));
}

void TCodeConverter::ConvertTitleFont(TComponent* component, std::uint8_t kind) const {
  if (!HasPropertyOfType(component, "TitleFont", "TFont")) return;
  SetFontCharset(kind, dynamic_cast<vcl::TFont*>(GetClassProp(component, "TitleFont")));
}

void TCodeConverter::ConvertStrings(TStrings* list, std::uint8_t kind, bool sorted) const {
  // A null list, a missing Translator, a kind that converts no text or an empty list leaves the
  // list untouched.
  if (!list || !Translator || !ConvertsText(kind)) return;
  const int count = list->Count();
  if (count == 0) return;
  // The whole list goes through the library at once; a line that holds a line break of its
  // own cannot be told apart in the result, so then each line is converted by itself.
  std::vector<AnsiString> texts;
  texts.reserve(static_cast<size_t>(count));
  bool breaks = false;
  for (int i = 0; i < count && !breaks; ++i)
    breaks = list->Get(i).find_first_of("\r\n") != AnsiString::npos;
  vcl::TStringList lines;
  // For a three-line list, the joined text is converted once and split again. Those lines are used
  // only when the split still gives three lines; otherwise each line is converted alone.
  if (!breaks) lines.SetText(ConvertString(kind, list->Text()));
  if (!breaks && lines.Count() == count) {
    for (int i = 0; i < count; ++i) texts.push_back(lines.Get(i));
  } else {
    for (int i = 0; i < count; ++i) texts.push_back(ConvertString(kind, list->Get(i)));
  }
  // The lines are written back one by one so that the objects attached to them stay.
  list->BeginUpdate();
  try {
    // An unsorted list is written only where a line changed. A sorted list is cleared and refilled
    // with each converted line and its object, so the list places every line again.
    if (!sorted) {
      for (int i = 0; i < count; ++i)
        if (list->Get(i) != texts[static_cast<size_t>(i)])
          list->Put(i, texts[static_cast<size_t>(i)]);
    } else {
      std::vector<vcl::TObject*> objects;
      for (int i = 0; i < count; ++i) objects.push_back(list->GetObject(i));
      list->Clear();
      for (int i = 0; i < count; ++i)
        list->AddObject(texts[static_cast<size_t>(i)], objects[static_cast<size_t>(i)]);
    }
  } catch (...) {
    // EndUpdate runs on both paths, so an exception does not leave the list in update state.
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

void TCodeConverter::ConvertListProperty(TComponent* component, const char* name,
                                         std::uint8_t kind) const {
  if (!HasPropertyOfType(component, name, "TStrings")) return;
  auto* list = dynamic_cast<TStrings*>(GetClassProp(component, name));
  if (!list || list->Count() == 0 || !ConvertsText(kind)) return;
  // A sorted list places converted lines anew: the selection follows its item.
  const bool sorted = IsTrue(component, "Sorted");
  const bool hasIndex = HasPropertyOfType(component, "ItemIndex", "Integer");
  const int index = hasIndex ? static_cast<int>(GetOrdPropByName(component, "ItemIndex")) : -1;
  vcl::TObject* selectedObject =
      index >= 0 && index < list->Count() ? list->GetObject(index) : nullptr;
  const AnsiString selectedText = index >= 0 && index < list->Count() ? list->Get(index) : "";
  ConvertStrings(list, kind, sorted);
  if (!hasIndex || index < 0) return;
  int restored = index;
  // In a sorted list, the first line that equals the converted saved text and carries the same
  // object gives the new index: an item at 2 that sorts to 0 gives 0. With no match, or in an
  // unsorted list, the old index is kept.
  if (sorted) {
    const AnsiString converted = ConvertString(kind, selectedText);
    for (int i = 0; i < list->Count(); ++i)
      if (list->Get(i) == converted && list->GetObject(i) == selectedObject) {
        restored = i;
        break;
      }
  }
  // ItemIndex is written only when it differs.
  if (GetOrdPropByName(component, "ItemIndex") != restored)
    SetOrdPropByName(component, "ItemIndex", restored);
}

void TCodeConverter::ConvertItems(TComponent* component, std::uint8_t kind) const {
  ConvertListProperty(component, "Items", kind);
}

void TCodeConverter::ConvertLines(TComponent* component, std::uint8_t kind) const {
  ConvertListProperty(component, "Lines", kind);
}

void TCodeConverter::ConvertText(TComponent*, std::uint8_t) const {
  // What the user typed or chose stays as it is: lists and captions carry the texts.
}

void TCodeConverter::ConvertStyle(TComponent* component, std::uint8_t kind) const {
  // Any non-zero kind switches styles, including kinds 3 and 4, which convert no text.
  if (kind == 0) return;
  if (HasPropertyOfType(component, "Style", "TComboBoxStyle")) {
    const AnsiString style = vcl::GetEnumProp(component, "Style");
    // csDropDown becomes csOwnerDrawVariable and csDropDownList becomes csOwnerDrawFixed; other
    // styles, such as csSimple, are kept.
    const char* ownerDraw = style == "csDropDown"       ? "csOwnerDrawVariable"
                            : style == "csDropDownList" ? "csOwnerDrawFixed"
                                                        : nullptr;
    if (!ownerDraw) return;
    const bool hasIndex = HasPropertyOfType(component, "ItemIndex", "Integer");
    const auto index = hasIndex ? GetOrdPropByName(component, "ItemIndex") : -1;
    vcl::SetEnumProp(component, "Style", ownerDraw);
    // If the style change left ItemIndex at -1, the saved selection is put back.
    if (hasIndex && index >= 0 && GetOrdPropByName(component, "ItemIndex") < 0)
      SetOrdPropByName(component, "ItemIndex", index);
  } else if (HasPropertyOfType(component, "Style", "TListBoxStyle")) {
    // Only a standard list box becomes owner-drawn; list boxes with other styles stay as they are.
    if (vcl::GetEnumProp(component, "Style") == "lbStandard")
      vcl::SetEnumProp(component, "Style", "lbOwnerDrawFixed");
  }
}

void TCodeConverter::ConvertPanels(TComponent* component, std::uint8_t kind) const {
  if (!HasPropertyOfType(component, "Panels", "TStatusPanels") || !ConvertsText(kind)) return;
  auto* panels = dynamic_cast<vcl::TStatusPanels*>(GetClassProp(component, "Panels"));
  if (!panels) return;
  for (int i = 0; i < panels->Count(); ++i) {
    vcl::TStatusPanel* panel = panels->Items(i);
    // Only panels that have text are rewritten.
    if (!panel->Text().empty()) panel->SetText(ConvertString(kind, panel->Text()));
  }
}

// ---- the form walk --------------------------------------------------------------------------

void TCodeConverter::ConvertFormCaption(vcl::TCustomForm* form) {
  // This applies only on a system whose code page is 950, and it always converts toward Big5,
  // whatever UIConvertKind is.
  if (!form || SystemCodePage != "950") return;
  ConvertCaption(form, kToBig5);
}

void TCodeConverter::ConvertForm(vcl::TCustomForm* form, const AnsiString& exclusion, bool deep) {
  // Without a Translator nothing is done, not even the fonts.
  if (!Translator || !form) return;
  ConvertFormCaption(form);
  ConvertHints(form, UIConvertKind);
  vcl::TScreen* screen = vcl::Screen();
  // The screen fonts and the form's hints are set before the kind-0 check below.
  SetFontCharset(UIConvertKind, screen->IconFont());
  SetFontCharset(UIConvertKind, screen->HintFont());
  SetFontCharset(UIConvertKind, screen->MenuFont());
  // The hint window is made anew, in the new font.
  vcl::Application()->SetShowHint(false);
  vcl::Application()->SetShowHint(true);
  if (UIConvertKind == 0) return;

  const std::uint8_t kind = UIConvertKind;
  const std::string_view kSeparator(&kExclusionSeparator, 1);
  // Only the components the form owns are visited, in their Components order.
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* component = form->Components(i);
    // A non-empty exclusion switches the lookup on. The first ExclusionList line whose field 1
    // equals the component's name, ignoring case, is that component's entry.
    if (!exclusion.empty()) {
      std::optional<AnsiString> entry;
      for (int e = 0; e < ExclusionList->Count() && !entry; ++e) {
        AnsiString line = ExclusionList->Get(e);
        if (vcl::SameText(GetField(line, kSeparator, 1), component->Name())) entry = line;
      }
      if (entry) {
        // An excluded component stops following its parent's font, and an entry with an empty
        // field 2 skips the component entirely.
        if (HasProperty(component, "ParentFont")) SetOrdPropByName(component, "ParentFont", 0);
        if (GetField(*entry, kSeparator, 2).empty()) continue;
        // Each step runs unless the entry names its property: an entry naming Caption and Hint
        // still gets its fonts, lists, styles and panels converted. Excluded components never
        // reach ConvertSpecial.
        auto step = [&](const char* property,
                        void (TCodeConverter::*convert)(TComponent*, std::uint8_t) const) {
          if (!EntryNamesProperty(*entry, property)) (this->*convert)(component, kind);
        };
        step("Font", &TCodeConverter::ConvertFont);
        step("TitleFont", &TCodeConverter::ConvertTitleFont);
        step("Caption", &TCodeConverter::ConvertCaption);
        step("Hint", &TCodeConverter::ConvertHints);
        step("Items", &TCodeConverter::ConvertItems);
        step("Lines", &TCodeConverter::ConvertLines);
        step("Text", &TCodeConverter::ConvertText);
        step("Style", &TCodeConverter::ConvertStyle);
        step("Panels", &TCodeConverter::ConvertPanels);
        continue;
      }
    }
    // A component without an entry gets every step in this order, then ConvertSpecial.
    ConvertFont(component, kind);
    ConvertTitleFont(component, kind);
    ConvertCaption(component, kind);
    ConvertHints(component, kind);
    ConvertItems(component, kind);
    ConvertLines(component, kind);
    ConvertText(component, kind);
    ConvertStyle(component, kind);
    ConvertPanels(component, kind);
    ConvertSpecial(component, deep);
  }
}

void TCodeConverter::ConvertListView(vcl::TListView* list) {
  // Column captions are converted first, then the items, inside BeginUpdate and EndUpdate, which
  // run on both paths.
  const std::uint8_t kind = UIConvertKind;
  vcl::TListColumns* columns = list->Columns();
  for (int c = 0; c < columns->Count(); ++c) {
    vcl::TListColumn* column = columns->Items(c);
    if (!column->Caption().empty()) column->SetCaption(ConvertString(kind, column->Caption()));
  }
  // Every item's caption and sub-items, also those of a list without columns (icon and list
  // styles show the captions) and sub-items beyond the columns.
  vcl::TListItems* items = list->Items();
  items->BeginUpdate();
  try {
    for (int i = 0; i < items->Count(); ++i) {
      vcl::TListItem* item = items->Item(i);
      if (!item->Caption().empty()) item->SetCaption(ConvertString(kind, item->Caption()));
      ConvertStrings(item->SubItems(), kind, false);
    }
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

void TCodeConverter::ConvertSpecial(TComponent* component, bool deep) {
  const std::uint8_t kind = UIConvertKind;
  // Menus become owner-drawn for any kind, before the text check, and get nothing else here.
  if (auto* menu = dynamic_cast<vcl::TMenu*>(component)) {
    menu->SetOwnerDraw(true);
    return;
  }
  if (!ConvertsText(kind)) return;

  // List views, select panels, tab sets, combo boxes and navigators are handled on every call;
  // trees and grids only when deep is true.
  if (auto* list = dynamic_cast<vcl::TListView*>(component)) {
    ConvertListView(list);
  } else if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
    // The panel applies its lists when they are assigned, so converted copies are assigned.
    auto converted = [this, kind](const TStrings* source) {
      auto copy = std::make_unique<vcl::TStringList>();
      copy->Assign(*source);
      ConvertStrings(copy.get(), kind, false);
      return copy;
    };
    // Each converted copy lives until the end of its statement, long enough for the setter to
    // apply it, and is freed then.
    panel->SetChildHints(converted(panel->ChildHints()).get());
    panel->SetBeginWords(converted(panel->BeginWords()).get());
    panel->SetFinalWords(converted(panel->FinalWords()).get());
    if (!panel->HintWord().empty()) panel->SetHintWord(ConvertString(kind, panel->HintWord()));
    // The panel's list box, when it has one, is converted like any other list view.
    if (panel->ListBox()) ConvertListView(panel->ListBox());
  } else if (auto* tabs = dynamic_cast<vcl::TTabSet*>(component)) {
    const int index = tabs->TabIndex();
    ConvertStrings(tabs->Tabs(), kind, false);
    // The tab index is put back when conversion moved it and the old index is below the tab count.
    if (tabs->TabIndex() != index && index < tabs->Tabs()->Count()) tabs->SetTabIndex(index);
  } else if (auto* combo = dynamic_cast<vcl::TComboBox*>(component)) {
    // This runs after ConvertStyle, so a TComboBox that reaches here ends up csOwnerDrawFixed even
    // where ConvertStyle chose the variable style; a combo with no selection is set to item 0.
    if (combo->Style() != vcl::TComboBoxStyle::csSimple)
      combo->SetStyle(vcl::TComboBoxStyle::csOwnerDrawFixed);
    if (combo->ItemIndex() < 0) combo->SetItemIndex(0);
  } else if (auto* navigator = dynamic_cast<vcl::TDBNavigator*>(component)) {
    vcl::TStringList hints;
    // One converted hint per button is collected in button order, and all are set together.
    for (int b = 0; b < vcl::kNavButtonCount; ++b)
      hints.Add(ConvertString(kind, navigator->ButtonHint(static_cast<vcl::TNavigateBtn>(b))));
    navigator->SetHints(&hints);
  } else if (!deep) {
    return;
  } else if (auto* tree = dynamic_cast<vcl::TTreeView*>(component)) {
    for (vcl::TTreeNode* node = tree->Items()->GetFirstNode(); node; node = node->GetNext())
      if (!node->Text().empty()) node->SetText(ConvertString(kind, node->Text()));
  } else if (auto* aligned = dynamic_cast<vcl::TStringAlignGrid*>(component)) {
    // The align grid is tested before the plain string grid, so an align grid takes its own branch
    // even if it would also match TStringGrid.
    ConvertAlignGrid(aligned);
  } else if (auto* grid = dynamic_cast<vcl::TStringGrid*>(component)) {
    for (int c = 0; c < grid->ColCount(); ++c)
      for (int r = 0; r < grid->RowCount(); ++r) {
        const AnsiString text = grid->Cells(c, r);
        if (!text.empty()) grid->SetCells(c, r, ConvertString(kind, text));
      }
  }
}

// Converts each cell's text and hint and sets the charset of any cell with its own font. Then it
// does each column's hint, font and pick list, and last each row's hint and font.
void TCodeConverter::ConvertAlignGrid(vcl::TStringAlignGrid* grid) {
  const std::uint8_t kind = UIConvertKind;
  auto convert = [this, kind](const AnsiString& text) { return ConvertString(kind, text); };
  for (int c = 0; c < grid->ColCount(); ++c) {
    for (int r = 0; r < grid->RowCount(); ++r) {
      if (const AnsiString text = grid->Cells(c, r); !text.empty())
        grid->SetCells(c, r, convert(text));
      if (const AnsiString hint = grid->CellHint(c, r); !hint.empty())
        grid->SetCellHint(c, r, convert(hint));
      if (grid->HasCellFont(c, r)) SetFontCharset(kind, grid->CellFont(c, r));
    }
    if (const AnsiString hint = grid->ColHint(c); !hint.empty()) grid->SetColHint(c, convert(hint));
    if (grid->HasColFont(c)) SetFontCharset(kind, grid->ColFont(c));
    if (grid->HasColumnPickList(c)) ConvertStrings(grid->ColumnPickList(c), kind, false);
  }
  for (int r = 0; r < grid->RowCount(); ++r) {
    if (const AnsiString hint = grid->RowHint(r); !hint.empty()) grid->SetRowHint(r, convert(hint));
    if (grid->HasRowFont(r)) SetFontCharset(kind, grid->RowFont(r));
  }
}

}  // namespace kv
