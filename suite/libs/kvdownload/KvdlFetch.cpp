// Fetching a published file: "KVDownLoadFileEx", from a folder (copy) or over HTTP (libcurl).
#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "suite/libs/kvdownload/KVDownLoad.h"
#include "suite/libs/kvdownload/KvdlCommon.h"

namespace kvdl {
namespace {

constexpr long kDefaultTimeout = 60;
// The connection phase gets min(timeout, 10) seconds: 5 stays 5, and 60 becomes 10.
constexpr long kMaxConnectTimeout = 10;
constexpr long kMaxRedirects = 5;

struct Result {
  bool ok = false;
  std::string reason;
  std::int64_t size = 0;
  long status = 0;
};

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  return ::strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

long ParseTimeout(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The empty check is needed because strtol on "" leaves end on the terminator. "30" and " 30"
  // give 30; "30s", "-5", "0" and an out-of-range number give 60.
  if (text.empty() || errno != 0 || *end != '\0' || value <= 0) return kDefaultTimeout;
  return value;
}

Result CopyFromFolder(const std::string& source, const std::string& target) {
  Result r;
  // A share path found under a different letter case is read under its name on disk, while
  // messages still show the requested path.
  const std::string path = ResolveIgnoringCase(source);
  // Not blocking on a pipe or device; only a regular file is read below.
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    r.reason = "cannot open " + source + ": " + ErrnoText(errno);
    return r;
  }
  struct stat info;
  // Type and size come from the open descriptor, so they belong to the file actually read. The
  // size is checked again in the loop because the file may grow while it is read.
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    r.reason = source + " is not a file";
    return r;
  }
  if (info.st_size > KVDL_MAX_FILE_SIZE) {
    ::close(in);
    r.reason = source + " is larger than the download limit";
    return r;
  }
  TempFile out(target);
  if (!out.Ok()) {
    ::close(in);
    r.reason = out.Error();
    return r;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      r.reason = "cannot read " + source + ": " + ErrnoText(errno);
      ::close(in);
      return r;
    }
    if (!out.Write(buffer, static_cast<std::size_t>(n))) {
      r.reason = out.Error();
      ::close(in);
      return r;
    }
    if (out.Written() > KVDL_MAX_FILE_SIZE) {
      r.reason = source + " is larger than the download limit";
      ::close(in);
      return r;
    }
  }
  ::close(in);
  if (!out.Commit()) {
    r.reason = out.Error();
    return r;
  }
  r.ok = true;
  r.size = out.Written();
  return r;
}

struct Sink {
  TempFile* file;
  bool tooLarge = false;
  bool writeFailed = false;
};

// Returning anything other than `bytes` makes libcurl abort with a write error, and the two flags
// record which cause it was. The limit is tested before writing, so the temporary file never grows
// past KVDL_MAX_FILE_SIZE.
size_t WriteBody(char* data, size_t size, size_t count, void* context) {
  auto* sink = static_cast<Sink*>(context);
  const size_t bytes = size * count;
  if (sink->file->Written() + static_cast<std::int64_t>(bytes) > KVDL_MAX_FILE_SIZE) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  if (!sink->file->Write(data, bytes)) {
    sink->writeFailed = true;
    return 0;
  }
  return bytes;
}

void InitCurlOnce() {
  // A function-local static is initialized once even when threads call at the same time, so
  // curl_global_init runs a single time. Its result is not checked.
  static const bool ready = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)ready;
}

Result FetchOverHttp(const std::string& address, const std::string& target,
                     const std::string& agent, long timeout) {
  Result r;
  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.reason = "cannot start a transfer";
    return r;
  }
  TempFile out(target);
  if (!out.Ok()) {
    curl_easy_cleanup(curl);
    r.reason = out.Error();
    return r;
  }
  // Only the scheme of the address, also for redirects.
  const char* scheme = StartsWithIgnoringCase(address, "https://") ? "https" : "http";
  Sink sink{&out};
  char error[CURL_ERROR_SIZE] = "";
  const std::string userAgent = (agent.empty() ? std::string("KVDownLoad") : agent) + " KVDownLoad";
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  // The first request and every redirect are limited to the address's own scheme, so an https
  // address redirected to http fails.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(timeout, kMaxConnectTimeout));
  // Keeps libcurl from using signals for its time-outs, which matters when several threads call at
  // once.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  // Lets libcurl refuse early when the announced size is larger. WriteBody still enforces the
  // limit on the bytes actually received.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(KVDL_MAX_FILE_SIZE));
  // Error answers are received too: their body lands in the temporary file, is judged by status
  // below, and is discarded without Commit.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);

  // The sink flags are tested before `code` because both end the transfer with a write error whose
  // generic text would hide the cause.
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    r.reason = address + " is larger than the download limit";
  } else if (sink.writeFailed) {
    r.reason = out.Error();
  } else if (code != CURLE_OK) {
    r.reason = "cannot fetch " + address + ": " + (error[0] ? error : curl_easy_strerror(code));
  } else if (r.status < 200 || r.status > 299) {
    r.reason = "HTTP status " + std::to_string(r.status) + " for " + address;
  } else if (!out.Commit()) {
    r.reason = out.Error();
  } else {
    r.ok = true;
    r.size = out.Written();
  }
  return r;
}

}  // namespace
}  // namespace kvdl

KVDL_EXPORT bool KVDownLoadFileEx(const void* owner, const char* baseAddress, const char* agent,
                                  const char* timeout, const char* remotePath,
                                  const char* localPath, int32_t* size, char* reason,
                                  int32_t* status, uint8_t showProgress) {
  using namespace kvdl;
  if (size) *size = 0;
  if (status) *status = 0;
  std::string remote = Text(baseAddress) + Text(remotePath);
  const std::string local = SlashPath(Text(localPath));
  Result r;
  // The raw remote path is tested, so a base address alone is not a file to fetch.
  if (Text(remotePath).empty() || local.empty()) {
    r.reason = "no file to fetch or to write";
  } else if (StartsWithIgnoringCase(remote, "http://") ||
             StartsWithIgnoringCase(remote, "https://")) {
    r = FetchOverHttp(SlashPath(remote), local, Text(agent), ParseTimeout(Text(timeout)));
  } else if (remote.find("://") != std::string::npos) {
    r.reason = "unsupported address " + remote;
  } else {
    r = CopyFromFolder(SlashPath(remote), local);
  }
  if (size) *size = r.ok ? static_cast<int32_t>(std::min<std::int64_t>(r.size, INT32_MAX)) : 0;
  // The status is reported on failure too, for example 404 together with its reason.
  if (status) *status = static_cast<int32_t>(r.status);
  SetReason(reason, r.ok ? std::string() : r.reason);
  return r.ok;
}
