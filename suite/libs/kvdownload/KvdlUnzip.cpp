// Unpacking a fetched archive: "UnZipFilesOrDir", "UnZipFilesList" and the refused
// "UnZipFilesXML". Every entry is checked before anything is written, so an archive that would
// write outside its target folder writes nothing at all.
#include <sys/stat.h>
#include <sys/time.h>
#include <zip.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "suite/libs/kvdownload/KVDownLoad.h"
#include "suite/libs/kvdownload/KvdlCommon.h"

namespace kvdl {
namespace {

struct Entry {
  zip_uint64_t index;
  std::string name;                // as the archive has it
  std::vector<std::string> parts;  // the relative path below the target
  bool folder;
  unsigned mode;
};

// Closes the archive on every path out.
struct Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

bool IsAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // A drive letter: "C:" followed by anything.
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Splits the entry name into the components of its place below the target, resolving "." and
// "..". False with `why` when it is absolute or climbs out of the target.
bool PlaceOf(const std::string& name, std::vector<std::string>& parts, std::string& why) {
  if (IsAbsolute(name)) {
    why = "refused entry with an absolute path: " + name;
    return false;
  }
  const std::string path = SlashPath(name);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) {
        why = "refused entry outside the target folder: " + name;
        return false;
      }
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  return true;
}

bool IsSymlink(zip_t* zip, zip_uint64_t index, unsigned& mode) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  mode = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  mode = attributes >> 16;
  return (mode & S_IFMT) == S_IFLNK;
}

std::string Join(const std::string& target, const std::vector<std::string>& parts,
                 std::size_t count) {
  std::string path = target;
  for (std::size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path;
}

// What is at `path` on disk: nothing, a real folder, a symbolic link or something else.
enum class OnDisk { kNothing, kFolder, kLink, kOther };
OnDisk Probe(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return OnDisk::kNothing;
  if (S_ISLNK(info.st_mode)) return OnDisk::kLink;
  if (S_ISDIR(info.st_mode)) return OnDisk::kFolder;
  return OnDisk::kOther;
}

// The place of an entry must not lead through a link or a file already in the target, and a
// file must not land on a folder.
bool CheckOnDisk(const std::string& target, const Entry& e, std::string& why) {
  for (std::size_t i = 1; i <= e.parts.size(); ++i) {
    const bool last = i == e.parts.size();
    const OnDisk what = Probe(Join(target, e.parts, i));
    if (what == OnDisk::kLink && !(last && !e.folder)) {
      why = "refused entry through a symbolic link in the target folder: " + e.name;
      return false;
    }
    if (what == OnDisk::kOther && (!last || e.folder)) {
      why = "refused entry below a file of the target folder: " + e.name;
      return false;
    }
    if (what == OnDisk::kFolder && last && !e.folder) {
      why = "refused entry in place of a folder of the target folder: " + e.name;
      return false;
    }
  }
  return true;
}

bool MakeFolders(const std::string& target, const std::vector<std::string>& parts,
                 std::size_t count, std::string& why) {
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string path = Join(target, parts, i);
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      why = "cannot create folder " + path + ": " + ErrnoText(errno);
      return false;
    }
    if (Probe(path) != OnDisk::kFolder) {
      why = "cannot create folder " + path;
      return false;
    }
  }
  return true;
}

// The modification time of an entry: the extended-timestamp field ("UT", exact seconds) when
// the archive has one, else the entry's own time (two-second steps); -1 when unknown.
time_t EntryTime(zip_t* zip, zip_uint64_t index) {
  constexpr zip_uint16_t kExtendedTimestamp = 0x5455;
  for (zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
    zip_uint16_t length = 0;
    const zip_uint8_t* data =
        zip_file_extra_field_get_by_id(zip, index, kExtendedTimestamp, 0, &length, where);
    // Flags byte, bit 0: the modification time follows as 32-bit little-endian seconds.
    if (data && length >= 5 && (data[0] & 1))
      return static_cast<time_t>(static_cast<std::int32_t>(
          data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<zip_uint32_t>(data[4]) << 24)));
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) return st.mtime;
  return -1;
}

bool Extract(zip_t* zip, const std::string& target, const Entry& e, std::int64_t& total,
             std::string& why) {
  if (!MakeFolders(target, e.parts, e.parts.size() - 1, why)) return false;
  zip_file_t* file = zip_fopen_index(zip, e.index, 0);
  if (!file) {
    why = "cannot read entry " + e.name + ": " + zip_strerror(zip);
    return false;
  }
  TempFile out(Join(target, e.parts, e.parts.size()), e.mode);
  if (!out.Ok()) {
    zip_fclose(file);
    why = out.Error();
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      why = "cannot read entry " + e.name + ": " + zip_file_strerror(file);
      zip_fclose(file);
      return false;
    }
    total += n;
    if (total > KVDL_MAX_FILE_SIZE) {
      why = "archive unpacks to more than the size limit";
      zip_fclose(file);
      return false;
    }
    if (!out.Write(buffer, static_cast<std::size_t>(n))) {
      why = out.Error();
      zip_fclose(file);
      return false;
    }
  }
  zip_fclose(file);
  // The file keeps the entry's time, so it compares as current with the published stamp.
  if (const time_t when = EntryTime(zip, e.index); when != -1) out.SetTime(when);
  if (!out.Commit()) {
    why = out.Error();
    return false;
  }
  return true;
}

