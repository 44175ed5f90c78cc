#include "framework/BaseGeneU.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Library.h"
#include "platform/rtl/Strings.h"

namespace kv {

using vcl::AnsiString;
using vcl::Variant;

AnsiString ServerModulePath(const AnsiString& folder, const AnsiString& programId) {
  return vcl::IncludeTrailingPathDelimiter(folder) + vcl::LibraryFileName(programId + "S.DLL");
}

AnsiString LocateServerModule(const AnsiString& programId, const vcl::TStrings& folders,
                              const std::function<bool(const AnsiString&)>& updateCheck) {
  AnsiString packageFolder;
  for (int i = 0; i < folders.Count(); ++i) {
    const AnsiString folder = folders.Get(i);
    const AnsiString path = ServerModulePath(folder, programId);
    if (vcl::FileExists(path) && updateCheck(path)) return path;
    if (packageFolder.empty() && vcl::UpperCase(folder).find("S_PKG") != AnsiString::npos)
      packageFolder = folder;
  }
  if (folders.Count() == 0) return "";
  const AnsiString path =
      ServerModulePath(packageFolder.empty() ? folders.Get(0) : packageFolder, programId);
  return updateCheck(path) ? path : AnsiString();
}

Variant ServerModuleArguments(const TLocalJob& job, std::int32_t productId,
                              std::uint8_t directRunFlag, const AnsiString& uiCodePage) {
  const AnsiString kind = vcl::UpperCase(job.JobKind);
  if (kind == "B")
    return vcl::VarArrayOf({job.JobNumber, job.CompanyID, job.UserID, job.ConditionValues,
                            job.DbName, job.ReportFileId, productId});
  return vcl::VarArrayOf({job.JobNumber, job.ExtensionName, job.CompanyID, job.UserID, job.DbName,
                          job.ConditionValues, job.RunCount, kind, job.ReportFileId, productId,
                          Variant(static_cast<std::int32_t>(directRunFlag)), uiCodePage});
}

}  // namespace kv
