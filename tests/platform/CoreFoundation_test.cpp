// The CoreFoundation equivalents against the framework's documented results:
// escaping of file-system paths, unescaping, UTF-16 strings, reference
// counting and the collections. Every test ends with no object alive.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRuntime.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Common base of the tests, whose bodies release everything they own before TearDown reads the
// live count. Owned handles are locals of the body, so they are gone by then. A reference that is
// never released fails the test that leaked it. Constant strings from CFSTR and the boolean
// constants do not add to this count.
class CoreFoundation : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CFLiveObjectCount(), 0) << "an object was not released"; }
};

// Owns one object for the test's scope.
struct Owned {
  // Takes over the caller's reference without retaining it, so it fits the result of a Create,
  // Copy or new. Wrapping the result of a Get call would release a reference the test does not
  // own.
  explicit Owned(CFTypeRef o) : object(o) {}
  ~Owned() {
    // Several tests wrap a call that is expected to give null, and CFRelease must not be handed
    // null.
    if (object) CFRelease(object);
  }
  // A copy would release the same single reference a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  CFTypeRef object;
};

std::string UTF8(CFStringRef string) {
  // A null string becomes visible text, so a failed call shows up as an ordinary mismatch in the
  // comparison.
  if (!string) return "(null)";
  // Length counts UTF-16 units. One unit needs at most three UTF-8 bytes, and a surrogate pair
  // needs four for its two units, so three per unit plus the terminator is enough: a lone "é" gets
  // 4 bytes and uses 3 with the terminator.
  std::vector<char> bytes(static_cast<size_t>(3 * CFStringGetLength(string) + 1));
  return CFStringGetCString(string, bytes.data(), static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8)
             ? bytes.data()
             : "(no UTF-8)";
}

// The caller owns the result and either wraps it in Owned or releases it itself.
CFStringRef MakeString(const char* utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

// The length travels separately from the bytes, so a path may contain a zero byte, which the test
// of escaped zeros relies on.
CFURLRef PathURL(const std::string& path, bool directory) {
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 static_cast<CFIndex>(path.size()), directory);
}

TEST_F(CoreFoundation, FileSystemPathsEscapeByteByByte) {
  struct Row {
    std::string path;
    // This flag, not the way the path is written, decides the final slash: "/dir/a b" with true
    // gains one, while "/dir/a b///" with false loses all three. The root keeps its single slash
    // either way.
    bool directory;
    const char* url;
    const char* copiedPath;
  };
  // Input is raw bytes, never text that is already escaped, so "%" itself becomes "%25" and "%41"
  // turns into "%2541". Bytes outside ASCII are escaped one at a time, which also gives the lone
  // 0xFF a form, "%FF", though it is not valid UTF-8.
  const Row rows[] = {
      {"/tmp/%41 b", false, "file:///tmp/%2541%20b", "/tmp/%2541%20b"},
      {"/dir/a b", true, "file:///dir/a%20b/", "/dir/a%20b/"},
      {"/dir/a b///", false, "file:///dir/a%20b", "/dir/a%20b"},
      {"/", false, "file:///", "/"},
      {"/", true, "file:///", "/"},
      {"/AZaz09-._~!$&'()*+,=:@", false, "file:///AZaz09-._~!$&'()*+,=:@", "/AZaz09-._~!$&'()*+,=:@"},
      {"/\"#%;<>?[\\]^`{|}", false, "file:///%22%23%25%3B%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D",
       "/%22%23%25%3B%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D"},
      {std::string("/\x01\x1F\x7F", 4), false, "file:///%01%1F%7F", "/%01%1F%7F"},
      {"/r\xC3\xA9sum\xC3\xA9\xFF", false, "file:///r%C3%A9sum%C3%A9%FF", "/r%C3%A9sum%C3%A9%FF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    Owned url(PathURL(row.path, row.directory));
    ASSERT_TRUE(url.object);
    const auto* u = static_cast<CFURLRef>(url.object);
    EXPECT_EQ(UTF8(CFURLGetString(u)), row.url);
    // CFURLCopyPath leaves the escapes in place. CFURLCopyFileSystemPath, used further down, takes
    // them out again.
    Owned path(CFURLCopyPath(u));
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(path.object)), row.copiedPath);
    // The expectation follows the URL's own last character, so "/" counts as a directory even in
    // the row that passes false.
    EXPECT_EQ(CFURLHasDirectoryPath(u), std::string(row.copiedPath).back() == '/');
  }
  // The string form takes the same route.
  Owned text(MakeString("/tmp/%41 b"));
  Owned url(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, static_cast<CFStringRef>(text.object),
                                          kCFURLPOSIXPathStyle, false));
  EXPECT_EQ(UTF8(CFURLGetString(static_cast<CFURLRef>(url.object))), "file:///tmp/%2541%20b");
  // Completes the round trip: the single level of escaping added on the way in is removed, and the
  // original "%41" is not decoded to "A".
  Owned back(CFURLCopyFileSystemPath(static_cast<CFURLRef>(url.object), kCFURLPOSIXPathStyle));
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(back.object)), "/tmp/%41 b");
  // An empty path makes no URL, so there is no reference to release here.
  EXPECT_EQ(PathURL("", false), nullptr);
}

