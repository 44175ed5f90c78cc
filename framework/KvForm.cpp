/*
 * Gives the framework's forms their shared behaviour: the constructor creates the code page
 * converter and the language controller and hooks OnShow, AfterConstruction runs FormCreate once
 * every derived control exists, and FormCreate adjusts input methods and fonts and turns button
 * glyphs into normal-and-disabled strips. FormShow then reads the language files of the class
 * chain into the form, while the Convert and Revert methods pass values to the converter.
 */
#include "framework/KvForm.h"

#include "lang/CodeConverter.h"
#include "lang/LanguageController.h"
#include "lib/LibStrs.h"
#include "lib/LibSys.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/TypInfo.h"

namespace kv {

using vcl::TBitmap;
using vcl::TColor;

VCL_IMPLEMENT_COMPONENT(TKvForm, vcl::TForm)

void TKvForm::Publish(vcl::TPublisher&) {}

namespace {

// Raster operation that paints the destination's brush where the (coloured) source is white
// and leaves the destination elsewhere.
constexpr vcl::DWORD kRopBrushWhereSource = 14812998;

}  // namespace

// KvConverter is built in the initialiser list; LangController starts null and is created in the
// body, and this form owns both.
TKvForm::TKvForm(vcl::TComponent* owner)
    : vcl::TForm(owner), KvConverter(new TCodeConverter(this)), LangController(nullptr) {
  KvConverter->SetName("KvConverter");
  LangController = new TKvLangController(this);
  LangController->SetName("LangController");
  SetKeyPreview(true);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetShowHint(true);
  Font()->SetName(vcl::DesignText(u8"宋体"));
  Font()->SetHeight(-13);
  Converted = false;
  TranslateOnShow = true;
  OnShow = vcl::MethodOf<&TKvForm::FormShowEvent>(this);
}

void TKvForm::AfterConstruction() {
  // created_ keeps a second call from rerunning FormCreate, which runs before the base call and so
  // before OnCreate.
  if (!created_) {
    created_ = true;
    FormCreate();
  }
  vcl::TForm::AfterConstruction();
}

void TKvForm::FormCreate() {
  // Only code page "437" counts as English; other code pages keep the designed fonts.
  const bool english = GetUICodePage() == "437";
  for (int i = 0; i < ComponentCount(); ++i) {
    vcl::TComponent* c = Components(i);
    // Every component with an ImeName property loses its design-time input method.
    if (HasProperty(c, "ImeName")) SetStrPropByName(c, "ImeName", "");
    if (english && HasPropertyOfType(c, "Font", "TFont")) {
      SetOrdPropByName(c, "Font.Charset", vcl::GB2312_CHARSET);
      SetStrPropByName(c, "Font.Name", "Tahoma");
    }
  }
  PrepareGlyphs();
}

namespace {

// Calls `visit` for every component that `owner` owns, and for theirs, at any depth.
template <typename Visit>
void ForEachOwned(vcl::TComponent* owner, const Visit& visit) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    vcl::TComponent* c = owner->Components(i);
    visit(c);
    ForEachOwned(c, visit);
  }
}

// Makes a button's single-image glyph a strip of the picture and its disabled image.
template <typename Button>
void MakeTwoImageGlyph(Button* button) {
  // Buttons without a picture, or whose glyph already holds more than one image, are left alone,
  // so repeated calls change nothing.
  if (!button->Glyph() || button->Glyph()->Empty() || button->NumGlyphs() != 1) return;
  TBitmap strip;
  strip.Assign(button->Glyph());
  TKvForm::MakeDisabledGlyph(strip);
  button->SetGlyph(&strip);
  button->SetNumGlyphs(2);
}

}  // namespace

void TKvForm::PrepareGlyphs() {
  ForEachOwned(this, [](vcl::TComponent* c) {
    if (auto* speed = dynamic_cast<vcl::TSpeedButton*>(c))
      MakeTwoImageGlyph(speed);
    else if (auto* bit = dynamic_cast<vcl::TBitBtn*>(c))
      MakeTwoImageGlyph(bit);
  });
}

