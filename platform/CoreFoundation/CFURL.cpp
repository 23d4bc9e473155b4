#include "CoreFoundation/CFURL.h"

#include <unistd.h>
#include <uriparser/Uri.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CoreFoundation/CFRuntime.h"
#include "CoreFoundation/CFStringObject.h"

struct CFURLObject final : CFRuntimeBase {
  CFURLObject(std::string escaped, CFOwned<CFStringRef> textString, CFOwned<CFURLRef> baseURL)
      : CFRuntimeBase(CFURLGetTypeID()), text(std::move(escaped)), string(std::move(textString)),
        base(std::move(baseURL)) {}
  bool Equals(const CFRuntimeBase& other) const override {
    const auto& that = static_cast<const CFURLObject&>(other);
    return text == that.text && (base == that.base || CFEqual(base.get(), that.base.get()));
  }
  CFHashCode Hash() const override { return CFHash(string.get()); }

  const std::string text;              // ASCII: everything else is escaped
  const CFOwned<CFStringRef> string;   // the same text
  const CFOwned<CFURLRef> base;        // null for an absolute URL
};

namespace {

const CFURLObject* URLOf(CFTypeRef ref) { return CFRuntimeCast<CFURLObject>(ref, CFURLGetTypeID()); }

// A URL text liburiparser has accepted, cut at its delimiters (RFC 3986,
// appendix B): views into the text. Opaque when a scheme is followed by
// anything but "/" ("mailto:a@b"): what follows is a resource specifier,
// and the URL has no path.
struct URLParts {
  std::optional<std::string_view> scheme, authority, query, fragment;  // without ":", "//", "?", "#"
  std::string_view path;
  bool opaque = false;
};

URLParts SplitURL(std::string_view text) {
  URLParts parts;
  const std::size_t colon = text.find_first_of(":/?#");
  if (colon != std::string_view::npos && text[colon] == ':' && colon > 0) {
    parts.scheme = text.substr(0, colon);
    text.remove_prefix(colon + 1);
    parts.opaque = text.empty() || text.front() != '/';
  }
  if (text.starts_with("//")) {
    const std::size_t end = std::min(text.find_first_of("/?#", 2), text.size());
    parts.authority = text.substr(2, end - 2);
    text.remove_prefix(end);
  }
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    parts.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  parts.path = text;
  return parts;
}

// The text of `parts`, which reads back as the same parts. A path starting
// with "//" and no authority before it would read back as a host: "/." in
// front keeps it a path, naming the same file (RFC 3986, section 5.2.4).
std::string JoinURL(const URLParts& parts) {
  std::string text;
  if (parts.scheme) text.append(*parts.scheme).push_back(':');
  if (parts.authority) {
    text.append("//").append(*parts.authority);
  } else if (parts.path.starts_with("//")) {
    text.append("/.");
  }
  text.append(parts.path);
  if (parts.query) text.append("?").append(*parts.query);
  if (parts.fragment) text.append("#").append(*parts.fragment);
  return text;
}

// The path of a URL text: empty for an opaque URL.
std::string_view PathOf(std::string_view text) {
  const URLParts parts = SplitURL(text);
  return parts.opaque ? std::string_view() : parts.path;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Whether `zone` is a zone name of RFC 6874: unreserved characters and
// %XX escapes, at least one character.
bool IsZoneName(std::string_view zone) {
  if (zone.empty()) return false;
  for (std::size_t i = 0; i < zone.size(); ++i) {
    if (zone[i] == '%') {
      if (i + 2 >= zone.size() || !IsHexDigit(zone[i + 1]) || !IsHexDigit(zone[i + 2])) return false;
      i += 2;
    } else if (!IsUnreserved(zone[i])) {
      return false;
    }
  }
  return true;
}

// The text liburiparser is to judge. It knows no zone in an IPv6 literal
// ("[fe80::1%25en0]"), which the framework accepts: a well-formed zone is
// left out of the text it judges, anything else is left for it to refuse.
std::string WithoutIPv6Zone(const std::string& text) {
  const URLParts parts = SplitURL(text);
  if (!parts.authority) return text;
  const std::string_view authority = *parts.authority;
  const std::size_t open = authority.find('['), close = authority.find(']');
  const std::size_t zone = authority.find("%25", open);
  if (open == std::string_view::npos || close == std::string_view::npos || zone > close ||
      authority.substr(open + 1, 1) == "v" || authority.substr(open + 1, 1) == "V" ||
      !IsZoneName(authority.substr(zone + 3, close - zone - 3))) {
    return text;
  }
  const std::size_t start = static_cast<std::size_t>(authority.data() - text.data()) + zone;
  return std::string(text).erase(start, close - zone);
}

// Whether `text` is a URL, and whether it has a scheme: liburiparser's
// judgement of it, IPv6 zones aside.
bool IsURLText(const std::string& text, bool* hasScheme = nullptr) {
  const std::string judged = WithoutIPv6Zone(text);
  UriUriA uri{};
  const char* errorPosition = nullptr;
  if (uriParseSingleUriExA(&uri, judged.data(), judged.data() + judged.size(), &errorPosition) != URI_SUCCESS) {
    return false;
  }
  if (hasScheme) *hasScheme = uri.scheme.first != nullptr;
  uriFreeUriMembersA(&uri);
  return true;
}

// The path with "." and ".." segments removed as RFC 1808 removes them: a
// ".." takes away the segment before it, unless that is a ".." too or the
// root; a ".." above the root stays ("/../g"). A last "." or ".." leaves
// the path ending with "/".
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  for (std::size_t start = 0;;) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, slash - start);
    const bool rootOnly = kept.size() == 1 && kept.back().empty();
    bool removed = segment == ".";
    if (segment == ".." && !kept.empty() && kept.back() != ".." && !rootOnly) {
      kept.pop_back();
      removed = true;
    } else if (!removed) {
      kept.push_back(segment);
    }
    if (slash == path.size()) {
      if (removed) kept.push_back({});
      break;
    }
    start = slash + 1;
  }
  std::string result;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result.push_back('/');
    result.append(kept[i]);
  }
  return result;
}

