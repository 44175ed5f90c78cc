// The server library created by ProgID through the registry file of an installation, as the
// condition form does with the local marker.
#include <gtest/gtest.h>

#include "platform/com/ComObj.h"
#include "platform/rtl/Registry.h"
#include "tests/suite/appserver/AppServerFixture.h"

namespace appservertest {
namespace {

// Each test gets its own temporary folder. The registry file that STEWARD_REGISTRY names lives
// inside that folder, and the clock is fixed at kMonday. Members are built in declaration order,
// so dir_ must stay above registry_, whose initializer calls dir_.File.
class InProcess : public ::testing::Test {
 protected:
  // A registry file registering the library, with `installKey` lines under the
  // installation key.
  void WriteRegistry(const std::string& installKey) {
    // Writes a registry export with CRLF line ends. The caller's lines go under the Steward key,
    // and the ProgID's InprocServer32 default value names REPORT_SERVER_LIBRARY. An empty
    // installKey leaves the Steward key with no values.
    dir_.Write("steward.reg",
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\Software\\KVL\\Steward]\r\n" +
                   installKey +
                   "\r\n"
                   "[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter\\"
                   "InprocServer32]\r\n@=\"" +
                   vcl::RegistryFileText(REPORT_SERVER_LIBRARY) + "\"\r\n");
  }
  testsupport::TempDir dir_;
  testsupport::ScopedEnv registry_{"STEWARD_REGISTRY", dir_.File("steward.reg")};
  testsupport::FixedClock clock_{kMonday};
};

// The database copy sits in dir_, whose Server subfolder is what ServerPath names. The library
// reads SQLType and takes a job whose number carries the fixed clock's date with counter 1.
TEST_F(InProcess, TheRegisteredLibraryServesTheInstallationsDatabase) {
  const std::string database = CopyDatabase(dir_.path());
  WriteRegistry("\"ServerPath\"=\"" + vcl::RegistryFileText(dir_.File("Server")) + "\"\r\n");
  const Variant server = vcl::CreateOleObject("ReportCounterS.dmReportCounter");
  EXPECT_EQ(vcl::VarToStr(vcl::OleGet(server, "SQLType")), "SQLITE");
  const std::string number = vcl::VarToStr(vcl::OleCall(server, "Request", {QueuedRequest()}));
  EXPECT_EQ(number, "20261130000001");

  // Opens the installation's copy read-only after the call, so the row is proven to be in that
  // file with the user the request sent.
  suite::TSuiteDb db(database, suite::TOpenMode::ReadOnly);
  suite::TStatement s = db.Prepare("SELECT USERID FROM JOBS WHERE JOBNO = ?");
  s.Bind(1, number);
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Text(0), "ADMIN");
}

// InstallPath names `other` and ServerPath names a folder under dir_. The one job lands in
// `other`'s database, and no database file appears under dir_.
TEST_F(InProcess, InstallPathComesBeforeServerPath) {
  testsupport::TempDir other;
  const std::string database = CopyDatabase(other.path());
  WriteRegistry("\"InstallPath\"=\"" + vcl::RegistryFileText(other.path().string()) +
                "\"\r\n\"ServerPath\"=\"" + vcl::RegistryFileText(dir_.File("Server")) + "\"\r\n");
  const Variant server = vcl::CreateOleObject("ReportCounterS.dmReportCounter");
  vcl::OleCall(server, "Request", {QueuedRequest()});
  suite::TSuiteDb db(database, suite::TOpenMode::ReadOnly);
  suite::TStatement s = db.Prepare("SELECT COUNT(*) FROM JOBS");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Int(0), 1);
  EXPECT_FALSE(std::filesystem::exists(suite::SuiteDbPath(dir_.path().string())));
}

// The InprocServer32 entry is still written, yet creation fails with REGDB_E_CLASSNOTREG. FAIL is
// reached only if CreateOleObject returns instead of throwing.
TEST_F(InProcess, WithoutAnInstallationTheClassIsNotRegistered) {
  WriteRegistry("");
  try {
    vcl::CreateOleObject("ReportCounterS.dmReportCounter");
    FAIL() << "created without an installation";
  } catch (const vcl::EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), vcl::REGDB_E_CLASSNOTREG);
  }
}

}  // namespace
}  // namespace appservertest
