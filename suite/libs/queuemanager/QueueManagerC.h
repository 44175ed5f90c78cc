// The job-queue manager object "QueueManagerC.Class1": opens the report that the program's
// server module wrote for a job. Reports lie in the installation's "Reports" folder, named
// by the job's report file id: <installation>/Reports/<report file id>.pdf, or .html when
// only the web page was made. On a desktop (DISPLAY or WAYLAND_DISPLAY set) the report is
// handed to the user's viewer (xdg-open, or the program named by STEWARD_REPORT_VIEWER) as
// one argument of a new process, never through a shell; without one its path is printed on
// standard output as "report: <path>".
#pragma once

#include <string>

#include "platform/com/Dispatch.h"

namespace suite {

inline constexpr const char* kQueueManagerProgID = "QueueManagerC.Class1";

// Results of "OpenReport".
inline constexpr int kReportOpened = 0;
inline constexpr int kReportMissing = 1;
inline constexpr int kViewerFailed = 2;
inline constexpr int kBadReportRequest = 3;

// The folder below an installation that holds the reports of local runs.
std::string ReportsFolder(const std::string& installation);
// The report file of `reportFileId` in `installation`: the PDF when it exists, else the
// HTML page; "" when there is neither or the id is no plain file name (letters, digits,
// "-" and "_" only).
std::string FindReport(const std::string& installation, const std::string& reportFileId);

class TQueueManager : public vcl::TAutoObject {
 public:
  explicit TQueueManager(std::string installation);

  // "OpenReport"([[job number, report file id, user id, product id], user id, show]):
  // kReportOpened, kReportMissing, kViewerFailed or kBadReportRequest.
  int OpenReport(const vcl::Variant& request);

 private:
  // Starts the viewer on `path` and does not wait for it; false when it cannot be started.
  static bool LaunchViewer(const std::string& path);
  std::string installation_;
};

}  // namespace suite
