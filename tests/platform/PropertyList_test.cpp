/*
 * Writes property lists into a temporary folder and reads single values back by key, as strings
 * and as booleans. It also covers the way from an executable's path to its bundle: the nearest
 * enclosing application folder is found first, and the identifier is then read from the Info.plist
 * inside it. The tables give the expected result together with the expected output value, and
 * their loops start the output at a wrong value, so a reader that leaves it untouched on failure
 * is caught.
 */
#include "platform/PropertyList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The body goes in unescaped, so that a row can supply nested elements and entities of its own.
std::string Dictionary(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

TEST(ReadPropertyListString, ReadsTheStringUnderTheKeyOfTheTopDictionary) {
  // `document` is the whole file and not just a dictionary body, which lets rows be cut short,
  // binary or empty. In rows that are not found, `value` is what the output must hold after the
  // failure: nothing.
  struct Case {
    std::string document;
    bool found;
    std::string value;
    const char* why;
  } cases[] = {
      {Dictionary("<key>CFBundleIdentifier</key><string>com.kavro.writer</string>"), true, "com.kavro.writer",
       "the plain case"},
      {Dictionary("<key>CFBundleName</key><string>Writer</string>\n  <key>CFBundleIdentifier</key>\n"
                  "  <string>com.kavro.a</string>"),
       true, "com.kavro.a", "after other keys, with white space between"},
      {Dictionary("<key>CFBundleIdentifier</key><string>a&amp;b</string>"), true, "a&b", "entities decoded"},
      {Dictionary("<key>CFBundleIdentifier</key><string></string>"), true, "", "an empty string"},
      {Dictionary("<key>CFBundleIdentifier</key><integer>7</integer>"), false, "", "not a string"},
      {Dictionary("<key>Other</key><dict><key>CFBundleIdentifier</key><string>x</string></dict>"), false, "",
       "only the top dictionary counts"},
      {Dictionary("<key>Other</key><string>CFBundleIdentifier</string>"), false, "", "a value is no key"},
      {"<plist><dict><key>CFBundleIdentifier</key><string>x</string>", false, "", "not well-formed"},
      {"binary\x01\x02plist", false, "", "not XML"},
      {"", false, "", "empty"},
  };
  vdk_test::TempFolder folder{"plist"};
  fs::path file = folder.path() / "Info.plist";
  for (const Case& c : cases) {
    vdk_test::WriteFile(file, c.document);
    // No row expects this text, so both a failed read and an empty string have to overwrite it.
    std::string value = "stale";
    EXPECT_EQ(ReadPropertyListString(file.c_str(), "CFBundleIdentifier", &value), c.found) << c.why;
    EXPECT_EQ(value, c.value) << c.why;
  }
}

TEST(ReadPropertyListString, RefusesWhatIsNotASmallRegularFile) {
  vdk_test::TempFolder folder{"plist"};
  std::string value;
  fs::path real = folder.path() / "real.plist";
  vdk_test::WriteFile(real, Dictionary("<key>K</key><string>v</string>"));
  // The link leads to the file that is read successfully below, so a refusal can only be due to
  // the link itself.
  fs::create_symlink(real, folder.path() / "link.plist");
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait here for good.
  mkfifo((folder.path() / "fifo.plist").c_str(), 0600);
  // Well-formed and with the right key, so only its size can have it refused: 2 << 20 is 2,097,152
  // characters in the value alone.
  vdk_test::WriteFile(folder / "huge.plist", Dictionary("<key>K</key><string>" + std::string(2 << 20, 'x') + "</string>"));

  EXPECT_TRUE(ReadPropertyListString(real.c_str(), "K", &value));
  EXPECT_FALSE(ReadPropertyListString((folder.path() / "link.plist").c_str(), "K", &value));
  EXPECT_FALSE(ReadPropertyListString((folder.path() / "fifo.plist").c_str(), "K", &value)) << "and does not block";
  EXPECT_FALSE(ReadPropertyListString((folder.path() / "huge.plist").c_str(), "K", &value));
  EXPECT_FALSE(ReadPropertyListString((folder.path() / "missing").c_str(), "K", &value));
  EXPECT_FALSE(ReadPropertyListString(folder.path().c_str(), "K", &value));
}

TEST(ReadBundleIdentifierOfExecutable, UsesTheNearestEnclosingAppFolder) {
  vdk_test::TempFolder folder{"plist"};
  auto plist = [&](const fs::path& bundle, const std::string& identifier) {
    vdk_test::WriteFile(bundle / "Contents" / "Info.plist",
                        Dictionary("<key>CFBundleIdentifier</key><string>" + identifier + "</string>"));
  };
  fs::path outer = folder.path() / "Outer.app";
  plist(outer, "com.kavro.outer");
  // A bundle inside the other one, with its ending in capitals: the search must stop here and not
  // go on to the outer folder.
  plist(outer / "Contents" / "Helpers" / "Inner.APP", "com.kavro.inner");
  // The folder looks like a bundle but has no Info.plist, so the bundle can be found and the
  // identifier still cannot.
  fs::create_directories(folder.path() / "NoInfo.app" / "Contents" / "MacOS");
  // None of these executables is ever created. The answer depends on the text of the path and on
  // the Info.plist files alone, which is how a deleted executable, whose path Linux reports with "
  // (deleted)" at the end, can still be matched to its bundle.
  struct Case {
    fs::path executable;
    bool found;
    std::string identifier;
    const char* why;
  } cases[] = {
      {outer / "Contents" / "MacOS" / "Outer", true, "com.kavro.outer", "the usual place"},
      {outer / "Contents" / "Helpers" / "Inner.APP" / "Contents" / "MacOS" / "Inner", true, "com.kavro.inner",
       "the nearest bundle wins, in any letter case"},
      {outer / "Contents" / "MacOS" / "Outer (deleted)", true, "com.kavro.outer", "a deleted executable"},
      {folder.path() / "NoInfo.app" / "Contents" / "MacOS" / "NoInfo", false, "", "no Info.plist"},
      {folder.path() / "bin" / "tool", false, "", "not in a bundle"},
      {outer, false, "", "the bundle folder itself is no executable inside it"},
  };
  for (const Case& c : cases) {
    std::string identifier = "stale";
    EXPECT_EQ(ReadBundleIdentifierOfExecutable(c.executable.string(), &identifier), c.found) << c.why;
    EXPECT_EQ(identifier, c.identifier) << c.why;
  }
}

}  // namespace

