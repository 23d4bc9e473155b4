// The census with real processes: probe applications copied into bundles,
// started, looked for and killed.
#include "install/Applications.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <set>

#include "platform/DirectoryListing.h"
#include "sequence/SequenceTestSupport.h"

namespace {

using namespace sequence_test;

// The listable entries of `folder` in the order the folder is read.
std::vector<std::string> ReadOrder(const fs::path& folder, const std::set<std::string>& listable) {
  std::vector<std::string> order;
  // If the folder cannot be opened, the failed expectation is recorded and the loop below is
  // skipped, so readdir never gets a null handle.
  const ScopedDirectory directory = ListDirectory(folder.c_str());
  EXPECT_TRUE(directory) << folder;
  while (dirent* entry = directory ? readdir(directory.get()) : nullptr) {
    // Drops "." and ".." as well as the entries planted to be ignored, leaving the names the
    // census should report.
    if (listable.count(entry->d_name)) order.push_back(entry->d_name);
  }
  return order;
}

TEST(GetApplications, ListsBundleFoldersOthersReversedThenTheComponent) {
  TemporaryTree tree;
  fs::path product = tree.path / "product";
  struct Entry {
    const char* name;
    bool folder;
    bool listed;
    const char* why;
  } entries[] = {
      {"B.app", true, true, "a bundle folder"},
      {"vedarudo.app", true, true, "the system component, listed last"},
      {"A.app", true, true, "another bundle folder"},
      {"MIXED.APP", true, true, "the suffix in any letter case"},
      {"Tools.app.disabled", true, true, "\".app\" in the middle still counts"},
      {"Old-VEDARUDO.APP-1", true, true, "contains the component's bundle name: listed last"},
      {"plain", true, false, "a folder without \".app\""},
      {"Notes.app", false, false, "a file, not a folder"},
  };
  // The expected order cannot be written as a literal because readdir promises none, so this set
  // says only which names belong and ReadOrder supplies their sequence.
  std::set<std::string> listable;
  for (const Entry& entry : entries) {
    if (entry.folder) {
      fs::create_directories(product / entry.name);
    } else {
      WriteFile(product / entry.name, "text");
    }
    if (entry.listed) listable.insert(entry.name);
  }
  // The link's target is itself a listed bundle folder, so a check that followed links would add
  // Link.app and break the comparison.
  fs::create_directory_symlink(product / "A.app", product / "Link.app");  // a link is not a folder

  std::vector<std::string> list;
  GetApplications(product.c_str(), &list);

  std::vector<std::string> others;
  std::vector<std::string> components;
  for (const std::string& name : ReadOrder(product, listable)) {
    (strcasestr(name.c_str(), "vedarudo.app") ? components : others).push_back(name);
  }
  // Only the others are reversed; the components keep their read order. Reading A.app,
  // vedarudo.app, B.app, Old-VEDARUDO.APP-1 must give B.app, A.app, vedarudo.app,
  // Old-VEDARUDO.APP-1.
  std::reverse(others.begin(), others.end());
  others.insert(others.end(), components.begin(), components.end());
  EXPECT_EQ(list, others);
}

TEST(GetApplications, UnreadableFolderGivesAnEmptyList) {
  TemporaryTree tree;
  // The old entry shows that a failed listing clears the caller's vector instead of leaving it as
  // it was.
  std::vector<std::string> list = {"stale"};
  GetApplications((tree.path / "missing").c_str(), &list);
  EXPECT_TRUE(list.empty());
  WriteFile(tree.path / "file", "");
  GetApplications((tree.path / "file").c_str(), &list);
  EXPECT_TRUE(list.empty());
}

// Two copies of a suite application, and three look-alikes that must never
// count: another maker's application of the same bundle name, one without an
// Info.plist, and one outside any bundle.
class RunningApplications : public testing::Test {
 protected:
  void SetUp() override {
    name = tree.token + "Foo";
    bundleName = name + ".app";
    // The returned path is the executable started below. The suite and the other maker's bundle
    // share a name and differ in folder and identifier prefix, so a match by name alone would
    // count both.
    fs::path suite = MakeBundle(tree.path / "suite", name, "com.kavro." + name);
    fs::path otherMaker = MakeBundle(tree.path / "other", name, "com.example." + name);
    fs::path noInfo = MakeBundle(tree.path / "bare", name, "");
    fs::path loose = tree.path / "loose" / bundleName;
    fs::create_directories(loose.parent_path());
    // The probe itself is named like a bundle here: its path contains bundleName, but that name is
    // a file, not a folder.
    fs::copy_file(PROBE_APP_PATH, loose);
    // The same executable is started twice, so a search that stops at the first match would leave
    // one process alive.
    for (const fs::path& executable : {suite, suite}) {
      suiteProcesses.push_back(std::make_unique<ScopedProcess>(std::vector<std::string>{executable, "0"}));
    }
    for (const fs::path& executable : {otherMaker, noInfo, loose}) {
      lookAlikes.push_back(std::make_unique<ScopedProcess>(std::vector<std::string>{executable, "0"}));
    }
    for (const auto& process : suiteProcesses) ASSERT_TRUE(process->started());
    // A look-alike that failed to start would let the "not running" expectations pass without
    // testing anything.
    for (const auto& process : lookAlikes) ASSERT_TRUE(process->started());
  }

