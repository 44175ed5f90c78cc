// The contract between the client and a program's server module (the program id followed by
// "S", e.g. ZKPR42S.so): the module exports GetSvrController, which makes a controller; the
// client passes it the job's argument array, asks for the text of its last failure, and frees
// it. Both sides build against this one declaration.
#pragma once

#include "platform/rtl/Variant.h"

namespace kv {

class TSvrController {
 public:
  virtual ~TSvrController() = default;
  // Slots 1 and 2 are kept free for the module's own use.
  virtual void ReservedSlot1() {}
  virtual void ReservedSlot2() {}
  // Slot 3: the text of the last failure, empty when the last run succeeded.
  virtual void GetErrorText(vcl::WideString& text) = 0;
  // Slot 4: runs the job described by the argument array (7 elements for job kind "B",
  // 12 otherwise; see RunLocally). Failures are kept for GetErrorText; it may also raise.
  virtual void Run(const vcl::Variant& arguments) = 0;
};

using TGetSvrController = TSvrController* (*)();

// The export of a server module.
inline constexpr const char* kGetSvrControllerExport = "GetSvrController";

}  // namespace kv

#define KV_SERVER_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
