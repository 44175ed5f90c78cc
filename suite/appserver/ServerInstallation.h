// Where the in-process server finds its installation: the registry file the process uses,
// key HKEY_LOCAL_MACHINE\Software\KVL\Steward, value "InstallPath" when present, else the
// folder above "ServerPath" (the launcher lays installations out as <dir>/Server and
// <dir>/Data).
#pragma once

#include <string>

namespace suite {

inline constexpr const char* kInstallationKey = "\\Software\\KVL\\Steward";

// The installation folder; "" when the registry names none.
std::string RegisteredInstallation();

}  // namespace suite
