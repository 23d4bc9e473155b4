#include "CoreFoundation/CFURL.h"

#include <unistd.h>
#include <uriparser/Uri.h>

#include <cstring>
#include <new>
#include <string>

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

// A parsed URI, freed when it goes.
class ParsedURI {
 public:
  ParsedURI() = default;
  ParsedURI(const ParsedURI&) = delete;
  ParsedURI& operator=(const ParsedURI&) = delete;
  ~ParsedURI() {
    if (parsed_) uriFreeUriMembersA(&uri_);
  }
  bool Parse(const std::string& text) {
    const char* errorPosition = nullptr;
    parsed_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPosition) == URI_SUCCESS;
    return parsed_;
  }
  // Resolves `reference` against `base` into this URI.
  bool Resolve(const ParsedURI& reference, const ParsedURI& base) {
    parsed_ = uriAddBaseUriA(&uri_, &reference.uri_, &base.uri_) == URI_SUCCESS;
    return parsed_;
  }
  bool ToString(std::string* text) const {
    int required = 0;
    if (!parsed_ || uriToStringCharsRequiredA(&uri_, &required) != URI_SUCCESS) return false;
    text->assign(static_cast<std::size_t>(required) + 1, '\0');
    if (uriToStringA(text->data(), &uri_, required + 1, nullptr) != URI_SUCCESS) return false;
    text->resize(static_cast<std::size_t>(required));
    return true;
  }

 private:
  UriUriA uri_{};
  bool parsed_ = false;
};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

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

// Where the path lies in a valid URL text: after the scheme and authority,
// up to the query or fragment.
std::string PathOf(const std::string& text) {
  std::size_t start = 0;
  const std::size_t colon = text.find_first_of(":/?#");
  if (colon != std::string::npos && text[colon] == ':') start = colon + 1;
  if (text.compare(start, 2, "//") == 0) start = text.find_first_of("/?#", start + 2);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find_first_of("?#", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Replaces each %XX by its byte, except those that decode to an ASCII byte
// in `leave`. False on a bad escape.
bool Unescape(const std::string& text, const std::string& leave, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return false;
    const char byte = static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
    if (static_cast<unsigned char>(byte) < 0x80 && byte != 0 && leave.find(byte) != std::string::npos) {
      bytes->append(text, i, 3);
    } else {
      bytes->push_back(byte);
    }
    i += 2;
  }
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
  ParsedURI parsed;
  if (!parsed.Parse(text)) return nullptr;
  return MakeURL(std::move(text), CFOwned<CFURLRef>(static_cast<CFURLRef>(CFRetain(URLOf(baseURL)))));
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
  ParsedURI reference, absoluteBase, resolved;
  std::string text;
  const bool ok = base && reference.Parse(object->text) && absoluteBase.Parse(URLOf(base.get())->text) &&
                  resolved.Resolve(reference, absoluteBase) && resolved.ToString(&text);
  return ok ? MakeURL(std::move(text), nullptr) : nullptr;
}

CFStringRef CFURLCopyPath(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  return object ? MakeCFStringFromUTF8(PathOf(object->text)) : nullptr;
}

Boolean CFURLHasDirectoryPath(CFURLRef url) {
  const CFURLObject* object = URLOf(url);
  if (!object) return false;
  const std::string path = PathOf(object->text);
  return !path.empty() && path.back() == '/';
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
  const CFURLObject* object = URLOf(url);
  std::string bytes;
  if (!object || pathStyle != kCFURLPOSIXPathStyle || !Unescape(PathOf(object->text), "", &bytes)) return nullptr;
  StripTrailingSlashes(&bytes);
  return MakeCFStringFromUTF8(bytes);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
  if (!URLOf(url) || !buffer || maxBufLen <= 0) return false;
  const CFOwned<CFURLRef> chosen(resolveAgainstBase ? CFURLCopyAbsoluteURL(url)
                                                    : static_cast<CFURLRef>(CFRetain(url)));
  std::string bytes;
  const bool ok = chosen && Unescape(PathOf(URLOf(chosen.get())->text), "", &bytes) && !bytes.empty();
  StripTrailingSlashes(&bytes);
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
