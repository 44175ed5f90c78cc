// Zip archives made by the tests with libzip: files, folders and symbolic links under any
// entry name, unsafe ones included.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveEntry {
  enum Kind { kFile, kFolder, kLink };
  std::string name;
  std::string content;  // a file's bytes, or a link's target
  Kind kind = kFile;
  unsigned mode = 0644;  // Unix mode bits of a file
  long long mtime = -1;  // modification time (seconds since 1970) kept in the entry, if any
};

// Writes an archive holding `entries`, in order, to `path`.
inline void WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot create archive " + path);
  for (const ArchiveEntry& e : entries) {
    zip_int64_t index = -1;
    if (e.kind == ArchiveEntry::kFolder) {
      index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The entry's bytes live in `entries` until zip_close below.
      zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
      index = source ? zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
      if (index < 0 && source) zip_source_free(source);
    }
    if (index < 0) {
      const std::string why = zip_strerror(zip);
      zip_discard(zip);
      throw std::runtime_error("cannot add " + e.name + ": " + why);
    }
    const unsigned mode = e.kind == ArchiveEntry::kLink     ? (S_IFLNK | 0777)
                          : e.kind == ArchiveEntry::kFolder ? (S_IFDIR | 0755)
                                                            : (S_IFREG | e.mode);
    const auto at = static_cast<zip_uint64_t>(index);
    zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(mode) << 16);
    if (e.mtime >= 0) {
      // The entry's own time (two-second steps) and the exact extended timestamp ("UT").
      zip_file_set_mtime(zip, at, static_cast<time_t>(e.mtime), 0);
      const auto t = static_cast<zip_uint32_t>(e.mtime);
      const zip_uint8_t field[5] = {
          1, static_cast<zip_uint8_t>(t), static_cast<zip_uint8_t>(t >> 8),
          static_cast<zip_uint8_t>(t >> 16), static_cast<zip_uint8_t>(t >> 24)};
      zip_file_extra_field_set(zip, at, 0x5455, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                               ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    }
  }
  if (zip_close(zip) != 0) {
    const std::string why = zip_strerror(zip);
    zip_discard(zip);
    throw std::runtime_error("cannot write archive " + path + ": " + why);
  }
}

}  // namespace testsupport
