#include "modules/zkpr42/Zkpr42CF.h"

namespace kv {

VCL_IMPLEMENT_COMPONENT(TfrmZkpr42, TfrmBaseOpt)

void TfrmZkpr42::Publish(vcl::TPublisher&) {}

TfrmZkpr42::TfrmZkpr42(vcl::TComponent* owner) : TfrmBaseOpt(owner) {
  SetName("frmZkpr42");
  Version = "20020702";
}

}  // namespace kv
