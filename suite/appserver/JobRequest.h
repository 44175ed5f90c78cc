// Reading a job request as the condition forms send it: [environment 1..E, condition texts
// 1..N, condition values 1..N] and, for periodic jobs, [3] the schedule record and [4] the
// dynamic-date entries. The environment gives 1 program, 2 E, 3 N, 4 company, 5 user,
// 6 database, 7 moment of building, 8 server class, 9 job kind (lower case for periodic
// jobs), then, when the form sends them, 10 run mode (0 queue, 1 now, 2 at a time),
// 11 start moment, 12 recipients.
#pragma once

#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

namespace suite {

// A request of the wrong shape; the message is the reason given to the caller (database
// code page).
class EJobRequestError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  VCL_EXCEPTION_CLASS_BODY(EJobRequestError, vcl::Exception)
};

// What the job table keeps of one request. Texts are database bytes; moments are
// "YYYY-MM-DD hh:nn:ss".
struct TJobRecord {
  std::string program, user, company, database, jobKind, computer;
  int runMode = 0;
  std::string startAt;   // "" when the request names none
  std::string schedule;  // the schedule record in the wire encoding; "" when none
  std::string request;   // the whole request as sent, in the wire encoding
  std::string status;    // "queued" or "registered"
};

// The record of `request`; raises EJobRequestError naming what is wrong.
TJobRecord ReadJobRequest(const vcl::Variant& request);

// The moment as the job table writes it.
std::string JobMomentText(vcl::TDateTime moment);

}  // namespace suite
