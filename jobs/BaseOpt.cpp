#include "jobs/BaseOpt.h"

#include "plugin/ServerIntf.h"

namespace kv {

VCL_IMPLEMENT_COMPONENT(TfrmBaseOpt, TfrmBaseGene)

void TfrmBaseOpt::Publish(vcl::TPublisher&) {}

TfrmBaseOpt::TfrmBaseOpt(vcl::TComponent* owner) : TfrmBaseGene(owner) {}

void TfrmBaseOpt::SetupProgram() {
  TfrmBaseGene::SetupProgram();
  EnvCount = 12;
  ServiceFlags = 4;
}

bool TfrmBaseOpt::InitWithParams(const Variant& params) {
  const bool result = TfrmBaseGene::InitWithParams(params);
  if (result) {
    // The database kind is asked for and not used further.
    try {
      TAppServerObject(ServerObject).SQLType();
    } catch (const vcl::Exception& e) {
      ShowError(e.Message());
    }
    LoadRights();
  }
  NotifyRecipients.clear();
  return result;
}

void TfrmBaseOpt::ConfigureConnection(vcl::TSocketConnection* connection) {
  TfrmBaseGene::ConfigureConnection(connection);
  connection->SetServerName(kServerModuleName);
}

void TfrmBaseOpt::LoadRights() {
  Variant rights;
  try {
    rights = TAppServerObject(ServerObject).GetPower(DbName, UserID, ProgramID);
  } catch (const vcl::Exception& e) {
    // Without an answer the user keeps the rights of a record with nothing in it.
    ShowError(e.Message());
  }
  ApplyRights(rights);
}

}  // namespace kv
