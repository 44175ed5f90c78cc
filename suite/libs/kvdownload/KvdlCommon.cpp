/*
 * Supplies the pieces the entry points share: filling the caller's reason buffer, turning null
 * text into "" and "\" into "/", finding a folder path whose letter case differs from the disk,
 * and TempFile, which writes beside its target under a hidden temporary name. A TempFile is
 * checked with Ok before Write. SetTime must come before Commit because Commit closes the
 * descriptor. A TempFile destroyed without a successful Commit deletes its temporary file, so
 * callers may simply return on error.
 */
#include "suite/libs/kvdownload/KvdlCommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "suite/libs/kvdownload/KVDownLoad.h"

namespace kvdl {

void SetReason(char* buffer, std::string_view text) {
  if (!buffer) return;
  // A longer text keeps its first 255 bytes, and buffer[255] becomes the terminator.
  const std::size_t n = std::min<std::size_t>(text.size(), KVDL_REASON_SIZE - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string Text(const char* text) {
  return text ? std::string(text) : std::string();
}

std::string SlashPath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string ErrnoText(int error) {
  char buffer[256];
  // The GNU variant returns the text (which may not be `buffer`).
  return ::strerror_r(error, buffer, sizeof buffer);
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` named `name` ignoring case; "" when none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  // An empty folder means the root, where an absolute path starts. readdir order is not sorted, so
  // among several case variants the first one listed wins.
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string ResolveIgnoringCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // parts[0] is "" for an absolute path; a relative path starts in the current folder.
  std::string resolved = parts[0].empty() ? "" : ".";
  std::size_t first = parts[0].empty() ? 1 : 0;
  for (std::size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;
    std::string next = resolved + "/" + part;
    if (!Exists(next)) {
      // Only a component missing as written is matched ignoring case: "/mnt/Share/s_pkg/A.zip"
      // becomes "/mnt/share/S_PKG/A.zip" when those names are on disk. ".." is never matched, and
      // a component with no match returns the input unchanged.
      std::string match = part == ".." ? "" : FindIgnoringCase(resolved, part);
      if (match.empty()) return path;
      next = resolved + "/" + match;
    }
    resolved = std::move(next);
  }
  // A relative path was built after "./", which is removed here: "a/b" goes through "./a/b" to
  // "a/b".
  return parts[0].empty() ? resolved : resolved.substr(2);
}

TempFile::TempFile(const std::string& finalPath, unsigned mode) : final_(finalPath) {
  const std::size_t slash = finalPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  // For "/opt/app/x.dll" this gives "/opt/app/.x.dll.kvdl-XXXXXX". Using the same folder keeps the
  // rename in Commit on one file system.
  std::string pattern = folder + "." + name + ".kvdl-XXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) {
    error_ = "cannot create a file in the folder of " + finalPath + ": " + ErrnoText(errno);
    return;
  }
  temp_ = pattern;
  ::fchmod(fd_, mode & 0777);
}

TempFile::~TempFile() {
  if (!committed_) Discard();
}

void TempFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool TempFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "cannot write " + final_ + ": " + ErrnoText(errno);
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    written_ += n;
  }
  return true;
}

void TempFile::SetTime(long long when) {
  if (fd_ < 0) return;
  const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  ::futimens(fd_, times);
}

bool TempFile::Commit() {
  if (fd_ < 0) return false;
  // The data is flushed before the rename, so the final name never points at unwritten data. errno
  // is saved at once because close may change it.
  const bool synced = ::fsync(fd_) == 0;
  const int syncError = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    error_ = "cannot write " + final_ + ": " + ErrnoText(synced ? errno : syncError);
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), final_.c_str()) != 0) {
    error_ = "cannot replace " + final_ + ": " + ErrnoText(errno);
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace kvdl
