// The name prompt of a condition scheme: a small modal form with the name to save under,
// OK and Cancel.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace kv {

using vcl::AnsiString;

class TfrmSchemeName : public vcl::TForm {
  VCL_DECLARE_COMPONENT(TfrmSchemeName)
 public:
  explicit TfrmSchemeName(vcl::TComponent* owner);

  vcl::TLabel* lblName;
  vcl::TEdit* edName;
  vcl::TButton* btnOk;
  vcl::TButton* btnCancel;
};

// Shows the prompt over `owner` with `caption`, the label text `prompt` and `name` in the edit;
// true when the user chose OK, with `name` the text of the edit. False when cancelled or
// when the prompt went away with its owner.
bool AskSchemeName(vcl::TComponent* owner, const AnsiString& caption, const AnsiString& prompt,
                   AnsiString& name);

}  // namespace kv