TEST_F(CoreFoundation, RelativePathsAreRelativeToTheCurrentFolder) {
  Owned url(PathURL("sub/a b", false));
  const auto* u = static_cast<CFURLRef>(url.object);
  ASSERT_TRUE(u);
  EXPECT_EQ(UTF8(CFURLGetString(u)), "sub/a%20b");
  // The URL's own text stays "sub/a%20b"; the current folder is held only as its base.
  ASSERT_TRUE(CFURLGetBaseURL(u));
  char folder[4096];
  ASSERT_TRUE(getcwd(folder, sizeof folder));
  UInt8 resolved[4096];
  // With true the base is applied and the escapes removed, giving the folder followed by "/sub/a
  // b". With false, below, only the relative part comes back.
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(u, true, resolved, sizeof resolved));
  EXPECT_EQ(reinterpret_cast<const char*>(resolved), std::string(folder) + "/sub/a b");
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(u, false, resolved, sizeof resolved));
  EXPECT_EQ(reinterpret_cast<const char*>(resolved), std::string("sub/a b"));
  // Four bytes cannot hold the folder plus "/sub/a b", and the call has to fail instead of cutting
  // the path short.
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(u, true, resolved, 4)) << "does not fit";
}

TEST_F(CoreFoundation, ARelativePathWithAColonIsNoScheme) {
  // A colon in a relative path's first segment would read as a scheme.
  char folder[4096];
  ASSERT_TRUE(getcwd(folder, sizeof folder));
  // The first three would read as a scheme followed by more text if they were parsed as URLs. In
  // "dir/a:b" the colon comes after a slash, where no scheme can end, so it serves as the harmless
  // neighbour.
  for (const std::string path : {"a:b/c", "x:", "mailto:me", "dir/a:b"}) {
    SCOPED_TRACE(path);
    Owned url(PathURL(path, false));
    const auto* u = static_cast<CFURLRef>(url.object);
    ASSERT_TRUE(u);
    // A base is the sign that the text was taken as a relative path; a text with a scheme drops
    // its base, as ATextWithASchemeIgnoresItsBase checks.
    ASSERT_TRUE(CFURLGetBaseURL(u));
    Owned back(CFURLCopyFileSystemPath(u, kCFURLPOSIXPathStyle));
    // Whatever the URL does internally to keep the colon from ending a scheme must not show in the
    // path that comes back.
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(back.object)), path);
    UInt8 resolved[4096];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(u, true, resolved, sizeof resolved));
    EXPECT_EQ(reinterpret_cast<const char*>(resolved), std::string(folder) + "/" + path);
  }
}

