// Condition schemes of the application server (table CONSAVE): one row per scheme name,
// user and program. The operations answer with the reason of a refusal, "" for success,
// as the forms expect of the scheme calls.
#pragma once

#include <string>
#include <vector>

#include "suite/db/SuiteDb.h"

namespace suite {

// A scheme name holds at most this many bytes (code page 936).
inline constexpr std::size_t kSchemeNameMax = 20;

struct TSchemeKey {
  std::string name, user, program;
};

struct TSchemeRow {
  TSchemeKey key;
  std::string createDate;  // "YYYYMMDD"
  std::string properties;  // SCONDITION
  std::string values;      // VCONDITION
};

// The schemes of one user and program, ordered by name.
std::vector<TSchemeRow> LoadSchemes(const TSuiteDb& db, const std::string& user,
                                    const std::string& program);

// Stores a scheme. An existing scheme of the same key is replaced (values, properties and
// date) when `replace` is set and refused otherwise.
std::string InsertScheme(const TSuiteDb& db, const TSchemeRow& row, bool replace);
// Removes a scheme; a missing one is refused.
std::string DeleteScheme(const TSuiteDb& db, const TSchemeKey& key);
// Renames a scheme of a user and program; refused when the scheme is missing, when the new
// key belongs to another user or program, when the new name is blank or too long, or when a
// scheme of the new name exists. The same name is a success that changes nothing.
std::string RenameScheme(const TSuiteDb& db, const TSchemeKey& from, const TSchemeKey& to);

// The reason a scheme name is refused ("" when it is fine): blank, or longer than
// kSchemeNameMax bytes.
std::string CheckSchemeName(const std::string& name);

}  // namespace suite
