// Unpacking archives, and refusing entries that would write outside the target folder.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "tests/suite/libs/kvdownload/KvdlTestKit.h"
#include "tests/suite/libs/kvdownload/TestArchive.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ArchiveEntry;
using testsupport::KvdlTest;
using testsupport::WriteArchive;

// Every path below `root`, relative, files and folders.
std::set<std::string> Tree(const fs::path& root) {
  // Uses relative paths so the expected sets below do not depend on where the temporary folder
  // lives. The iterator does not follow symbolic links, so target/up shows as one entry.
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.insert(e.path().lexically_relative(root).string());
  return out;
}

class KvdlUnzip : public KvdlTest {
 protected:
  // The folder layout: <dir>/outside/target, the archive beside them.
  void SetUp() override {
    // The base SetUp loads the library first. zip_ and target_ were already built from dir_, a
    // base member constructed before them.
    KvdlTest::SetUp();
    fs::create_directories(target_);
    // A file beside the target lets each test check that nothing outside the target changed.
    dir_.Write("outside/keep.txt", "keep");
  }
  bool Unzip(const std::vector<ArchiveEntry>& entries) {
    WriteArchive(zip_, entries);
    // The reason buffer, including its one extra byte, and the count get markers, so any write by
    // the library shows.
    std::fill(std::begin(reason_), std::end(reason_), 'X');
    count_ = -1;
    return unzip(zip_.c_str(), target_.c_str(), reason_, &count_);
  }
  std::string Reason() const { return reason_; }

  std::string zip_ = dir_.File("module.zip");
  std::string target_ = dir_.File("outside/target");
  // One byte more than the library may use, to see it never writes past 256.
  char reason_[KVDL_REASON_SIZE + 1];
  int32_t count_ = -1;
};

TEST_F(KvdlUnzip, UnpacksFilesAndFolders) {
  dir_.Write("outside/target/ZKPR42S.DLL", "old module");
  // Entries cover an executable mode, explicit folders, a backslash separator and dot segments.
  // The count of 4 is the file entries only, and the existing old module must be overwritten.
  ASSERT_TRUE(Unzip({
      {"ZKPR42S.DLL", "new module", ArchiveEntry::kFile, 0755},
      {"res/", "", ArchiveEntry::kFolder},
      {"res/zh/strings.lng", "<lng/>"},
      {"docs\\readme.txt", "backslash folder"},
      {"empty/", "", ArchiveEntry::kFolder},
      {"./dot/a/../b.txt", "resolved inside"},
  })) << Reason();
  EXPECT_STREQ(reason_, "");
  EXPECT_EQ(reason_[KVDL_REASON_SIZE], 'X');
  EXPECT_EQ(count_, 4);
  EXPECT_EQ(vcl::ReadFileBytes(target_ + "/ZKPR42S.DLL"), "new module");
  EXPECT_EQ(vcl::ReadFileBytes(target_ + "/res/zh/strings.lng"), "<lng/>");
  EXPECT_EQ(vcl::ReadFileBytes(target_ + "/docs/readme.txt"), "backslash folder");
  // "./dot/a/../b.txt" resolves to dot/b.txt; the expected tree below shows that dot/a is never
  // created.
  EXPECT_EQ(vcl::ReadFileBytes(target_ + "/dot/b.txt"), "resolved inside");
  EXPECT_TRUE(fs::is_directory(target_ + "/empty"));
  struct stat info;
  ASSERT_EQ(::stat((target_ + "/ZKPR42S.DLL").c_str(), &info), 0);
  // The 0755 mode stored in the entry's Unix attributes must reach the written file.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // No temporary files are left.
  EXPECT_EQ(Tree(target_),
            (std::set<std::string>{"ZKPR42S.DLL", "res", "res/zh", "res/zh/strings.lng", "docs",
                                   "docs/readme.txt", "empty", "dot", "dot/b.txt"}));

  // A missing target folder is made.
  target_ = dir_.File("outside/new-target");
  ASSERT_TRUE(Unzip({{"a.txt", "a"}})) << Reason();
  EXPECT_EQ(vcl::ReadFileBytes(target_ + "/a.txt"), "a");
}

