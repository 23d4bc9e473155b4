// Real temporary trees for the merge tests: building them, and reading back
// exactly what is on disk (without following links).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace merge_test {

namespace fs = std::filesystem;

// One object as found on disk. Links keep their target text, files their
// bytes; modes are the permission bits (not kept for links).
struct Node {
  char kind = '?';  // 'f' file, 'd' folder, 'l' link, 'p' FIFO
  std::string data;
  mode_t mode = 0;

  bool operator==(const Node&) const = default;
};

using Tree = std::map<std::string, Node>;  // relative path -> object

using vdk_test::ReadFile;

// Writes the file, making its folders, and gives it `mode`.
inline void WriteBytes(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
  vdk_test::WriteFile(path, bytes);
  ::chmod(path.c_str(), mode);
}

inline void MakeLink(const std::string& target, const fs::path& at) {
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
}

// Reads the tree below `root` without following a single link.
inline Tree ReadTree(const fs::path& root) {
  Tree tree;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(root, error))) return tree;
  for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    Node node;
    node.mode = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
      node.kind = 'l';
      node.data = fs::read_symlink(path).string();
      node.mode = 0;
    } else if (S_ISDIR(status.st_mode)) {
      node.kind = 'd';
    } else if (S_ISFIFO(status.st_mode)) {
      node.kind = 'p';
    } else {
      node.kind = 'f';
      node.data = ReadFile(path);
    }
    tree[path.lexically_relative(root).string()] = node;  // never resolves links
  }
  return tree;
}

inline std::string Describe(const Tree& tree) {
  std::ostringstream text;
  for (const auto& [path, node] : tree) {
    text << node.kind << " " << std::oct << node.mode << std::dec << " " << path;
    if (node.kind == 'l') text << " -> " << node.data;
    if (node.kind == 'f') text << " (" << node.data.size() << " bytes)";
    text << "\n";
  }
  return text.str();
}

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end (immutable flags are lifted first).
class ScratchFolder {
 public:
  ScratchFolder() = default;
  // Runs before the folder's own removal, which a locked folder would stop.
  ~ScratchFolder() {
    for (const fs::path& locked : locked_) Unlock(locked);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return folder_.path(); }
  fs::path operator/(const std::string& name) const { return folder_ / name; }

  // Makes `folder` immutable (what `chattr +i` does); false when the file
  // system or the user's rights do not allow it.
  bool Lock(const fs::path& folder) {
    if (!SetImmutable(folder, true)) return false;
    locked_.push_back(folder);
    return true;
  }

 private:
  static bool SetImmutable(const fs::path& folder, bool immutable) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(descriptor);
    return done;
  }
  static void Unlock(const fs::path& folder) { SetImmutable(folder, false); }

  vdk_test::TempFolder folder_{"merge-test"};
  std::vector<fs::path> locked_;
};

}  // namespace merge_test
