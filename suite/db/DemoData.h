// The demo data of a new suite database: companies, departments, employees and their
// attendance, the program register, footers and presets, web-report settings, users,
// rights, parameters, system items, lookup definitions, the message catalogue and the
// published module files. Deterministic: a fixed seed and fixed dates, no clock.
#pragma once

#include <string_view>

namespace suite {

class TSuiteDb;

// Attendance covers the kDemoMonths whole months before this day ("YYYYMMDD").
inline constexpr std::string_view kDemoPeriodEnd = "20261201";
inline constexpr int kDemoMonths = 3;
inline constexpr int kDemoDepartments = 40;  // of company "01"
inline constexpr int kDemoEmployees = 2000;  // of company "01"

// Fills an empty database that has its schema (the caller holds the transaction).
void FillDemoData(const TSuiteDb& db);

}  // namespace suite
