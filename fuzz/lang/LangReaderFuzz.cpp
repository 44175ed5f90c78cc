// Hostile language files through the language controller. The first byte picks the
// interface code page of the configuration (936, 950, 437); the rest is the controller's
// XML text, read into a small form (label, edit, combo box, list view, tree view, a panel
// owning a label of its own, the controller itself). Activation may refuse the text with a
// LanguageControllerError; anything else raised, a crash, a leak or a hang is a finding, as
// is a form whose lists changed shape in ways a language file cannot do (the combo box's
// selection, the list view's columns and items, the tree's nodes). The same bytes also go
// through the message lookup of a language file, which must always answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "fuzz/support/FuzzSupport.h"
#include "lang/LanguageController.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {

namespace fs = std::filesystem;

using fuzzsupport::Check;
using fuzzsupport::Root;
using fuzzsupport::WriteFile;

template <typename T>
T* Make(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  return c;
}

}  // namespace

// Labels measure their text, which fills the font library's caches for the life of the
// process; the leak checker cannot tell those from lost memory.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::MakeRoot("steward-lang-fuzz");
  fs::create_directories(Root() / "Client" / "MultiLanguage" / "CHS");
  WriteFile(Root() / "machine.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\r\n"
            "\"ACP\"=\"936\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\KVL\\Steward]\r\n"
            "\"ClientPath\"=\"" +
                (Root() / "Client").string() + "\"\r\n");
  ::setenv("STEWARD_REGISTRY", (Root() / "machine.reg").c_str(), 1);
  vcl::ResetACPCache();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::uint8_t selector = size > 0 ? data[0] : 0;
  const std::string text =
      size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
  static const char* const kCodePages[] = {"936", "950", "437"};
  static int lastCodePage = -1;
  const int codePage = selector % 3;
  if (codePage != lastCodePage) {
    lastCodePage = codePage;
    WriteFile(Root() / "Client" / "StewardC.ini",
              std::string("[CodePage]\r\nUICodePage=") + kCodePages[codePage] + "\r\n");
  }

  std::unique_ptr<vcl::TForm, vcl::TFreeDeleter> form(new vcl::TForm(nullptr));
  form->SetName("frmFuzz");
  Make<vcl::TLabel>(form.get(), form.get(), "lbl01")->SetCaption("label");
  Make<vcl::TEdit>(form.get(), form.get(), "ed01");
  auto* cbo = Make<vcl::TComboBox>(form.get(), form.get(), "cbo01");
  cbo->Items()->Add("one");
  cbo->Items()->Add("two");
  cbo->SetItemIndex(1);
  auto* lv = Make<vcl::TListView>(form.get(), form.get(), "lv01");
  lv->Columns()->Add()->SetCaption("col");
  lv->Items()->Add()->SetCaption("item");
  auto* tv = Make<vcl::TTreeView>(form.get(), form.get(), "tv01");
  tv->Items()->AddChild(tv->Items()->Add(nullptr, "root"), "child");
  auto* pn = Make<vcl::TPanel>(form.get(), form.get(), "pn01");
  Make<vcl::TLabel>(pn, pn, "lblInner");
  auto* lc = new kv::TKvLangController(form.get());
  lc->SetName("LangController");
  lc->ExcludeControls()->Add(" ED01 ");

  lc->XMLText()->SetText(text);
  bool active = false;
  try {
    lc->SetActive(true);
    active = true;
  } catch (const kv::LanguageControllerError&) {
    Check(!lc->Active());
  }
  if (active) lc->GetReader()->ReadComponent(form.get());

  Check(cbo->ItemIndex() == 1);
  Check(cbo->Items()->Count() >= 2 && cbo->Items()->Count() <= kv::kMaxLangListIndex + 1);
  Check(lv->Columns()->Count() == 1 && lv->Items()->Count() == 1);
  Check(tv->Items()->Count() == 2);

  const fs::path file = Root() / "Client" / "MultiLanguage" / "CHS" / "TfrmFuzz.Lng";
  WriteFile(file, text);
  const vcl::AnsiString answer = kv::GetLangMessage(kv::dtClient, "TfrmFuzz", "m", "default");
  (void)answer;
  return 0;
}
