/*
 * Reads and changes CONSAVE rows keyed by scheme name, creator and program, answering "" or a text
 * built by Refusal. Insert and rename check the name first, then test existence and write inside
 * one TTransaction. Their refusals return before Commit is reached.
 */
#include "suite/appserver/SchemeStore.h"

#include "platform/rtl/Strings.h"
#include "suite/appserver/ServerTexts.h"

namespace suite {

namespace {

bool Exists(const TSuiteDb& db, const TSchemeKey& key) {
  TStatement s =
      db.Prepare("SELECT 1 FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?");
  s.BindAll(key.name, key.user, key.program);
  return s.Step();
}

}  // namespace

std::string CheckSchemeName(const std::string& name) {
  // Blank means only whitespace. Length counts stored code-page bytes, so ten double-byte
  // characters (20 bytes) pass and eleven (22 bytes) are refused.
  if (vcl::Trim(name).empty()) return Refusal(reason::kSchemeNameEmpty);
  if (name.size() > kSchemeNameMax) return Refusal(reason::kSchemeNameLong, name);
  return {};
}

std::vector<TSchemeRow> LoadSchemes(const TSuiteDb& db, const std::string& user,
                                    const std::string& program) {
  TStatement s = db.Prepare(
      "SELECT NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, SCONDITION, VCONDITION FROM CONSAVE "
      "WHERE CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION");
  s.BindAll(user, program);
  std::vector<TSchemeRow> rows;
  while (s.Step())
    rows.push_back({{s.Text(0), s.Text(1), s.Text(2)}, s.Text(3), s.Text(4), s.Text(5)});
  return rows;
}

std::string InsertScheme(const TSuiteDb& db, const TSchemeRow& row, bool replace) {
  if (std::string refused = CheckSchemeName(row.key.name); !refused.empty()) return refused;
  TTransaction transaction(db);
  if (Exists(db, row.key)) {
    // Replacing keeps the key and overwrites only the date, SCONDITION and VCONDITION.
    if (!replace) return Refusal(reason::kSchemeExists, row.key.name);
    db.Run(
        "UPDATE CONSAVE SET CREATE_DATE = ?, SCONDITION = ?, VCONDITION = ? "
        "WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
        row.createDate, row.properties, row.values, row.key.name, row.key.user, row.key.program);
  } else {
    // The positional INSERT relies on CONSAVE's columns being in the order name, creator, program,
    // date, SCONDITION, VCONDITION.
    db.Run("INSERT INTO CONSAVE VALUES (?, ?, ?, ?, ?, ?)", row.key.name, row.key.user,
           row.key.program, row.createDate, row.properties, row.values);
  }
  transaction.Commit();
  return {};
}

std::string DeleteScheme(const TSuiteDb& db, const TSchemeKey& key) {
  db.Run("DELETE FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?", key.name,
         key.user, key.program);
  // Changes() counts the rows this DELETE removed; zero means there was no such scheme.
  return db.Changes() > 0 ? std::string() : Refusal(reason::kSchemeMissing, key.name);
}

std::string RenameScheme(const TSuiteDb& db, const TSchemeKey& from, const TSchemeKey& to) {
  // The owner is compared first, so a move to another user or program is refused even when the new
  // name is fine.
  if (from.user != to.user || from.program != to.program) return Refusal(reason::kSchemeOwner);
  if (std::string refused = CheckSchemeName(to.name); !refused.empty()) return refused;
  TTransaction transaction(db);
  if (!Exists(db, from)) return Refusal(reason::kSchemeMissing, from.name);
  // Renaming to the same name succeeds without a write, but only once the source is known to
  // exist.
  if (from.name == to.name) return {};
  if (Exists(db, to)) return Refusal(reason::kSchemeExists, to.name);
  db.Run("UPDATE CONSAVE SET NCONDITION = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
         to.name, from.name, from.user, from.program);
  transaction.Commit();
  return {};
}

}  // namespace suite
