/*
 * Starts a real `sleep` and checks that the process table lists both it and the test itself, that
 * its executable can be looked up while it runs, and that the lookup fails once it is gone.
 */
#include "platform/ProcessTable.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ToolRunner.h"

namespace {

TEST(ProcessTable, ListsRunningProcessesWithTheirExecutables) {
  RunningTool sleeper;
  ASSERT_TRUE(sleeper.Start({"sleep", "30"}));
  std::vector<pid_t> pids;
  ASSERT_TRUE(ReadProcessTable(&pids));
  EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
  // Kept apart: the runner forgets the ID once the process is waited for.
  const pid_t pid = sleeper.pid();
  EXPECT_NE(std::find(pids.begin(), pids.end(), pid), pids.end());

  std::string path;
  ASSERT_TRUE(ReadProcessExecutablePath(pid, &path));
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "sleep") << "the executable, whatever argv[0] says";
  kill(pid, SIGKILL);
  // Until it is waited for, the killed process keeps its ID as a zombie.
  sleeper.Wait();
  EXPECT_FALSE(ReadProcessExecutablePath(pid, &path)) << "an ended process";
  EXPECT_TRUE(path.empty());
}

}  // namespace
