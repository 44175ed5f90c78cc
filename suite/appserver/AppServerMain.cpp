// steward-appserver --install DIR --port N [--address A]
// steward-appserver --install DIR --jobs
//
// While it serves, a job runner thread runs the installation's due jobs through the server
// modules of DIR/Server/S_PKG (--no-runner leaves them to another server).
// Serves the application server object over TCP: one server object, with a database
// connection of its own, per client connection. Prints "listening on A:N" once ready (with
// the port actually chosen when N is 0) and stops cleanly on SIGINT or SIGTERM. With --jobs it
// prints the installation's jobs instead and exits.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/AppServerHost.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "suite/appserver/JobList.h"
#include "suite/appserver/JobRunner.h"
#include "suite/appserver/ReportCounterServer.h"

namespace {

constexpr int kExitOk = 0, kExitUsage = 1, kExitInstall = 2, kExitListen = 3;

const char* const kUsage =
    "usage: steward-appserver --install DIR --port N [--address A]\n"
    "       steward-appserver --install DIR --jobs\n"
    "  --install DIR  installation folder; its database is DIR/Data/suite.db (made with the\n"
    "                 demo data when absent)\n"
    "  --port N       TCP port to listen on; 0 picks a free one\n"
    "  --address A    address to listen on (default 127.0.0.1)\n"
    "  --no-runner    do not run the installation's jobs (another server runs them)\n"
    "  --jobs         print the installation's jobs (number, program, user, state, next\n"
    "                 run, schedule and conditions) and exit\n";

bool ParsePort(std::string_view text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string install, address = "127.0.0.1";
  int port = -1;
  bool listJobs = false, runJobs = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (arg == "--jobs") {
      listJobs = true;
      continue;
    }
    if (arg == "--no-runner") {
      runJobs = false;
      continue;
    }
    if (i + 1 >= argc || (arg != "--install" && arg != "--port" && arg != "--address")) {
      std::cerr << "steward-appserver: unknown or incomplete argument \"" << arg << "\"\n"
                << kUsage;
      return kExitUsage;
    }
    const std::string value = argv[++i];
    if (arg == "--install") {
      install = value;
    } else if (arg == "--address") {
      address = value;
    } else if (!ParsePort(value, port)) {
      std::cerr << "steward-appserver: the port must be a number from 0 to 65535, not \"" << value
                << "\"\n";
      return kExitUsage;
    }
  }
  if (listJobs && !install.empty()) {
    std::error_code ec;
    const std::string database =
        suite::SuiteDbPath(std::filesystem::absolute(install, ec).string());
    try {
      suite::TSuiteDb db(database, suite::TOpenMode::ReadOnly);
      suite::PrintJobList(db, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "steward-appserver: cannot read the installation's jobs: " << e.what() << "\n";
      return kExitInstall;
    }
    return kExitOk;
  }
  if (install.empty() || port < 0) {
    std::cerr << "steward-appserver: --install and --port are required\n" << kUsage;
    return kExitUsage;
  }

  // The database is made (or checked) once before listening, so that the connections only
  // open an existing file.
  std::error_code ec;
  const std::string database = suite::SuiteDbPath(std::filesystem::absolute(install, ec).string());
  try {
    std::filesystem::create_directories(std::filesystem::path(database).parent_path());
    suite::TSuiteDb check(database, suite::TOpenMode::CreateIfAbsent);
  } catch (const std::exception& e) {
    std::cerr << "steward-appserver: cannot open the installation's database: " << e.what() << "\n";
    return kExitInstall;
  }

  // The server modules the runner loads find the installation through its registry file:
  // the one the launcher laid out, else one naming the installation alone.
  const std::filesystem::path root = std::filesystem::absolute(install, ec);
  if (runJobs) {
    const std::string registry = (root / "steward.reg").string();
    if (!std::filesystem::exists(registry, ec)) {
      std::ofstream file(registry, std::ios::binary);
      file << "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\KVL\\Steward]\r\n\"InstallPath\"=\""
           << vcl::RegistryFileText(root.string()) << "\"\r\n";
      if (!file) {
        std::cerr << "steward-appserver: cannot write " << registry << "\n";
        return kExitInstall;
      }
    }
    ::setenv("STEWARD_REGISTRY", registry.c_str(), 1);
  }

  // The signals are waited for on this thread; every thread started later inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  vcl::TAppServerHost host([database](const vcl::AnsiString& name) -> vcl::DispatchPtr {
    if (!vcl::SameText(name, suite::kReportCounterProgID))
      throw vcl::EOleSysError("Invalid class string", vcl::CO_E_CLASSSTRING);
    return std::make_shared<suite::TReportCounterServer>(database);
  });
  try {
    host.Start(port, address);
  } catch (const std::exception& e) {
    std::cerr << "steward-appserver: cannot listen on " << vcl::WireEndpoint(address, port) << ": "
              << e.what() << "\n";
    return kExitListen;
  }
  std::cout << "listening on " << vcl::WireEndpoint(address, host.Port()) << std::endl;

  std::unique_ptr<suite::TJobRunner> runner;
  if (runJobs) {
    try {
      runner = std::make_unique<suite::TJobRunner>(suite::TJobRunnerOptions{root.string(), {}, {}});
      const int recovered = runner->Recover();
      if (recovered > 0)
        std::cout << "recovered " << recovered << " interrupted job(s)" << std::endl;
      runner->Start();
      std::cout << "running jobs" << std::endl;
    } catch (const std::exception& e) {
      std::cerr << "steward-appserver: cannot run jobs: " << e.what() << "\n";
    }
  }

  int signalNumber = 0;
  sigwait(&stop, &signalNumber);
  if (runner) runner->Stop();
  host.Stop();
  std::cout << "stopped" << std::endl;
  return kExitOk;
}
