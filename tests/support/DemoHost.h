// The launcher's host object over a private copy of the demo suite database, and a whole demo
// installation around it for tests that start the plug-in's forms against the suite.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "suite/host/HostObject.h"
#include "tests/support/SuiteDbFixture.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

class DemoHost : private ScopedSuiteDb, public suite::THost {
 public:
  DemoHost() : ScopedSuiteDb(), suite::THost(ScopedSuiteDb::Path()) {}
  const std::string& DatabasePath() const { return ScopedSuiteDb::Path(); }
  std::string InstallDir() const { return ScopedSuiteDb::InstallDir(); }
};

// A demo installation for the lifetime of the guard: the host over its database, the client
// and server folders, a client configuration naming the in-process server ("127.0.0.1"), and
// a registry file (the machine's ANSI code page, the installation key, and the application
// server library `reportServerLibrary` registered under its ProgID), so that a form started
// here reaches the same database through the host and the application server.
class DemoInstallation : public DemoHost {
 public:
  // `queueManagerLibrary`, when given, is registered as the job-queue manager.
  explicit DemoInstallation(const std::string& reportServerLibrary, int codePage = 936,
                            const std::string& queueManagerLibrary = std::string())
      : registry_("STEWARD_REGISTRY", InstallDir() + "/steward.reg") {
    std::filesystem::create_directories(ClientDir());
    std::filesystem::create_directories(ServerDir());
    WriteFile(InstallDir() + "/steward.reg",
              InstallationRegistry(
                  codePage, ClientDir(), ServerDir(),
                  "\"InstallPath\"=\"" + vcl::RegistryFileText(InstallDir()) +
                      "\"\r\n\r\n"
                      "[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter\\InprocServer32]\r\n"
                      "@=\"" +
                      vcl::RegistryFileText(reportServerLibrary) + "\"\r\n" +
                      (queueManagerLibrary.empty()
                           ? std::string()
                           : "\r\n[HKEY_CLASSES_ROOT\\QueueManagerC.Class1\\InprocServer32]"
                             "\r\n@=\"" +
                                 vcl::RegistryFileText(queueManagerLibrary) + "\"\r\n")));
    WriteClientIni("[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
    vcl::ResetACPCache();
  }
  ~DemoInstallation() { vcl::ResetACPCache(); }

  std::string ClientDir() const { return InstallDir() + "/Client"; }
  std::string ServerDir() const { return InstallDir() + "/Server"; }
  // Where the server module writes the reports of local runs.
  std::string ReportsDir() const { return InstallDir() + "/Reports"; }
  void WriteClientIni(const std::string& text) const {
    WriteFile(ClientDir() + "/StewardC.ini", text);
  }
  void WriteServerIni(const std::string& text) const {
    WriteFile(ServerDir() + "/StewardS.ini", text);
  }

 private:
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ScopedEnv registry_;
};

}  // namespace testsupport
