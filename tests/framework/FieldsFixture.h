// A condition form with conditions of its own, made in its constructor as module forms are:
// a plain edit, a selection panel and a masked date edit on the first page, a plain edit on
// the second. Its SetupProgram declares the date and required fields it is given, and the
// design-time handlers count their calls, so that tests see whether they ran behind the
// framework's checks.
#pragma once

#include <memory>

#include "FrameworkFixture.h"
#include "controls/SelectPnl.h"
#include "tests/support/DemoHost.h"
#include "tests/support/TestSupport.h"

namespace frameworktest {

class TfrmFields : public TfrmProbe {
 public:
  explicit TfrmFields(vcl::TComponent* owner) : TfrmProbe(owner) {
    ed01 = Place(new vcl::TEdit(this), "ed01", tsOption1, 8);
    sp02 = Place(new kv::TSelectPanel(this), "sp02", tsOption1, 40);
    sp02->SetBounds(8, 40, 353, 45);
    meDate = Place(new vcl::TMaskEdit(this), "meDate", tsOption1, 100);
    ed03 = Place(new vcl::TEdit(this), "ed03", tsOption2, 40);
    meDate->OnEnter = vcl::TNotifyEvent::Lambda([this](vcl::TObject*) { ++designEnter; });
    meDate->OnExit = vcl::TNotifyEvent::Lambda([this](vcl::TObject*) { ++designExit; });
    btnOk->OnClick = vcl::TNotifyEvent::Lambda([this](vcl::TObject*) { ++okClicks; });
  }

  void SetupProgram() override {
    TfrmProbe::SetupProgram();
    if (!dateList.empty()) SetDateControls(dateList);
    if (!requiredList.empty()) SetRequiredControls(requiredList);
  }

  using TfrmBaseGene::AddOptions;

  vcl::TEdit* ed01;
  kv::TSelectPanel* sp02;
  vcl::TMaskEdit* meDate;
  vcl::TEdit* ed03;
  AnsiString dateList, requiredList;
  int designEnter = 0, designExit = 0, okClicks = 0;

 private:
  template <typename T>
  T* Place(T* c, const char* name, vcl::TWinControl* page, int top) {
    c->SetName(name);
    c->SetParent(page);
    c->SetBounds(8, top, 120, 21);
    c->SetTabStop(true);
    return c;
  }
};

// The five host parameters for `company` (company "01": date type 1 and "/", "02": type 1 and
// "-", "03": type 4 and "/" in the demo suite).
inline Variant CompanyParams(const char* company) {
  return vcl::VarArrayOf({"ADMIN", company, "STEWARD", 4711, "x"});
}

// A TfrmFields (or a form derived from it) over the demo host.
template <typename Form = TfrmFields>
class FieldsFormOf {
 public:
  FieldsFormOf() : form(vcl::Create<Form>(nullptr)) {
    form->HostObject = host.Object();
    form->SetModuleFileName("/opt/steward/C_PKG/ZKPR42C.so");
  }
  ~FieldsFormOf() { TakeClosePosted(*form); }

  // Initialises the form for `company` and shows it.
  bool Start(const char* company = "01") {
    const bool started = form->InitWithParams(CompanyParams(company));
    form->Show();
    TakeClosePosted(*form);
    return started;
  }

  // The texts of the message dialogs shown so far.
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> texts;
    for (const auto& shown : user.Shown()) texts.push_back(shown.Message);
    return texts;
  }

  testsupport::ScopedCodePage chinese{936};
  testsupport::DemoHost host;
  vcl::TScriptedUser user;
  std::unique_ptr<Form, vcl::TFreeDeleter> form;
};
using FieldsForm = FieldsFormOf<>;

}  // namespace frameworktest
