/*
 * Writes the demo rows into the schema's tables, one function per group, in the fixed order
 * FillDemoData calls them. FillCompanies is the only one that draws from the seeded generator; the
 * other groups write constant rows. Each group prepares its INSERT once, then binds, runs and
 * resets it for each row. Most inserts give no column list, so they follow the column order of the
 * schema. Chinese literals pass through Design before they are bound.
 */
#include "suite/db/DemoData.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "suite/db/CodeTables.h"
#include "suite/db/MessageCatalogue.h"
#include "suite/db/SuiteDb.h"

namespace suite {

namespace {

using vcl::DesignText;

// Every Chinese literal of this file goes through here (vcl::DesignText) before it is bound or
// joined to other text.
std::string Design(std::u8string_view text) {
  return DesignText(text);
}

// Deterministic choices: the generator's output is fixed by the standard, and the picks use
// plain remainders rather than distributions whose results differ between libraries.
class TDemoRandom {
 public:
  explicit TDemoRandom(unsigned seed) : engine_(seed) {}
  // Below(n) gives 0..n-1 by remainder and needs n > 0. Between is inclusive at both ends, so
  // Between(1, 75) is 1 + Below(75), that is 1..75.
  int Below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  std::mt19937 engine_;
};

// The prefix, then the number zero-padded to `digits`: Numbered("E", 7, 5) is "E00007". A longer
// number is not cut, so Numbered("D", 1234, 3) is "D1234".
std::string Numbered(const char* prefix, int number, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%0*d", prefix, digits, number);
  return buffer;
}

// Minutes after midnight as "hh:nn": 510 is "08:30" and 1050 is "17:30", the shift bounds the
// attendance draws are built around.
std::string Clock(int minutes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes / 60, minutes % 60);
  return buffer;
}

std::string DayText(std::chrono::year_month_day d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02u%02u", int(d.year()), unsigned(d.month()),
                unsigned(d.day()));
  return buffer;
}

std::chrono::year_month_day ParseDay(std::string_view text) {
  const int y = std::stoi(std::string(text.substr(0, 4)));
  const unsigned m = unsigned(std::stoi(std::string(text.substr(4, 2))));
  const unsigned d = unsigned(std::stoi(std::string(text.substr(6, 2))));
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m},
                                     std::chrono::day{d}};
}

// Monday to Friday of the demo months, without the national holidays of early October.
std::vector<std::string> WorkingDays() {
  using namespace std::chrono;
  const sys_days end{ParseDay(kDemoPeriodEnd)};
  const year_month_day e{end};
  // The range starts on the 1st of the end day's month, kDemoMonths months back, and the loop
  // stops before the end day. An end on a 1st gives exactly kDemoMonths whole months; an end on a
  // 15th also adds days 1 to 14 of its own month.
  const sys_days begin{year_month_day{e.year() / e.month() / 1} - months{kDemoMonths}};
  std::vector<std::string> result;
  for (sys_days d = begin; d < end; d += std::chrono::days{1}) {
    const weekday w{d};
    const year_month_day ymd{d};
    if (w == Saturday || w == Sunday) continue;
    if (ymd.month() == October && unsigned(ymd.day()) <= 7) continue;
    result.push_back(DayText(ymd));
  }
  return result;
}

struct TCompany {
  const char* id;
  const char8_t* name;
  const char* english;
  const char8_t* address;
  int departments;
  int employees;
};

constexpr TCompany kCompanies[] = {
    {"01", u8"示范公司", "Demo Company", u8"上海市浦东新区世纪大道100号", kDemoDepartments,
     kDemoEmployees},
    {"02", u8"华南分公司", "South China Branch", u8"广州市天河区体育西路8号", 6, 120},
    {"03", u8"华北分公司", "North China Branch", u8"北京市朝阳区建国路66号", 4, 60},
};

// Departments use kSites[d / 8 % 5] and kFunctions[d % 8], so 40 departments give each site each
// function once, and d = 40 would repeat the name of d = 0.
constexpr const char8_t* kSites[] = {u8"总部", u8"华东", u8"华南", u8"华北", u8"西南"};
constexpr const char8_t* kFunctions[] = {u8"行政部", u8"财务部", u8"人事部", u8"销售部",
                                         u8"采购部", u8"生产部", u8"品管部", u8"研发部"};
