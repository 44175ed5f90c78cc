// ReportCounterS.so: the in-process application server. Its one export creates the server
// object over the database of the installation named in the process's registry file.
#include <strings.h>

#include <filesystem>

#include "platform/com/ComObj.h"
#include "suite/appserver/ReportCounterServer.h"
#include "suite/appserver/ServerInstallation.h"

extern "C" __attribute__((visibility("default"))) vcl::HRESULT DllCreateObject(
    const char* progID, vcl::DispatchPtr* object) {
  if (!progID || !object) return vcl::E_FAIL;
  if (strcasecmp(progID, suite::kReportCounterProgID) != 0) return vcl::CO_E_CLASSSTRING;
  try {
    const std::string install = suite::RegisteredInstallation();
    if (install.empty()) return vcl::REGDB_E_CLASSNOTREG;
    // A new installation gets its database (with the demo data) on first use.
    const std::string database = suite::SuiteDbPath(install);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(database).parent_path(), ec);
    *object =
        std::make_shared<suite::TReportCounterServer>(database, suite::TOpenMode::CreateIfAbsent);
    return 0;
  } catch (...) {
    return vcl::E_FAIL;
  }
}
