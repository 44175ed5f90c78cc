// The base of every form of the framework: form settings, input-method and font preparation
// of its components, two-image glyphs (normal and disabled) for its buttons, conversion of
// its texts to the display code page and the user-interface language of its class chain.
#pragma once

#include <vector>

#include "platform/rtl/Variant.h"
#include "platform/vcl/Forms.h"

namespace kv {

using vcl::AnsiString;
using vcl::Variant;
class TCodeConverter;
class TKvLangController;

class TKvForm : public vcl::TForm {
  VCL_DECLARE_COMPONENT(TKvForm)
 public:
  explicit TKvForm(vcl::TComponent* owner);

  // Owned components: the code page converter (client settings) and the language
  // controller (inactive until a translation activates it).
  TCodeConverter* KvConverter;
  TKvLangController* LangController;

  // The form's texts have been converted to the display code page once.
  bool Converted = false;
  // Apply the language files when the form is shown.
  bool TranslateOnShow = true;

  // Applies the language packages of the object's class (with ancestors: from the most basic
  // class below the platform's form class to the object's own) to the object.
  virtual void TranslateForm(vcl::TObject* object, bool withAncestors);
  // The same, but a walk with ancestors also leaves TKvForm out.
  virtual void TranslateOwnForm(vcl::TObject* object, bool withAncestors);

  // Converts every text of the form to the display code page, once; sets Converted.
  void ConvertForm();
  // Database text to display text, design text to display text, and display text back to
  // database text, through the form's converter.
  Variant ConvertDBText(const Variant& value) const;
  Variant ConvertUIText(const Variant& value) const;
  Variant RevertDBText(const Variant& value) const;
  // The operating system's and the user interface's code page: "936", "950" or "437".
  AnsiString GetSystemCodePage() const;
  AnsiString GetUICodePage() const;
  // The translated text of `key` in `section` (a class name), or `defaultText`; with
  // `convertDefault` the default is first converted to the display code page.
  void GetLangText(const AnsiString& section, const AnsiString& key, AnsiString& text,
                   bool convertDefault, const AnsiString& defaultText) const;

  // The class names a translation walks, most basic first: from the object's class up to,
  // not including, the platform's form class (and TKvForm as well when `stopAtKvForm`); only
  // the object's own class without ancestors.
  static std::vector<AnsiString> LanguageChain(const vcl::TObject* object, bool withAncestors,
                                               bool stopAtKvForm);

  // Makes `glyph` a two-image strip: the picture as it is, then its disabled image built
  // from the picture's dark and edge pixels (shadow colour, with the highlight colour one
  // pixel down and to the right, on the button face).
  static void MakeDisabledGlyph(vcl::TBitmap& glyph);

  // Runs FormCreate once, when the whole form (the derived classes' controls included)
  // exists, then OnCreate.
  void AfterConstruction() override;

 protected:
  // The creation steps that need the form's components: input methods, fonts for an English
  // interface, and the disabled images of button glyphs. Overrides call it first.
  virtual void FormCreate();
  // The form's own show work, run as its OnShow handler (so a handler that wraps OnShow runs
  // after it): applies the language files when TranslateOnShow is set. Overrides call it
  // first.
  virtual void FormShow();
  // Gives every single-image glyph of the buttons the form owns, at any depth (the lookup
  // buttons of compound controls too), its disabled image.
  void PrepareGlyphs();

 private:
  void ApplyLanguageChain(vcl::TObject* object, const std::vector<AnsiString>& names);
  void FormShowEvent(vcl::TObject* sender) { FormShow(); }
  bool created_ = false;
};

}  // namespace kv