// Resolves the relative reference `reference` against the absolute URL
// text `base` the framework's way, which is RFC 1808's, not RFC 3986's
// (liburiparser's uriAddBaseUri): a reference with a host or a path from
// the root is taken as written, and "." and ".." go only from a relative
// path merged with the base's folder.
std::string ResolveReference(std::string_view reference, std::string_view base) {
  const URLParts relative = SplitURL(reference);
  URLParts resolved = SplitURL(base);
  resolved.fragment = relative.fragment;
  std::string merged;
  if (relative.authority) {
    resolved.authority = relative.authority;
    resolved.path = relative.path;
    resolved.query = relative.query;
  } else if (relative.path.empty()) {
    if (relative.query) resolved.query = relative.query;
  } else if (relative.path.front() == '/') {
    resolved.path = relative.path;
    resolved.query = relative.query;
  } else {
    std::string_view folder = resolved.path.substr(0, resolved.path.rfind('/') + 1);
    if (folder.empty() && resolved.authority) folder = "/";
    merged = RemoveDotSegments(std::string(folder).append(relative.path));
    resolved.path = merged;
    resolved.query = relative.query;
  }
  return JoinURL(resolved);
}

// Escaping is ours, not liburiparser's: its uriEscape keeps only unreserved
// characters (the framework also sub-delimiters, ":", "@", "/"), and its
// unescaping lets a bad escape through where the framework's refuses it.
void AppendEscape(unsigned char byte, std::string* text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text->push_back('%');
  text->push_back(kDigits[byte >> 4]);
  text->push_back(kDigits[byte & 0xF]);
}

// The bytes a file-system path keeps as they are.
bool KeptInPath(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         (byte != 0 && std::strchr("-._~!$&'()*+,=:@/", byte) != nullptr);
}

// The bytes a URL text cannot hold as they are.
bool NotInURL(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", byte) != nullptr;
}

// Replaces each %XX by its byte, except those that decode to an ASCII byte
// in `leave`. False on a bad escape.
bool Unescape(std::string_view text, const std::string& leave, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return false;
    const char byte = static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
    if (static_cast<unsigned char>(byte) < 0x80 && byte != 0 && leave.find(byte) != std::string::npos) {
      bytes->append(text.substr(i, 3));
    } else {
      bytes->push_back(byte);
    }
    i += 2;
  }
  return true;
}

// The file-system form of a URL path, as the framework makes it: unescaped,
// then one trailing "/" cut ("/" staying "/"). False for a bad escape, and
// for an escaped zero byte, which no file name holds: the C string would
// stop there and name another file than the URL's text shows
// ("passwd%00.png" would open "passwd").
bool FileSystemBytesOfPath(std::string_view path, std::string* bytes) {
  if (!Unescape(path, "", bytes) || bytes->find('\0') != std::string::npos) return false;
  if (bytes->size() > 1 && bytes->back() == '/') bytes->pop_back();
  return true;
}

void StripTrailingSlashes(std::string* path) {
  while (path->size() > 1 && path->back() == '/') path->pop_back();
}

// A new URL of an already escaped, valid text.
CFURLRef MakeURL(std::string text, CFOwned<CFURLRef> base) {
  CFOwned<CFStringRef> string(MakeCFStringFromUTF8(text));
  if (!string) return nullptr;
  return new (std::nothrow) CFURLObject(std::move(text), std::move(string), std::move(base));
}

