// QueueManagerC.so: the job-queue manager library. Its one export creates the object over
// the installation named in the process's registry file.
#include <strings.h>

#include "platform/com/ComObj.h"
#include "suite/appserver/ServerInstallation.h"
#include "suite/libs/queuemanager/QueueManagerC.h"

extern "C" __attribute__((visibility("default"))) vcl::HRESULT DllCreateObject(
    const char* progID, vcl::DispatchPtr* object) {
  if (!progID || !object) return vcl::E_FAIL;
  if (strcasecmp(progID, suite::kQueueManagerProgID) != 0) return vcl::CO_E_CLASSSTRING;
  try {
    const std::string install = suite::RegisteredInstallation();
    if (install.empty()) return vcl::REGDB_E_CLASSNOTREG;
    *object = std::make_shared<suite::TQueueManager>(install);
    return 0;
  } catch (...) {
    return vcl::E_FAIL;
  }
}
