/*
 * Finds a report file by id in the installation's Reports folder and opens it: in a viewer process
 * when a desktop display is present, otherwise by printing its path. The constructor registers
 * "OpenReport", which pulls the id out of a nested variant array, checks it, looks for a .pdf and
 * then a .html file, and turns the outcome into a status code. The viewer is started through a
 * double fork, and a failed exec is reported back through a close-on-exec pipe.
 */
#include "suite/libs/queuemanager/QueueManagerC.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

namespace suite {

namespace fs = std::filesystem;

namespace {

// Only 1 to 64 ASCII letters, digits, '-' or '_' pass, so an id can never hold a path separator or
// "..".
bool PlainFileName(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A variable that is set but empty counts as absent.
bool OnDesktop() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Element `index` counted from the array's low bound; raises when there is none.
const vcl::Variant& At(const vcl::Variant& array, int index) {
  const vcl::Variant& a = array.Deref();
  if (!a.IsArray() || vcl::VarArrayDimCount(a) != 1) throw vcl::Exception("not an array");
  // `index` is an offset from the low bound: with bounds 1..3, index 1 reads element 2.
  const int at = vcl::VarArrayLowBound(a, 1) + index;
  if (at > vcl::VarArrayHighBound(a, 1)) throw vcl::Exception("array too short");
  return a[at].Deref();
}

}  // namespace

std::string ReportsFolder(const std::string& installation) {
  return (fs::path(installation) / "Reports").string();
}

std::string FindReport(const std::string& installation, const std::string& reportFileId) {
  if (installation.empty() || !PlainFileName(reportFileId)) return {};
  // .pdf is tried first, so when both files exist the PDF wins. The error_code turns filesystem
  // errors into "not found" instead of throwing.
  for (const char* extension : {".pdf", ".html"}) {
    const fs::path file = fs::path(ReportsFolder(installation)) / (reportFileId + extension);
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file.string();
  }
  return {};
}

TQueueManager::TQueueManager(std::string installation) : installation_(std::move(installation)) {
  DefineMethod("OpenReport", [this](std::vector<vcl::Variant>& args) {
    CheckArgCount(args, 1);
    return vcl::Variant(OpenReport(args[0]));
  });
}

int TQueueManager::OpenReport(const vcl::Variant& request) {
  std::string fileId;
  try {
    // The id is element 1 of element 0. A different shape raises, which gives kBadReportRequest.
    fileId = vcl::VarToStr(At(At(request, 0), 1));
  } catch (const vcl::Exception&) {
    return kBadReportRequest;
  }
  if (!PlainFileName(fileId)) return kBadReportRequest;
  const std::string path = FindReport(installation_, fileId);
  if (path.empty()) return kReportMissing;
  if (OnDesktop()) return LaunchViewer(path) ? kReportOpened : kViewerFailed;
  std::cout << "report: " << path << std::endl;
  return kReportOpened;
}

bool TQueueManager::LaunchViewer(const std::string& path) {
  const char* configured = std::getenv("STEWARD_REPORT_VIEWER");
  const std::string viewer = configured && *configured ? configured : "xdg-open";
  std::vector<char*> argv{const_cast<char*>(viewer.c_str()), const_cast<char*>(path.c_str()),
                          nullptr};
  // The exec failure travels back through a pipe that closes by itself on success.
  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(status[0]);
    close(status[1]);
    return false;
  }
  if (child == 0) {
    // The intermediate child starts the viewer and leaves at once, so the viewer belongs to
    // no one here and leaves no zombie behind.
    const pid_t viewerPid = fork();
    if (viewerPid == 0) {
      execvp(argv[0], argv.data());
      const int error = errno;
      [[maybe_unused]] const ssize_t n = write(status[1], &error, sizeof error);
      _exit(127);
    }
    if (viewerPid < 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t n = write(status[1], &error, sizeof error);
    }
    _exit(0);
  }
  // The parent drops its write end, so read reaches end-of-file once no child holds it open.
  close(status[1]);
  int waited = 0;
  // Only the intermediate child is awaited; it exits right after its fork, so this never waits on
  // the viewer.
  while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(status[0]);
  // Zero bytes means the pipe closed empty, that is, exec succeeded; an errno written by either
  // child makes this false.
  return got == 0;
}

}  // namespace suite