// The directory URL of the current folder, the base of relative paths.
CFURLRef CurrentFolderURL() {
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) return nullptr;
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(folder),
                                                 static_cast<CFIndex>(std::strlen(folder)), true);
}

}  // namespace

CFTypeID CFURLGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
  if (!buffer || bufLen <= 0) return nullptr;
  std::string path(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(bufLen));
  if (isDirectory && path.back() != '/') path.push_back('/');
  if (!isDirectory) StripTrailingSlashes(&path);
  const bool absolute = path.front() == '/';
  std::string text = absolute ? "file://" : "";
  // A colon in a relative path's first segment would read as a scheme.
  const std::size_t firstSegmentEnd = absolute ? 0 : path.find('/');
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    const auto byte = static_cast<unsigned char>(c);
    if (KeptInPath(byte) && !(byte == ':' && i < firstSegmentEnd)) {
      text.push_back(c);
    } else {
      AppendEscape(byte, &text);
    }
  }
  if (absolute) return MakeURL(std::move(text), nullptr);
  CFOwned<CFURLRef> base(CurrentFolderURL());
  return base ? MakeURL(std::move(text), std::move(base)) : nullptr;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
  std::string bytes;
  if (pathStyle != kCFURLPOSIXPathStyle || !GetUTF8OfCFString(filePath, &bytes)) return nullptr;
  return CFURLCreateFromFileSystemRepresentation(allocator, reinterpret_cast<const UInt8*>(bytes.data()),
                                                 static_cast<CFIndex>(bytes.size()), isDirectory);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL) {
  const CFOwned<CFStringRef> decoded(CFStringCreateWithBytes(allocator, bytes, length, encoding, false));
  std::string utf8;
  if (!GetUTF8OfCFString(decoded.get(), &utf8)) return nullptr;
  std::string text;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const bool strayPercent =
        byte == '%' && !(i + 2 < utf8.size() && IsHexDigit(utf8[i + 1]) && IsHexDigit(utf8[i + 2]));
    if (NotInURL(byte) || strayPercent) {
      AppendEscape(byte, &text);
    } else {
      text.push_back(static_cast<char>(byte));
    }
  }
  bool hasScheme = false;
  if (!IsURLText(text, &hasScheme)) return nullptr;
  // A text with a scheme is absolute: the framework keeps no base for it.
  const CFURLObject* base = hasScheme ? nullptr : URLOf(baseURL);
  return MakeURL(std::move(text), CFOwned<CFURLRef>(static_cast<CFURLRef>(CFRetain(base))));
}

CFStringRef CFURLGetString(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  return object ? object->string.get() : nullptr;
}

CFURLRef CFURLGetBaseURL(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  return object ? object->base.get() : nullptr;
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  if (!object) return nullptr;
  if (!object->base) return static_cast<CFURLRef>(CFRetain(object));
  const CFOwned<CFURLRef> base(CFURLCopyAbsoluteURL(object->base.get()));
  if (!base) return nullptr;
  std::string text = ResolveReference(object->text, URLOf(base.get())->text);
  return IsURLText(text) ? MakeURL(std::move(text), nullptr) : nullptr;
}

CFStringRef CFURLCopyPath(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  return object ? MakeCFStringFromUTF8(std::string(PathOf(object->text))) : nullptr;
}

Boolean CFURLHasDirectoryPath(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  if (!object) return false;
  const std::string_view path = PathOf(object->text);
  return !path.empty() && path.back() == '/';
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
  const CFURLObject* object = URLOf(url);
  std::string bytes;
  if (!object || pathStyle != kCFURLPOSIXPathStyle || !FileSystemBytesOfPath(PathOf(object->text), &bytes)) {
    return nullptr;
  }
  return MakeCFStringFromUTF8(bytes);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
  if (!URLOf(url) || !buffer || maxBufLen <= 0) return false;
  const CFOwned<CFURLRef> chosen(resolveAgainstBase ? CFURLCopyAbsoluteURL(url)
                                                    : static_cast<CFURLRef>(CFRetain(url)));
  std::string bytes;
  // An empty path (an opaque URL's, or "file://host") names no file: the
  // framework would hand back the empty name, we refuse it.
  const bool ok = chosen && FileSystemBytesOfPath(PathOf(URLOf(chosen.get())->text), &bytes) && !bytes.empty();
  if (!ok || static_cast<CFIndex>(bytes.size()) >= maxBufLen) return false;
  std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
  return true;
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped) {
  if (!charactersToLeaveEscaped) return CFStringCreateCopy(allocator, originalString);
  std::string text, leave, bytes;
  if (!GetUTF8OfCFString(originalString, &text) || !GetUTF8OfCFString(charactersToLeaveEscaped, &leave) ||
      !Unescape(text, leave, &bytes)) {
    return nullptr;
  }
  return MakeCFStringFromUTF8(bytes);
}
