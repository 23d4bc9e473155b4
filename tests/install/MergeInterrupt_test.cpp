// A merge killed at each of its renames, deletions and folder creations in
// turn: nothing may be lost, nothing outside may change, and a second run must
// finish the update exactly.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/ToolRunner.h"
#include "tests/install/merge/TreeFixture.h"

namespace merge_test {
namespace {

// The system calls through which the merge changes the trees.
const char* const kChangingCalls[] = {"renameat2", "unlinkat", "mkdirat"};
// More than the fixture can ever need; a guard against an endless loop.
constexpr int kMaxCallsPerKind = 100;

struct Layout {
  fs::path outside, product, update;
  explicit Layout(const fs::path& root)
      : outside(root / "outside"), product(root / "product"), update(root / "product/update") {}
};

void BuildFixture(const Layout& at) {
  WriteBytes(at.outside / "secret", "secret", 0600);
  WriteBytes(at.product / "helper", "helper", 0755);
  WriteBytes(at.product / "keep.txt", "keep");
  WriteBytes(at.product / "replace.txt", "old replace");
  WriteBytes(at.product / "sub/replace2", "old replace2");
  WriteBytes(at.product / "sub/delete-me", "old delete-me");
  WriteBytes(at.product / "gone/only", "old only");
  fs::create_directories(at.product / "emptyInTheWay");

  WriteBytes(at.update / "replace.txt", "new replace");
  WriteBytes(at.update / "sub/replace2", "new replace2");
  WriteBytes(at.update / "sub/delete-me", "");
  WriteBytes(at.update / "gone/only", "");
  WriteBytes(at.update / "new/deep/file", "new file");
  WriteBytes(at.update / "tool.sh", "#!/bin/sh\necho tool\n", 0644);
  WriteBytes(at.update / "emptyInTheWay", "a file now");
  MakeLink("../outside/secret", at.update / "link");
}

// The product tree without the update folder inside it.
Tree ProductTree(const Layout& at) {
  Tree tree = ReadTree(at.product);
  std::erase_if(tree, [](const auto& entry) {
    return entry.first == "update" || entry.first.starts_with("update/");
  });
  return tree;
}

int RunDriver(const Layout& at) { return RunTool({MERGE_DRIVER, at.update.string(), at.product.string()}); }

// LeakSanitizer cannot run under ptrace: a sanitized driver that is traced
// keeps the caller's sanitizer options but checks no leaks.
std::string SanitizerOptionsUnderTrace() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") + "detect_leaks=0";
}

int RunDriverKilledAt(const Layout& at, const std::string& call, int k) {
  return RunTool({"strace", "-f", "-qq", "-o", "/dev/null", "-E", SanitizerOptionsUnderTrace(), "-e",
                  "trace=" + call, "-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(k),
                  MERGE_DRIVER, at.update.string(), at.product.string()});
}

bool StraceCanInject() {
  return RunTool({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=getpid:retval=0", "true"}) == 0;
}

// Every file and link of the old trees is still in the product or in the
// update folder with its old or its new bytes (an empty update file may have
// done its deletion), and nothing else has appeared.
void ExpectNothingLost(const Tree& oldProduct, const Tree& oldUpdate, const Tree& nowProduct,
                       const Tree& nowUpdate) {
  std::set<std::string> paths;
  for (const Tree* tree : {&oldProduct, &oldUpdate}) {
    for (const auto& [path, node] : *tree) {
      if (node.kind != 'd') paths.insert(path);
    }
  }
  auto allowed = [&](const std::string& path, const Node& node) {
    for (const Tree* tree : {&oldProduct, &oldUpdate}) {
      auto it = tree->find(path);
      if (it != tree->end() && it->second.kind == node.kind && it->second.data == node.data) return true;
    }
    return false;
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto order = oldUpdate.find(path);
    const bool deletes = order != oldUpdate.end() && order->second.kind == 'f' && order->second.data.empty();
    auto inProduct = nowProduct.find(path);
    auto inUpdate = nowUpdate.find(path);
    const bool kept = (inProduct != nowProduct.end() && allowed(path, inProduct->second)) ||
                      (inUpdate != nowUpdate.end() && allowed(path, inUpdate->second));
    EXPECT_TRUE(kept || deletes);
  }
  for (const Tree* tree : {&nowProduct, &nowUpdate}) {
    for (const auto& [path, node] : *tree) {
      if (node.kind != 'd') {
        EXPECT_TRUE(allowed(path, node)) << "unexpected or changed: " << path;
      }
    }
  }
}

TEST(MergeInterruptTest, KilledAtEveryChangeThenCompletedBySecondRun) {
  if (!StraceCanInject()) GTEST_SKIP() << "strace cannot trace here";

  ScratchFolder reference;
  const Layout referenceLayout(reference.path());
  BuildFixture(referenceLayout);
  ASSERT_EQ(RunDriver(referenceLayout), 0);
  const std::string expected = Describe(ProductTree(referenceLayout));

  for (const char* call : kChangingCalls) {
    int k = 1;
    for (; k <= kMaxCallsPerKind; ++k) {
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(k));
      ScratchFolder scratch;
      const Layout at(scratch.path());
      BuildFixture(at);
      const Tree oldProduct = ProductTree(at), oldUpdate = ReadTree(at.update);
      const Tree outsideBefore = ReadTree(at.outside);

      const int status = RunDriverKilledAt(at, call, k);
      if (status == 0) break;  // the merge makes fewer such calls than k
      ASSERT_EQ(status, 128 + SIGKILL);

      ExpectNothingLost(oldProduct, oldUpdate, ProductTree(at), ReadTree(at.update));
      EXPECT_EQ(Describe(ReadTree(at.outside)), Describe(outsideBefore));
      ASSERT_EQ(RunDriver(at), 0);
      EXPECT_EQ(Describe(ProductTree(at)), expected);
      EXPECT_FALSE(fs::exists(fs::symlink_status(at.update)));
      EXPECT_EQ(Describe(ReadTree(at.outside)), Describe(outsideBefore));
    }
    EXPECT_GT(k, 1) << call << " was never interrupted: the merge no longer uses it";
    EXPECT_LE(k, kMaxCallsPerKind) << call;
  }
}

}  // namespace
}  // namespace merge_test
