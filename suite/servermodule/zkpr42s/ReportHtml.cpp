/*
 * Writes the attendance report as one HTML page, in the order the TReportWriter calls arrive.
 * Begin writes the head, styles and conditions. Each Department opens a section and table, and Row
 * and DepartmentTotal add rows to it. End closes the last section, adds the grand total, footer
 * and sign-off, and checks that the stream wrote. firstDepartment_ alone decides whether a section
 * must be closed.
 */
#include "suite/servermodule/zkpr42s/ReportHtml.h"

#include "lib/LibStrs.h"

namespace suite::zkpr42 {

namespace {

const char* U8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  return kv::XmlEscape(text);
}

// The file is opened in binary so the bytes go out as given; a file that cannot be opened throws
// at once.
THtmlReport::THtmlReport(const std::string& path) : out_(path, std::ios::binary), path_(path) {
  if (!out_) throw EReportError(std::string(U8(u8"报表文件无法建立: ")) + path);
}

void THtmlReport::Begin(const TReportHeader& header) {
  header_ = header;
  out_ << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\">\n<title>"
       << HtmlEscape(kReportTitle) << "</title>\n<style>\n"
       << "body{font-family:\"SimSun\",\"AR PL UMing CN\",serif;font-size:10pt;margin:2em}\n"
       << "h1{font-size:16pt;text-align:center;margin:0.2em}\n"
       << "p.company{text-align:center;font-size:12pt;margin:0}\n"
       << "table{border-collapse:collapse;width:100%;margin-bottom:1em}\n"
       << "th,td{border:1px solid #999;padding:2px 4px}td.n{text-align:right}\n"
       << "tr.total td{font-weight:bold}\n"
       << (header.pagePerDepartment ? "section.dept+section.dept{break-before:page}\n" : "")
       << "</style>\n</head>\n<body>\n<p class=\"company\">" << HtmlEscape(header.company)
       << "</p>\n<h1>" << HtmlEscape(kReportTitle) << "</h1>\n<div class=\"conditions\">\n";
  for (const std::string& c : header.conditions) out_ << "<div>" << HtmlEscape(c) << "</div>\n";
  out_ << "<div class=\"printdate\">" << U8(u8"制表日期: ") << HtmlEscape(header.printDate)
       << "</div>\n</div>\n";
}

void THtmlReport::Cells(const std::string (&cells)[kColumns], const char* cellTag,
                        const char* rowClass) {
  // An empty rowClass gives a bare "<tr>".
  out_ << "<tr" << (*rowClass ? std::string(" class=\"") + rowClass + "\"" : "") << ">";
  for (int i = 0; i < kColumns; ++i)
    out_ << "<" << cellTag << (i >= 2 && cellTag[1] == 'd' ? " class=\"n\"" : "") << ">"
         << HtmlEscape(cells[i]) << "</" << cellTag << ">";
  out_ << "</tr>\n";
}

void THtmlReport::Department(const std::string& code, const std::string& name) {
  // Closes the previous department's section; DepartmentTotal has already closed its table.
  if (!firstDepartment_) out_ << "</section>\n";
  firstDepartment_ = false;
  out_ << "<section class=\"dept\">\n<h2>" << U8(u8"部门: ") << HtmlEscape(code) << " "
       << HtmlEscape(name) << "</h2>\n<table>\n";
  std::string captions[kColumns];
  for (int i = 0; i < kColumns; ++i) captions[i] = ColumnCaptions()[i];
  Cells(captions, "th", "");
}

void THtmlReport::Row(const TEmployeeFigures& f) {
  std::string cells[kColumns];
  RowCells(Utf8Of(f.employee), Utf8Of(f.employeeName), f.present, f.late, f.leave, f.absent,
           f.minutesWorked, cells);
  Cells(cells, "td", "");
}

void THtmlReport::DepartmentTotal(const TFigureTotals& t) {
  std::string cells[kColumns];
  RowCells(U8(u8"小计"), std::to_string(t.employees) + U8(u8" 人"), t.present, t.late, t.leave,
           t.absent, t.minutesWorked, cells);
  Cells(cells, "td", "total");
  // The subtotal row ends the department's table, so the next Department has only the section left
  // to close.
  out_ << "</table>\n";
}

void THtmlReport::End(const TFigureTotals& t) {
  // With no department written, no section was opened and none is closed.
  if (!firstDepartment_) out_ << "</section>\n";
  out_ << "<table class=\"grand\">\n";
  std::string cells[kColumns];
  RowCells(U8(u8"合计"), std::to_string(t.employees) + U8(u8" 人"), t.present, t.late, t.leave,
           t.absent, t.minutesWorked, cells);
  Cells(cells, "td", "total");
  out_ << "</table>\n<div class=\"footer\">\n";
  // Empty lines are skipped; footer lines stack as divs, while sign-off lines sit inline as spans.
  for (const std::string& l : header_.footer)
    if (!l.empty()) out_ << "<div>" << HtmlEscape(l) << "</div>\n";
  out_ << "</div>\n<div class=\"signoff\">\n";
  for (const std::string& l : header_.signOff)
    if (!l.empty()) out_ << "<span>" << HtmlEscape(l) << "</span>\n";
  out_ << "</div>\n</body>\n</html>\n";
  // Flushed first, so a write failure anywhere in the page shows in the stream state checked next.
  out_.flush();
  if (!out_) throw EReportError(std::string(U8(u8"报表文件无法写入: ")) + path_);
}

}  // namespace suite::zkpr42
