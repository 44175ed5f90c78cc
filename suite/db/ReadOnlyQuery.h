// One read-only statement from outside (the counter service's "SimpleSQL"), run on a
// connection of its own opened for reading only. Anything that could write or reach beyond
// the database is refused before it runs: a statement SQLite does not judge read-only, more
// than one statement, ATTACH and DETACH, transactions, pragmas that set a value, and
// functions that touch files or load code. A statement also stops after a bounded amount of
// work, so a runaway query cannot hang the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "suite/db/Statement.h"

namespace suite {

// Raised for a statement that is refused (the message says why); ESuiteDbError for one that
// fails while running.
class ESqlRefused : public ESuiteDbError {
 public:
  using ESuiteDbError::ESuiteDbError;
  VCL_EXCEPTION_CLASS_BODY(ESqlRefused, ESuiteDbError)
};

// The first row of a result: its column names and values as text (null reads as empty).
struct TQueryRow {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// Runs `sql` on the database file `path` and gives its first row, nothing when it has none.
std::optional<TQueryRow> QueryFirstRowReadOnly(const std::string& path, std::string_view sql);

}  // namespace suite
