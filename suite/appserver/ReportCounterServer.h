// The application server object "ReportCounterS.dmReportCounter" over the suite database:
// job submission, job status, condition schemes and rights, called by member name.
//
// Members (arguments -> result):
//   "Request"        (job request) -> job number, or "ERROR" with the reason in ErrorDescript
//   "Request1"       (job request, computer name) -> the same; the job is registered for a run
//                    on that computer (status "registered" instead of "queued")
//   "ErrorDescript"  -> the reason of this object's last refused request ("" before any)
//   "SQLType"        -> "SQLITE"
//   "GetPower"       ([database, user, program, ""]) -> rights record (see Rights.h)
//   "UpdateStatus1"  (job number by reference, message texts, date-time): status "finished"
//                    when the messages are blank, "failed" otherwise
//   "LoadTable"      ([user, program] by reference): the schemes "pvdConSave" then serves
//   "InsertConTable" ([name, user, date, program, properties, values, replace] by reference)
//   "DeleteConTable" ([name, user, program] by reference)
//   "ChangeConName"  (old [name, user, program], new [name, user, program], by reference)
//                    the scheme calls answer the reason of a refusal, "" for success
// Provider "pvdConSave": NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, SCONDITION, VCONDITION.
//
// Each object has a database connection of its own; use one object from one thread at a
// time (a socket connection's calls, or one form).
#pragma once

#include <optional>
#include <string>

#include "platform/db/Provider.h"
#include "suite/appserver/SchemeStore.h"
#include "suite/db/SuiteDb.h"

namespace suite {

inline constexpr const char* kReportCounterProgID = "ReportCounterS.dmReportCounter";
inline constexpr const char* kSchemeProviderName = "pvdConSave";
inline constexpr const char* kRefusedJob = "ERROR";

class TReportCounterServer : public vcl::TRemoteDataModule {
 public:
  // How long a write waits for the other connections' writes: a server serves many clients
  // that all take job numbers from the same table.
  static constexpr int kWriteWaitMs = 30000;

  explicit TReportCounterServer(const std::string& databasePath,
                                TOpenMode mode = TOpenMode::Existing);

  const TSuiteDb& Database() const { return db_; }

 private:
  vcl::Variant Submit(std::vector<vcl::Variant>& args, bool registered);
  vcl::Variant GetPower(std::vector<vcl::Variant>& args);
  vcl::Variant UpdateStatus(std::vector<vcl::Variant>& args);
  vcl::Variant SchemeRows(int maxRecords) const;

  TSuiteDb db_;
  std::string errorDescript_;
  std::optional<std::pair<std::string, std::string>> schemeOwner_;  // user, program
};

}  // namespace suite