TEST_F(KvdlUnzip, RefusesEntriesOutsideTheTargetAndWritesNothing) {
  // A link already in the target that leads outside it.
  fs::create_directory_symlink(dir_.File("outside"), target_ + "/up");
  struct Case {
    const char* name;
    ArchiveEntry entry;
    const char* reason;
  };
  const Case cases[] = {
      {"absolute", {"/tmp/evil.txt", "x"}, "refused entry with an absolute path: /tmp/evil.txt"},
      {"drive letter", {"C:\\evil.txt", "x"}, "refused entry with an absolute path: C:\\evil.txt"},
      {"network path",
       {"\\\\server\\evil.txt", "x"},
       "refused entry with an absolute path: \\\\server\\evil.txt"},
      {"parent", {"../evil.txt", "x"}, "refused entry outside the target folder: ../evil.txt"},
      {"climbs out later",
       {"a/../../evil.txt", "x"},
       "refused entry outside the target folder: a/../../evil.txt"},
      {"backslash parent",
       {"a\\..\\..\\evil.txt", "x"},
       "refused entry outside the target folder: a\\..\\..\\evil.txt"},
      {"symbolic link",
       {"link", "/etc/passwd", ArchiveEntry::kLink},
       "refused symbolic link entry: link"},
      {"through a link in the target",
       {"up/evil.txt", "x"},
       "refused entry through a symbolic link in the target folder: up/evil.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A harmless entry before and after the bad one: neither may be written.
    EXPECT_FALSE(Unzip({{"first.txt", "1"}, c.entry, {"last/x.txt", "2"}}));
    EXPECT_EQ(Reason(), c.reason);
    EXPECT_EQ(reason_[KVDL_REASON_SIZE], 'X');
    EXPECT_EQ(count_, 0);
    // The outside folder still holds only keep.txt and the target with its link, so neither
    // harmless entry was written.
    EXPECT_EQ(Tree(dir_.File("outside")),
              (std::set<std::string>{"keep.txt", "target", "target/up"}));
    EXPECT_FALSE(fs::exists("/tmp/evil.txt") && vcl::ReadFileBytes("/tmp/evil.txt") == "x");
  }
}

TEST_F(KvdlUnzip, LongReasonIsCutAt255Bytes) {
  // The name is 407 bytes and the message prefix 41, so the full message of 448 bytes must be cut:
  // 255 bytes are kept and byte 255 holds the terminator.
  const std::string name = "../" + std::string(400, 'n') + ".txt";
  EXPECT_FALSE(Unzip({{name, "x"}}));
  const std::string expected = "refused entry outside the target folder: " + name;
  EXPECT_EQ(std::string(reason_, 255), expected.substr(0, 255));
  EXPECT_EQ(reason_[255], '\0');
  EXPECT_EQ(reason_[KVDL_REASON_SIZE], 'X');
}

TEST_F(KvdlUnzip, BadArchivesAndArguments) {
  dir_.Write("broken.zip", "this is no zip file");
  struct Case {
    const char* name;
    std::string zip, target;
    const char* reason;
  };
  const Case cases[] = {
      {"missing archive", dir_.File("none.zip"), target_, "cannot open archive"},
      {"not an archive", dir_.File("broken.zip"), target_, "cannot open archive"},
      {"no target", dir_.File("broken.zip"), "", "no archive or no target folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char reason[KVDL_REASON_SIZE];
    int32_t count = -1;
    EXPECT_FALSE(unzip(c.zip.c_str(), c.target.c_str(), reason, &count));
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(count, 0);
  }
  // Null reason and count are allowed.
  EXPECT_FALSE(unzip(dir_.File("none.zip").c_str(), target_.c_str(), nullptr, nullptr));
  // After every failure above, the target folder is still empty.
  EXPECT_TRUE(Tree(target_).empty());
}

TEST_F(KvdlUnzip, ListedEntriesOnlyAndNoXmlManifest) {
  WriteArchive(zip_, {{"a.txt", "a"}, {"b/b.txt", "b"}, {"c.txt", "c"}});
  char reason[KVDL_REASON_SIZE];
  int32_t count = -1;
  // Names are separated by ';'. Only the two listed entries are written, and the folder b comes
  // from the entry path.
  ASSERT_TRUE(unzipList(zip_.c_str(), target_.c_str(), "a.txt;b/b.txt", reason, &count)) << reason;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Tree(target_), (std::set<std::string>{"a.txt", "b", "b/b.txt"}));

  // A name the archive lacks: nothing is written.
  fs::remove_all(target_);
  // d.txt is absent, so the call fails before writing even c.txt; the removed target is not
  // recreated.
  EXPECT_FALSE(unzipList(zip_.c_str(), target_.c_str(), "c.txt;d.txt", reason, &count));
  EXPECT_STREQ(reason, "archive has no entry d.txt");
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_FALSE(unzipList(zip_.c_str(), target_.c_str(), "", reason, &count));
  EXPECT_STREQ(reason, "no entry names given");

  // The XML form is refused whatever its content, and nothing is written.
  EXPECT_FALSE(unzipXml(zip_.c_str(), target_.c_str(), "<files/>", reason, &count));
  EXPECT_STREQ(reason, "UnZipFilesXML is not supported; use UnZipFilesList");
  EXPECT_FALSE(fs::exists(target_));
}

}  // namespace
