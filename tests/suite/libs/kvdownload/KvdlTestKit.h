// The KVDownLoad library as the tests load it: by name, from the folder it is built in.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Library.h"
#include "suite/libs/kvdownload/KVDownLoad.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// SetUp loads the library by name and resolves each exported entry point into a typed pointer that
// the tests call directly. TearDown frees the library after each test.
class KvdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = vcl::LoadLibrary("KVDownLoad.dll");
    // ASSERT in SetUp stops the test at once when the library cannot be loaded, so no null
    // function pointer is called.
    ASSERT_NE(library_, nullptr) << vcl::LastLibraryError();
    compare = Proc<KvdlCompareProc>("CompareFileToDown");
    compareEx = Proc<KvdlCompareExProc>("CompareFileToDownEx");
    need = Proc<KvdlNeedProc>("NeedDownLoad");
    download = Proc<KvdlDownloadProc>("KVDownLoadFileEx");
    unzip = Proc<KvdlUnzipProc>("UnZipFilesOrDir");
    unzipList = Proc<KvdlUnzipListProc>("UnZipFilesList");
    unzipXml = Proc<KvdlUnzipXmlProc>("UnZipFilesXML");
    fileList = Proc<KvdlFileListProc>("GetFileList");
  }
  void TearDown() override {
    // If loading failed, library_ stays null and nothing is freed.
    if (library_) vcl::FreeLibrary(library_);
  }

  template <typename P>
  P Proc(const char* name) {
    auto proc = reinterpret_cast<P>(vcl::GetProcAddress(library_, name));
    // EXPECT, not ASSERT: a missing export is reported while the remaining lookups still run; that
    // pointer stays null.
    EXPECT_NE(proc, nullptr) << name;
    return proc;
  }

  // Members are built before SetUp runs, so this variable is already in place when the library is
  // loaded by name.
  ScopedEnv path_{"STEWARD_LIBRARY_PATH", KVDOWNLOAD_DIR};
  TempDir dir_;
  vcl::HMODULE library_ = nullptr;
  KvdlCompareProc compare = nullptr;
  KvdlCompareExProc compareEx = nullptr;
  KvdlNeedProc need = nullptr;
  KvdlDownloadProc download = nullptr;
  KvdlUnzipProc unzip = nullptr;
  KvdlUnzipListProc unzipList = nullptr;
  KvdlUnzipXmlProc unzipXml = nullptr;
  KvdlFileListProc fileList = nullptr;
};

}  // namespace testsupport
