// Helpers of the condition forms for local runs: finding a program's server module among the
// module folders, and the argument array the module runs a job with.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/BaseGene.h"
#include "platform/rtl/TStringList.h"

namespace kv {

// The file of the server module of `programId` in `folder` ("ZKPR42" -> folder/ZKPR42S.so).
vcl::AnsiString ServerModulePath(const vcl::AnsiString& folder, const vcl::AnsiString& programId);

// Finds the server module of `programId` among `folders`, in order: the first folder whose
// file exists and passes `updateCheck` (given the path; it may replace the file). When none
// does, the first folder whose name contains "S_PKG" (else the first folder) is given the file
// through `updateCheck`. "" when the module cannot be had (or there are no folders).
vcl::AnsiString LocateServerModule(const vcl::AnsiString& programId, const vcl::TStrings& folders,
                                   const std::function<bool(const vcl::AnsiString&)>& updateCheck);

// The arguments of a server module's run: for job kind "B" (any case) 7 elements [job
// number, company, user, condition values, database, report file id, product id]; otherwise
// 12 [job number, extension, company, user, database, condition values, run count, job kind
// in upper case, report file id, product id, direct-run flag, interface code page].
vcl::Variant ServerModuleArguments(const TLocalJob& job, std::int32_t productId,
                                   std::uint8_t directRunFlag, const vcl::AnsiString& uiCodePage);

}  // namespace kv
