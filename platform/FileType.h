// The type report of a file, as the `file` tool gives it, computed in-process
// with the library that tool is built on.
#pragma once

#include <string>
#include <string_view>

// Describes the object open at `descriptor` (a folder, or a regular file open
// for reading; the descriptor's offset may move). The description equals what
// `file -b` prints, except that checks which can never report an executable or
// a folder (text encodings, compressed and archive contents, JSON, CSV, ...)
// are skipped, so text reads plainly "data" and a script may carry
// "(binary data)". Several threads may describe files at the same time; the
// type database is loaded on first use, once for each thread that needs it at
// the same time as others, and kept for the rest of the process.
// False (and `description` empty) when the database or the object cannot be
// read.
bool DescribeFileType(int descriptor, std::string* description);

// Whether a type report marks something that gets execute permissions: it
// mentions "executable" or "directory" (case-sensitive). Only the report is
// tested, never a path.
bool IsExecutableTypeReport(std::string_view description);