void TKvForm::MakeDisabledGlyph(TBitmap& glyph) {
  const int w = glyph.Width(), h = glyph.Height();
  if (w <= 0 || h <= 0) return;
  const TColor transparent = glyph.EffectiveTransparentColor();
  // The transparent colour is reduced to plain RGB so it can be compared with rgb(), which drops
  // each pixel's top byte.
  const std::uint32_t clear = vcl::ToRgb(vcl::ColorToRGB(transparent));
  glyph.SetPixelFormat(vcl::TPixelFormat::pf24bit);
  auto rgb = [&glyph](int x, int y) { return glyph.Pixel(x, y) & 0xFFFFFFu; };

  // 1-2: dark pixels and pixels at the picture's edge become black on the background.
  TBitmap mask;
  mask.SetPixelFormat(vcl::TPixelFormat::pf24bit);
  mask.SetSize(w, h);
  mask.Canvas()->Brush()->SetColor(transparent);
  mask.Canvas()->FillRect({0, 0, w, h});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = rgb(x, y);
      if (c == clear) continue;
      // A pixel is dark when its channel sum is under 384: (127,127,127) sums to 381 and is
      // marked, while (128,128,128) sums to 384 and is not.
      const int sum = int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
      // Neighbours outside the bitmap are clamped to the pixel itself, which is not clear, so a
      // border pixel is an edge only through an inner neighbour.
      const bool edge =
          rgb(x, y > 0 ? y - 1 : y) == clear || rgb(x, y < h - 1 ? y + 1 : y) == clear ||
          rgb(x > 0 ? x - 1 : x, y) == clear || rgb(x < w - 1 ? x + 1 : x, y) == clear;
      if (sum < 384 || edge) mask.SetPixel(x, y, 0xFF000000u);
    }
  // 3: the background turns white, the marks black; the mask is drawn on the button face in
  // the highlight colour one pixel down and right, then in the shadow colour in place.
  mask.SetMonochrome(true);
  TBitmap disabled;
  disabled.SetPixelFormat(vcl::TPixelFormat::pf24bit);
  disabled.SetSize(w, h);
  vcl::TCanvas* d = disabled.Canvas();
  d->Brush()->SetColor(vcl::clBtnFace);
  d->FillRect({0, 0, w, h});
  d->SetTextColor(vcl::clWhite);
  d->SetBkColor(vcl::clBlack);
  d->Brush()->SetColor(vcl::clBtnHighlight);
  // Copying w - 1 by h - 1 to (1, 1) keeps the shifted highlight inside the bitmap, and the shadow
  // pass drawn afterwards covers it wherever the two overlap.
  vcl::BitBlt(d, 1, 1, w - 1, h - 1, mask.Canvas(), 0, 0, kRopBrushWhereSource);
  d->Brush()->SetColor(vcl::clBtnShadow);
  vcl::BitBlt(d, 0, 0, w, h, mask.Canvas(), 0, 0, kRopBrushWhereSource);

  // 4: the picture at x = 0 and its disabled image at x = width.
  glyph.SetWidth(2 * w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) glyph.SetPixel(w + x, y, disabled.Pixel(x, y));
}

std::vector<AnsiString> TKvForm::LanguageChain(const vcl::TObject* object, bool withAncestors,
                                               bool stopAtKvForm) {
  std::vector<AnsiString> names;
  if (!object) return names;
  if (!withAncestors) {
    names.emplace_back(object->ClassName());
    return names;
  }
  // Inserting at the front puts the most basic class first: a TfrmRunningWinC gives {TKvForm,
  // TfrmRunningWinC}, or only {TfrmRunningWinC} with stopAtKvForm.
  for (const vcl::TClass* c = object->ClassType(); c; c = c->ClassParent()) {
    if (c == vcl::TForm::StaticClass() || c == vcl::TCustomForm::StaticClass()) break;
    if (stopAtKvForm && c == TKvForm::StaticClass()) break;
    names.insert(names.begin(), c->ClassName());
  }
  return names;
}

void TKvForm::TranslateForm(vcl::TObject* object, bool withAncestors) {
  ApplyLanguageChain(object, LanguageChain(object, withAncestors, false));
}

void TKvForm::TranslateOwnForm(vcl::TObject* object, bool withAncestors) {
  ApplyLanguageChain(object, LanguageChain(object, withAncestors, true));
}

void TKvForm::ApplyLanguageChain(vcl::TObject* object, const std::vector<AnsiString>& names) {
  auto* component = dynamic_cast<vcl::TComponent*>(object);
  if (!component) return;
  // Files are applied in chain order, so the object's own class is read last; a missing file is
  // skipped without activating the controller.
  for (const AnsiString& name : names) {
    LangController->SetLangPackageName(name);
    const AnsiString file = LangController->FileName();
    if (!vcl::FileExists(file)) continue;
    // A broken language file costs its own texts only: the form still shows.
    try {
      LangController->SetActive(true);
      LangController->GetReader()->ReadComponent(component);
    } catch (const std::exception& e) {
      WriteAlertLog("MultiLanguage", file + ": " + e.what(), "D");
    }
  }
}

void TKvForm::ConvertForm() {
  // Converted is set only after the converter returns, so a conversion that raises is retried on
  // the next call.
  if (Converted) return;
  KvConverter->ConvertForm(this, "", true);
  Converted = true;
}

Variant TKvForm::ConvertDBText(const Variant& value) const {
  return KvConverter->ConvertDBText(value);
}

Variant TKvForm::ConvertUIText(const Variant& value) const {
  return KvConverter->ConvertUIText(value);
}

Variant TKvForm::RevertDBText(const Variant& value) const {
  return KvConverter->RevertDBText(value);
}

AnsiString TKvForm::GetSystemCodePage() const {
  return KvConverter->SystemCodePage;
}

AnsiString TKvForm::GetUICodePage() const {
  return KvConverter->UICodePage;
}

void TKvForm::GetLangText(const AnsiString& section, const AnsiString& key, AnsiString& text,
                          bool convertDefault, const AnsiString& defaultText) const {
  // The fallback is converted only on request, and VarToStr turns the converted variant back into
  // text.
  const AnsiString fallback =
      convertDefault ? vcl::VarToStr(ConvertUIText(defaultText)) : defaultText;
  text = GetLangMessage(LangController->DesignType(), section, key, fallback);
}

void TKvForm::FormShow() {
  // The whole chain is applied, from TKvForm down to the form's own class.
  if (TranslateOnShow) TranslateForm(this, true);
}

}  // namespace kv