std::set<std::string> SplitNames(const std::string& names) {
  std::set<std::string> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    if (end > start) out.insert(names.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Unpacks the entries of `zipPath` (all of them, or those named in `only`) into `targetDir`.
bool Unzip(const char* zipPath, const char* targetDir, const std::set<std::string>* only,
           std::string& why, int32_t& count) {
  count = 0;
  const std::string zipName = SlashPath(Text(zipPath));
  std::string target = SlashPath(Text(targetDir));
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (zipName.empty() || target.empty()) {
    why = "no archive or no target folder";
    return false;
  }
  Archive archive;
  int error = 0;
  archive.zip = zip_open(zipName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive.zip) {
    zip_error_t z;
    zip_error_init_with_code(&z, error);
    why = "cannot open archive " + zipName + ": " + zip_error_strerror(&z);
    zip_error_fini(&z);
    return false;
  }
  const zip_int64_t n = zip_get_num_entries(archive.zip, 0);
  std::vector<Entry> entries;
  std::set<std::string> found;
  for (zip_int64_t i = 0; i < n; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.zip, index, ZIP_FL_ENC_GUESS);
    if (!raw) {
      why = "cannot read entry names of " + zipName;
      return false;
    }
    Entry e{index, raw, {}, false, 0};
    if (only && !only->count(e.name)) continue;
    found.insert(e.name);
    e.folder = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    unsigned mode = 0;
    if (IsSymlink(archive.zip, index, mode)) {
      why = "refused symbolic link entry: " + e.name;
      return false;
    }
    e.mode = mode & S_IFMT ? ((mode & 0755) | 0600) : 0644;
    if (!PlaceOf(e.name, e.parts, why)) return false;
    if (e.parts.empty()) {
      if (e.folder) continue;  // the target folder itself
      why = "refused entry without a file name: " + e.name;
      return false;
    }
    entries.push_back(std::move(e));
  }
  if (only) {
    for (const std::string& name : *only)
      if (!found.count(name)) {
        why = "archive has no entry " + name;
        return false;
      }
  }
  if (Probe(target) == OnDisk::kNothing && ::mkdir(target.c_str(), 0755) != 0 && errno != EEXIST) {
    why = "cannot create folder " + target + ": " + ErrnoText(errno);
    return false;
  }
  if (Probe(target) != OnDisk::kFolder && Probe(target) != OnDisk::kLink) {
    why = target + " is not a folder";
    return false;
  }
  for (const Entry& e : entries)
    if (!CheckOnDisk(target, e, why)) return false;

  std::int64_t total = 0;
  for (const Entry& e : entries) {
    if (e.folder) {
      if (!MakeFolders(target, e.parts, e.parts.size(), why)) return false;
      continue;
    }
    if (!Extract(archive.zip, target, e, total, why)) return false;
    ++count;
  }
  return true;
}

bool Report(bool ok, const std::string& why, char* reason, int32_t* count, int32_t written) {
  SetReason(reason, ok ? std::string() : why);
  if (count) *count = written;
  return ok;
}

}  // namespace
}  // namespace kvdl

KVDL_EXPORT bool UnZipFilesOrDir(const char* zipPath, const char* targetDir, char* reason,
                                 int32_t* count) {
  std::string why;
  int32_t written = 0;
  const bool ok = kvdl::Unzip(zipPath, targetDir, nullptr, why, written);
  return kvdl::Report(ok, why, reason, count, written);
}

KVDL_EXPORT bool UnZipFilesList(const char* zipPath, const char* targetDir, const char* names,
                                char* reason, int32_t* count) {
  const std::set<std::string> only = kvdl::SplitNames(kvdl::Text(names));
  std::string why;
  int32_t written = 0;
  const bool ok = only.empty() ? (why = "no entry names given", false)
                               : kvdl::Unzip(zipPath, targetDir, &only, why, written);
  return kvdl::Report(ok, why, reason, count, written);
}

KVDL_EXPORT bool UnZipFilesXML(const char* zipPath, const char* targetDir, const char* xml,
                               char* reason, int32_t* count) {
  return kvdl::Report(false, "UnZipFilesXML is not supported; use UnZipFilesList", reason, count,
                      0);
}
