/*
 * Gives a Windows-style library API on top of dlopen. A library name is mapped to a ".so" file
 * name, looked for in a chosen list of folders with a case-insensitive fallback, and opened with
 * dlopen. Every failure path stores a message in the per-thread lastLibraryError, and the calls
 * that return an error result set the Windows-style last-error code. GetProcAddress, FreeLibrary
 * and GetModuleFileName wrap dlsym, dlclose and dlinfo on the same handles.
 */
#include "platform/rtl/Library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"

namespace vcl {
namespace {

// thread_local gives each thread its own text. It is written only on failure and never cleared, so
// it describes the latest failure, not the latest call.
thread_local std::string lastLibraryError;

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Example: "/a/b.so" gives "/a", "/b.so" gives "/", and "b.so" gives "".
std::string ParentFolder(const std::string& sysPath) {
  size_t slash = sysPath.rfind('/');
  if (slash == std::string::npos) return "";
  return sysPath.substr(0, slash == 0 ? 1 : slash);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file `name` in `folder`: the exact name first, otherwise the first entry whose name
// matches ignoring case. "" when there is none.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  // The root folder is joined without a doubled slash.
  std::string exact = folder == "/" ? "/" + name : folder + "/" + name;
  if (IsRegularFile(exact)) return exact;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return "";
  std::string found;
  // The fallback takes the first regular file that matches in readdir order, and that order is not
  // sorted.
  while (struct dirent* entry = ::readdir(dir)) {
    if (!SameAscii(entry->d_name, name)) continue;
    std::string candidate =
        folder == "/" ? "/" + std::string(entry->d_name) : folder + "/" + entry->d_name;
    if (IsRegularFile(candidate)) {
      found = candidate;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

HMODULE Open(const std::string& sysPath) {
  ::dlerror();
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at a later
  // call. RTLD_LOCAL keeps this library's symbols out of the lookup for libraries loaded later.
  void* handle = ::dlopen(sysPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = ::dlerror();
    lastLibraryError = text ? text : "cannot load " + sysPath;
  }
  return handle;
}

HMODULE NotFound(std::string text) {
  // An empty text keeps the message that Open has already stored.
  if (!text.empty()) lastLibraryError = std::move(text);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

}  // namespace

std::string LibraryFileName(std::string_view name) {
  std::string out(name);
  // Example: "Foo.DLL" becomes "Foo.so" and "foo" becomes "foo.so"; "foo.txt" is left unchanged.
  if (out.size() >= 4 && SameAscii(std::string_view(out).substr(out.size() - 4), ".dll")) {
    out.replace(out.size() - 4, 4, ".so");
  } else if (ExtractFileExt(out).empty()) {
    out += ".so";
  }
  return out;
}

// noinline keeps the return address in LoadLibrary's caller. If the function were inlined, the
// address would belong to the caller's caller, and the search would start in the wrong module's
// folder.
__attribute__((noinline)) HMODULE LoadLibrary(std::string_view name) {
  return LoadLibraryFrom(name, __builtin_return_address(0));
}

HMODULE LoadLibraryFrom(std::string_view name, const void* callerAddress) {
  if (name.empty()) return NotFound("empty library name");
  std::string sysName = SysPath(LibraryFileName(name));

  // A name with a folder is looked for in that folder only.
  size_t slash = sysName.rfind('/');
  if (slash != std::string::npos) {
    // Example: "/x.so" searches folder "/" for "x.so".
    std::string folder = slash == 0 ? "/" : sysName.substr(0, slash);
    std::string path = FindInFolder(folder, sysName.substr(slash + 1));
    // A path that names a folder never falls back to the search folders.
    if (path.empty()) return NotFound(sysName + ": cannot open shared object file: No such file");
    HMODULE module = Open(path);
    return module ? module : NotFound("");
  }

  std::vector<std::string> folders;
  for (const std::string& file :
       {SysPath(GetModuleFileNameOf(callerAddress)), SysPath(GetHostProgramPath())}) {
    // A module with no known file adds no folder. The duplicate check stops the caller's folder
    // and the host's folder from being scanned twice when they are the same.
    std::string folder = file.empty() ? "" : ParentFolder(file);
    if (folder.empty()) continue;
    bool seen = false;
    for (const auto& f : folders) seen = seen || f == folder;
    if (!seen) folders.push_back(folder);
  }
  // Then the folders of STEWARD_LIBRARY_PATH (":"-separated), read at each call.
  if (const char* extra = std::getenv("STEWARD_LIBRARY_PATH"); extra && *extra) {
    std::string_view list(extra);
    while (!list.empty()) {
      size_t colon = list.find(':');
      std::string folder(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (folder.empty()) continue;
      bool seen = false;
      for (const auto& f : folders) seen = seen || f == folder;
      if (!seen) folders.push_back(folder);
    }
  }
  // The first folder that holds the file decides the result. If dlopen fails there, the later
  // folders and the system path are not tried.
  for (const auto& folder : folders) {
    std::string path = FindInFolder(folder, sysName);
    if (path.empty()) continue;
    HMODULE module = Open(path);
    return module ? module : NotFound("");
  }
  // Finally the system's library path.
  HMODULE module = Open(sysName);
  return module ? module : NotFound("");
}

void* GetProcAddress(HMODULE module, std::string_view name) {
  if (!module) {
    lastLibraryError = "invalid module handle";
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ::dlerror();
  // The name is copied into a std::string so dlsym gets a NUL-terminated string.
  void* address = ::dlsym(module, std::string(name).c_str());
  if (!address) {
    const char* text = ::dlerror();
    lastLibraryError = text ? text : "undefined symbol: " + std::string(name);
    SetLastError(ERROR_PROC_NOT_FOUND);
  }
  return address;
}

bool FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // dlclose returns nonzero on failure and reports the reason through dlerror.
  if (::dlclose(module) != 0) {
    const char* text = ::dlerror();
    lastLibraryError = text ? text : "cannot unload library";
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

AnsiString GetModuleFileName(HMODULE module) {
  // A null handle stands for the host program itself.
  if (!module) return GetHostProgramPath();
  struct link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return "";
  // The main program's link-map entry has an empty name, so the host path is returned for it.
  if (!map->l_name || !*map->l_name) return GetHostProgramPath();
  char resolved[PATH_MAX];
  // realpath resolves links to an absolute path; when it fails, the name the loader recorded is
  // used as it is.
  return FromSysPath(::realpath(map->l_name, resolved) ? resolved : map->l_name);
}

AnsiString LastLibraryError() {
  return lastLibraryError;
}

}  // namespace vcl
