/*
 * Runs one attendance report job, from the module's arguments to the finished files.
 * ReadModuleArguments maps the argument array onto a TReportJob. RunAttendanceReport then reads
 * the conditions, checks the file id, opens the existing suite database, and looks up the company
 * name and whether the web form is wanted. It streams the query rows into a PDF writer, and when
 * asked an HTML writer, through the shared TReportWriter calls. Both write ".part" files that are
 * renamed only after End succeeds and removed on any failure.
 */
#include "suite/servermodule/zkpr42s/AttendanceReport.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/db/Wire.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "suite/appserver/ServerTexts.h"
#include "suite/db/SuiteDb.h"
#include "suite/servermodule/zkpr42s/AttendanceQuery.h"
#include "suite/servermodule/zkpr42s/ReportHtml.h"
#include "suite/servermodule/zkpr42s/ReportPdf.h"

namespace fs = std::filesystem;

namespace suite::zkpr42 {

const char* const kNoRowsText = reinterpret_cast<const char*>(u8"没有符合条件的资料");

namespace {

using vcl::Variant;

const char* U8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

// The report file id names a file in the reports folder and nothing else.
void CheckFileId(const std::string& id) {
  // Allows one to 64 ASCII letters, digits, "_" and "-". "R2024-07_a" passes, while "../x" or
  // "a.pdf" fails, so the id cannot leave the reports folder or bring its own extension.
  bool plain = !id.empty() && id.size() <= 64;
  for (char c : id)
    plain = plain && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '_' || c == '-');
  if (!plain) throw EReportError(std::string(U8(u8"报表文件编号无效: ")) + Utf8Of(id));
}

// Whether the job asks for the web form: an extension "htm"/"html", or generation flag 2 in
// environment item 13 of the job's stored request.
bool WantsHtml(const TSuiteDb& db, const TReportJob& job) {
  std::string ext = vcl::LowerCase(vcl::Trim(job.extName));
  // A leading dot is dropped, so ".HTML" and "html" both ask for the web form.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext == "htm" || ext == "html") return true;
  // Without a job number there is no stored request to consult.
  if (job.jobNumber.empty()) return false;
  TStatement s = db.Prepare("SELECT REQUEST FROM JOBS WHERE JOBNO = ?");
  s.Bind(1, job.jobNumber);
  if (!s.Step()) return false;
  try {
    const Variant request = vcl::DecodeVariant(s.Blob(0));
    if (vcl::VarArrayCount(request) < 1) return false;
    const Variant& env = vcl::VarArrayItem(request, 0);
    if (vcl::VarArrayCount(env) < 13) return false;
    // Item 13 is the thirteenth element, index 12; a non-numeric value asks for nothing.
    const Variant& flags = vcl::VarArrayItem(env, 12);
    return vcl::VarIsNumeric(flags) && (flags.AsInteger() & 2) != 0;
  } catch (const vcl::Exception&) {
    return false;  // an unreadable stored request asks for nothing more
  }
}

std::string DateSeparator(const TSuiteDb& db, const std::string& company) {
  TStatement s = db.Prepare("SELECT VALUE FROM SYSITEMS WHERE COMPANY = ? AND NAME = 'Sys002'");
  s.Bind(1, company);
  // Only a one-character value is used; no row, or a value of any other length, falls back to "/".
  if (s.Step() && s.Text(0).size() == 1) return s.Text(0);
  return "/";
}

std::string Choice(const TCodeChoice& c) {
  // A choice that limits nothing is shown as "全部".
  if (!c.Limits()) return U8(u8"全部");
  if (c.isList) {
    std::string text;
    for (const std::string& code : c.codes) text += (text.empty() ? "" : ", ") + Utf8Of(code);
    return text;
  }
  // An open side shows as empty, e.g. only a final "200" gives " ~ 200".
  return Utf8Of(c.begin) + " ~ " + Utf8Of(c.final);
}

TReportHeader Header(const TAttendanceConditions& c, const std::string& companyName,
                     const std::string& separator) {
  TReportHeader h;
  h.company = Utf8Of(c.company) + " " + Utf8Of(companyName);
  const auto date = [&](const std::string& d) { return ReportDateText(d, c.dateType, separator); };
  h.conditions.push_back(std::string(U8(u8"部门编号: ")) + Choice(c.departments));
  h.conditions.push_back(std::string(U8(u8"员工编号: ")) + Choice(c.employees));
  h.conditions.push_back(std::string(U8(u8"出勤日期: ")) + date(c.dateBegin) + " ~ " +
                         date(c.dateFinal));
  h.conditions.push_back(std::string(U8(u8"不同部门分页: ")) +
                         (c.pagePerDepartment ? U8(u8"是") : U8(u8"否")));
  // An empty print date means today, formatted as "yyyymmdd" so it goes through the same date text
  // as the stored dates.
  h.printDate = date(c.printDate.empty() ? std::string(vcl::FormatDateTime("yyyymmdd", vcl::Now()))
                                         : c.printDate);
  for (int i = 0; i < 3; ++i) {
    h.footer[i] = Utf8Of(c.footer.lines[i]);
    h.signOff[i] = Utf8Of(c.signOff.lines[i]);
  }
  h.footerEveryPage = c.footer.everyPage;
  h.signOffEveryPage = c.signOff.everyPage;
  h.pagePerDepartment = c.pagePerDepartment;
  return h;
}

}  // namespace

