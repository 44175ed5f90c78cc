// Helpers shared by the entry points of the KVDownLoad library: the reason buffer, paths as
// callers give them, and files written under a temporary name and renamed into place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#define KVDL_EXPORT extern "C" __attribute__((visibility("default")))

namespace kvdl {

// Copies `text` into the caller's reason buffer (KVDL_REASON_SIZE bytes), cut at 255 bytes
// and zero-terminated. A null buffer is left alone.
void SetReason(char* buffer, std::string_view text);
// `text` as a string; "" for a null pointer.
std::string Text(const char* text);

// "\" read as "/".
std::string SlashPath(std::string_view path);
// The path if it exists; else the path whose components match the given ones ignoring case
// (the first match in each folder), when there is one; else the path unchanged.
std::string ResolveIgnoringCase(const std::string& path);

// A file written under a temporary name in the folder of its final name; Commit renames it
// over the final name. A writer that is not committed removes its temporary file.
class TempFile {
 public:
  explicit TempFile(const std::string& finalPath, unsigned mode = 0644);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // False (with `error` set) when the temporary file could not be made.
  bool Ok() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  // Appends bytes; false (with Error) when writing failed.
  bool Write(const void* data, std::size_t size);
  std::int64_t Written() const { return written_; }
  // Sets the file's modification time (seconds since 1970).
  void SetTime(long long when);
  // Flushes, closes and renames the file into place; false (with Error) on failure.
  bool Commit();

 private:
  void Discard();

  std::string final_;
  std::string temp_;
  std::string error_;
  int fd_ = -1;
  std::int64_t written_ = 0;
  bool committed_ = false;
};

// The text of an errno value.
std::string ErrnoText(int error);

}  // namespace kvdl
