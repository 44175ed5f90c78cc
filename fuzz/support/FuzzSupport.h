// Helpers shared by the fuzz targets: a temporary installation folder for the process, file
// writing and a check that stops the run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fuzzsupport {

// The process's installation folder; empty until MakeRoot.
inline std::filesystem::path& Root() {
  static std::filesystem::path root;
  return root;
}

// Creates a folder of its own below the temporary folder, named after `name` and the process,
// removed when the process ends.
inline void MakeRoot(const std::string& name) {
  Root() = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Root());
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Root(), ec);
  });
}

// A broken invariant is a finding: abort so the fuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace fuzzsupport
