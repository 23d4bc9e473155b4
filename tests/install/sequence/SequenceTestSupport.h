// Shared pieces of the census and sequence tests: temporary trees, bundles
// holding the probe application, and processes started and reaped by the
// test. The census sees every process it can: the build keeps these tests
// apart from every other test's processes (cmake/VdkTesting.cmake).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ToolRunner.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace sequence_test {

namespace fs = std::filesystem;

using vdk_test::ReadFile;
using vdk_test::WriteFile;

inline fs::perms ModeOf(const fs::path& path) { return fs::symlink_status(path).permissions(); }

// A fresh temporary folder for one test, and the part of its name that is
// unique to it.
struct TemporaryTree {
  static constexpr char kPrefix[] = "installhelper-test";
  vdk_test::TempFolder folder{kPrefix};
  fs::path path = folder.path();
  // Keeps bundle names apart between tests (the name is kPrefix-XXXXXX).
  std::string token = folder.ok() ? path.filename().string().substr(sizeof kPrefix) : "";
};

inline std::string InfoPlist(const std::string& identifier) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleName</key>\n  <string>probe</string>\n"
         "  <key>CFBundleIdentifier</key>\n  <string>" + identifier + "</string>\n"
         "</dict>\n</plist>\n";
}

// Makes FOLDER/NAME.app with the probe application as its executable
// Contents/MacOS/NAME and, unless `identifier` is empty, an Info.plist.
// Returns the executable's path.
inline fs::path MakeBundle(const fs::path& folder, const std::string& name, const std::string& identifier) {
  fs::path bundle = folder / (name + ".app");
  fs::path executable = bundle / "Contents" / "MacOS" / name;
  fs::create_directories(executable.parent_path());
  fs::copy_file(PROBE_APP_PATH, executable);
  if (!identifier.empty()) WriteFile(bundle / "Contents" / "Info.plist", InfoPlist(identifier));
  return executable;
}

// A process started by the test; killed and reaped when it goes out of scope.
class ScopedProcess {
 public:
  explicit ScopedProcess(const std::vector<std::string>& arguments) { started_ = tool_.Start(arguments); }
  ~ScopedProcess() {
    if (tool_.pid() > 0) kill(tool_.pid(), SIGKILL);
  }
  bool started() const { return started_; }
  pid_t pid() const { return tool_.pid(); }
  // Running (not yet ended) without reaping it.
  bool IsRunning() const {
    siginfo_t info{};
    return tool_.pid() > 0 && waitid(P_PID, static_cast<id_t>(tool_.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  int Wait() { return tool_.Wait(); }

 private:
  RunningTool tool_;
  bool started_ = false;
};

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs a program to its end with its standard output and error captured in
// files under `scratch`.
inline ProgramRun RunProgram(const std::vector<std::string>& arguments, const fs::path& scratch) {
  fs::path out = scratch / "run-output";
  fs::path err = scratch / "run-errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ProgramRun run;
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    run.status = ToolStatusFromWaitStatus(waitStatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = ReadFile(out);
  run.errors = ReadFile(err);
  return run;
}

// Splits text into its lines (no line breaks kept).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace sequence_test
