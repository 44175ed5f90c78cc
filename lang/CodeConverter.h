// The code page converter: placed on every form, it reads the code page settings, rewrites a
// form's texts and fonts for the user-interface code page once, converts variant values
// between design, database and display code pages, and shows message dialogs in the
// right font.
//
// Conversion kinds (a byte): 0 none; 1 Big5 to GB2312; 2 GB2312 to Big5; 3 and 4 no text
// change (fonts only: 3 Big5, 4 GB2312); other values change nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "lang/TranslatorU.h"
#include "platform/rtl/TStringList.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Dialogs.h"

namespace vcl {
class TFont;
class TCustomForm;
class TListView;
class TStringAlignGrid;
class TStrings;
}  // namespace vcl

namespace kv {

using vcl::AnsiString;
using vcl::Variant;

// Which configuration file the converter reads its settings from.
enum TDesignType { dtClient, dtServer };
const vcl::TTypeInfo* TypeDesignType();

// Separates the component name of an exclusion entry from the property names it keeps.
inline constexpr char kExclusionSeparator = '\x03';

class TCodeConverter : public vcl::TComponent {
  VCL_DECLARE_COMPONENT(TCodeConverter)

 public:
  // Reads the settings (client configuration) and, when UIConvertKind is not 0, creates the
  // translator; a missing or incomplete conversion library raises the translator's error.
  explicit TCodeConverter(vcl::TComponent* owner);
  ~TCodeConverter() override;

  // ---- fields ----
  std::unique_ptr<TTranslator> Translator;  // null when UIConvertKind is 0
  AnsiString SystemCodePage = "936";
  AnsiString UICodePage = "936";
  AnsiString DBCodePage = "936";
  std::uint8_t UIConvertKind = 0;
  std::uint8_t DBConvertKind = 0;
  // Entries: component name, kExclusionSeparator, then the property names not to convert.
  std::unique_ptr<vcl::TStringList> ExclusionList;

  // Published, stored in the form file: which configuration reader LoadSettings uses.
  TDesignType DesignType() const { return designType_; }
  void SetDesignType(TDesignType value) { designType_ = value; }

  // ---- operations ----
  // Copies the code page settings from the client (dtClient) or server (dtServer) reader.
  void LoadSettings();

  // Converts the strings of a value: kind 1 Big5 -> GB, kind 2 GB -> Big5. Scalars come back
  // as strings; arrays of one or two dimensions element by element; anything else, kind 0,
  // empty or null values, or no translator: the value unchanged.
  Variant ConvertValue(std::uint8_t kind, const Variant& value) const;
  // Database text to display text (DBConvertKind).
  Variant ConvertDBText(const Variant& value) const;
  // Design text to display text (UIConvertKind).
  Variant ConvertUIText(const Variant& value) const;
  // Display text back to database text; any error gives the input.
  Variant RevertDBText(const Variant& value) const;
  // Display text back to design text; any error gives the input.
  Variant RevertUIText(const Variant& value) const;
  // Direct conversions through the translator; "" for "".
  AnsiString Big5ToGB(const AnsiString& text) const;
  AnsiString GBToBig5(const AnsiString& text) const;

  // Rewrites the texts and fonts of `form` and the components it owns for UIConvertKind.
  // `exclusion` non-empty switches ExclusionList on; `deep` also converts tree views and
  // grids.
  void ConvertForm(vcl::TCustomForm* form, const AnsiString& exclusion, bool deep);
  // On a Big5 system (SystemCodePage "950"), the form's caption to Big5.
  void ConvertFormCaption(vcl::TCustomForm* form);
  // Font name "SimSun" and the charset of the kind (0, 1, 4: 134; 2, 3: 136; others: the
  // font is left untouched).
  void SetFontCharset(std::uint8_t kind, vcl::TFont* font) const;
  // A message dialog with the owner form's caption and the interface's font; 0 for an empty
  // text, otherwise the modal result.
  int ShowMessageDlg(const AnsiString& text, vcl::TMsgDlgType type,
                     vcl::TMsgDlgButtons buttons) const;

  // ---- property steps: each converts one published property of a component, when the
  // component has it ----
  void ConvertCaption(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertHints(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertFont(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertTitleFont(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertItems(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertLines(vcl::TComponent* component, std::uint8_t kind) const;
  // The "Text" property is left as it is.
  void ConvertText(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertStyle(vcl::TComponent* component, std::uint8_t kind) const;
  void ConvertPanels(vcl::TComponent* component, std::uint8_t kind) const;

 private:
  // One text by kind: 1 Big5 -> GB, 2 GB -> Big5, otherwise unchanged.
  AnsiString ConvertString(std::uint8_t kind, const AnsiString& text) const;
  // Every line of a string list, keeping the objects attached to the lines.
  void ConvertStrings(vcl::TStrings* list, std::uint8_t kind, bool sorted) const;
  // A string-list property ("Items", "Lines"), keeping the selected item selected.
  void ConvertListProperty(vcl::TComponent* component, const char* name, std::uint8_t kind) const;
  void ConvertAlignGrid(vcl::TStringAlignGrid* grid);
  // The texts of component classes beyond the published-property steps.
  void ConvertSpecial(vcl::TComponent* component, bool deep);
  void ConvertListView(vcl::TListView* list);

  TDesignType designType_ = dtClient;
};

}  // namespace kv
