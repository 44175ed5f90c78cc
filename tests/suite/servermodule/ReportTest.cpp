// The attendance report of ZKPR42S.so: the figures in the PDF (read back with pdftotext) and
// in the HTML page equal those computed from the data set; the errors a caller sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/rtl/Library.h"
#include "plugin/SvrCtrller.h"
#include "suite/servermodule/zkpr42s/AttendanceReport.h"
#include "tests/suite/servermodule/AttendanceFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using vcl::Variant;

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Collects the command's standard output only; its exit status is ignored, and a failed popen
// gives an empty string, so callers find out through what is missing from the text.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Splits on any whitespace, so the column spacing that pdftotext -layout produces does not matter.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The module through its export, as the client and the job runner call it.
class ServerModule {
 public:
  // The controller is null when either the library or its export cannot be found, which Loaded()
  // reports.
  ServerModule() : module_(vcl::LoadLibrary(ZKPR42S_FILE)) {
    auto get = reinterpret_cast<kv::TGetSvrController>(
        vcl::GetProcAddress(module_, kv::kGetSvrControllerExport));
    controller_ = get ? get() : nullptr;
  }
  // The controller goes before the library is freed, since its code lives in that library.
  ~ServerModule() {
    delete controller_;
    vcl::FreeLibrary(module_);
  }
  // Runs the 12-element array; returns the error text (UTF-8).
  std::string Run(const Variant& values, const std::string& fileId, const std::string& ext = "") {
    // Company "T1", the condition values in the sixth place, the report file id and "936"; an
    // `ext` of "html" also asks for the HTML page next to the PDF.
    controller_->Run(vcl::VarArrayOf({Text("20240701000001"), Text(ext), Text("T1"), Text("ADMIN"),
                                      Text("demo"), values, Variant(1), Text("R"), Text(fileId),
                                      Variant(0), Variant(1), Text("936")}));
    // An empty error text means the run succeeded, which is what the tests assert.
    vcl::WideString error;
    controller_->GetErrorText(error);
    return vcl::WideToUtf8(error);
  }
  bool Loaded() const { return controller_ != nullptr; }

 private:
  vcl::HMODULE module_;
  kv::TSvrController* controller_ = nullptr;
};

TEST(AttendanceReport, FiguresInPdfAndHtmlEqualTheDataSet) {
  AttendanceInstallation install;
  ServerModule module;
  ASSERT_TRUE(module.Loaded());
  ASSERT_EQ(
      module.Run(AttendanceValues("T1", Range("", ""), "20240601", "20240630"), "R0001", "html"),
      "");
  // Reports are written to Reports/ below the installation, named after the file id.
  const std::string pdf = install.InstallDir() + "/Reports/R0001.pdf";
  const std::string html = ReadFile(install.InstallDir() + "/Reports/R0001.html");
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_FALSE(fs::exists(pdf + ".part"));
  const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"员工出勤报表")), std::string::npos) << text;
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"测试公司")), std::string::npos);
  EXPECT_NE(text.find("2024/07/01"), std::string::npos) << "print date in date type 1";
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"第 1 页")), std::string::npos);
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"机密资料")), std::string::npos);
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"核准")), std::string::npos);

  const auto expected = ExpectedRows("20240601", "20240630");
  ASSERT_EQ(expected.size(), 3u);  // E4 has no attendance and is not listed
  TExpectedRow total;
  for (const auto& [employee, row] : expected) {
    total.present += row.present;
    total.late += row.late;
    total.leave += row.leave;
    total.absent += row.absent;
    total.minutes += row.minutes;
    bool found = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const auto words = Words(line);
      // A detail line has seven words: id, name and five figures; E1's must read "E1 <name> 3 1 0
      // 1 25.75".
      if (words.size() != 7 || words[0] != employee) continue;
      found = true;
      EXPECT_EQ(std::vector<std::string>(words.begin() + 2, words.end()), row.Cells()) << line;
    }
    EXPECT_TRUE(found) << employee << " in\n" << text;
    // In the HTML, the five figures must follow the first row that starts with this employee, each
    // in its own `<td class="n">` cell and in the same order.
    std::string cells = "<tr><td>" + employee + "</td>";
    EXPECT_NE(html.find(cells), std::string::npos) << employee;
    const std::string afterName = html.substr(html.find(cells));
    std::string figures;
    for (const std::string& c : row.Cells()) figures += "<td class=\"n\">" + c + "</td>";
    EXPECT_NE(afterName.find(figures), std::string::npos) << employee << ": " << figures;
  }
  // From the three rows, 6 present, 2 late, 2 leave, 2 absent and 3222 minutes, giving " 6 2 2 2
  // 53.70".
  std::string grand;
  for (const std::string& c : total.Cells()) grand += " " + c;
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"合计")), std::string::npos);
  bool grandFound = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto words = Words(line);
    // The total line may carry more words than a detail line, so only its last five are compared.
    if (words.size() >= 7 && words[0] == reinterpret_cast<const char*>(u8"合计")) {
      std::string figures;
      for (size_t i = words.size() - 5; i < words.size(); ++i) figures += " " + words[i];
      EXPECT_EQ(figures, grand);
      grandFound = true;
    }
  }
  EXPECT_TRUE(grandFound) << text;
}