TReportJob ReadModuleArguments(const Variant& arguments) {
  const Variant& a = arguments.Deref();
  const int n = vcl::VarArrayCount(a);
  const auto text = [&](int i) {
    // An array in a text position reads as "".
    return vcl::VarArrayItem(a, i).IsArray() ? std::string() : DbText(vcl::VarArrayItem(a, i));
  };
  TReportJob job;
  if (n == 12) {
    job.jobNumber = text(0);
    job.extName = text(1);
    job.company = text(2);
    job.user = text(3);
    job.database = text(4);
    job.conditions = vcl::VarArrayItem(a, 5);
    // A run count that is no number becomes 1.
    job.runCount = vcl::StrToIntDef(text(6), 1);
    job.jobKind = text(7);
    job.reportFileId = text(8);
  } else if (n == 7) {
    job.jobNumber = text(0);
    job.company = text(1);
    job.user = text(2);
    job.conditions = vcl::VarArrayItem(a, 3);
    job.database = text(4);
    job.reportFileId = text(5);
    // The 7-element form carries no extension or run count, so those keep their defaults and the
    // kind is always "B".
    job.jobKind = "B";
  } else {
    throw EReportError(std::string(U8(u8"选择条件无法读取: ")) + "the argument array has " +
                       std::to_string(n < 0 ? 0 : n) + " elements, not 12 or 7");
  }
  return job;
}

TReportResult RunAttendanceReport(const std::string& install, const TReportJob& job) {
  // Conditions are read before the file id is checked and before the database opens, so a bad
  // condition is the first error reported.
  const TAttendanceConditions conditions = ReadAttendanceConditions(job.conditions);
  CheckFileId(job.reportFileId);
  TSuiteDb db(SuiteDbPath(install), TOpenMode::Existing);
  const std::string companyName = CompanyName(db, conditions.company);
  const bool html = WantsHtml(db, job);

  const fs::path folder = fs::path(install) / "Reports";
  std::error_code ec;
  // The error-code form is used so that a failure becomes an EReportError naming the folder and
  // the reason.
  fs::create_directories(folder, ec);
  if (ec)
    throw EReportError(std::string(U8(u8"报表文件夹无法建立: ")) + folder.string() + ": " +
                       ec.message());
  TReportResult result;
  result.pdfPath = (folder / (job.reportFileId + ".pdf")).string();
  if (html) result.htmlPath = (folder / (job.reportFileId + ".html")).string();
  // With no web form htmlPath is "", and htmlPart is then used nowhere, since every use of it
  // checks `html`.
  const std::string pdfPart = result.pdfPath + ".part", htmlPart = result.htmlPath + ".part";

  // The writers are made with the first row: a run without rows leaves no file.
  const TReportHeader header =
      Header(conditions, companyName, DateSeparator(db, conditions.company));
  std::unique_ptr<TPdfReport> pdf;
  std::unique_ptr<THtmlReport> web;
  // Calls `call` on the PDF writer and then on the HTML writer, so both receive the same sequence;
  // it is used only once the first row has made the writers.
  const auto each = [&](auto&& call) {
    call(*pdf);
    if (web) call(*web);
  };
  TFigureTotals department, total;
  std::optional<std::string> current;
  try {
    result.rows = ReadAttendance(db, conditions, [&](const TEmployeeFigures& f) {
      if (!pdf) {
        pdf = std::make_unique<TPdfReport>(pdfPart);
        if (html) web = std::make_unique<THtmlReport>(htmlPart);
        each([&](TReportWriter& w) { w.Begin(header); });
      }
      // A department starts on the first row and whenever the code changes, relying on the query's
      // ordering. The previous department's subtotal is written first, then the running subtotal
      // is reset.
      if (!current || *current != f.department) {
        if (current) each([&](TReportWriter& w) { w.DepartmentTotal(department); });
        department = {};
        current = f.department;
        each([&](TReportWriter& w) {
          w.Department(Utf8Of(f.department), Utf8Of(f.departmentName));
        });
      }
      department.Add(f);
      total.Add(f);
      each([&](TReportWriter& w) { w.Row(f); });
    });
    // With no rows the writers were never made, so this throw comes before any call through
    // `each`, and the catch finds no part files to remove.
    if (result.rows == 0) throw EReportError(kNoRowsText);
    each([&](TReportWriter& w) {
      w.DepartmentTotal(department);
      w.End(total);
    });
    result.pages = pdf->Pages();
    // The writers are destroyed before renaming so their files are closed; the PDF is renamed
    // first.
    pdf.reset();
    web.reset();
    fs::rename(pdfPart, result.pdfPath);
    if (html) fs::rename(htmlPart, result.htmlPath);
  } catch (...) {
    // Resetting first closes the part files so they can be removed; removal errors are ignored
    // through `ec`, and the exception is rethrown.
    pdf.reset();
    web.reset();
    fs::remove(pdfPart, ec);
    if (html) fs::remove(htmlPart, ec);
    throw;
  }
  return result;
}

}  // namespace suite::zkpr42
