// XML property lists (Info.plist) and the bundle identifier of an executable.
#pragma once

#include <string>

// Reads the string value of `key` in the top-level dictionary of the XML
// property list at `path`. Returns false, with *value cleared, when the file
// is missing, not a regular file, larger than 1 MiB, not a property list, or
// has no string under that key.
bool ReadPropertyListString(const char* path, const char* key, std::string* value);

// The bundle identifier of an executable: "CFBundleIdentifier" from
// X.app/Contents/Info.plist of the nearest folder enclosing `executablePath`
// whose name ends in ".app" (in any letter case). Returns false, with
// *identifier cleared, when there is no such folder or no identifier.
bool ReadBundleIdentifierOfExecutable(const std::string& executablePath, std::string* identifier);