constexpr const char* kFunctionsEnglish[] = {"Administration", "Finance",    "Human Resources",
                                             "Sales",          "Purchasing", "Production",
                                             "Quality",        "Research"};
// The 20 surnames and the 28 given names match the literals passed to Below in FillCompanies, so a
// list's length and its literal must change together.
constexpr const char8_t* kSurnames[] = {u8"王", u8"李", u8"张", u8"刘", u8"陈", u8"杨", u8"黄",
                                        u8"赵", u8"吴", u8"周", u8"徐", u8"孙", u8"马", u8"朱",
                                        u8"胡", u8"郭", u8"何", u8"林", u8"高", u8"罗"};
constexpr const char8_t* kGiven[] = {u8"伟", u8"芳", u8"娜", u8"敏", u8"静", u8"丽", u8"强",
                                     u8"磊", u8"军", u8"洋", u8"勇", u8"艳", u8"杰", u8"娟",
                                     u8"涛", u8"明", u8"超", u8"秀", u8"霞", u8"平", u8"刚",
                                     u8"桂", u8"华", u8"文", u8"玲", u8"建", u8"国", u8"红"};
constexpr const char8_t* kTitles[] = {u8"职员", u8"专员", u8"组长", u8"主管", u8"经理"};

// Per company: its TAXMA row, then its departments, then each employee followed at once by that
// employee's attendance for every working day. The generator is consumed in that order.
void FillCompanies(const TSuiteDb& db, TDemoRandom& random) {
  const auto days = WorkingDays();
  TStatement company = db.Prepare("INSERT INTO TAXMA VALUES (?, ?, ?, ?, ?)");
  TStatement department = db.Prepare("INSERT INTO CMSME VALUES (?, ?, ?, ?, ?)");
  TStatement employee = db.Prepare(
      "INSERT INTO CMSMV (COMPANY, MV001, MV002, MV003, MV004, MV005, MV006, MV007) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  TStatement attendance = db.Prepare("INSERT INTO ATTENDANCE VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const std::string male = Design(u8"男"), female = Design(u8"女");
  int taxNumber = 913100;
  for (const TCompany& c : kCompanies) {
    company.BindAll(c.id, Design(c.name), c.english, Design(c.address),
                    std::to_string(taxNumber++) + "MA1K2L3X");
    company.Run();
    company.Reset();
    for (int d = 0; d < c.departments; ++d) {
      const int function = d % 8, site = d / 8 % 5;
      // The manager is the first employee of the department under the split used for employees.
      // Company "01" has 2000 / 40 = 50 employees per department, so d = 1 gets E00051, and
      // employee index 50 goes to D002 because 50 * 40 / 2000 + 1 = 2.
      department.BindAll(c.id, Numbered("D", d + 1, 3),
                         Design(kSites[site]) + Design(kFunctions[function]),
                         std::string(kFunctionsEnglish[function]),
                         Numbered("E", d * (c.employees / c.departments) + 1, 5));
      department.Run();
      department.Reset();
    }
    for (int e = 0; e < c.employees; ++e) {
      const std::string code = Numbered("E", e + 1, 5);
      const std::string name = Design(kSurnames[random.Below(20)]) +
                               Design(kGiven[random.Below(28)]) +
                               (random.Below(3) ? Design(kGiven[random.Below(28)]) : "");
      const int hireYear = random.Between(2008, 2025);
      const std::string hired =
          Numbered("", hireYear, 4) + Numbered("", random.Between(1, 12), 2) + "01";
      // Title index 4 goes only to every 40th employee (e % 40 == 0). The leave date is bound
      // empty, and the shift columns MV008 and MV009 keep their schema defaults.
      employee.BindAll(c.id, code, name, Numbered("D", e * c.departments / c.employees + 1, 3),
                       Design(kTitles[e % 40 == 0 ? 4 : random.Below(4)]), hired, "",
                       random.Below(2) ? male : female);
      employee.Run();
      employee.Reset();
      // Shift 08:30-17:30: most arrive early, some late, a few leave early, are on leave or
      // absent.
      for (const std::string& day : days) {
        // r in 0..999 picks the kind of day: 0-14 absent (1.5%), 15-54 on leave (4%), 55-154 late
        // (10%), 155-184 early leave (3%), and the rest on time. Absent and leave days keep empty
        // clock times, and the late and early minutes stay 0 outside their own branch.
        const int r = random.Below(1000);
        std::string in, out, status = "N", leave;
        int late = 0, early = 0;
        if (r < 15) {
          status = "A";
        } else if (r < 55) {
          status = "V";
          leave = std::to_string(1 + random.Below(3));  // 1 personal, 2 sick, 3 annual
        } else if (r < 155) {
          status = "L";
          late = random.Between(1, 75);
          in = Clock(510 + late);
          out = Clock(random.Between(1050, 1140));
        } else if (r < 185) {
          status = "E";
          early = random.Between(10, 120);
          in = Clock(random.Between(470, 510));
          // early = 30 gives 1050 - 30 = 1020, which is "17:00".
          out = Clock(1050 - early);
        } else {
          in = Clock(random.Between(470, 510));
          out = Clock(random.Between(1050, 1140));
        }
        attendance.BindAll(c.id, code, day, in, out, late, early, status, leave);
        attendance.Run();
        attendance.Reset();
      }
    }
  }
}

void FillProgramsAndPresets(const TSuiteDb& db) {
  // By ADMMB's column order, ZKPR42 has logging "Y" and no direct-query restriction; ZKPR43 is the
  // opposite on both.
  db.Run("INSERT INTO ADMMB VALUES (?, ?, 'ZKP', 'R', '9.0', 'Y', ?, '', ?, 'N')", "ZKPR42",
         Design(u8"员工出勤报表"), Design(u8"人事报表"), "Attendance Report");
  db.Run("INSERT INTO ADMMB VALUES (?, ?, 'ZKP', 'R', '9.0', 'N', ?, '', ?, 'Y')", "ZKPR43",
         Design(u8"员工加班报表"), Design(u8"人事报表"), "Overtime Report");
  TStatement block = db.Prepare("INSERT INTO CMSMS VALUES (?, ?, ?, ?, ?, ?)");
  const std::u8string_view blocks[][6] = {
      {u8"1", u8"F01", u8"标准页脚", u8"本报表由人事部编制", u8"如有疑问请联系人事部",
       u8"内部资料 注意保密"},
      {u8"1", u8"F02", u8"简易页脚", u8"内部资料", u8"", u8""},
      {u8"2", u8"S01", u8"三级签核", u8"制表:", u8"审核:", u8"核准:"},
      {u8"2", u8"S02", u8"两级签核", u8"经办:", u8"主管:", u8""},
  };
  for (const auto& b : blocks) {
    for (int i = 0; i < 6; ++i) block.Bind(i + 1, Design(b[i]));
    block.Run();
    block.Reset();
  }
  // The preset copies the name and lines of footer F01 and sign-off S01 instead of referring to
  // them, so any change to those blocks needs the same change here.
  db.Run("INSERT INTO CMSMT VALUES (?, 'F01', 'Y', ?, ?, ?, ?, 'S01', 'Y', ?, ?, ?, ?)", "ZKPR42",
         Design(u8"标准页脚"), Design(u8"本报表由人事部编制"), Design(u8"如有疑问请联系人事部"),
         Design(u8"内部资料 注意保密"), Design(u8"三级签核"), Design(u8"制表:"), Design(u8"审核:"),
         Design(u8"核准:"));
  // Company "01" has a web-report site on this machine; the others have none.
  db.Run("INSERT INTO CMSMA VALUES ('01', 'http://127.0.0.1:8090', ?)", Design(u8"本机报表网站"));
}

void FillUsersAndRights(const TSuiteDb& db) {
  struct TUser {
    const char* id;
    const char8_t* name;
    const char* mobile;
    const char* mail;
    const char* company;
  };
  constexpr TUser users[] = {
      {"ADMIN", u8"系统管理员", "13800000000", "admin@steward.example", "01"},
      {"DS", u8"王大山", "13812345678", "dashan.wang@steward.example", "01"},
      {"LMEI", u8"李美", "13923456789", "mei.li@steward.example", "01"},
      {"ZHQ", u8"张华强", "13734567890", "huaqiang.zhang@steward.example", "02"},
      {"CHEN", u8"陈晓玲", "13645678901", "xiaoling.chen@steward.example", "03"},
  };
  TStatement user = db.Prepare("INSERT INTO KVLMA VALUES (?, ?, ?, ?, ?)");
  // One row per user for program '*', meaning any program. "A,Y,Y,YYYYYYYY,," splits into the six
  // FIELDS values, and the last two are empty.
  TStatement rights = db.Prepare("INSERT INTO RIGHTS VALUES (?, ?, ?, '', '', ?, ?)");
  for (const TUser& u : users) {
    user.BindAll(u.id, Design(u.name), u.mobile, u.mail, u.company);
    user.Run();
    user.Reset();
    // Fields 2 and 3 "Y"; field 4 lets both lookup flags on. "ZHQ" sees company "02" only.
    const bool limited = std::string_view(u.id) == "ZHQ";
    // Only ZHQ is limited, on column COMPANY, to the list "02"; the other users get empty strings,
    // which mean no limitation.
    rights.BindAll(u.id, "*", "A,Y,Y,YYYYYYYY,,", limited ? "COMPANY" : "", limited ? "02" : "");
    rights.Run();
    rights.Reset();
  }
}

void FillParametersAndSystemItems(const TSuiteDb& db) {
  struct TParameter {
    const char* name;
    const char8_t* description;
    const char* value;
  };
  constexpr TParameter parameters[] = {
      {"VersionType", u8"版本类型", "1"},
      {"ProductID", u8"产品代号", "1"},
      {"StartupPortal", u8"启用Portal", "N"},
      {"Portal WS", u8"Portal服务网址", ""},
  };
  for (const TParameter& p : parameters)
    db.Run("INSERT INTO KVLINTMA VALUES (?, ?, ?)", p.name, Design(p.description), p.value);

  TStatement item = db.Prepare("INSERT INTO SYSITEMS VALUES (?, ?, ?, ?)");
  for (const TCompany& c : kCompanies) {
    // Company name, date type and separator, the date-type list of the report form and web
    // report design. The item categories ("SYS007".."SYS010") are left to their defaults.
    const std::pair<const char*, std::string> items[] = {
        {"KVL002", Design(c.name)},
        {"Sys001", std::string_view(c.id) == "03" ? "4" : "1"},
        {"Sys002", std::string_view(c.id) == "02" ? "-" : "/"},
        {"SYS026", std::string_view(c.id) == "02" ? "2" : "1"},
        {"SYS181", "Y"},
    };
    // SEQ restarts at 1 for each company and follows the array order. A repeated item name would
    // break the (COMPANY, NAME) key.
    int seq = 0;
    for (const auto& [name, value] : items) {
      item.BindAll(c.id, ++seq, name, value);
      item.Run();
      item.Reset();
    }
  }
}

void FillModuleFiles(const TSuiteDb& db) {
  db.Run("INSERT INTO MODULEFILES VALUES ('zkpr42s.dll', '2026-11-20 10:00:00', ?)",
         "\\\\APPSERVER\\Steward\\Server\\S_PKG\\ZKPR42S.DLL");
}

}  // namespace

void FillDemoData(const TSuiteDb& db) {
  // Changing the seed changes only what FillCompanies draws. Every row has a fixed primary key, so
  // the tables must start empty.
  TDemoRandom random(20261201);
  FillCompanies(db, random);
  FillProgramsAndPresets(db);
  FillUsersAndRights(db);
  FillParametersAndSystemItems(db);
  FillModuleFiles(db);
  FillLookupDefinitions(db);
  FillMessageCatalogue(db);
}

}  // namespace suite