TEST_F(CoreFoundation, PercentEscapesAreReplacedOrTheWholeCallFails) {
  struct Row {
    const char* text;
    // Characters whose escapes stay exactly as written. With "/" the text "a%2fb%20" loses only
    // its "%20" and keeps the lower-case "%2f".
    const char* leave;
    const char* result;  // null: the call gives null
  };
  // Replacement is a single pass: "%2541" gives "%41", which is not decoded again. "%zz", "%4" and
  // a final "%" are malformed. "%FF" and "%C3" are well formed, but the bytes they give are not
  // complete UTF-8, so no string can be made from them.
  const Row rows[] = {
      {"/tmp/%2541%20b", "", "/tmp/%41 b"},
      {"%41%62%c3%a9", "", "Ab\xC3\xA9"},
      {"a%2Fb", "/", "a%2Fb"},
      {"a%2fb%20", "/", "a%2fb "},
      {"plain", "", "plain"},
      {"%zz", "", nullptr},
      {"%4", "", nullptr},
      {"trailing%", "", nullptr},
      {"%FF", "", nullptr},
      {"%C3", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Owned text(MakeString(row.text)), leave(MakeString(row.leave));
    Owned result(CFURLCreateStringByReplacingPercentEscapes(kCFAllocatorDefault, static_cast<CFStringRef>(text.object),
                                                            static_cast<CFStringRef>(leave.object)));
    if (!row.result) {
      // One bad escape voids the whole result, even when the text before it is fine, as in
      // "trailing%".
      EXPECT_EQ(result.object, nullptr);
    } else {
      EXPECT_EQ(UTF8(static_cast<CFStringRef>(result.object)), row.result);
    }
  }
}

TEST_F(CoreFoundation, UrlTextsInUTF16AreParsedAndEscaped) {
  struct Row {
    std::u16string text;
    const char* url;  // null: no URL
    bool directory;
  };
  // Text differs from a file-system path in how "%" is read. In "100% sure" no two hex digits
  // follow it, so it is escaped to "%25" and the space to "%20". The "é" is one UTF-16 unit but
  // two UTF-8 bytes, hence two escapes. The refused row has a space in its host and a port that is
  // no number: a space in a path is mended, but this text gives no URL at all.
  const Row rows[] = {
      {u"http://example.com/a b/", "http://example.com/a%20b/", true},
      {u"docs/caf\u00e9", "docs/caf%C3%A9", false},
      {u"100% sure", "100%25%20sure", false},
      {u"http://example.com", "http://example.com", false},
      {u"http://[::1]:80/x", "http://[::1]:80/x", false},
      {u"http://exa mple.com:port/", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url ? row.url : "(none)");
    // The length is in bytes, twice the number of UTF-16 units.
    Owned url(CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(row.text.data()),
                                   static_cast<CFIndex>(row.text.size() * 2), kCFStringEncodingUnicode, nullptr));
    if (!row.url) {
      EXPECT_EQ(url.object, nullptr);
      continue;
    }
    ASSERT_TRUE(url.object);
    EXPECT_EQ(UTF8(CFURLGetString(static_cast<CFURLRef>(url.object))), row.url);
    EXPECT_EQ(CFURLHasDirectoryPath(static_cast<CFURLRef>(url.object)), row.directory);
  }
}

// A URL of UTF-8 text, relative to `base` when the text has no scheme.
CFURLRef TextURL(const std::string& text, CFURLRef base = nullptr) {
  // Returns a reference the caller must release. The base stays the caller's, which is why the
  // tests keep it in an Owned of its own.
  return CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, base);
}

// CFURLGetFileSystemRepresentation's answer as text, "(false)" when it fails.
std::string FileSystemRepresentation(CFURLRef url, bool resolveAgainstBase) {
  // A path too long for this buffer would also come out as "(false)", so the rows stay far
  // shorter.
  UInt8 bytes[4096];
  if (!CFURLGetFileSystemRepresentation(url, resolveAgainstBase, bytes, sizeof bytes)) return "(false)";
  return reinterpret_cast<const char*>(bytes);
}

// Two folders deep, so one ".." and two ".." both stay inside the path and a third goes above the
// root. The parameter and the query show which parts of the base a reference keeps.
constexpr const char* kRFCBase = "http://a/b/c/d;p?q";

