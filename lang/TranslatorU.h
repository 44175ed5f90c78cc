// The translator: GB2312 <-> Big5 text conversion through the outside library
// "Kvlanguage.dll", loaded for the translator's lifetime.
#pragma once

#include "platform/rtl/TObject.h"
#include "platform/rtl/Types.h"
#include "suite/libs/kvlanguage/Kvlanguage.h"

namespace kv {

using vcl::AnsiString;

class TTranslator : public vcl::TObject {
  VCL_DECLARE_CLASS(TTranslator)

 public:
  // Runs Load: raises when the library or its conversions are missing.
  TTranslator();
  // Runs Unload.
  ~TTranslator() override;

  // Loads "Kvlanguage.dll" (when not loaded yet) and looks up its five entry points. Raises
  // Exception "Load Library Kvlanguage.dll Error!" when the library cannot be loaded and
  // "Get Library Procedure Address Error!" when "GBtoBIG5" or "BIG5toGB" is missing (the
  // library is released again then).
  void Load();
  // Releases the library and forgets the entry points.
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }

  // Big5 text to GB2312 text; the text unchanged when the entry point is absent.
  AnsiString Big5ToGB(const AnsiString& text) const;
  // GB2312 text to Big5 text; the text unchanged when the entry point is absent.
  AnsiString GBToBig5(const AnsiString& text) const;

  // The entry points looked up by Load (null when absent).
  KvlConvertProc GBtoBIG5 = nullptr;
  KvlConvertProc BIG5toGB = nullptr;
  KvlDataProc GetBIG5Data = nullptr;
  KvlDataProc GetGBData = nullptr;
  KvlSaveOrderProc SaveOrder = nullptr;

 private:
  vcl::HMODULE handle_ = nullptr;
};

}  // namespace kv
