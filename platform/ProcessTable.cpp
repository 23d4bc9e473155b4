#include "platform/ProcessTable.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/DirectoryListing.h"

namespace {

// Parses a /proc entry name: only all-digit names are processes.
bool ParseProcessId(const char* name, pid_t* pid) {
  if (*name < '1' || *name > '9') return false;
  char* end = nullptr;
  long value = std::strtol(name, &end, 10);
  if (*end != '\0' || value <= 0 || value > INT_MAX) return false;
  *pid = static_cast<pid_t>(value);
  return true;
}

}  // namespace

bool ReadProcessTable(std::vector<pid_t>* pids) {
  pids->clear();
  ScopedDirectory proc = ListDirectory("/proc");
  if (!proc) return false;
  while (dirent* entry = readdir(proc.get())) {
    pid_t pid = 0;
    if (ParseProcessId(entry->d_name, &pid)) pids->push_back(pid);
  }
  return true;
}

bool ReadProcessExecutablePath(pid_t pid, std::string* path) {
  path->clear();
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char target[PATH_MAX];
  ssize_t length = readlink(link.c_str(), target, sizeof target);
  // A full buffer may mean a cut path: treat it as unreadable, never as a prefix.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return false;
  path->assign(target, static_cast<size_t>(length));
  return true;
}