TEST_F(CoreFoundation, ATextWithASchemeIgnoresItsBase) {
  Owned base(TextURL(kRFCBase));
  // "http:g" shares the base's scheme and still is not merged with it: having any scheme is enough
  // to drop the base.
  for (const char* text : {"g:h", "http:g", "http:/g", "file:/g", "ftp://host/x", "http:"}) {
    SCOPED_TRACE(text);
    Owned url(TextURL(text, static_cast<CFURLRef>(base.object)));
    const auto* u = static_cast<CFURLRef>(url.object);
    ASSERT_TRUE(u);
    EXPECT_EQ(CFURLGetBaseURL(u), nullptr);
    Owned absolute(CFURLCopyAbsoluteURL(u));
    // The copy is the same object with one more reference, so wrapping it in a second Owned is
    // balanced.
    EXPECT_EQ(absolute.object, u) << "its own absolute URL";
    Owned alone(TextURL(text));
    EXPECT_TRUE(CFEqual(u, alone.object)) << "the same URL as one made without a base";
  }
  // A text without a scheme keeps it, even one with a host.
  for (const char* text : {"g", "//g", "?y", ""}) {
    SCOPED_TRACE(text);
    Owned url(TextURL(text, static_cast<CFURLRef>(base.object)));
    // Compared by pointer: the URL holds the very base object it was given, not an equal one.
    EXPECT_EQ(CFURLGetBaseURL(static_cast<CFURLRef>(url.object)), base.object);
  }
}

TEST_F(CoreFoundation, AnOpaqueURLHasNoPath) {
  struct Row {
    const char* text;
    // For an opaque URL the two copying calls give an empty string, while the representation call
    // reports failure. The two columns keep these apart.
    const char* path;            // CFURLCopyPath and CFURLCopyFileSystemPath
    const char* representation;  // CFURLGetFileSystemRepresentation
  };
  const Row rows[] = {
      {"mailto:a@b.example", "", "(false)"},
      {"news:comp.x", "", "(false)"},
      {"joe:blow", "", "(false)"},
      {"http:g", "", "(false)"},
      {"mailto:a/b", "", "(false)"},  // a "/" later on makes no path
      {"mailto:a@b.example?subject=x", "", "(false)"},
      // A "/" right after the scheme does.
      {"http:/g", "/g", "/g"},
      {"file:///tmp/x", "/tmp/x", "/tmp/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Owned url(TextURL(row.text));
    const auto* u = static_cast<CFURLRef>(url.object);
    ASSERT_TRUE(u);
    Owned path(CFURLCopyPath(u)), fileSystemPath(CFURLCopyFileSystemPath(u, kCFURLPOSIXPathStyle));
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(path.object)), row.path);
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(fileSystemPath.object)), row.path);
    // Holds for every row: the opaque ones have no path, and "/g" and "/tmp/x" do not end in a
    // slash.
    EXPECT_FALSE(CFURLHasDirectoryPath(u));
    EXPECT_EQ(FileSystemRepresentation(u, false), row.representation);
    // These URLs have no base, so asking for resolution must change nothing.
    EXPECT_EQ(FileSystemRepresentation(u, true), row.representation);
  }
}

TEST_F(CoreFoundation, RelativeReferencesResolveTheOlderWay) {
  struct Row {
    const char* reference;
    const char* absolute;
  };
  // A relative path replaces what follows the base path's last slash, and then dots are removed:
  // "../g" gives "/b/c/../g" and so "/b/g". In "../../../g" two ".." use up "c" and "b", and the
  // third has nothing to remove, leaving "/../g". "?y" keeps "d;p" and swaps the query; "#s" keeps
  // both.
  const Row rows[] = {
      // Where both rules agree.
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},  // a query is never cleaned
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      // A ".." above the root stays.
      {"../../../g", "http://a/../g"},
      {"../../../../g", "http://a/../../g"},
      {"../../../g/..", "http://a/../"},
      // A path from the root, or with a host, is taken as written.
      {"/./g", "http://a/./g"},
      {"/../g", "http://a/../g"},
      {"/b/c/./../g", "http://a/b/c/./../g"},
      {"//g/./x/../y", "http://g/./x/../y"},
  };
  Owned base(TextURL(kRFCBase));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reference);
    Owned url(TextURL(row.reference, static_cast<CFURLRef>(base.object)));
    ASSERT_TRUE(url.object);
    Owned absolute(CFURLCopyAbsoluteURL(static_cast<CFURLRef>(url.object)));
    ASSERT_TRUE(absolute.object);
    EXPECT_EQ(UTF8(CFURLGetString(static_cast<CFURLRef>(absolute.object))), row.absolute);
  }
  // A host with an empty path gives the reference a root.
  Owned host(TextURL("http://a"));
  Owned url(TextURL("g", static_cast<CFURLRef>(host.object)));
  Owned absolute(CFURLCopyAbsoluteURL(static_cast<CFURLRef>(url.object)));
  EXPECT_EQ(UTF8(CFURLGetString(static_cast<CFURLRef>(absolute.object))), "http://a/g");
}

