// A stand-in for the KVDownLoad library that records its calls, for the updater's tests.
// Environment: KVDL_FAKE_LOG names the file each call appends a line to; KVDL_FAKE_REPLACE
// "1" makes the comparison ask for a replacement; KVDL_FAKE_DOWNLOAD_FAILS and
// KVDL_FAKE_UNZIP_FAILS say how many calls (counted in the log) fail before one succeeds.
// Built without one of the three entry points by KVDL_FAKE_WITHOUT_<name>.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Text(const char* text) {
  return text ? text : "(null)";
}

// Appends the line and returns how many lines starting with `kind` the log held before.
int Record(const std::string& kind, const std::string& line) {
  const std::string log = Env("KVDL_FAKE_LOG");
  int before = 0;
  {
    std::ifstream in(log);
    std::string old;
    while (std::getline(in, old))
      if (old.rfind(kind + "|", 0) == 0) ++before;
  }
  std::ofstream(log, std::ios::app) << kind << "|" << line << "\n";
  return before;
}

bool Fails(const char* setting, int before) {
  return before < std::atoi(Env(setting).c_str());
}

void Reason(char* buffer, const std::string& text) {
  std::snprintf(buffer, 256, "%s", text.c_str());
}

}  // namespace

#ifndef KVDL_FAKE_WITHOUT_COMPARE
FAKE_EXPORT bool CompareFileToDown(const char* stamp, const char* localPath) {
  Record("compare", Text(stamp) + "|" + Text(localPath));
  return Env("KVDL_FAKE_REPLACE") == "1";
}
#endif

#ifndef KVDL_FAKE_WITHOUT_DOWNLOAD
FAKE_EXPORT bool KVDownLoadFileEx(const void* owner, const char* text, const char* agent,
                                  const char* timeout, const char* remote, const char* local,
                                  int32_t* size, char* reason, int32_t* status,
                                  uint8_t showProgress) {
  const int before =
      Record("download", std::string(owner ? "owner" : "null") + "|" + Text(text) + "|" +
                             Text(agent) + "|" + Text(timeout) + "|" + Text(remote) + "|" +
                             Text(local) + "|" + std::to_string(showProgress));
  *size = 0;
  *status = 0;
  if (Fails("KVDL_FAKE_DOWNLOAD_FAILS", before)) {
    Reason(reason, "fake download failure " + std::to_string(before + 1));
    return false;
  }
  Reason(reason, "");
  return true;
}
#endif

#ifndef KVDL_FAKE_WITHOUT_UNZIP
FAKE_EXPORT bool UnZipFilesOrDir(const char* zip, const char* target, char* reason,
                                 int32_t* count) {
  const int before = Record("unzip", Text(zip) + "|" + Text(target));
  *count = 0;
  if (Fails("KVDL_FAKE_UNZIP_FAILS", before)) {
    Reason(reason, "fake unzip failure " + std::to_string(before + 1));
    return false;
  }
  Reason(reason, "");
  return true;
}
#endif
