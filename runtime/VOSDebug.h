// The debug service: formatted diagnostics to the sink the host configured
// (standard error unless the host gave a callback, see VOSLocalRuntime.h).
#pragma once

#include <cstdarg>

#include "runtime/VOSInterface.h"

class VOSDebug : public VOSInterface {
 public:
  // Formats `format` and the arguments like vswprintf (so "%ls" takes a wide
  // text) and hands the text, with where it comes from and four attributes
  // whose meaning is the caller's, to the sink. Output longer than the
  // runtime's limit (65535 characters), or a format the C library cannot
  // produce, sends nothing.
  virtual void Trace(const char* sourceFile, int32_t line, const char* function,
                     uint32_t attribute1, uint32_t attribute2, uint32_t attribute3,
                     uint32_t attribute4, const VOSCHAR* format, ...) = 0;
  // Trace with the arguments already gathered.
  virtual void TraceList(const char* sourceFile, int32_t line, const char* function,
                         uint32_t attribute1, uint32_t attribute2, uint32_t attribute3,
                         uint32_t attribute4, const VOSCHAR* format, va_list arguments) = 0;
};