TEST_F(CoreFoundation, AMergedPathNeverReadsAsAHost) {
  // Against a base without a host, removing dots can leave a path that
  // starts with "//": written after the scheme, it would read back as a
  // host neither URL had. "/." in front keeps it a path to the same file.
  struct Row {
    const char* base;
    const char* reference;
    const char* absolute;
    const char* path;   // CFURLCopyPath of the absolute text read back, and its file-system form
    const char* named;  // the file that path names
  };
  const Row rows[] = {
      {"file:/a/b", "..//evil/x", "file:/.//evil/x", "/.//evil/x", "/evil/x"},
      {"http:/a/b", "..//evil/x", "http:/.//evil/x", "/.//evil/x", "/evil/x"},
      {"x:/", ".//evil/x", "x:/.//evil/x", "/.//evil/x", "/evil/x"},
      {"file:/srv/www/", "../..//etc/passwd", "file:/.//etc/passwd", "/.//etc/passwd", "/etc/passwd"},
      {"file:/srv/www/", "../..//etc/passwd?q#f", "file:/.//etc/passwd?q#f", "/.//etc/passwd", "/etc/passwd"},
      // An empty host is a host: the path after it stays as merged.
      {"file:///a/b", "..//evil/x", "file:////evil/x", "//evil/x", "/evil/x"},
  };
  for (const Row& row : rows) {
    // Both parts go in the trace because the same reference appears with several bases.
    SCOPED_TRACE(std::string(row.base) + " + " + row.reference);
    Owned base(TextURL(row.base));
    Owned url(TextURL(row.reference, static_cast<CFURLRef>(base.object)));
    ASSERT_TRUE(url.object);
    Owned absolute(CFURLCopyAbsoluteURL(static_cast<CFURLRef>(url.object)));
    ASSERT_TRUE(absolute.object);
    const std::string text = UTF8(CFURLGetString(static_cast<CFURLRef>(absolute.object)));
    EXPECT_EQ(text, row.absolute);
    // The text is parsed again from scratch, with no base, since a path mistaken for a host would
    // only show at this point.
    Owned readBack(TextURL(text));
    ASSERT_TRUE(readBack.object);
    Owned path(CFURLCopyPath(static_cast<CFURLRef>(readBack.object)));
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(path.object)), row.path);
    const std::string fileSystemPath = FileSystemRepresentation(static_cast<CFURLRef>(url.object), true);
    // Resolving the relative URL directly must give the same path as writing out its absolute text
    // and reading that back.
    EXPECT_EQ(fileSystemPath, row.path);
    // Normalising works on the text alone and never touches the disk. It drops the "/." and the
    // doubled slash, which shows that the prefix does not change which file is named.
    EXPECT_EQ(std::filesystem::path(fileSystemPath).lexically_normal().string(), row.named);
  }
}

