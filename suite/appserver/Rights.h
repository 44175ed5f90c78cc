// A user's rights for a program as "GetPower" hands them out (table RIGHTS): the row of the
// user and program, else the user's row for every program ('*').
//
// The rights record, an array 0..5: [0] the program the row was found for ("*" for the
// user's general row, "" when the user has none), [1] the six comma-separated fields,
// [2] and [3] two further texts, [4] the data limitation's prefix, [5] its list as
// [count, item 1, ..., item count]. A user without any row gets the record that denies and
// limits nothing: fields ",,,,," (no flags set, both lookup flags on), no data limitation.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Variant.h"
#include "suite/db/SuiteDb.h"

namespace suite {

struct TRights {
  std::string program;  // the row's PROGRAMME: the program, "*", or "" for no row
  std::string fields = ",,,,,";
  std::string element2, element3;
  std::string limited;
  std::vector<std::string> limitList;  // LIMITLIST, stored comma-separated
};

TRights ReadRights(const TSuiteDb& db, const std::string& user, const std::string& program);

vcl::Variant RightsRecord(const TRights& rights);

}  // namespace suite
