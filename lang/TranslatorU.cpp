/*
 * Binds the GB2312/Big5 conversions of Kvlanguage.dll to a TTranslator: the constructor runs Load,
 * which keeps the library handle and its entry points, and the destructor runs Unload, which
 * clears them and releases the library. Big5ToGB and GBToBig5 hand the text's bytes to an entry
 * point, which returns its output through the AssignResult callback into a local string.
 */
#include "lang/TranslatorU.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Library.h"

namespace kv {

namespace {

constexpr const char* kLibraryName = "Kvlanguage.dll";

// Fills the caller's string with what the library hands back.
void AssignResult(void* context, const char* bytes, size_t length) {
  auto* target = static_cast<AnsiString*>(context);
  if (bytes && length > 0)
    target->assign(bytes, length);
  else
    target->clear();
}

AnsiString Call(KvlConvertProc proc, const AnsiString& text) {
  if (!proc) return text;
  // The entry point gives its output only through the callback; if it never calls back, the result
  // stays empty.
  AnsiString result;
  KvlResult out{&result, &AssignResult};
  proc(text.data(), text.size(), &out);
  return result;
}

}  // namespace

VCL_IMPLEMENT_CLASS(TTranslator, vcl::TObject)

TTranslator::TTranslator() {
  Load();
}

TTranslator::~TTranslator() {
  Unload();
}

void TTranslator::Load() {
  // A second Load keeps the handle and entry points it already has.
  if (handle_) return;
  vcl::HMODULE handle = vcl::LoadLibrary(kLibraryName);
  if (!handle) throw vcl::Exception(vcl::Format("Load Library %s Error!", {kLibraryName}));
  auto convert = [handle](const char* name) {
    return reinterpret_cast<KvlConvertProc>(vcl::GetProcAddress(handle, name));
  };
  auto data = [handle](const char* name) {
    return reinterpret_cast<KvlDataProc>(vcl::GetProcAddress(handle, name));
  };
  KvlConvertProc toBig5 = convert("GBtoBIG5");
  KvlConvertProc toGB = convert("BIG5toGB");
  if (!toBig5 || !toGB) {
    vcl::FreeLibrary(handle);
    throw vcl::Exception("Get Library Procedure Address Error!");
  }
  // Nothing is stored before both conversions are found, so a failed Load leaves the translator
  // unloaded.
  handle_ = handle;
  GBtoBIG5 = toBig5;
  BIG5toGB = toGB;
  GetBIG5Data = data("GetBIG5Data");
  GetGBData = data("GetGBData");
  SaveOrder = reinterpret_cast<KvlSaveOrderProc>(vcl::GetProcAddress(handle, "SaveOrder"));
}

void TTranslator::Unload() {
  GBtoBIG5 = nullptr;
  BIG5toGB = nullptr;
  GetBIG5Data = nullptr;
  GetGBData = nullptr;
  SaveOrder = nullptr;
  if (handle_) {
    vcl::FreeLibrary(handle_);
    handle_ = nullptr;
  }
}

AnsiString TTranslator::Big5ToGB(const AnsiString& text) const {
  return Call(BIG5toGB, text);
}

AnsiString TTranslator::GBToBig5(const AnsiString& text) const {
  return Call(GBtoBIG5, text);
}

}  // namespace kv