TEST_F(CoreFoundation, AnIPv6HostMayCarryAZone) {
  struct Row {
    const char* text;
    const char* base;      // null: none
    const char* absolute;  // null: no URL
  };
  // Inside the brackets "%25" separates the address from the zone name. Escapes in the name are
  // kept as written, so "en%30" does not become "en0". A reference without a host inherits the
  // base's address, zone and port together; one with its own host, like "//[fe80::1%25lo]/z",
  // takes only the scheme. The refused rows have an empty name, a colon in the name, text after
  // the bracket, or a literal that is not IPv6.
  const Row rows[] = {
      {"http://[fe80::20a:27ff:feae:8b9e%25en0]/", nullptr, "http://[fe80::20a:27ff:feae:8b9e%25en0]/"},
      {"http://[fe80::1%25eth0.1~x]:8080/a?q", nullptr, "http://[fe80::1%25eth0.1~x]:8080/a?q"},
      {"http://user@[fe80::1%25en%30]/", nullptr, "http://user@[fe80::1%25en%30]/"},
      {"g", "http://[fe80::20a:27ff:feae:8b9e%25en0]:8080/a/b", "http://[fe80::20a:27ff:feae:8b9e%25en0]:8080/a/g"},
      {"/x?y", "http://[fe80::1%25en0]:8080/a/b", "http://[fe80::1%25en0]:8080/x?y"},
      {"//[fe80::1%25lo]/z", "http://a/b", "http://[fe80::1%25lo]/z"},
      // A zone needs a name of unreserved characters or escapes, in an IPv6 literal.
      {"http://[fe80::1%25]/", nullptr, nullptr},
      {"http://[fe80::1%25e:n0]/", nullptr, nullptr},
      {"http://[fe80::1%25en0]x/", nullptr, nullptr},
      {"http://[1.2.3.4%25en0]/", nullptr, nullptr},
      {"http://[v1.x%25en0]/", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Owned base(row.base ? TextURL(row.base) : nullptr);
    // Stops if the base itself failed to parse; otherwise the reference would be tested with no
    // base and the failure blamed on the wrong URL.
    ASSERT_EQ(base.object != nullptr, row.base != nullptr);
    Owned url(TextURL(row.text, static_cast<CFURLRef>(base.object)));
    if (!row.absolute) {
      EXPECT_EQ(url.object, nullptr);
      continue;
    }
    ASSERT_TRUE(url.object);
    Owned absolute(CFURLCopyAbsoluteURL(static_cast<CFURLRef>(url.object)));
    EXPECT_EQ(UTF8(CFURLGetString(static_cast<CFURLRef>(absolute.object))), row.absolute);
  }
}

TEST_F(CoreFoundation, OneTrailingSlashGoesFromAFileSystemPath) {
  struct Row {
    const char* text;
    const char* path;  // CFURLCopyFileSystemPath and CFURLGetFileSystemRepresentation
  };
  const Row rows[] = {
      {"file://///", "//"},
      {"file:///dir//", "/dir/"},
      {"file:///dir/", "/dir"},
      {"file:///", "/"},
      {"file:///a%2F%2F", "/a/"},  // unescaped before the cut
      {"file:///a", "/a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Owned url(TextURL(row.text));
    const auto* u = static_cast<CFURLRef>(url.object);
    ASSERT_TRUE(u);
    Owned path(CFURLCopyFileSystemPath(u, kCFURLPOSIXPathStyle));
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(path.object)), row.path);
    EXPECT_EQ(FileSystemRepresentation(u, true), row.path);
  }
}

