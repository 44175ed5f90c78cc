// One run of the attendance report: the server module's argument array read, the conditions
// checked against the suite database, the rows streamed into the PDF (and the HTML page when
// the job asks for the web form) under "<install>/Reports/<report file id>.pdf" / ".html".
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Variant.h"
#include "suite/servermodule/zkpr42s/AttendanceConditions.h"

namespace suite::zkpr42 {

// The job as the module's argument array gives it: 12 elements [job number, extension name,
// company, user, database, condition values, run count, job kind, report file id, product id,
// direct-run flag, UI code page], or 7 for job kind "B" [job number, company, user, condition
// values, database, report file id, product id]. Texts are database bytes.
struct TReportJob {
  std::string jobNumber, extName, company, user, database, jobKind, reportFileId;
  vcl::Variant conditions;
  int runCount = 1;
};

// Raises EReportError for an array of another shape.
TReportJob ReadModuleArguments(const vcl::Variant& arguments);

struct TReportResult {
  std::string pdfPath, htmlPath;  // htmlPath "" when no web form was asked for
  std::int64_t rows = 0;
  int pages = 0;
};

// Writes the report of `job` for the installation `install`. Raises EReportError with the
// text for the caller: conditions that cannot be read, an unknown company, no rows for the
// conditions, a report file id that is no plain file name, a file that cannot be written.
// Files are written under a temporary name and renamed when complete, so a failed run leaves
// no partial report and keeps an earlier one.
TReportResult RunAttendanceReport(const std::string& install, const TReportJob& job);

// The text "没有符合条件的资料" of a run that found no rows.
extern const char* const kNoRowsText;

}  // namespace suite::zkpr42
