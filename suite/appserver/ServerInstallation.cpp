/*
 * Takes the installation folder from the registry: "InstallPath" when set, else the parent of
 * "ServerPath" with trailing slashes removed, so "/opt/x/Server/" yields "/opt/x".
 */
#include "suite/appserver/ServerInstallation.h"

#include <filesystem>

#include "platform/rtl/Files.h"
#include "platform/rtl/Registry.h"

namespace suite {

std::string RegisteredInstallation() {
  vcl::TRegistry registry;
  registry.RootKey = vcl::HKEY_LOCAL_MACHINE;
  if (!registry.OpenKeyReadOnly(kInstallationKey)) return {};
  std::string install = vcl::SysPath(registry.ReadUtf8String("InstallPath"));
  if (!install.empty()) return install;
  std::string server = vcl::SysPath(registry.ReadUtf8String("ServerPath"));
  while (server.size() > 1 && server.back() == '/') server.pop_back();
  if (server.empty()) return {};
  return std::filesystem::path(server).parent_path().string();
}

}  // namespace suite
