/*
 * Reads lookup definitions from LOOKUPDEF and runs the lookups they describe against the suite
 * tables. FindCodeDefinition loads a definition and checks every table and column it names against
 * the live schema, because those names are later quoted into SQL text. FindCodeRecord and
 * FindLookupRows then build SELECTs from it and bind only values. Both select the definition's
 * columns followed by a limit column, and drop rows whose limit value is outside the scope's
 * allowed list. FillLookupDefinitions seeds LOOKUPDEF with the suite's fixed definitions.
 */
#include "suite/db/CodeTables.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/CodePages.h"
#include "suite/db/SuiteDb.h"

namespace suite {

namespace {

// Empty text gives no items, but every separator counts: "a,,b" gives ["a","","b"] and "a," gives
// ["a",""].
std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    items.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Letters, digits and underscores, not starting with a digit: "MA001" passes, while "1MA" and "MA
// 1" fail.
bool IsIdentifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Checks that the definition only names tables and columns of the schema.
void CheckDefinition(const TSuiteDb& db, const TCodeDefinition& def) {
  auto fail = [&](const std::string& what) {
    throw ESuiteDbError("Lookup definition " + def.table + "/" + def.key + " in " + db.Path() +
                        ": " + what);
  };
  if (!IsIdentifier(def.source)) fail("bad table name");
  std::vector<std::string> known;
  TStatement columns = db.Prepare(
      "SELECT name FROM pragma_table_info(?) WHERE ? IN "
      "(SELECT name FROM sqlite_schema WHERE type = 'table')");
  columns.BindAll(def.source, def.source);
  while (columns.Step()) known.push_back(Upper(columns.Text(0)));
  if (known.empty()) fail("no table " + def.source);
  auto check = [&](const std::string& column) {
    // The optional code, name, company and limit columns are skipped when empty.
    if (column.empty()) return;
    if (!IsIdentifier(column) ||
        std::find(known.begin(), known.end(), Upper(column)) == known.end())
      fail("no column " + column + " in " + def.source);
  };
  for (const auto& c : def.matchColumns) check(c);
  for (const auto& c : def.columns) check(c);
  check(def.codeColumn);
  check(def.nameColumn);
  check(def.companyColumn);
  check(def.limitColumn);
}

std::string Quoted(const std::string& identifier) {
  return "\"" + identifier + "\"";
}

// SELECT of the definition's columns: [code], columns, then the limit column.
std::string SelectList(const TCodeDefinition& def, bool withCode) {
  std::string sql;
  auto add = [&](const std::string& c) {
    if (!sql.empty()) sql += ", ";
    sql += Quoted(c);
  };
  if (withCode && !def.codeColumn.empty()) add(def.codeColumn);
  for (const auto& c : def.columns) add(c);
  add(def.limitColumn.empty() ? def.columns.front() : def.limitColumn);
  return "SELECT " + sql + " FROM " + Quoted(def.source);
}

// An empty allowed list means no limitation.
bool Allowed(const TCodeScope& scope, const std::string& value) {
  return scope.allowed.empty() ||
         std::find(scope.allowed.begin(), scope.allowed.end(), value) != scope.allowed.end();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

}  // namespace

// Steps by whole code page 936 characters, two bytes after a lead byte, so matches are tried only
// at character starts. A part made of one character's trail byte and the next one's lead byte is
// not found. An empty part matches any text.
bool ContainsDbcs(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  for (size_t i = 0; i + part.size() <= text.size();) {
    if (text.compare(i, part.size(), part) == 0) return true;
    i += vcl::IsDBCSLeadByteEx(936, static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return false;
}

std::vector<std::string> ParseDataLimitation(std::string_view baseLimited) {
  std::vector<std::string> items;
  // A text with the \3 separator skips its first two fields and keeps the non-empty rest. Without
  // it, it is read as a comma list whose items lose surrounding spaces and are dropped when blank:
  // " A , ,B" gives ["A","B"].
  if (baseLimited.find('\3') != std::string_view::npos) {
    // prefix, count, items...
    std::vector<std::string> fields = SplitList(baseLimited, '\3');
    for (size_t i = 2; i < fields.size(); ++i)
      if (!fields[i].empty()) items.push_back(fields[i]);
    return items;
  }
  for (std::string& item : SplitList(baseLimited, ',')) {
    const size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
    if (b != std::string::npos) items.push_back(item.substr(b, e - b + 1));
  }
  return items;
}

// TABLENAME matches without case and KEYNO exactly. A missing row gives nullopt, while a row
// without columns or naming anything outside the schema raises ESuiteDbError.
std::optional<TCodeDefinition> FindCodeDefinition(const TSuiteDb& db, std::string_view table,
                                                  std::string_view key) {
  TStatement s = db.Prepare(
      "SELECT TABLENAME, KEYNO, SOURCE, MATCHCOLS, CODECOL, COLUMNS, CAPTIONS, NAMECOL, "
      "COMPANYCOL, LIMITCOL FROM LOOKUPDEF WHERE TABLENAME = ? COLLATE NOCASE AND KEYNO = ?");
  s.BindAll(table, key);
  if (!s.Step()) return std::nullopt;
  TCodeDefinition def{s.Text(0),
                      s.Text(1),
                      s.Text(2),
                      SplitList(s.Text(3), ','),
                      s.Text(4),
                      SplitList(s.Text(5), ','),
                      SplitList(s.Text(6), ','),
                      s.Text(7),
                      s.Text(8),
                      s.Text(9)};
  if (def.columns.empty())
    throw ESuiteDbError("Lookup definition " + def.table + "/" + def.key + " has no columns");
  CheckDefinition(db, def);
  return def;
}

std::optional<std::vector<std::string>> FindCodeRecord(const TSuiteDb& db,
                                                       const TCodeDefinition& def,
                                                       const std::vector<std::string>& values,
                                                       const TCodeScope& scope) {
  // Fewer values than match columns cannot form the key, so nothing is found.
  if (values.size() < def.matchColumns.size()) return std::nullopt;
  std::string sql = SelectList(def, false), where;
  // Values bind by position to the match columns and compare without case. The company column,
  // when set, must equal scope.company exactly.
  for (const auto& c : def.matchColumns)
    where += (where.empty() ? " WHERE " : " AND ") + Quoted(c) + " = ? COLLATE NOCASE";
  if (!def.companyColumn.empty())
    where += (where.empty() ? " WHERE " : " AND ") + Quoted(def.companyColumn) + " = ?";
  TStatement s = db.Prepare(sql + where + " LIMIT 1");
  int index = 0;
  for (size_t i = 0; i < def.matchColumns.size(); ++i) s.Bind(++index, values[i]);
  if (!def.companyColumn.empty()) s.Bind(++index, scope.company);
  if (!s.Step()) return std::nullopt;
  // Without the code the columns come first, so index n is the limit column. It is checked against
  // the scope but not returned.
  const int n = static_cast<int>(def.columns.size());
  // Only definitions with a limit column are filtered. Without one, the repeated first column at n
  // is ignored.
  if (!def.limitColumn.empty() && !Allowed(scope, s.Text(n))) return std::nullopt;
  std::vector<std::string> row;
  for (int i = 0; i < n; ++i) row.push_back(s.Text(i));
  return row;
}

std::vector<std::vector<std::string>> FindLookupRows(const TSuiteDb& db, const TCodeDefinition& def,
                                                     const std::vector<std::string>& filters,
                                                     std::string_view text,
                                                     const TCodeScope& scope) {
  std::string where;
  std::vector<std::string> bound;
  size_t next = 0;
  // Filters line up with the match columns other than the code column. For CMSMS (match
  // MS001,MS002, code MS002), filters[0] filters MS001. Empty or absent filters add no condition.
  for (const auto& c : def.matchColumns) {
    if (c == def.codeColumn) continue;
    if (next < filters.size() && !filters[next].empty()) {
      where += (where.empty() ? " WHERE " : " AND ") + Quoted(c) + " = ? COLLATE NOCASE";
      bound.push_back(filters[next]);
    }
    ++next;
  }
  if (!def.companyColumn.empty()) {
    where += (where.empty() ? " WHERE " : " AND ") + Quoted(def.companyColumn) + " = ?";
    bound.push_back(scope.company);
  }
  // With a code column, rows start with it and are ordered by it, and n counts it, so the limit
  // column is still at index n.
  const bool withCode = !def.codeColumn.empty();
  std::string order = withCode ? " ORDER BY " + Quoted(def.codeColumn) : "";
  TStatement s = db.Prepare(SelectList(def, true) + where + order);
  for (size_t i = 0; i < bound.size(); ++i) s.Bind(static_cast<int>(i + 1), bound[i]);
  const int n = static_cast<int>(def.columns.size()) + (withCode ? 1 : 0);
  // The name column's place in the row, shifted by one when the code leads: for TAXMA, MA002 is
  // columns[0] and so index 1. It is -1 when the name column is not among the columns.
  const int nameIndex = [&] {
    for (size_t i = 0; i < def.columns.size(); ++i)
      if (Upper(def.columns[i]) == Upper(def.nameColumn)) return int(i) + (withCode ? 1 : 0);
    return -1;
  }();
  std::vector<std::vector<std::string>> rows;
  while (s.Step()) {
    if (!def.limitColumn.empty() && !Allowed(scope, s.Text(n))) continue;
    // With search text, a row stays when its code starts with the text (ignoring case) or its name
    // contains it. Text "01" keeps code "01A" but keeps "A01" only if the name contains "01".
    if (!text.empty()) {
      const bool code = withCode && StartsWithNoCase(s.Text(0), text);
      const bool name = nameIndex >= 0 && ContainsDbcs(s.Text(nameIndex), text);
      if (!code && !name) continue;
    }
    std::vector<std::string> row;
    for (int i = 0; i < n; ++i) row.push_back(s.Text(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

void FillLookupDefinitions(const TSuiteDb& db) {
  struct TDef {
    const char *table, *key, *source, *match, *code, *columns;
    const char8_t* captions;
    const char *name, *company, *limit;
  };
  // Captions have one more entry than columns where there is a code column, the first naming the
  // code, as for TAXMA's five captions over four columns. Empty match, code, company or limit
  // texts leave that part unused, as in CMSMA.
  constexpr TDef defs[] = {
      {"TAXMA", "01", "TAXMA", "MA001", "MA001", "MA002,MA003,MA004,MA005",
       u8"公司代号,公司名称,英文名称,地址,统一编号", "MA002", "", "MA001"},
      {"CMSME", "01", "CMSME", "ME001", "ME001", "ME002,ME004,ME003",
       u8"部门代号,部门名称,英文名称,主管", "ME002", "COMPANY", "COMPANY"},
      {"CMSMV", "01", "CMSMV", "MV001", "MV001", "MV002,MV003,MV004,MV005",
       u8"员工代号,姓名,部门,职称,到职日期", "MV002", "COMPANY", "COMPANY"},
      {"ADMMB", "01", "ADMMB", "MB001", "MB001", "MB002,MB003,MB004,MB005,MB006,MB007,MB008,MB009",
       u8"程序代号,程序名称,系统,类别,版本,记录日志,分类,备注,英文名称", "MB002", "", ""},
      {"ADMMB", "11", "ADMMB", "MB001", "MB001", "MB002,MB003,MB004,MB010",
       u8"程序代号,程序名称,系统,类别,禁止直接查询", "MB002", "", ""},
      {"CMSMS", "01", "CMSMS", "MS001,MS002", "MS002", "MS003,MS004,MS005,MS006",
       u8"代号,名称,第一行,第二行,第三行", "MS003", "", ""},
      {"CMSMT", "01", "CMSMT", "MT001", "MT001",
       "MT002,MT003,MT004,MT005,MT006,MT007,MT008,MT009,MT010,MT011,MT012,MT013",
       u8"程序代号,页脚代号,页脚可改,页脚名称,页脚一,页脚二,页脚三,签核代号,签核可改,签核名称,"
       u8"签核一,签核二,签核三",
       "MT004", "", ""},
      {"CMSMA", "02", "CMSMA", "", "", "MA002,MA003", u8"报表网址,备注", "MA003", "MA001", "MA001"},
      {"KVLMA", "04", "KVLMA", "MA001", "MA001", "MA002,MA003,MA004",
       u8"用户代号,姓名,手机号码,邮箱地址", "MA002", "", ""},
      {"GENES", "01", "CONSAVE", "NCONDITION,CREATOR,PROGRAMME", "NCONDITION", "CREATE_DATE",
       u8"方案名称,建立日期", "NCONDITION", "", ""},
  };
  TStatement insert = db.Prepare("INSERT INTO LOOKUPDEF VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const TDef& d : defs) {
    // DesignText turns the UTF-8 captions into database bytes, as Refusal does for reasons.
    insert.BindAll(d.table, d.key, d.source, d.match, d.code, d.columns,
                   vcl::DesignText(d.captions), d.name, d.company, d.limit);
    insert.Run();
    // Reset lets the one prepared statement be bound and run again for the next definition.
    insert.Reset();
  }
}

}  // namespace suite