  std::vector<std::string> ExpectedKillLines() {
    std::vector<std::string> lines;
    for (const auto& process : suiteProcesses) lines.push_back("kill -9 " + std::to_string(process->pid()));
    return lines;
  }

  // Declared before the process vectors and so destroyed after them: the process objects go first,
  // then the tree holding their executables.
  TemporaryTree tree;
  std::string name;
  std::string bundleName;
  std::vector<std::unique_ptr<ScopedProcess>> suiteProcesses;
  std::vector<std::unique_ptr<ScopedProcess>> lookAlikes;
};

TEST_F(RunningApplications, FindsOnlyTheSuiteApplicationByNameFragment) {
  struct Case {
    std::string name;
    bool running;
    const char* why;
  } cases[] = {
      {bundleName, true, "the bundle name"},
      {tree.token + "foo.APP", true, "in any letter case"},
      {tree.token + "Fo", true, "any part of the executable path"},
      {"/suite/" + bundleName + "/Contents/MacOS/", true, "folders of the path count too"},
      {tree.token + "Bar.app", false, "no process of that name"},
      {"/other/" + bundleName, false, "only another maker's application has this path"},
      {"/bare/" + bundleName, false, "no Info.plist: never a suite application"},
      {"/loose/" + bundleName, false, "not inside a bundle"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsApplicationRunning(c.name.c_str()), c.running) << c.why;
}

TEST_F(RunningApplications, KillsEveryMatchAndNothingElse) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(KillApplicationRunning(bundleName.c_str()), 0);
  std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());

  EXPECT_THAT(lines, testing::UnorderedElementsAreArray(ExpectedKillLines()));
  // A process ended by signal 9 reports 128 + 9 = 137. Waiting for both also ensures they have
  // ended before the last check asks whether the application runs.
  for (const auto& process : suiteProcesses) EXPECT_EQ(process->Wait(), 128 + SIGKILL);
  for (const auto& process : lookAlikes) EXPECT_TRUE(process->IsRunning());
  // The look-alikes with this bundle name are still running, so false also shows that they are not
  // counted.
  EXPECT_FALSE(IsApplicationRunning(bundleName.c_str()));
}

TEST_F(RunningApplications, KillApplicationsNamesEachBundleBeforeKillingIt) {
  testing::internal::CaptureStdout();
  KillApplications({tree.token + "Bar.app", bundleName});
  std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());

  // Two "Killing" lines plus one kill line for each of the two suite processes; Bar.app has no
  // process and adds only its heading. Fatal, because the indexing below needs all four.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Killing " + tree.token + "Bar.app");
  EXPECT_EQ(lines[1], "Killing " + bundleName);
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
              testing::UnorderedElementsAreArray(ExpectedKillLines()));
}

}  // namespace