// A zero byte ends a C string, so "/etc/passwd%00.png" handed to a file function would open
// "/etc/passwd" instead of the name with ".png". The conversions therefore give nothing at all
// instead of a shortened path.
TEST_F(CoreFoundation, APathWithAnEscapedZeroHasNoFileSystemForm) {
  char folder[4096];
  ASSERT_TRUE(getcwd(folder, sizeof folder));
  // Made as a directory, the URL ends in a slash, so relative names resolve inside the folder.
  // Without that slash they would replace its last segment.
  Owned folderURL(PathURL(folder, true));
  struct Row {
    const char* text;
    bool relative;     // made against the current folder's URL
    const char* path;  // CFURLCopyFileSystemPath; null: none
  };
  // "%2500" is unescaped once to the three characters "%00", which are ordinary text and therefore
  // allowed.
  const Row rows[] = {
      {"file:///etc/passwd%00.png", false, nullptr},
      {"file:///a%00", false, nullptr},
      {"file:///%00/b", false, nullptr},
      {"ok.pdf%00.txt", true, nullptr},
      {"file:///etc/passwd%2500.png", false, "/etc/passwd%00.png"},  // an escaped "%" is no zero
      {"ok.pdf.txt", true, "ok.pdf.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Owned url(TextURL(row.text, row.relative ? static_cast<CFURLRef>(folderURL.object) : nullptr));
    const auto* u = static_cast<CFURLRef>(url.object);
    ASSERT_TRUE(u);
    Owned path(CFURLCopyFileSystemPath(u, kCFURLPOSIXPathStyle));
    if (!row.path) {
      EXPECT_EQ(path.object, nullptr);
      EXPECT_EQ(FileSystemRepresentation(u, true), "(false)");
      EXPECT_EQ(FileSystemRepresentation(u, false), "(false)");
      continue;
    }
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(path.object)), row.path);
    // The copying call returned the relative path alone, while resolving puts the folder in front;
    // an absolute row has nothing to add.
    EXPECT_EQ(FileSystemRepresentation(u, true), (row.relative ? std::string(folder) + "/" : "") + row.path);
  }
  // A zero byte in a path's bytes is escaped, and so has no file-system form either.
  Owned withZero(PathURL(std::string("/tmp/a\0b", 8), false));
  ASSERT_TRUE(withZero.object);
  EXPECT_EQ(UTF8(CFURLGetString(static_cast<CFURLRef>(withZero.object))), "file:///tmp/a%00b");
  EXPECT_EQ(FileSystemRepresentation(static_cast<CFURLRef>(withZero.object), true), "(false)");
}

TEST_F(CoreFoundation, UTF16StringsKeepTheirUnitsAndCountThem) {
  const UniChar units[] = {0xFEFF, u'a', 0xD83D, 0xDE00};
  // The final false says the bytes are not an external representation, so the leading U+FEFF is
  // kept as text and not consumed as a byte order mark. The last two units are a surrogate pair
  // forming one character.
  Owned string(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(units), sizeof units,
                                       kCFStringEncodingUnicode, false));
  const auto* s = static_cast<CFStringRef>(string.object);
  ASSERT_TRUE(s);
  EXPECT_EQ(CFStringGetLength(s), 4) << "a leading U+FEFF is a character";
  EXPECT_EQ(CFStringGetCharacterAtIndex(s, 0), 0xFEFF);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUnicode), 8);
  // One unit longer than the string, so an added byte order mark would fit and be noticed in the
  // count of used bytes.
  UniChar out[5] = {};
  CFIndex used = 0;
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 4), kCFStringEncodingUnicode, 0, false,
                             reinterpret_cast<UInt8*>(out), sizeof out, &used),
            4)
      << "a surrogate pair counts two units";
  EXPECT_EQ(used, 8) << "and no mark is written";
  EXPECT_EQ(std::memcmp(out, units, sizeof units), 0);
  // UTF-8 stops before what does not fit, never splitting a character.
  char utf8[8];
  // The range holds "a" and the surrogate pair, which need 1 and 4 bytes in UTF-8. With room for
  // 4, only "a" fits, so one unit is converted and one byte used, and the remaining three bytes
  // stay unused.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(1, 3), kCFStringEncodingUTF8, 0, false,
                             reinterpret_cast<UInt8*>(utf8), 4, &used),
            1);
  EXPECT_EQ(used, 1);
  // 0xC3 opens a two-byte sequence that never ends, so no string is made.
  EXPECT_EQ(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>("\xC3"), 1,
                                    kCFStringEncodingUTF8, false),
            nullptr);
  EXPECT_EQ(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(units), 3,
                                    kCFStringEncodingUnicode, false),
            nullptr)
      << "an odd byte count";
  Owned a(MakeString("com.kavro.tarn")), b(MakeString("com.kavro.Tarn"));
  // Without options the comparison is by character value and respects case: "t" (0x74) sorts after
  // "T" (0x54).
  EXPECT_EQ(CFStringCompare(static_cast<CFStringRef>(a.object), static_cast<CFStringRef>(b.object), 0),
            kCFCompareGreaterThan);
  EXPECT_EQ(CFStringCompare(static_cast<CFStringRef>(a.object), CFSTR("com.kavro.tarn"), 0), kCFCompareEqualTo);
  EXPECT_TRUE(CFEqual(a.object, CFSTR("com.kavro.tarn")));
  // Equal strings need equal hashes, whether constant or created, or a dictionary could miss a key
  // that compares equal.
  EXPECT_EQ(CFHash(a.object), CFHash(CFSTR("com.kavro.tarn")));
}

