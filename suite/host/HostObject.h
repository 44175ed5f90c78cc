// The host's automation object as the launcher serves it to a plug-in: version and product,
// the message catalogue, help, the counter, validator and lookup-window services, and module
// file descriptions. Everything is read from the installation's suite database; texts are
// kept and returned in the database code page (GB2312).
//
// Services:
// - counter "GetSysInfo"(company): the company's system items, row 0 names, row 1 values.
//   "GetCounter"("SIMPLESQL", [SQL text, column list], [database, company]): runs exactly one
//   read-only statement on a read-only connection and answers an array holding one row (the
//   first row of the result): the named columns in list order, or every column when the list
//   is empty. A statement that could write, or is not exactly one statement, is refused and
//   never run (the answer is empty; the refusal is logged).
// - validator "QueryData"/"CheckValue"(table, key, database, values, row): finds the record
//   of the code table defined for (table, key) whose match columns equal values[0], [1], ...;
//   a further element after them names the company for per-company tables (missing or empty:
//   the host's company). "BaseLimited" limits what the validator and the lookup window show:
//   a counted list (prefix, code 3, count, code 3, items each followed by code 3) or a comma
//   list of company ids; the company table then only holds those companies and per-company
//   tables only their rows. Empty: no limit. "ProductID" is kept for the caller to read back;
//   the demo suite has one product edition, so it limits nothing.
// - lookup "F2GetData"(19-element request): rows [code, columns...] of the code table of
//   (request[0], request[1]), filtered by the extra values (request[2]), the current text
//   (code prefix, or name contains; request[4]), the company (request[5], empty: the host's)
//   and the data limitation (request[14]); one row for a single pick (request[3] false).
//   A queued scripted answer stands for the user's choice and is returned instead.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

namespace suite {

using vcl::AnsiString;
using vcl::Variant;

class THostServices;

// What the host was asked that a person watching the launcher wants to see.
struct THostLog {
  std::vector<std::pair<AnsiString, AnsiString>> helpRequests;  // [system code, help code]
  std::vector<AnsiString> lookups;                              // tables looked up
  std::vector<AnsiString> refusedStatements;                    // "SIMPLESQL" refused, why
};

// Creates the host object over the suite database at `databasePath` (which must exist); the
// services it hands out share its connection and log. One THost, with its services, is used
// from one thread: the user-interface thread of the launcher.
class THost {
 public:
  explicit THost(const std::string& databasePath, AnsiString company = "01");
  ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // The automation object to give to the controller.
  Variant Object() const;
  const THostLog& Log() const;
  // The company the services use when a call names none.
  void SetCompany(const AnsiString& company);
  // Answers "ProductID" with `productId` instead of the database's parameter (nullopt: the
  // parameter again).
  void SetProductId(std::optional<int> productId);
  // The catalogue text "GetMessage" gives for kind and number.
  AnsiString MessageText(const AnsiString& kind, const AnsiString& number) const;
  // Answers for the next lookup window or date picker (a scripted user's choice); without
  // one, a lookup returns the rows the request selects (the first of them for a single pick)
  // and the date picker returns the date it was given.
  void QueueLookupAnswer(const Variant& rows);
  void QueueDateAnswer(const AnsiString& date);
  // Called for each help request (the launcher prints it).
  std::function<void(const AnsiString& system, const AnsiString& code)> OnHelp;

 private:
  std::shared_ptr<THostServices> services_;
};

}  // namespace suite
