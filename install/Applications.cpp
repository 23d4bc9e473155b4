/*
 * Finds an application suite's bundles in a folder and its processes in the process table, and
 * kills the latter. Names from GetApplications can go to KillApplications, which hands them on in
 * list order, so bundles placed last are dealt with last. The running check and the kill share one
 * process test, and each reads the table afresh; nothing is kept between calls.
 */
#include "install/Applications.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/Deadline.h"
#include "platform/DirectoryListing.h"
#include "platform/ProcessTable.h"
#include "platform/PropertyList.h"

namespace {

constexpr char kBundleNameFragment[] = ".App";
constexpr char kSystemComponentBundle[] = "vedarudo.app";
constexpr char kSuiteIdentifierFragment[] = "com.kavro";

// The per-process test: the name test on the executable path first (cheap),
// then the bundle identifier.
bool IsSuiteApplication(pid_t pid, const char* name) {
  std::string executable;
  if (!ReadProcessExecutablePath(pid, &executable)) return false;
  // The whole path is searched, folders included. An empty name is found in every path, which
  // leaves the decision to the identifier test alone.
  if (!ContainsIgnoringCase(executable.c_str(), name)) return false;
  std::string identifier;
  if (!ReadBundleIdentifierOfExecutable(executable, &identifier)) return false;
  return ContainsIgnoringCase(identifier.c_str(), kSuiteIdentifierFragment);
}

}  // namespace

bool ContainsIgnoringCase(const char* text, const char* fragment) {
  return strcasestr(text, fragment) != nullptr;
}

void GetApplications(const char* folder, std::vector<std::string>* list) {
  list->clear();
  ScopedDirectory directory = ListDirectory(folder);
  if (!directory) return;
  while (dirent* entry = readdir(directory.get())) {
    if (!IsRealFolderEntry(directory.get(), *entry) || !ContainsIgnoringCase(entry->d_name, kBundleNameFragment)) {
      continue;
    }
    if (ContainsIgnoringCase(entry->d_name, kSystemComponentBundle)) {
      // Both branches copy the name into a string, because the next readdir may overwrite the
      // entry.
      list->push_back(entry->d_name);
    } else {
      list->insert(list->begin(), entry->d_name);
    }
  }
}

bool IsApplicationRunning(const char* name) {
  std::vector<pid_t> processes;
  // False therefore also covers a table that could not be read, not just an absent application.
  if (!ReadProcessTable(&processes)) return false;
  for (pid_t pid : processes) {
    if (IsSuiteApplication(pid, name)) return true;
  }
  return false;
}

int KillApplicationRunning(const char* name) {
  std::vector<pid_t> processes;
  if (!ReadProcessTable(&processes)) return 0;
  // No early exit: one application may have several matching processes.
  for (pid_t pid : processes) {
    if (!IsSuiteApplication(pid, name)) continue;
    std::printf("kill -9 %d\n", static_cast<int>(pid));
    std::fflush(stdout);  // keep the line ahead of any output of tools run later
    kill(pid, SIGKILL);
  }
  return 0;
}

void KillApplications(const std::vector<std::string>& list) {
  for (const std::string& name : list) {
    std::printf("Killing %s\n", name.c_str());
    std::fflush(stdout);
    KillApplicationRunning(name.c_str());
  }
}

void _Sleep(uint32_t milliseconds) {
  SleepUntil(Deadline::After(std::chrono::milliseconds(milliseconds)));
}
