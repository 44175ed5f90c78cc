// The export of ZKPR42S.so: GetSvrController makes the controller through which the client
// (a direct query or a design run) and the application server's job runner run the report.
#include <string>

#include "platform/rtl/CodePages.h"
#include "plugin/SvrCtrller.h"
#include "suite/appserver/ServerInstallation.h"
#include "suite/servermodule/zkpr42s/AttendanceReport.h"

namespace {

class TZkpr42SvrController : public kv::TSvrController {
 public:
  void GetErrorText(vcl::WideString& text) override { text = vcl::Utf8ToWide(error_); }

  // Failures are kept for GetErrorText and never raised: the caller asks for them.
  void Run(const vcl::Variant& arguments) override {
    error_.clear();
    try {
      const suite::zkpr42::TReportJob job = suite::zkpr42::ReadModuleArguments(arguments);
      const std::string install = suite::RegisteredInstallation();
      if (install.empty())
        throw suite::zkpr42::EReportError(reinterpret_cast<const char*>(
            u8"找不到安装目录 (Software\\KVL\\Steward: InstallPath, ServerPath)"));
      suite::zkpr42::RunAttendanceReport(install, job);
    } catch (const std::exception& e) {
      error_ = e.what();
      if (error_.empty()) error_ = "report failed";
    }
  }

 private:
  std::string error_;  // UTF-8
};

}  // namespace

KV_SERVER_MODULE_EXPORT kv::TSvrController* GetSvrController() {
  return new TZkpr42SvrController;
}