TEST(AttendanceReport, DepartmentListAndPagePerDepartment) {
  AttendanceInstallation install;
  ServerModule module;
  // A "\x05"-led list chooses departments by code; only D02 is named here, so E3 is expected and
  // E1 is not.
  const Variant list = vcl::VarArrayOf({Text("\x05"), vcl::VarArrayOf({Text("D02"), Text("")})});
  ASSERT_EQ(module.Run(AttendanceValues("T1", list, "", "", "Y"), "R0002"), "");
  const std::string text =
      Shell("pdftotext -layout '" + install.InstallDir() + "/Reports/R0002.pdf' -");
  EXPECT_NE(text.find("E3"), std::string::npos);
  EXPECT_EQ(text.find("E1 "), std::string::npos) << "D01 is not chosen";
  EXPECT_FALSE(fs::exists(install.InstallDir() + "/Reports/R0002.html")) << "no web form asked";

  // With every department and one page per department, the two departments with attendance give
  // two pages.
  ASSERT_EQ(module.Run(AttendanceValues("T1", Range("", ""), "", "", "Y"), "R0003"), "");
  const std::string pages =
      Shell("pdfinfo '" + install.InstallDir() + "/Reports/R0003.pdf' | grep Pages");
  EXPECT_NE(pages.find("2"), std::string::npos) << "one page per department: " << pages;
}

TEST(AttendanceReport, ErrorsNameTheCause) {
  AttendanceInstallation install;
  ServerModule module;
  struct Case {
    const char* name;
    Variant values;
    const char* fileId;
    const char8_t* error;
  } cases[] = {
      {"no rows", AttendanceValues("T1", Range("", ""), "20250101", "20250131"), "R0010",
       u8"没有符合条件的资料"},
      {"unknown company", AttendanceValues("ZZ", Range("", ""), "", ""), "R0011",
       u8"公司编号不存在: ZZ"},
      {"unreadable dates", AttendanceValues("T1", Range("", ""), "2024-06", ""), "R0012",
       u8"选择条件无法读取"},
      {"too few values", vcl::VarArrayOf({Text("T1")}), "R0013", u8"选择条件无法读取"},
      {"file id with a path", AttendanceValues("T1", Range("", ""), "", ""), "../escape",
       u8"报表文件编号无效"},
  };
  // Each case has its own file id, so a PDF left behind by one case cannot satisfy or fail
  // another.
  for (const Case& c : cases) {
    const std::string error = module.Run(c.values, c.fileId);
    EXPECT_NE(error.find(reinterpret_cast<const char*>(c.error)), std::string::npos)
        << c.name << ": " << error;
    EXPECT_FALSE(fs::exists(install.InstallDir() + "/Reports/" + c.fileId + ".pdf")) << c.name;
  }
  // "../escape" resolved from Reports/ would land at the installation root; the test checks that
  // nothing is written there either.
  EXPECT_FALSE(fs::exists(install.InstallDir() + "/escape.pdf"));
}

TEST(AttendanceReport, FirstPageRendersForALook) {
  AttendanceInstallation install;
  ServerModule module;
  ASSERT_EQ(module.Run(AttendanceValues("T1", Range("", ""), "20240601", "20240630"), "R0020"), "");
  const char* artefacts = std::getenv("STEWARD_ARTEFACTS");
  // The image goes to STEWARD_ARTEFACTS when that variable is set, or else to the current folder.
  const std::string out = std::string(artefacts ? artefacts : ".") + "/attendance-report";
  // Page 1 only, at 80 dpi; -singlefile drops the page-number suffix, so the file is out + ".png".
  Shell("pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + install.InstallDir() +
      "/Reports/R0020.pdf' '" + out + "'");
  EXPECT_TRUE(fs::exists(out + ".png"));
}

}  // namespace
