/*
 * Looks up a user's RIGHTS row for a program and packs it into the array that "GetPower" answers
 * with.
 */
#include "suite/appserver/Rights.h"

#include "platform/rtl/Strings.h"

namespace suite {

TRights ReadRights(const TSuiteDb& db, const std::string& user, const std::string& program) {
  // PROGRAMME = '*' sorts as 0 for the program's own row and 1 for the general row, so LIMIT 1
  // prefers the exact match.
  TStatement s = db.Prepare(
      "SELECT PROGRAMME, FIELDS, ELEMENT2, ELEMENT3, LIMITED, LIMITLIST FROM RIGHTS "
      "WHERE USERID = ? AND (PROGRAMME = ? OR PROGRAMME = '*') "
      "ORDER BY PROGRAMME = '*' LIMIT 1");
  s.BindAll(user, program);
  TRights rights;
  if (!s.Step()) return rights;
  rights.program = s.Text(0);
  rights.fields = s.Text(1);
  rights.element2 = s.Text(2);
  rights.element3 = s.Text(3);
  rights.limited = s.Text(4);
  const std::string list = s.Text(5);
  // The loop runs while start <= size, so text after the last comma is read too. Items are trimmed
  // and blanks dropped: " a, ,b" gives ["a","b"].
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = vcl::Trim(std::string_view(list).substr(start, comma - start));
    if (!item.empty()) rights.limitList.push_back(std::move(item));
    start = comma + 1;
  }
  return rights;
}

vcl::Variant RightsRecord(const TRights& rights) {
  // The count goes first, so the items of a list of two sit at indexes 1 and 2.
  std::vector<vcl::Variant> list{vcl::Variant(static_cast<int>(rights.limitList.size()))};
  for (const std::string& item : rights.limitList) list.emplace_back(item);
  return vcl::VarArrayOf({rights.program, rights.fields, rights.element2, rights.element3,
                          rights.limited, vcl::VarArrayOf(list)});
}

}  // namespace suite
