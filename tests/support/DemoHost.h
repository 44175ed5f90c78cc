// The launcher's host object over a private copy of the demo suite database.
#pragma once

#include "suite/host/HostObject.h"
#include "tests/support/SuiteDbFixture.h"

namespace testsupport {

class DemoHost : private ScopedSuiteDb, public suite::THost {
 public:
  DemoHost() : ScopedSuiteDb(), suite::THost(ScopedSuiteDb::Path()) {}
  const std::string& DatabasePath() const { return ScopedSuiteDb::Path(); }
};

}  // namespace testsupport
