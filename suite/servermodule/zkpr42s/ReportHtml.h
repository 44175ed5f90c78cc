// The attendance report as one HTML page (UTF-8), for the web form of a job: the same
// header, department tables, totals, footer and sign-off as the PDF, written as the rows come.
#pragma once

#include <fstream>
#include <string>

#include "suite/servermodule/zkpr42s/ReportWriter.h"

namespace suite::zkpr42 {

class THtmlReport : public TReportWriter {
 public:
  // Raises EReportError when the file cannot be made.
  explicit THtmlReport(const std::string& path);

  void Begin(const TReportHeader& header) override;
  void Department(const std::string& code, const std::string& name) override;
  void Row(const TEmployeeFigures& figures) override;
  void DepartmentTotal(const TFigureTotals& totals) override;
  void End(const TFigureTotals& grandTotal) override;

 private:
  void Cells(const std::string (&cells)[kColumns], const char* cellTag, const char* rowClass);
  std::ofstream out_;
  std::string path_;
  TReportHeader header_;
  bool firstDepartment_ = true;
};

// `text` with &, <, >, " and ' written as entities.
std::string HtmlEscape(const std::string& text);

}  // namespace suite::zkpr42
