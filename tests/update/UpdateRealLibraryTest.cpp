// The updater with the real KVDownLoad library: a module published in a folder and over HTTP
// replaces the local file, and the unpacked file then compares as current.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/suite/libs/kvdownload/LoopbackHttpServer.h"
#include "tests/suite/libs/kvdownload/TestArchive.h"
#include "tests/update/UpdateTestKit.h"

namespace {

using testsupport::ArchiveEntry;
using testsupport::UpdateTest;
using Lines = std::vector<std::string>;

// The modification time the server publishes, and the same moment as a stamp.
constexpr long long kPublished = 1709647629;  // 2024-03-05 14:07:09 UTC

std::string Stamp(long long when) {
  const time_t t = static_cast<time_t>(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

class UpdateRealLibrary : public UpdateTest {
 protected:
  UpdateRealLibrary() { Library("real"); }
  // The archive of the new module, with its time.
  std::string Archive() const {
    const std::string zip = dir_.File("archive.zip");
    testsupport::WriteArchive(
        zip, {{"ZKPR42S.DLL", "new module", ArchiveEntry::kFile, 0644, kPublished}});
    return vcl::ReadFileBytes(zip);
  }
};

TEST_F(UpdateRealLibrary, ReplacesFromAPublishedFolder) {
  dir_.Write("Server/S_PKG/zkpr42s.dll.zip", Archive());
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old module");
  const std::string description = "<Modify>" + Stamp(kPublished) + "</Modify><Path>" +
                                  dir_.path().string() + "\\Server\\S_PKG\\ZKPR42S.DLL</Path>";
  vcl::AnsiString error;
  ASSERT_TRUE(kv::UpdateModuleFile(description, local, error, true)) << error;
  EXPECT_EQ(vcl::ReadFileBytes(local), "new module");
  // The downloaded archive stays in the temporary folder.
  EXPECT_TRUE(std::filesystem::exists(dir_.File("tmp/ZKPR42S.DLL.zip")));

  // Now current: nothing is fetched again, even with the published archive gone.
  std::filesystem::remove(dir_.File("Server/S_PKG/zkpr42s.dll.zip"));
  std::filesystem::remove(dir_.File("tmp/ZKPR42S.DLL.zip"));
  EXPECT_TRUE(kv::UpdateModuleFile(description, local, error, true)) << error;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("tmp/ZKPR42S.DLL.zip")));
  EXPECT_TRUE(user_.Shown().empty());
}

TEST_F(UpdateRealLibrary, ReplacesOverHttpAndReportsA404) {
  testsupport::LoopbackHttpServer server;
  server.Route("/s_pkg/zkpr42s.dll.zip", {200, Archive(), "", false});
  // A missing local file is fetched too.
  const std::string local = dir_.File("Client/S_PKG/ZKPR42S.DLL");
  std::filesystem::create_directories(dir_.File("Client/S_PKG"));
  vcl::AnsiString error;
  ASSERT_TRUE(kv::UpdateModuleFile(
      "Modify = '" + Stamp(kPublished) + "' Path = '" + server.Base() + "/S_PKG/ZKPR42S.DLL'",
      local, error, false))
      << error;
  EXPECT_EQ(vcl::ReadFileBytes(local), "new module");

  const std::string other = dir_.Write("Client/S_PKG/ZKPR43S.DLL", "old");
  EXPECT_FALSE(kv::UpdateModuleFile(
      "Modify = '" + Stamp(kPublished) + "' Path = '" + server.Base() + "/S_PKG/ZKPR43S.DLL'",
      other, error, false));
  EXPECT_EQ(error, "DownLoad new file[" + other + "] failed. HTTP status 404 for " + server.Base() +
                       "/s_pkg/zkpr43s.dll.zip");
  EXPECT_EQ(LogLines(), Lines{error});
  EXPECT_EQ(vcl::ReadFileBytes(other), "old");
}

}  // namespace
