// Comparing a local file with the published version: "CompareFileToDown",
// "CompareFileToDownEx", "NeedDownLoad" and "GetFileList".
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "suite/libs/kvdownload/KVDownLoad.h"
#include "suite/libs/kvdownload/KvdlCommon.h"

namespace kvdl {
namespace {

// Compared field by field, so a published stamp equals a file's stamp only when all six values
// match, down to the second.
struct Stamp {
  int year, month, day, hour, minute, second;
  bool operator==(const Stamp&) const = default;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Reads exactly `digits` digits at `pos`.
bool Number(std::string_view s, std::size_t& pos, int digits, int& value) {
  value = 0;
  for (int i = 0; i < digits; ++i, ++pos) {
    if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos]))) return false;
    value = value * 10 + (s[pos] - '0');
  }
  return true;
}

bool Separator(std::string_view s, std::size_t& pos, std::string_view allowed) {
  if (pos >= s.size() || allowed.find(s[pos]) == std::string_view::npos) return false;
  ++pos;
  return true;
}

// "YYYY/MM/DD hh:nn:ss" ("-" or "." for "/"); nothing when the text is not a stamp.
std::optional<Stamp> ParseStamp(std::string_view text) {
  text = Trim(text);
  Stamp st{};
  std::size_t pos = 0;
  // Each part needs exactly its number of digits and one separator. "2024-03-05 14:07:09" and even
  // "2024/03-05 14:07:09" are stamps; "2024/3/5 14:07:09" and two blanks before the hour are not.
  if (!Number(text, pos, 4, st.year) || !Separator(text, pos, "/-.") ||
      !Number(text, pos, 2, st.month) || !Separator(text, pos, "/-.") ||
      !Number(text, pos, 2, st.day) || !Separator(text, pos, " ") ||
      !Number(text, pos, 2, st.hour) || !Separator(text, pos, ":") ||
      !Number(text, pos, 2, st.minute) || !Separator(text, pos, ":") ||
      !Number(text, pos, 2, st.second) || pos != text.size())
    return std::nullopt;
  // Ranges are checked per field only: day 31 passes in any month, and a second of 60 makes the
  // text no stamp.
  if (st.month < 1 || st.month > 12 || st.day < 1 || st.day > 31 || st.hour > 23 ||
      st.minute > 59 || st.second > 59)
    return std::nullopt;
  return st;
}

// The file's modification stamp in local time; nothing when it is not a regular file.
std::optional<Stamp> FileStamp(const std::string& path) {
  struct stat info;
  // stat follows symbolic links. A folder or device at the path counts as no file, so MustReplace
  // reports it as missing.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::tm local{};
  // Converted with this machine's time zone. st_mtime holds whole seconds, so fractions are
  // dropped, as the stamp format requires.
  if (!::localtime_r(&info.st_mtime, &local)) return std::nullopt;
  return Stamp{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
               local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string Format(const Stamp& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", st.year, st.month, st.day,
                st.hour, st.minute, st.second);
  return text;
}

// The local file is checked first, so a missing file is fetched even when no stamp is published.
// Any difference, newer or older, means replace: local 2024/03/05 14:07:09 against "2024-03-05
// 14:07:10" gives true, and against "2024-03-05 14:07:09" gives false with "current".
bool MustReplace(const char* stamp, const char* localPath, std::string& why) {
  const std::string path = SlashPath(Text(localPath));
  const std::optional<Stamp> local = path.empty() ? std::nullopt : FileStamp(path);
  if (!local) {
    why = "missing";
    return true;
  }
  const std::optional<Stamp> published = ParseStamp(Text(stamp));
  if (!published) {
    why = "no published stamp";
    return false;
  }
  if (*published == *local) {
    why = "current";
    return false;
  }
  why = "stamp differs (local " + Format(*local) + ", published " + Format(*published) + ")";
  return true;
}

// The value of a description in either form: "<Name>" ... "</Name>" when "<Name>" occurs,
// else "Name = '" ... "'"; a missing closing marker gives "".
std::string DescriptionValue(std::string_view text, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  // The element form wins whenever "<Modify>" occurs. The assignment form needs exactly "Modify =
  // '": "Modify = '2024/03/05 14:07:09'" yields the text between the quotes. Only the first
  // occurrence counts.
  std::size_t start = text.find(open);
  std::string_view end = close;
  if (start != std::string_view::npos) {
    start += open.size();
  } else {
    const std::string assign = std::string(name) + " = '";
    start = text.find(assign);
    if (start == std::string_view::npos) return "";
    start += assign.size();
    end = "'";
  }
  const std::size_t stop = text.find(end, start);
  // The "" returned here is rejected by ParseStamp, so an existing file is kept.
  if (stop == std::string_view::npos) return "";
  return std::string(text.substr(start, stop - start));
}

}  // namespace
}  // namespace kvdl

KVDL_EXPORT bool CompareFileToDown(const char* stamp, const char* localPath) {
  std::string why;
  return kvdl::MustReplace(stamp, localPath, why);
}

KVDL_EXPORT bool CompareFileToDownEx(const char* stamp, const char* localPath, char* reason) {
  std::string why;
  const bool replace = kvdl::MustReplace(stamp, localPath, why);
  kvdl::SetReason(reason, why);
  return replace;
}

KVDL_EXPORT bool NeedDownLoad(const char* description, const char* localPath) {
  const std::string stamp = kvdl::DescriptionValue(kvdl::Text(description), "Modify");
  std::string why;
  return kvdl::MustReplace(stamp.c_str(), localPath, why);
}

KVDL_EXPORT bool GetFileList(const char* filePath, char* buffer, int32_t bufferSize) {
  // Nothing is written when there is no room even for the terminator.
  if (!buffer || bufferSize <= 0) return false;
  // Cleared first, so every later failure leaves "".
  buffer[0] = '\0';
  const std::string path = kvdl::SlashPath(kvdl::Text(filePath));
  const std::optional<kvdl::Stamp> stamp = path.empty() ? std::nullopt : kvdl::FileStamp(path);
  if (!stamp) return false;
  // The path is the given one with "\" turned to "/"; it is neither resolved nor made absolute.
  const std::string text = "<Modify>" + kvdl::Format(*stamp) + "</Modify><Path>" + path + "</Path>";
  // One byte must remain for the terminator: a 60-byte description needs a bufferSize of at least
  // 61.
  if (text.size() >= static_cast<std::size_t>(bufferSize)) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  return true;
}