namespace {

TEST(ReadPropertyListBoolean, ReadsBooleansAndTheTextsInfoPropertyListsWriteForThem) {
  // Rows that are not found have `value` false, since that is what a failed read must leave
  // behind.
  struct Case {
    std::string body;
    bool found;
    bool value;
  } cases[] = {
      {"<key>LSUIElement</key><true/>", true, true},
      {"<key>LSUIElement</key><false/>", true, false},
      {"<key>LSUIElement</key><string>1</string>", true, true},
      {"<key>LSUIElement</key><string>0</string>", true, false},
      {"<key>LSUIElement</key><string>yes</string>", true, true},
      {"<key>LSUIElement</key><string>NO</string>", true, false},
      {"<key>LSUIElement</key><integer>1</integer>", true, true},
      {"<key>LSUIElement</key><string>maybe</string>", false, false},
      {"<key>LSUIElement</key><dict/>", false, false},
      {"<key>Other</key><true/>", false, false},
  };
  vdk_test::TempFolder folder{"plist"};
  const fs::path file = folder / "Info.plist";
  for (const Case& c : cases) {
    vdk_test::WriteFile(file, Dictionary(c.body));
    // Starts as the opposite of the expected value, so the reader has to write it in every row.
    // For "maybe" it starts true and must end false although the read fails.
    bool value = !c.value;
    EXPECT_EQ(ReadPropertyListBoolean(file.c_str(), "LSUIElement", &value), c.found) << c.body;
    EXPECT_EQ(value, c.value) << c.body;
  }
}

TEST(FindBundleOfExecutable, GivesTheNearestApplicationFolder) {
  std::string bundle;
  // Both folders enclose the tool; the last one in the path wins, whatever the case of its ending.
  EXPECT_TRUE(FindBundleOfExecutable("/p/Outer.app/Contents/Inner.APP/Contents/MacOS/tool", &bundle));
  EXPECT_EQ(bundle, "/p/Outer.app/Contents/Inner.APP");
  // A file merely called "app" is no bundle, and the folder found by the call before must be
  // cleared.
  EXPECT_FALSE(FindBundleOfExecutable("/usr/bin/app", &bundle));
  EXPECT_EQ(bundle, "");
  // Only text is joined here; the bundle need not exist.
  EXPECT_EQ(InfoPropertyListOfBundle("/p/A.app"), "/p/A.app/Contents/Info.plist");
}

}  // namespace
