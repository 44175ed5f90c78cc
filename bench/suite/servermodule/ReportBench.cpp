// The attendance report of a company of 10,000 employees over one year (made here, in a
// temporary installation) beside the bare SQL query that reads the same rows: prints the
// ratio of the two and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/rtl/DateTime.h"
#include "suite/db/SuiteDb.h"
#include "suite/servermodule/zkpr42s/AttendanceQuery.h"
#include "suite/servermodule/zkpr42s/AttendanceReport.h"

namespace {

namespace fs = std::filesystem;
using vcl::Variant;

// The report is expected to give one row per employee, so kEmployees is also the row count checked
// below.
constexpr int kEmployees = 10000, kDepartments = 50;

// Built once on first call; the directory name carries the process id, so two runs at once use
// separate trees.
const std::string& Installation() {
  static const std::string dir = [] {
    const fs::path root = fs::temp_directory_path() / ("zkpr42-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "Data");
    suite::TSuiteDb db(suite::SuiteDbPath(root.string()));
    // All inserts run inside one transaction, committed at the end.
    suite::TTransaction t(db);
    db.Run("INSERT INTO TAXMA (MA001, MA002) VALUES ('BIG', 'Bench')");
    suite::TStatement dept =
        db.Prepare("INSERT INTO CMSME (COMPANY, ME001, ME002) VALUES ('BIG', ?, ?)");
    for (int d = 0; d < kDepartments; ++d) {
      char code[16];
      // Department codes B000 to B049.
      std::snprintf(code, sizeof code, "B%03d", d);
      dept.BindAll(code, std::string("Dept ") + code).Run();
      // Reset after each Run lets the prepared statement be bound and run again.
      dept.Reset();
    }
    suite::TStatement emp =
        db.Prepare("INSERT INTO CMSMV (COMPANY, MV001, MV002, MV003) VALUES ('BIG', ?, ?, ?)");
    suite::TStatement day = db.Prepare(
        "INSERT INTO ATTENDANCE (COMPANY, EMPLOYEE, DAY, CLOCK_IN, CLOCK_OUT, LATE_MINUTES, "
        "STATUS) VALUES ('BIG', ?, ?, ?, ?, ?, ?)");
    std::vector<std::string> days;
    // Steps one day at a time through 2023, skipping days whose DayOfWeek is 1 or 7: two of every
    // seven, about 260 days, some 2.6 million attendance rows.
    for (vcl::TDateTime d = vcl::EncodeDate(2023, 1, 1); d < vcl::EncodeDate(2024, 1, 1); d += 1)
      if (vcl::DayOfWeek(d) != 1 && vcl::DayOfWeek(d) != 7)
        days.push_back(std::string(vcl::FormatDateTime("yyyymmdd", d)));
    // Fixed seed, so every run builds the same data.
    std::mt19937 random(42);
    for (int e = 0; e < kEmployees; ++e) {
      char code[16], department[16];
      std::snprintf(code, sizeof code, "M%05d", e);
      // e % 50 spreads employees evenly: 200 per department.
      std::snprintf(department, sizeof department, "B%03d", e % kDepartments);
      emp.BindAll(code, std::string("Employee ") + code, department).Run();
      emp.Reset();
      for (const std::string& d : days) {
        const unsigned r = random() % 100;
        // r in 0..99: 0-1 gives "A" (2%), 2-5 "V" (4%), 6-15 "L" (10%, clocked in 08:47 with 17
        // late minutes), the rest "N" (08:21, 0). "A" and "V" days get empty clock times.
        const char* status = r < 2 ? "A" : r < 6 ? "V" : r < 16 ? "L" : "N";
        const bool in = r >= 6;
        day.BindAll(code, d, in ? (r < 16 ? "08:47" : "08:21") : "", in ? "17:35" : "",
                    r >= 6 && r < 16 ? 17 : 0, status)
            .Run();
        day.Reset();
      }
    }
    t.Commit();
    return root.string();
  }();
  return dir;
}

// Report conditions: company BIG, the same array `all` in two slots, the 2023 date range and "N";
// BM_BareQuery binds the same company and dates.
Variant Values() {
  const auto text = [](const char* s) { return Variant(vcl::AnsiString(s)); };
  const Variant all = vcl::VarArrayOf({text("\x04"), text(""), text("")});
  return vcl::VarArrayOf({vcl::VarArrayOf({text("BIG"), text("")}), all, all,
                          vcl::VarArrayOf({text("\x04"), text("20230101"), text("20231231")}),
                          text("N")});
}

// Set by Reporter as results arrive, read by main for the ratio.
double reportSeconds = 0, querySeconds = 0;

void BM_Report(benchmark::State& state) {
  // The first call builds the data here, before the timing loop.
  const std::string install = Installation();
  suite::zkpr42::TReportJob job;
  job.conditions = Values();
  job.reportFileId = "BENCH0001";
  for (auto _ : state) {
    const auto result = suite::zkpr42::RunAttendanceReport(install, job);
    // A wrong count marks the run as failed; "pages" keeps the last iteration's page count.
    if (result.rows != kEmployees) state.SkipWithError("wrong number of rows");
    state.counters["pages"] = result.pages;
  }
}
// A fixed three iterations, as each one reads millions of rows.
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareQuery(benchmark::State& state) {
  const std::string install = Installation();
  const auto conditions = suite::zkpr42::ReadAttendanceConditions(Values());
  suite::TSuiteDb db(suite::SuiteDbPath(install), suite::TOpenMode::Existing);
  for (auto _ : state) {
    // Prepared inside the loop so statement preparation is timed along with the reading.
    suite::TStatement s = db.Prepare(suite::zkpr42::AttendanceSql(conditions));
    s.BindAll("BIG", "20230101", "20231231");
    std::int64_t rows = 0, sum = 0;
    while (s.Step()) {
      ++rows;
      // Reads columns 3, 4 and 8 of every row so the loop fetches values and not just steps;
      // DoNotOptimize keeps the sum alive.
      sum += s.Int(4) + s.Int(8) + static_cast<std::int64_t>(s.Text(3).size());
    }
    benchmark::DoNotOptimize(sum);
    if (rows != kEmployees) state.SkipWithError("wrong number of rows");
  }
}
BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

class Reporter : public benchmark::ConsoleReporter {
 public:
  // Prefix match, as names carry a suffix such as "/iterations:3"; the times are taken before the
  // runs are printed.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.benchmark_name().find("BM_Report") == 0) reportSeconds = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("BM_BareQuery") == 0) querySeconds = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB; it covers the whole
  // process, data building included.
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  if (querySeconds > 0)
    std::printf("report / bare query: %.2f (aim: within 3)\n", reportSeconds / querySeconds);
  std::printf("peak memory: %.1f MiB (aim: under 200)\n", usage.ru_maxrss / 1024.0);
  std::error_code ec;
  // Installation() returns the cached path, so this removes the tree the benchmarks used.
  fs::remove_all(Installation(), ec);
  return 0;
}
