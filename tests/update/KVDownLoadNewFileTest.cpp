// The module-file updater against a recording stand-in of KVDownLoad: what it passes, how it
// reacts to failures, the Abort/Retry dialog and the alert-log lines.
#include <string>
#include <vector>

#include "tests/update/UpdateTestKit.h"

namespace {

using testsupport::UpdateTest;
using Lines = std::vector<std::string>;

// A field whose closing marker is missing comes back empty, and the other field is still read. The
// empty text gives two empty fields.
TEST(FileDescription, ReadsBothFormsAndMissingClosingMarkers) {
  struct Case {
    const char* text;
    const char* modify;
    const char* path;
  };
  const Case cases[] = {
      {"<File><Modify>2024/03/05 14:07:09</Modify><Size>9</Size><Path>C:\\S\\a.dll</Path></File>",
       "2024/03/05 14:07:09", "C:\\S\\a.dll"},
      {"Modify = '2024/03/05 14:07:09'; Size = '9'; Path = 'C:\\S\\a.dll'", "2024/03/05 14:07:09",
       "C:\\S\\a.dll"},
      {"<Modify>2024/03/05 14:07:09<Path>C:\\S\\a.dll</Path>", "", "C:\\S\\a.dll"},
      {"<Modify>2024/03/05 14:07:09</Modify><Path>C:\\S\\a.dll", "2024/03/05 14:07:09", ""},
      {"Modify = '2024/03/05 14:07:09", "", ""},
      // The element form wins as soon as its opening marker occurs.
      {"<Modify></Modify> Modify = 'x' Path = 'C:\\S\\a.dll'", "", "C:\\S\\a.dll"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const kv::TFileDescription d = kv::ParseFileDescription(c.text);
    EXPECT_EQ(d.Modify, c.modify);
    EXPECT_EQ(d.Path, c.path);
  }
}

// With KVDL_FAKE_REPLACE set, the compare step lets the update go on to download and unzip.
// Without it only the compare line is recorded, as CurrentFileIsLeftAlone shows.
TEST_F(UpdateTest, PassesStampPathsAndFixedArgumentsToTheLibrary) {
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old");
  const std::string zip = dir_.File("tmp/ZKPR42S.DLL.zip");
  const std::string target = dir_.File("Client/S_PKG/");
  Env("KVDL_FAKE_REPLACE", "1");
  struct Case {
    const char* name;
    std::string description;
    const char* stamp;
    const char* remote;
  };
  const Case cases[] = {
      {"element form",
       "<Modify>2024/03/05 14:07:09</Modify><Path>C:\\Steward\\Server\\S_PKG\\ZKPR42S.dll</Path>",
       "2024/03/05 14:07:09", "/steward/server/s_pkg/zkpr42s.dll.zip"},
      {"assignment form",
       "Modify = '2024/03/05 14:07:09', Path = 'C:\\Steward\\Server\\S_PKG\\ZKPR42S.dll'",
       "2024/03/05 14:07:09", "/steward/server/s_pkg/zkpr42s.dll.zip"},
      {"no closing marker gives an empty stamp",
       "<Modify>2024/03/05 14:07:09<Path>C:\\Steward\\Server\\S_PKG\\ZKPR42S.dll</Path>", "",
       "/steward/server/s_pkg/zkpr42s.dll.zip"},
      {"web address",
       "<Modify>2024/03/05 14:07:09</Modify><Path>http://127.0.0.1:8080/S_PKG/ZKPR42S.DLL</Path>",
       "2024/03/05 14:07:09", "http://127.0.0.1:8080/s_pkg/zkpr42s.dll.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is removed for each case, so Calls() holds only that case's three lines.
    std::filesystem::remove(dir_.File("calls.log"));
    vcl::AnsiString error = "untouched";
    // On success the error argument is not written at all.
    EXPECT_TRUE(kv::UpdateModuleFile(c.description, local, error, false));
    EXPECT_EQ(error, "untouched");
    // The remote name is the server path with the drive dropped, backslashes made slashes, all
    // lowercased and ".zip" added. The zip goes to tmp under the local file name and is unpacked
    // into the local file's folder.
    EXPECT_EQ(Calls(), (Lines{"compare|" + std::string(c.stamp) + "|" + local,
                              "download|null||MRTX|60|" + std::string(c.remote) + "|" + zip + "|0",
                              "unzip|" + zip + "|" + target}));
  }
  // A server folder with blanks around it and no closing separator.
  std::filesystem::remove(dir_.File("calls.log"));
  vcl::AnsiString error;
  // Here the server folder is given directly. Its blanks are trimmed and a separator goes before
  // the file name: "\\srv\Share\S_PKG" becomes "/srv/share/s_pkg/zkpr42s.dll.zip".
  EXPECT_TRUE(
      kv::DownloadNewFile("2024/03/05 14:07:09", "  \\\\srv\\Share\\S_PKG  ", local, false, error));
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[1], "download|null||MRTX|60|/srv/share/s_pkg/zkpr42s.dll.zip|" + zip + "|0");
  // A successful update neither logs a line nor shows a dialog.
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(user_.Shown().empty());
}

TEST_F(UpdateTest, CurrentFileIsLeftAlone) {
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old");
  vcl::AnsiString error;
  EXPECT_TRUE(
      kv::UpdateModuleFile("<Modify>x</Modify><Path>C:\\S\\a.dll</Path>", local, error, true));
  // Without KVDL_FAKE_REPLACE only the compare is recorded. The call still succeeds with an empty
  // error and no log line.
  EXPECT_EQ(Calls(), Lines{"compare|x|" + local});
  EXPECT_EQ(error, "");
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(UpdateTest, SwitchDecidesWhetherToUpdate) {
  struct Case {
    const char* name;
    std::optional<std::string> goAhead;
    bool enabled;
  };
  // Only the text 1, blanks around it allowed, or the integer 1 turns updating on. Any other text,
  // an empty or missing value, and a binary value all turn it off.
  const Case cases[] = {
      {"one", "\"1\"", true},
      {"one with blanks", "\" 1 \"", true},
      {"integer one", "dword:00000001", true},
      {"zero", "\"0\"", false},
      {"other text", "\"yes\"", false},
      {"empty", "\"\"", false},
      {"no value", "", false},
      {"binary value", "hex:31", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch is set again for each case while the log keeps growing, which is why the line
    // count below covers all eight cases.
    Switch(c.goAhead);
    EXPECT_EQ(kv::IsUpgradeEnabled(), c.enabled);
  }
  // Only the unreadable value left a line; a switch that is off does not.
  EXPECT_EQ(LogLines().size(), 1u);
  if (!LogLines().empty()) {
    // rfind from position 0 returning 0 checks that the line starts with the prefix.
    EXPECT_EQ(LogLines()[0].rfind("Read Upgrader Registry Error: ", 0), 0u) << LogLines()[0];
  }
}

TEST_F(UpdateTest, SwitchedOffLoadsNothingEvenWithoutLibrary) {
  const std::string local = dir_.File("Client/S_PKG/ZKPR42S.DLL");
  // No library is available, so the calls can succeed only if the switch stops them before any
  // entry point is looked up.
  Library("none");
  for (const std::optional<std::string>& goAhead :
       std::vector<std::optional<std::string>>{"\"0\"", std::nullopt}) {
    Switch(goAhead);
    vcl::AnsiString error;
    // A switch that is off counts as success, with an empty error and no call recorded.
    EXPECT_TRUE(kv::UpdateModuleFile("<Modify>x</Modify>", local, error, true));
    EXPECT_EQ(error, "");
  }
  EXPECT_TRUE(Calls().empty());
  // Only the missing key is logged.
  EXPECT_EQ(LogLines(), Lines{"Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH"});
}

TEST_F(UpdateTest, MissingLibraryOrEntryPoints) {
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old");
  Env("KVDL_FAKE_REPLACE", "1");
  struct Case {
    const char* library;
    std::string error;
  };
  // The entry points are looked up in order: compare, download, unzip. With no library at all, the
  // compare lookup fails first and gives the same message as "without-compare". The later two
  // messages name the local file.
  const Case cases[] = {
      {"none", "function KvDownLoad.CompareFileToDown not found!"},
      {"without-compare", "function KvDownLoad.CompareFileToDown not found!"},
      {"without-download",
       "DownLoad new file[" + local + "] failed. function KvDownLoad.KVDownLoadFile not found!"},
      {"without-unzip",
       "Unzip new file[" + local + "] failed. function KvDownLoad.UnZipFilesOrDir not found!"},
  };
  Lines logged;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    Library(c.library);
    vcl::AnsiString error;
    EXPECT_FALSE(
        kv::UpdateModuleFile("<Modify>x</Modify><Path>C:\\S\\a.dll</Path>", local, error, false));
    EXPECT_EQ(error, c.error);
    // Every failure is logged in order, one line per call.
    logged.push_back(c.error);
  }
  EXPECT_EQ(LogLines(), logged);
  EXPECT_EQ(vcl::ReadFileBytes(local), "old");
}

TEST_F(UpdateTest, NetworkPathIsNotUpdated) {
  Env("KVDL_FAKE_REPLACE", "1");
  const std::string local = "\\\\srv\\share\\S_PKG\\ZKPR42S.DLL";
  vcl::AnsiString error;
  // Although the user may be asked, a network path is refused right after the compare, with no
  // dialog.
  EXPECT_FALSE(kv::DownloadNewFile("x", "C:\\S\\", local, true, error));
  EXPECT_EQ(error, "Net File can't update![" + local + "]");
  EXPECT_EQ(Calls().size(), 1u);  // compared, nothing fetched
  EXPECT_EQ(LogLines(), Lines{error});
  EXPECT_TRUE(user_.Shown().empty());
}

TEST_F(UpdateTest, FailureWithoutUserIsReportedAndLogged) {
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old");
  Env("KVDL_FAKE_REPLACE", "1");
  // Five failures are queued, but without a user the first one ends the call, so the message
  // counts failure 1.
  Env("KVDL_FAKE_DOWNLOAD_FAILS", "5");
  vcl::AnsiString error;
  EXPECT_FALSE(kv::DownloadNewFile("x", "C:\\S", local, false, error));
  EXPECT_EQ(error, "DownLoad new file[" + local + "] failed. fake download failure 1");
  EXPECT_EQ(Calls().size(), 2u);  // compare and one download, no unpacking
  EXPECT_EQ(LogLines(), Lines{error});
  EXPECT_TRUE(user_.Shown().empty());

  // The same `error` is reused. Downloads now work, and the single unzip failure adds a second log
  // line.
  Env("KVDL_FAKE_DOWNLOAD_FAILS", "0");
  Env("KVDL_FAKE_UNZIP_FAILS", "1");
  EXPECT_FALSE(kv::DownloadNewFile("x", "C:\\S", local, false, error));
  EXPECT_EQ(error, "Unzip new file[" + local + "] failed. fake unzip failure 1");
  EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(UpdateTest, InteractiveRetryRepeatsUntilItWorks) {
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old");
  Env("KVDL_FAKE_REPLACE", "1");
  Env("KVDL_FAKE_DOWNLOAD_FAILS", "2");
  Env("KVDL_FAKE_UNZIP_FAILS", "1");
  // Three answers are queued for the three failures. Two download failures, then one success; then
  // one unzip failure, then one success. That gives 1 compare + 3 downloads + 2 unzips. The unzip
  // retry does not download again.
  for (int i = 0; i < 3; ++i) user_.ClickButton("Retry");
  vcl::AnsiString error;
  EXPECT_TRUE(kv::DownloadNewFile("x", "C:\\S", local, true, error));
  EXPECT_EQ(error, "");
  const std::string prefix = "DownLoad new file[" + local + "] failed. fake download failure ";
  ASSERT_EQ(user_.Shown().size(), 3u);
  EXPECT_EQ(user_.Shown()[0].Caption, "Error");
  EXPECT_EQ(user_.Shown()[0].Message, prefix + "1");
  EXPECT_EQ(user_.Shown()[1].Message, prefix + "2");
  EXPECT_EQ(user_.Shown()[2].Message, "Unzip new file[" + local + "] failed. fake unzip failure 1");
  EXPECT_EQ(Calls().size(), 1u + 3u + 2u);
  // Failures answered with Retry leave no log line when the call ends well.
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(UpdateTest, InteractiveAbortFails) {
  const std::string local = dir_.Write("Client/S_PKG/ZKPR42S.DLL", "old");
  Env("KVDL_FAKE_REPLACE", "1");
  Env("KVDL_FAKE_DOWNLOAD_FAILS", "9");
  // Retry answers the first failure and Abort the second, so the final error names failure 2 and
  // is logged once.
  user_.ClickButton("Retry");
  user_.ClickButton("Abort");
  vcl::AnsiString error;
  EXPECT_FALSE(kv::DownloadNewFile("x", "C:\\S", local, true, error));
  EXPECT_EQ(error, "DownLoad new file[" + local + "] failed. fake download failure 2");
  EXPECT_EQ(user_.Shown().size(), 2u);
  EXPECT_EQ(LogLines(), Lines{error});

  // A dialog nobody answers counts as Abort: no endless retrying.
  EXPECT_FALSE(kv::DownloadNewFile("x", "C:\\S", local, true, error));
  EXPECT_EQ(user_.Shown().size(), 3u);
  EXPECT_EQ(user_.UnansweredCount(), 1);
}

}  // namespace
