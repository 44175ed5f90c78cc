// QueueManagerC.so: the job-queue manager library. Its one export creates the object over
// the installation named in the process's registry file.
#include <strings.h>

#include <filesystem>

#include "platform/com/ComObj.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Registry.h"
#include "suite/libs/queuemanager/QueueManagerC.h"

namespace {

// HKEY_LOCAL_MACHINE\Software\KVL\Steward: "InstallPath", else the folder above
// "ServerPath"; "" when the registry names neither.
std::string Installation() {
  vcl::TRegistry registry;
  registry.RootKey = vcl::HKEY_LOCAL_MACHINE;
  if (!registry.OpenKeyReadOnly("\\Software\\KVL\\Steward")) return {};
  std::string install = vcl::SysPath(registry.ReadUtf8String("InstallPath"));
  if (!install.empty()) return install;
  std::string server = vcl::SysPath(registry.ReadUtf8String("ServerPath"));
  while (server.size() > 1 && server.back() == '/') server.pop_back();
  if (server.empty()) return {};
  return std::filesystem::path(server).parent_path().string();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vcl::HRESULT DllCreateObject(
    const char* progID, vcl::DispatchPtr* object) {
  if (!progID || !object) return vcl::E_FAIL;
  if (strcasecmp(progID, suite::kQueueManagerProgID) != 0) return vcl::CO_E_CLASSSTRING;
  try {
    const std::string install = Installation();
    if (install.empty()) return vcl::REGDB_E_CLASSNOTREG;
    *object = std::make_shared<suite::TQueueManager>(install);
    return 0;
  } catch (...) {
    return vcl::E_FAIL;
  }
}
