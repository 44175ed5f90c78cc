/*
 * Finds and calls a program's server module, maps the company's date layouts to input masks and
 * "YYYYMMDD" text, and splits a required-field declaration into items. LocateServerModule builds
 * each candidate file with ServerModulePath and gives it to the caller's updateCheck. DateMaskOf,
 * EmptyDateTextOf and NormaliseDateText share the same layout rules, so a date typed under a mask
 * converts back. ParseRequiredControls splits a declaration on commas and then each item on
 * semicolons.
 */
#include "framework/BaseGeneU.h"

#include "lib/LibStrs.h"
#include "platform/rtl/Format.h"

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
    // A file that exists but fails updateCheck does not stop the search; later folders are still
    // tried.
    if (vcl::FileExists(path) && updateCheck(path)) return path;
    // Only the first folder whose name contains "S_PKG", in any case, is kept for the fallback.
    if (packageFolder.empty() && vcl::UpperCase(folder).find("S_PKG") != AnsiString::npos)
      packageFolder = folder;
  }
  // Without this return, Get(0) below would be read from an empty list.
  if (folders.Count() == 0) return "";
  const AnsiString path =
      ServerModulePath(packageFolder.empty() ? folders.Get(0) : packageFolder, programId);
  // The fallback path need not exist yet; updateCheck decides whether it can be supplied there.
  return updateCheck(path) ? path : AnsiString();
}

Variant ServerModuleArguments(const TLocalJob& job, std::int32_t productId,
                              std::uint8_t directRunFlag, const AnsiString& uiCodePage) {
  const AnsiString kind = vcl::UpperCase(job.JobKind);
  // In the "B" form the condition values come before the database name; in the longer form they
  // come after it.
  if (kind == "B")
    return vcl::VarArrayOf({job.JobNumber, job.CompanyID, job.UserID, job.ConditionValues,
                            job.DbName, job.ReportFileId, productId});
  return vcl::VarArrayOf({job.JobNumber, job.ExtensionName, job.CompanyID, job.UserID, job.DbName,
                          job.ConditionValues, job.RunCount, kind, job.ReportFileId, productId,
                          Variant(static_cast<std::int32_t>(directRunFlag)), uiCodePage});
}

// ---------------------------------------------------------------------------------------
// Company date layouts

namespace {

bool DayFirstLayout(int dateType) {
  return dateType == 2 || dateType == 3;
}

// The year positions of a layout: four for the Gregorian types, two or three for the years
// of the Republic of China, none for an unknown type.
int YearDigits(int dateType) {
  switch (dateType) {
    case 1:
    case 2:
    case 3:
      return 4;
    case 4:
      return 2;
    case 5:
      return 3;
    default:
      return 0;
  }
}

AnsiString DateLayout(int dateType, std::string_view separator, const AnsiString& two,
                      const AnsiString& year) {
  const AnsiString s(separator);
  // For example, type 3 with "-" and a year of "9999" gives "99-99-9999".
  return DayFirstLayout(dateType) ? two + s + two + s + year : year + s + two + s + two;
}

}  // namespace

AnsiString DateMaskOf(int dateType, std::string_view separator) {
  // For example, type 4 with "/" gives "99/99/99;1; ".
  return DateLayout(dateType, separator, "99", AnsiString(YearDigits(dateType), '9')) + ";1; ";
}

AnsiString EmptyDateTextOf(int dateType, std::string_view separator) {
  return DateLayout(dateType, separator, "  ", AnsiString(YearDigits(dateType), ' '));
}

AnsiString NormaliseDateText(std::string_view text, int dateType, std::string_view separator) {
  const AnsiString t = vcl::Trim(text);
  // Both sides are trimmed, so "    /  /  " for type 1 matches the trimmed empty layout "/  /".
  if (t.empty() || t == vcl::Trim(EmptyDateTextOf(dateType, separator))) return "";
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    // A part that is missing, unreadable or negative leaves the text as it is.
    if (!vcl::TryStrToInt(vcl::Trim(GetField(t, separator, i + 1)), parts[i]) || parts[i] < 0)
      return t;
  }
  int year, month, day;
  switch (dateType) {
    case 1:
      year = parts[0], month = parts[1], day = parts[2];
      break;
    case 2:
      month = parts[0], day = parts[1], year = parts[2];
      break;
    case 3:
      day = parts[0], month = parts[1], year = parts[2];
      break;
    case 4:
    case 5:
      // The year is shifted by 1911, so type 4 "92/05/07" gives "20030507".
      year = parts[0] + 1911, month = parts[1], day = parts[2];
      break;
    default:
      return "";
  }
  // Month and day are zero-padded to two digits and the year is not padded: "2003/5/7" gives
  // "20030507".
  return vcl::Format("%d%.2d%.2d", {year, month, day});
}

// ---------------------------------------------------------------------------------------
// Required-field declaration

std::vector<TRequiredItem> ParseRequiredControls(std::string_view list) {
  std::vector<TRequiredItem> items;
  const int count = CountFields(list, ",");
  for (int i = 1; i <= count; ++i) {
    const AnsiString item = GetField(list, ",", i);
    TRequiredItem r;
    r.Name = vcl::Trim(GetField(item, ";", 1));
    if (r.Name.empty()) continue;
    // The third field ends at the next ";": anything after it is no part of the item.
    const AnsiString flag = vcl::Trim(GetField(item, ";", 2));
    const AnsiString part = vcl::Trim(GetField(GetField(item, ";", 3), ";", 1));
    int number;
    // "Qty" with no flag is Tested, because an empty flag is neither "N" nor a number; "Qty;1" is
    // not Tested.
    r.Tested = !vcl::SameText(flag, "N") && !vcl::TryStrToInt(flag, number);
    r.Part = vcl::StrToIntDef(part, 0);
    // "Qty;Y;7" keeps Tested but gets Part 0.
    if (r.Part < 0 || r.Part > 3) r.Part = 0;
    items.push_back(std::move(r));
  }
  return items;
}

}  // namespace kv