TEST_F(CoreFoundation, ObjectsCountReferencesAndCollectionsHoldTheirOwn) {
  // Plain references, not Owned, because the test releases them midway to see who else keeps the
  // objects alive.
  CFStringRef key = MakeString("key");
  CFDataRef value = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>("abc"), 3);
  EXPECT_EQ(CFLiveObjectCount(), 2);
  EXPECT_EQ(CFGetRetainCount(key), 1);
  // These callbacks make the dictionary retain what it stores, release it at the end and compare
  // keys with CFEqual.
  CFMutableDictionaryRef dictionary =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(dictionary, key, value);
  CFDictionarySetValue(dictionary, CFSTR("flag"), kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(key), 2);
  EXPECT_EQ(CFGetRetainCount(value), 2);
  CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  CFArrayAppendValue(array, value);
  CFArrayInsertValueAtIndex(array, 0, key);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), key);
  // One reference each for the test, the dictionary and the array.
  EXPECT_EQ(CFGetRetainCount(value), 3);
  CFRelease(key);
  CFRelease(value);
  // Key, value, dictionary and array. The constant string "flag" and the boolean stored above are
  // not counted.
  EXPECT_EQ(CFLiveObjectCount(), 4) << "the collections keep them alive";

  // A second object with the same text, so finding the entry proves the lookup does not compare
  // pointers.
  Owned other(MakeString("key"));
  // Filled with a borrowed reference: it is valid while the dictionary holds the value and must
  // not be released here.
  const void* found = nullptr;
  EXPECT_TRUE(CFDictionaryGetValueIfPresent(dictionary, other.object, &found)) << "keys compare by value";
  EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(found)), 3);
  EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("flag")), kCFBooleanTrue);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFDictionaryContainsKey(dictionary, CFSTR("missing")));
  CFRelease(array);
  // Drops the last references to key and value. With the array already gone, only "other" is left
  // for its Owned.
  CFRelease(dictionary);
}

// A type of another platform folder, built on the shared base.
struct CountedThing final : CFRuntimeBase {
  // The type is registered on the first call and the ID kept for the rest of the process.
  // Registering on each call could give objects of one type different IDs.
  static CFTypeID TypeID() {
    static const CFTypeID type = CFRuntimeRegisterType();
    return type;
  }
  CountedThing() : CFRuntimeBase(TypeID()) {}
};

TEST_F(CoreFoundation, ANewTypeOnTheSharedBaseIsCountedAndReleased) {
  // Starts with one reference, owned by the test. Nothing calls delete: the final CFRelease
  // destroys the object.
  CFTypeRef thing = new CountedThing;
  EXPECT_EQ(CFLiveObjectCount(), 1);
  EXPECT_EQ(CFGetTypeID(thing), CountedThing::TypeID());
  EXPECT_NE(CountedThing::TypeID(), CFStringGetTypeID());
  // The cast is checked against the ID passed in, not the template argument, so the string ID
  // gives null even though the object really is a CountedThing.
  EXPECT_EQ(CFRuntimeCast<CountedThing>(thing, CFStringGetTypeID()), nullptr);
  CFRetain(thing);
  EXPECT_EQ(CFGetRetainCount(thing), 2);
  CFRelease(thing);
  CFRelease(thing);
  // Checked here as well as in TearDown, so that the two releases are shown to be exactly enough
  // for one creation and one retain.
  EXPECT_EQ(CFLiveObjectCount(), 0);
}

}  // namespace
