// The ZKPR42 attendance report's condition form: a company, a department range or list, an
// employee range or list, an attendance-date range, and a new page per department.
#pragma once

#include "controls/BtChkBox.h"
#include "controls/F2Button.h"
#include "controls/SelectPnl.h"
#include "jobs/BaseRpt.h"

namespace kv {

class TfrmZkpr42 : public TfrmBaseRpt {
  VCL_DECLARE_COMPONENT(TfrmZkpr42)
 public:
  explicit TfrmZkpr42(vcl::TComponent* owner);

  // ---- page "基本选项" ----
  vcl::TLabel* lbl01;
  vcl::TEdit* ed01;
  TF2Button* F2Button1;
  vcl::TLabel* lblMA002;
  TSelectPanel* sp02;
  TSelectPanel* sp03;
  TSelectPanel* sp04;
  // ---- page "高级选项" ----
  vcl::TTabSheet* TabSheet1;
  TBitCheckBox* chk05;

  // ---- overrides ----
  bool InitWithParams(const Variant& params) override;
  void SetupProgram() override;
  void LookupKey(std::uint16_t key, vcl::TControl* control) override;
  bool BuildConditionTexts(Variant& texts, int count) override;
  bool BuildConditionValues(Variant& values, int count) override;
  void ValidateControl(vcl::TControl* control) override;

  // The company check: the name of the company in ed01, or a refusal that keeps the focus.
  void ed01Exit(vcl::TObject* sender);

 protected:
  void FormCreate() override;

 private:
  void BuildModuleLayout();
  TSelectPanel* MakePanel(const char* name, int left, int top, int width, int height,
                          const char8_t* caption, int tabOrder);
};

}  // namespace kv
