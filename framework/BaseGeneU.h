// Helpers of the condition forms: finding a program's server module among the module
// folders and the argument array the module runs a job with; the company's date layouts as
// input masks and their conversion to "YYYYMMDD"; the items of a required-field declaration.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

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

// ---- company date layouts ----------------------------------------------------------------
// Date types 1-5 as in TDateType: 1 year-month-day, 2 month-day-year, 3 day-month-year, 4 and
// 5 a year of the Republic of China (two or three digits) first.

// The input mask of a full date: "9999/99/99;1; " for type 1 and separator "/", the day and
// month first for types 2 and 3 ("99-99-9999;1; "), a two- or three-digit year for types 4
// and 5. Any other type has no year positions.
vcl::AnsiString DateMaskOf(int dateType, std::string_view separator);
// What an empty edit under DateMaskOf shows: blanks for the digits, the separators between.
vcl::AnsiString EmptyDateTextOf(int dateType, std::string_view separator);
// A date as shown in the layout of `dateType` to "YYYYMMDD": "" for an empty text or the
// empty masked date; the text unchanged (trimmed) when it has no three readable numbers
// between the separators; "" for a type other than 1-5. No calendar check is made
// ("2003/02/31" gives "20030231").
vcl::AnsiString NormaliseDateText(std::string_view text, int dateType, std::string_view separator);

// ---- required-field declaration ----------------------------------------------------------

// One item of "name;flag;part" (blanks around the fields ignored).
struct TRequiredItem {
  vcl::AnsiString Name;
  // The field blocks submitting while empty: a flag that is neither "N" (any case) nor a
  // number. Otherwise it is only coloured.
  bool Tested = true;
  // The parts of a selection panel that are coloured: 0 all, 1 edBegin, 2 edFinal, 3 the
  // list; other values count as 0.
  int Part = 0;
};
// The items of a comma-separated declaration; empty items are left out.
std::vector<TRequiredItem> ParseRequiredControls(std::string_view list);

}  // namespace kv
