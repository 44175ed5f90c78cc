// Helpers for tests: a temporary folder, an environment variable guard, a fixed clock and
// small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Registry.h"

namespace testsupport {

// A fresh folder below the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "steward-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Full path of `name` inside the folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes `bytes` to `name` (creating folders) and returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    auto full = path_ / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    return full.string();
  }

 private:
  std::filesystem::path path_;
};

// Sets (or unsets, with std::nullopt) an environment variable and restores it at the end.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// UTF-8 source literals as plain bytes and as Big5 (code page 950) bytes.
inline std::string Utf8(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}
inline vcl::AnsiString Big5(std::u8string_view text) {
  return vcl::WideToCodePage(vcl::Utf8ToWide(Utf8(text)), vcl::CP_BIG5);
}

// Fixes the process clock for the lifetime of the guard.
class FixedClock {
 public:
  explicit FixedClock(vcl::TDateTime moment) { vcl::FixClock(moment); }
  ~FixedClock() { vcl::ResetClock(); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

// Makes `codePage` the machine's ANSI code page, through a registry file of its own, for the
// lifetime of the guard.
class ScopedCodePage {
 public:
  explicit ScopedCodePage(int codePage)
      : registry_("STEWARD_REGISTRY",
                  dir_.Write("acp.reg",
                             "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\"
                             "CodePage]\r\n\"ACP\"=\"" +
                                 std::to_string(codePage) + "\"\r\n")) {
    vcl::ResetACPCache();
  }
  ~ScopedCodePage() { vcl::ResetACPCache(); }
  ScopedCodePage(const ScopedCodePage&) = delete;
  ScopedCodePage& operator=(const ScopedCodePage&) = delete;

 private:
  TempDir dir_;
  ScopedEnv registry_;
};

// A registry file of an installation: the machine's ANSI code page and the installation key
// with its client and server folders, then `more` (further values of that key, then further
// keys, as registry file text).
inline std::string InstallationRegistry(int codePage, const std::string& client,
                                        const std::string& server, const std::string& more = "") {
  return "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\r\n"
         "\"ACP\"=\"" +
         std::to_string(codePage) +
         "\"\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\KVL\\Steward]\r\n"
         "\"ClientPath\"=\"" +
         vcl::RegistryFileText(client) + "\"\r\n\"ServerPath\"=\"" + vcl::RegistryFileText(server) +
         "\"\r\n" + more;
}

// A temporary installation for the lifetime of the guard: a registry file with the machine's
// ANSI code page and the installation key (ClientPath, ServerPath), and the client and
// server folders below a temporary folder, ready for configuration and language files.
class ScopedInstallation {
 public:
  explicit ScopedInstallation(int codePage = 936)
      : client_(dir_.File("Client")),
        server_(dir_.File("Server")),
        registry_("STEWARD_REGISTRY", dir_.File("machine.reg")) {
    std::filesystem::create_directories(client_);
    std::filesystem::create_directories(server_);
    SetCodePage(codePage);
  }
  ~ScopedInstallation() { vcl::ResetACPCache(); }
  ScopedInstallation(const ScopedInstallation&) = delete;
  ScopedInstallation& operator=(const ScopedInstallation&) = delete;

  // Rewrites the registry file with another ANSI code page.
  void SetCodePage(int codePage) {
    dir_.Write("machine.reg", InstallationRegistry(codePage, client_, server_));
    vcl::ResetACPCache();
  }
  // The client configuration file, e.g. "[CodePage]\r\nUICodePage=950\r\n".
  void WriteClientIni(const std::string& text) const { dir_.Write("Client/StewardC.ini", text); }
  void WriteServerIni(const std::string& text) const { dir_.Write("Server/StewardS.ini", text); }
  // Writes `bytes` to `relative` below the client folder and returns the full path.
  std::string WriteClientFile(const std::string& relative, const std::string& bytes) const {
    return dir_.Write("Client/" + relative, bytes);
  }
  const std::string& ClientDir() const { return client_; }
  const std::string& ServerDir() const { return server_; }
  // The folder holding the installation, for files of the test's own.
  const TempDir& Root() const { return dir_; }

 private:
  TempDir dir_;
  std::string client_;
  std::string server_;
  ScopedEnv registry_;
};

}  // namespace testsupport
