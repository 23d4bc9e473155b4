// XML property lists (Info.plist) and the bundle identifier of an executable.
#pragma once

#include <string>

// Reads the string value of `key` in the top-level dictionary of the XML
// property list at `path`. Returns false, with *value cleared, when the file
// is missing, not a regular file, larger than 1 MiB, not a property list, or
// has no string under that key.
bool ReadPropertyListString(const char* path, const char* key, std::string* value);

// Reads the boolean value of `key` in the top-level dictionary of the XML
// property list at `path`. <true/> and <false/> are booleans; so are the
// strings and integers Info.plists also write: "1", "YES" or "true" (any
// letter case) are true, "0", "NO" or "false" false. Returns false, with
// *value cleared, when the file cannot be read (as above) or the key is
// missing or holds anything else.
bool ReadPropertyListBoolean(const char* path, const char* key, bool* value);

// The application bundle that holds an executable: the nearest folder
// enclosing `executablePath` whose name ends in ".app" (in any letter case).
// Returns false, with *bundle cleared, when there is none.
bool FindBundleOfExecutable(const std::string& executablePath, std::string* bundle);

// The Info.plist of a bundle folder: BUNDLE/Contents/Info.plist.
std::string InfoPropertyListOfBundle(const std::string& bundle);

// The bundle identifier of an executable: "CFBundleIdentifier" from
// X.app/Contents/Info.plist of the nearest folder enclosing `executablePath`
// whose name ends in ".app" (in any letter case). Returns false, with
// *identifier cleared, when there is no such folder or no identifier.
bool ReadBundleIdentifierOfExecutable(const std::string& executablePath, std::string* identifier);
