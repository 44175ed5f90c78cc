// The schema of the suite database: every table, in one place.
#pragma once

#include <string_view>

namespace suite {

// The version of the schema this code writes and reads; a file with another version is
// refused, never changed.
inline constexpr int kSchemaVersion = 1;
// The value of the "application" row that marks a file as a suite database.
inline constexpr std::string_view kSchemaApplication = "steward-suite";

// The statements creating every table and index (run once on a new database).
std::string_view SchemaSql();

}  // namespace suite
