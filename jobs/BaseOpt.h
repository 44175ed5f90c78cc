// The option form: the base of every condition form that produces a server job. It names the
// application server's object for the connection, uses the host's lookup window, and reads
// the user's rights for the program from the server.
#pragma once

#include "framework/BaseGene.h"

namespace kv {

class TfrmBaseOpt : public TfrmBaseGene {
  VCL_DECLARE_COMPONENT(TfrmBaseOpt)
 public:
  explicit TfrmBaseOpt(vcl::TComponent* owner);

  // The recipients document sent with the job (empty until chosen).
  vcl::AnsiString NotifyRecipients;

  // ---- overrides, in slot order ----
  void SetupProgram() override;
  bool InitWithParams(const Variant& params) override;
  void ConfigureConnection(vcl::TSocketConnection* connection) override;

  // ---- virtual operations of the option form ----
  // Asks the server object for the user's rights ("GetPower") and applies them.
  virtual void LoadRights();
};

}  // namespace kv
