// The updater's test fixture: a registry file with the upgrader switch, a temporary folder as
// the system's temporary folder, the recording KVDownLoad stand-in (or the real library), a
// scripted user for the Abort/Retry dialog, and the day's alert log of the updater.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/TestSupport.h"
#include "update/KVDownLoadNewFileU.h"

namespace testsupport {

class UpdateTest : public ::testing::Test {
 protected:
  // Each test writes its log lines on a day of its own (from its name), so tests running at
  // the same time never share a log file.
  UpdateTest() : clock_(vcl::EncodeDate(2030, 1, 1) + DayOfTest()) {
    std::filesystem::create_directories(dir_.File("tmp"));
    log_ = std::filesystem::path(vcl::SysPath(vcl::ExtractFilePath(vcl::GetHostProgramPath()))) /
           "Log" /
           ("Alert_KVDownLoadNewFileU_" + vcl::FormatDateTime("yyyymmdd", vcl::Now()) + ".log");
    std::filesystem::remove(log_);
    Switch("\" 1 \"");
    Library("fake");
  }
  ~UpdateTest() override { std::filesystem::remove(log_); }

  // The registry file: the upgrader key with the line `goAhead` ("GoAhead"=...), or without
  // the key (nullopt).
  void Switch(const std::optional<std::string>& goAhead) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    if (goAhead) {
      text += "[HKEY_LOCAL_MACHINE\\Software\\MRTX\\Bravenit]\r\n";
      if (!goAhead->empty()) text += "\"GoAhead\"=" + *goAhead + "\r\n";
    }
    dir_.Write("machine.reg", text);
  }
  // Where "KVDownLoad.dll" is found: a folder of the stand-ins ("fake", "without-compare",
  // "without-download", "without-unzip"), "real" for the library itself, "none" for nowhere.
  void Library(const std::string& which) {
    const std::string folder = which == "real"   ? std::string(KVDOWNLOAD_DIR)
                               : which == "none" ? dir_.File("no-library")
                                                 : std::string(KVDOWNLOAD_FAKE_DIR) + "/" + which;
    Env("STEWARD_LIBRARY_PATH", folder);
  }
  void Env(const std::string& name, const std::string& value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, value));
  }

  // Lines of the stand-in's call log, and of the updater's alert log without the time.
  std::vector<std::string> Calls() const { return ReadLines(dir_.File("calls.log"), false); }
  std::vector<std::string> LogLines() const { return ReadLines(log_.string(), true); }

  TempDir dir_;
  vcl::TScriptedUser user_;

 private:
  static int DayOfTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::uint32_t hash = 2166136261u;
    for (const char* p = info ? info->name() : ""; *p; ++p)
      hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return static_cast<int>(hash % 36500);
  }
  static std::vector<std::string> ReadLines(const std::string& file, bool withoutTime) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (withoutTime && line.size() > 26 && line[0] == '[') line = line.substr(26);
      out.push_back(line);
    }
    return out;
  }

  FixedClock clock_;
  ScopedEnv registry_{"STEWARD_REGISTRY", dir_.File("machine.reg")};
  ScopedEnv temp_{"TMPDIR", dir_.File("tmp")};
  ScopedEnv calls_{"KVDL_FAKE_LOG", dir_.File("calls.log")};
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::filesystem::path log_;
};

}  // namespace testsupport
