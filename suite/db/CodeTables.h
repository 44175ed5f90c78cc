// Code tables as the validator and the lookup window read them. Callers name a table and a
// key ("TAXMA", "01"); the definition of that pair (table LOOKUPDEF) says which table is read
// and which columns are compared and handed back. The caller's names only select a
// definition: SQL is built from the definition's identifiers, each checked against the
// schema, and every value is bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

class TSuiteDb;

struct TCodeDefinition {
  std::string table, key;                 // as callers name them
  std::string source;                     // the table read
  std::vector<std::string> matchColumns;  // compared with the caller's values, in order
  std::string codeColumn;                 // column 0 of a lookup row ("" = none)
  std::vector<std::string> columns;       // the record's columns handed back
  std::vector<std::string> captions;      // code caption first, then one per column
  std::string nameColumn;                 // searched by "contains" in lookups
  std::string companyColumn;              // per-company tables: the company column
  std::string limitColumn;                // the column the data limitation applies to
};

// The definition of (table, key), letter case ignored; nothing when there is none. Raises
// ESuiteDbError when the definition names a table or column the schema does not have.
std::optional<TCodeDefinition> FindCodeDefinition(const TSuiteDb& db, std::string_view table,
                                                  std::string_view key);

// What a caller may see: `company` scopes per-company tables; `allowed` (the user's data
// limitation) lists the values the definition's limit column may hold, empty = no limit.
struct TCodeScope {
  std::string company;
  std::vector<std::string> allowed;
};

// The record whose match columns equal `values` (letter case of codes ignored): its columns.
std::optional<std::vector<std::string>> FindCodeRecord(const TSuiteDb& db,
                                                       const TCodeDefinition& def,
                                                       const std::vector<std::string>& values,
                                                       const TCodeScope& scope);

// Lookup rows ([code] + columns), ordered by code. `filters` are compared with the match
// columns other than the code column, in order (an empty filter compares nothing); `text`
// keeps the rows whose code starts with it or whose name contains it (empty: all rows).
std::vector<std::vector<std::string>> FindLookupRows(const TSuiteDb& db, const TCodeDefinition& def,
                                                     const std::vector<std::string>& filters,
                                                     std::string_view text,
                                                     const TCodeScope& scope);

// The user's data limitation as the framework passes it: a counted list (prefix, code 3,
// count, code 3, then each item followed by code 3) or a comma-separated list. Gives the
// items; empty = no limit.
std::vector<std::string> ParseDataLimitation(std::string_view baseLimited);

// True when `text` contains `part` at a character boundary of GB2312 text (a double-byte
// character is never matched by its halves).
bool ContainsDbcs(std::string_view text, std::string_view part);

// The definitions of the demo database (table LOOKUPDEF).
void FillLookupDefinitions(const TSuiteDb& db);

}  // namespace suite
