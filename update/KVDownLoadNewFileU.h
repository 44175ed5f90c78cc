// The module-file updater: compares a local module file with the version the application
// server publishes and, when they differ, fetches the zipped file and unpacks it beside the
// local file, through the outside library "KVDownLoad.dll" (see
// suite/libs/kvdownload/KVDownLoad.h). Failures go to the alert log "KVDownLoadNewFileU"
// below the host program's folder.
#pragma once

#include "platform/rtl/TObject.h"
#include "platform/rtl/Types.h"
#include "suite/libs/kvdownload/KVDownLoad.h"

namespace kv {

using vcl::AnsiString;

// The library and its entry points, for one update. A missing library or entry point is no
// error here; each entry point is checked when it is used.
class TKVDownLoad : public vcl::TObject {
  VCL_DECLARE_CLASS(TKVDownLoad)

 public:
  // Loads "KVDownLoad.dll" and looks up its entry points.
  TKVDownLoad();
  // Releases the library.
  ~TKVDownLoad() override;
  TKVDownLoad(const TKVDownLoad&) = delete;
  TKVDownLoad& operator=(const TKVDownLoad&) = delete;

  bool Loaded() const { return handle_ != nullptr; }

  // True when the local file must be replaced by the version with modification stamp
  // `stamp`. Raises Exception "function KvDownLoad.CompareFileToDown not found!" when the
  // library or the entry point is missing.
  bool CompareFile(const AnsiString& stamp, const AnsiString& localPath) const;
  // Fetches `remoteZip` (a folder path or an "http://" address) into `localZip`; on failure
  // `message` holds the library's reason ("function KvDownLoad.KVDownLoadFile not found!"
  // when the entry point is missing).
  bool DownloadFile(const AnsiString& remoteZip, const AnsiString& localZip,
                    AnsiString& message) const;
  // Unpacks `zipPath` into `targetDir`; on failure `message` holds the reason
  // ("function KvDownLoad.UnZipFilesOrDir not found!" when the entry point is missing).
  bool UnzipFile(const AnsiString& zipPath, const AnsiString& targetDir, AnsiString& message) const;

  // The text handed to the download call as its base address (empty: the remote path is
  // complete).
  AnsiString Text;

  // The entry points found (null when absent). Only the first three are called.
  KvdlDownloadProc KVDownLoadFileEx = nullptr;
  KvdlUnzipProc UnZipFilesOrDir = nullptr;
  KvdlCompareProc CompareFileToDown = nullptr;
  KvdlCompareExProc CompareFileToDownEx = nullptr;
  KvdlNeedProc NeedDownLoad = nullptr;
  KvdlUnzipListProc UnZipFilesList = nullptr;
  KvdlUnzipXmlProc UnZipFilesXML = nullptr;
  KvdlFileListProc GetFileList = nullptr;

 private:
  vcl::HMODULE handle_ = nullptr;
};

// The two values the updater reads from a file description of the application server.
struct TFileDescription {
  AnsiString Modify;  // the modification stamp
  AnsiString Path;    // the file's path on the server
};
// Reads a description in the element form ("<Modify>" ... "</Modify>", "<Path>" ...
// "</Path>") or the assignment form ("Modify = '" ... "'", "Path = '" ... "'"); each value
// takes the element form when its opening marker occurs at all. A missing closing marker
// gives "".
TFileDescription ParseFileDescription(const AnsiString& description);

// Brings the module file `localPath` up to date with the description `description` (from the
// application server's "GetFileList"). Returns what DownloadNewFile returns, with its error
// text in `errorText`.
bool UpdateModuleFile(const AnsiString& description, const AnsiString& localPath,
                      AnsiString& errorText, bool interactive);

// Replaces `localPath` by the file published in `serverDir` when its stamp differs from
// `stamp`. True when the file is current or has been replaced, or when updating is switched
// off. On failure `errorText` holds the message, which is also written to the alert log; an
// interactive caller is first asked to abort or retry.
bool DownloadNewFile(const AnsiString& stamp, const AnsiString& serverDir,
                     const AnsiString& localPath, bool interactive, AnsiString& errorText);

// The registry switch: "GoAhead" of HKEY_LOCAL_MACHINE\Software\MRTX\Bravenit, trimmed, is
// "1". A missing key is written to the alert log.
bool IsUpgradeEnabled();

}  // namespace kv
