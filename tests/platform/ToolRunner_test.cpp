/*
 * Runs real commands through RunTool, which starts a tool and waits for it, and through
 * RunningTool, where starting and waiting are separate steps and the wait can be bounded. Both
 * report one number: the tool's own exit code, 128 plus the signal that ended it, or
 * kToolNotStarted.
 */
#include "platform/ToolRunner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(RunTool, ReportsExitCodeSignalAndStartFailure) {
  // On Linux SIGTERM is 15, so the third row expects 143, and SIGKILL is 9, so the fourth expects
  // 137.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* what;
  } cases[] = {
      {{"sh", "-c", "exit 0"}, 0, "success"},
      {{"sh", "-c", "exit 7"}, 7, "the tool's own exit code, not the wait status"},
      {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM, "ended by a signal"},
      {{"sh", "-c", "kill -KILL $$"}, 128 + SIGKILL, "killed"},
      {{"no-such-tool-anywhere-4711"}, kToolNotStarted, "not found on PATH"},
      {{"/etc/hostname"}, kToolNotStarted, "not executable"},
      {{}, kToolNotStarted, "empty argument vector"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTool(c.arguments), c.status) << c.what;
}

TEST(RunTool, PassesEachArgumentVerbatimWithoutAShell) {
  vdk_test::TempFolder folder{"toolrunner"};
  fs::path record = folder.path() / "arguments";
  // A shell would split, expand or unquote most of these; the empty one at the end would be lost
  // if empty arguments were dropped.
  std::vector<std::string> odd = {"two words", "$(touch pwned)", "-x", "*", "'quote\"", "new\nline", ""};
  // `sh -c` takes the first argument after the script as $0, here the record file, and the rest as
  // "$@". printf repeats its format for each of them, so the brackets show where every argument
  // begins and ends.
  std::vector<std::string> arguments = {"sh", "-c", "printf '<%s>' \"$@\" > \"$0\"", record.string()};
  arguments.insert(arguments.end(), odd.begin(), odd.end());

  ASSERT_EQ(RunTool(arguments), 0);

  std::string expected;
  for (const std::string& argument : odd) expected += "<" + argument + ">";
  EXPECT_EQ(vdk_test::ReadFile(record), expected);
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(RunTool, FindsABareNameOnPath) {
  vdk_test::TempFolder folder{"toolrunner"};
  fs::path tool = folder.path() / "stand-in-tool";
  vdk_test::WriteFile(tool, "#!/bin/sh\nexit 42\n");
  fs::permissions(tool, fs::perms::owner_all);
  // Copied into a string, since the pointer from getenv may not outlive the setenv below.
  std::string savedPath = getenv("PATH");
  setenv("PATH", (folder.path().string() + ":" + savedPath).c_str(), 1);

  int status = RunTool({"stand-in-tool"});

  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(status, 42);
}

TEST(RunningTool, BoundedWaitExpiresAndLeavesTheToolRunning) {
  RunningTool tool;
  ASSERT_TRUE(tool.Start({"sleep", "30"}));
  int status = -1;
  EXPECT_FALSE(tool.WaitWithin(std::chrono::milliseconds(200), &status));
  // Signal 0 delivers nothing and only tests that the process exists.
  EXPECT_EQ(kill(tool.pid(), 0), 0) << "still running after the wait expired";
  kill(tool.pid(), SIGKILL);
  EXPECT_EQ(tool.Wait(), 128 + SIGKILL);
}

TEST(RunningTool, BoundedWaitReturnsTheStatusOfAToolThatExits) {
  RunningTool tool;
  ASSERT_TRUE(tool.Start({"sh", "-c", "sleep 0.2; exit 3"}));
  int status = -1;
  EXPECT_TRUE(tool.WaitWithin(std::chrono::seconds(60), &status));
  EXPECT_EQ(status, 3);
  // The bounded wait has already collected the exit status, and it can be collected only once.
  EXPECT_EQ(tool.Wait(), kToolNotStarted) << "nothing left to wait for";
}

}  // namespace
