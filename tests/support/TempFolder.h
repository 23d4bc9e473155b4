// A temporary folder for tests that work on real files, and whole-file
// reads and writes to fill and inspect it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace vdk_test {

// A fresh folder under the system's temporary folder, named after `prefix`,
// removed with everything in it when the object goes (links are removed, not
// followed). ok() is false when it could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "vdk-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    // A test that failed half-way may leave anything behind: never throw here.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The file's bytes, as they are on disk; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content with `contents`, byte for byte, making its
// folders first.
inline void WriteFile(const std::filesystem::path& path, const std::string& contents) {
  std::error_code ignored;  // a missing folder shows as the file missing
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

}  // namespace vdk_test
