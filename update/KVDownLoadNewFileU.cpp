/*
 * Updates a local module file from a server copy through the dynamically loaded KVDownLoad
 * library. UpdateModuleFile splits a server description into a stamp and a path and passes the
 * path's folder to DownloadNewFile. That function checks the registry switch, loads the library
 * for this one update, asks it whether the file must be replaced, downloads "<folder><name>.zip"
 * into the temporary folder and unpacks it into the local file's folder. Download and unpacking
 * each run through Repeat, so an interactive caller may retry. Every failure ends as an exception
 * caught at the end, which fills errorText and writes the alert log.
 */
#include "update/KVDownLoadNewFileU.h"

#include "lib/LibStrs.h"
#include "lib/LibSys.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Library.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Dialogs.h"

namespace kv {

namespace {

constexpr const char* kLibraryName = "KVDownLoad.dll";
constexpr const char* kLogName = "KVDownLoadNewFileU";
constexpr const char* kUpgraderKey = "Software\\MRTX\\Bravenit";

void LogUpdateError(const AnsiString& message) {
  WriteAlertLog(kLogName, message, "D", TAlertLogBase::lbHostProgram);
}

// A path handed to the library: addresses as they stand, file paths in the system's form.
std::string LibraryPath(const AnsiString& path) {
  const AnsiString lower = vcl::LowerCase(path.substr(0, 8));
  if (lower.starts_with("http://") || lower.starts_with("https://")) return path;
  return vcl::SysPath(path);
}

// The library writes its reasons in the system's text (UTF-8); the updater shows ANSI text.
AnsiString Reason(const char* buffer) {
  return vcl::FromSysPath(buffer);
}

// "<Name>" ... "</Name>" when "<Name>" occurs, else "Name = '" ... "'".
AnsiString DescriptionValue(const AnsiString& text, const AnsiString& name) {
  const AnsiString open = "<" + name + ">";
  AnsiString close = "</" + name + ">";
  // The element form wins whenever "<Name>" occurs, even if "</Name>" is missing, which then gives
  // "". For example, "Modify = '2024/03/05 14:07:09' Path = ..." has no "<Modify>", so the value
  // is read between "Modify = '" and the next quote.
  std::size_t start = text.find(open);
  if (start != AnsiString::npos) {
    start += open.size();
  } else {
    const AnsiString assign = name + " = '";
    start = text.find(assign);
    if (start == AnsiString::npos) return "";
    start += assign.size();
    close = "'";
  }
  const std::size_t stop = text.find(close, start);
  if (stop == AnsiString::npos) return "";
  return text.substr(start, stop - start);
}

// The folder part of a server path, up to and including its last separator.
AnsiString DirectoryPart(const AnsiString& path) {
  const std::size_t last = path.find_last_of("\\/");
  // "C:\Srv\S_PKG\ZKPR42S.DLL" gives "C:\Srv\S_PKG\". A path without any separator gives "", so
  // the remote zip becomes just the lowercased file name.
  return last == AnsiString::npos ? AnsiString() : path.substr(0, last + 1);
}

// A local path on another machine: one that starts with the "\\server" of a network share.
bool IsNetworkPath(const AnsiString& path) {
  // The literal holds two backslashes, so only UNC-style paths match.
  return path.starts_with("\\\\");
}

// Repeats `attempt` until it succeeds; a failure ends the loop with false unless an
// interactive user chooses Retry in the Abort/Retry dialog.
template <typename Attempt>
bool Repeat(Attempt attempt, const char* pattern, const AnsiString& localPath, bool interactive,
            AnsiString& failure) {
  for (;;) {
    // The reason is reset for each attempt, so the message formatted on failure always carries the
    // latest attempt's reason after the local path.
    AnsiString reason;
    if (attempt(reason)) return true;
    failure = vcl::Format(pattern, {localPath, reason});
    if (!interactive) return false;
    const int answer =
        vcl::MessageDlg(failure, vcl::TMsgDlgType::mtError, vcl::mbAbort | vcl::mbRetry);
    // Any answer other than Retry ends the loop, including closing the dialog.
    if (answer != vcl::mrRetry) return false;
  }
}

}  // namespace

VCL_IMPLEMENT_CLASS(TKVDownLoad, vcl::TObject)

TKVDownLoad::TKVDownLoad() {
  // Without the library, every entry point stays null, so CompareFile throws and the other calls
  // report that their function was not found.
  handle_ = vcl::LoadLibrary(kLibraryName);
  if (!handle_) return;
  auto find = [this](const char* name) { return vcl::GetProcAddress(handle_, name); };
  KVDownLoadFileEx = reinterpret_cast<KvdlDownloadProc>(find("KVDownLoadFileEx"));
  UnZipFilesOrDir = reinterpret_cast<KvdlUnzipProc>(find("UnZipFilesOrDir"));
  CompareFileToDown = reinterpret_cast<KvdlCompareProc>(find("CompareFileToDown"));
  CompareFileToDownEx = reinterpret_cast<KvdlCompareExProc>(find("CompareFileToDownEx"));
  NeedDownLoad = reinterpret_cast<KvdlNeedProc>(find("NeedDownLoad"));
  UnZipFilesList = reinterpret_cast<KvdlUnzipListProc>(find("UnZipFilesList"));
  UnZipFilesXML = reinterpret_cast<KvdlUnzipXmlProc>(find("UnZipFilesXML"));
  GetFileList = reinterpret_cast<KvdlFileListProc>(find("GetFileList"));
}

TKVDownLoad::~TKVDownLoad() {
  if (handle_) vcl::FreeLibrary(handle_);
}

bool TKVDownLoad::CompareFile(const AnsiString& stamp, const AnsiString& localPath) const {
  if (!CompareFileToDown) throw vcl::Exception("function KvDownLoad.CompareFileToDown not found!");
  return CompareFileToDown(stamp.c_str(), vcl::SysPath(localPath).c_str());
}

bool TKVDownLoad::DownloadFile(const AnsiString& remoteZip, const AnsiString& localZip,
                               AnsiString& message) const {
  message.clear();
  if (!KVDownLoadFileEx) {
    message = "function KvDownLoad.KVDownLoadFile not found!";
    return false;
  }
  char reason[KVDL_REASON_SIZE] = "";
  std::int32_t size = 0, status = 0;
  // No owner window, the empty Text as base, agent "MRTX", a timeout passed as the text "60" and
  // no progress display; size and status are not read afterwards.
  const bool ok =
      KVDownLoadFileEx(nullptr, Text.c_str(), "MRTX", "60", LibraryPath(remoteZip).c_str(),
                       vcl::SysPath(localZip).c_str(), &size, reason, &status, 0);
  if (!ok) message = Reason(reason);
  return ok;
}

bool TKVDownLoad::UnzipFile(const AnsiString& zipPath, const AnsiString& targetDir,
                            AnsiString& message) const {
  message.clear();
  if (!UnZipFilesOrDir) {
    message = "function KvDownLoad.UnZipFilesOrDir not found!";
    return false;
  }
  char reason[KVDL_REASON_SIZE] = "";
  std::int32_t count = 0;
  const bool ok = UnZipFilesOrDir(vcl::SysPath(zipPath).c_str(), vcl::SysPath(targetDir).c_str(),
                                  reason, &count);
  if (!ok) message = Reason(reason);
  return ok;
}

TFileDescription ParseFileDescription(const AnsiString& description) {
  return {DescriptionValue(description, "Modify"), DescriptionValue(description, "Path")};
}

bool UpdateModuleFile(const AnsiString& description, const AnsiString& localPath,
                      AnsiString& errorText, bool interactive) {
  const TFileDescription file = ParseFileDescription(description);
  // Only the server path's folder is kept; the file name comes from localPath, so a server name
  // differing from the local name is ignored.
  return DownloadNewFile(file.Modify, DirectoryPart(file.Path), localPath, interactive, errorText);
}

bool DownloadNewFile(const AnsiString& stamp, const AnsiString& serverDir,
                     const AnsiString& localPath, bool interactive, AnsiString& errorText) {
  // A switched-off updater counts as success and leaves errorText untouched.
  if (!IsUpgradeEnabled()) return true;
  try {
    TKVDownLoad library;
    if (!library.CompareFile(stamp, localPath)) return true;
    // This check comes after the comparison, so a network path is an error only when a replacement
    // is due.
    if (IsNetworkPath(localPath))
      throw vcl::Exception(vcl::Format("Net File can't update![%s]", {localPath}));

    const AnsiString name = vcl::ExtractFileName(localPath);
    // The whole remote path is lowercased, including folder and host, giving for example
    // ".../s_pkg/zkpr43s.dll.zip". The local zip below keeps the original case and stays in the
    // temporary folder after unpacking.
    const AnsiString remoteZip =
        vcl::AnsiLowerCase(vcl::IncludeTrailingPathDelimiter(vcl::Trim(serverDir)) + name) + ".zip";
    const AnsiString localZip =
        vcl::IncludeTrailingPathDelimiter(vcl::Trim(GetLongTempPath())) + name + ".zip";
    // The archive is unpacked beside the local file, so the file is replaced only when the archive
    // holds an entry of the same name.
    const AnsiString targetDir = vcl::ExtractFilePath(localPath);

    AnsiString failure;
    auto download = [&](AnsiString& reason) {
      return library.DownloadFile(remoteZip, localZip, reason);
    };
    if (!Repeat(download, "DownLoad new file[%s] failed. %s", localPath, interactive, failure))
      throw vcl::Exception(failure);
    auto unzip = [&](AnsiString& reason) { return library.UnzipFile(localZip, targetDir, reason); };
    // Unpacking starts only after the download has succeeded, and it reuses the same failure text.
    if (!Repeat(unzip, "Unzip new file[%s] failed. %s", localPath, interactive, failure))
      throw vcl::Exception(failure);
    return true;
  } catch (const std::exception& e) {
    errorText = e.what();
    LogUpdateError(errorText);
    return false;
  }
}

bool IsUpgradeEnabled() {
  try {
    vcl::TRegistry registry;
    registry.RootKey = vcl::HKEY_LOCAL_MACHINE;
    if (!registry.OpenKeyReadOnly(kUpgraderKey)) {
      LogUpdateError("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH");
      return false;
    }
    // A number written as an integer value counts like its text.
    if (registry.GetDataType("GoAhead") == vcl::TRegDataType::rdInteger)
      return registry.ReadInteger("GoAhead") == 1;
    return vcl::Trim(registry.ReadString("GoAhead")) == "1";
  } catch (const std::exception& e) {
    LogUpdateError(AnsiString("Read Upgrader Registry Error: ") + e.what());
    return false;
  }
}

}  // namespace kv
