// Replacing a file's contents the way careful editors save: see
// VOSIOFactory::ReplaceFileContents (runtime/VOSIO.h) for the rules of each
// case. This is the primitive behind it, working on bytes already in memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vos_local {

// The system calls whose order and failure matter to a replace, so that a
// test can watch them or make one fail (a full disk). Each behaves as the
// call it is named after.
class FileReplaceCalls {
 public:
  virtual ~FileReplaceCalls() = default;
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Sync(int fd);  // fsync
  virtual int Truncate(int fd);  // ftruncate to 0
  // renameat2 within `folder`; `flags` 0 or RENAME_NOREPLACE.
  virtual int Rename(int folder, const char* from, const char* to, unsigned flags);
};

// Gives the file at `path` (UTF-8) exactly `bytes`. False on failure, with
// errno as the failing call left it (a failed sync of the folder after the
// rename is no failure: the file's own bytes are synced by then).
bool ReplaceFileContents(const std::string& path, std::string_view bytes, FileReplaceCalls& calls);
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace vos_local
