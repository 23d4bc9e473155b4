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
  EXPECT_NE(std::find(pids.begin(), pids.end(), sleeper.pid()), pids.end());

  std::string path;
  ASSERT_TRUE(ReadProcessExecutablePath(sleeper.pid(), &path));
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "sleep") << "the executable, whatever argv[0] says";
  kill(sleeper.pid(), SIGKILL);
  sleeper.Wait();
  EXPECT_FALSE(ReadProcessExecutablePath(sleeper.pid(), &path)) << "an ended process";
  EXPECT_TRUE(path.empty());
}

}  // namespace
