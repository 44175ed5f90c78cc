// The attendance report as a PDF file: A4 portrait, drawn with cairo, text set with pango in
// the project's fonts (the Song face for Chinese). Every page carries the company, the title
// and its page number; the first page the conditions and the print date. Each department is a
// table with its column captions (repeated on a new page) and a subtotal; the grand total
// closes the report. The footer and the sign-off block stand at the foot of every page or
// once after the grand total, as the job's options say.
#pragma once

#include <memory>
#include <string>

#include "suite/servermodule/zkpr42s/ReportWriter.h"

namespace suite::zkpr42 {

class TPdfReport : public TReportWriter {
 public:
  // Raises EReportError when the file cannot be made.
  explicit TPdfReport(const std::string& path);
  ~TPdfReport() override;
  TPdfReport(const TPdfReport&) = delete;
  TPdfReport& operator=(const TPdfReport&) = delete;

  void Begin(const TReportHeader& header) override;
  void Department(const std::string& code, const std::string& name) override;
  void Row(const TEmployeeFigures& figures) override;
  void DepartmentTotal(const TFigureTotals& totals) override;
  void End(const TFigureTotals& grandTotal) override;

  int Pages() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace suite::zkpr42
