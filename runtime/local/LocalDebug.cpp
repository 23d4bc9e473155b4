// The debug service: formats a trace and hands it to the root's sink.
#include <cstdarg>
#include <cwchar>
#include <utility>
#include <vector>

#include "runtime/VOSDebug.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

namespace {

// vswprintf cannot tell output that is too long from output that cannot be
// produced: the buffer grows through these sizes before giving up.
constexpr size_t kTraceBufferSizes[] = {256, 4096, 65536};

class LocalDebug final : public RefCounted<VOSDebug, &VOS_DEBUG_GUID> {
 public:
  explicit LocalDebug(CoreRef core) : core_(std::move(core)) {}

  void Trace(const char* sourceFile, int32_t line, const char* function, uint32_t attribute1,
             uint32_t attribute2, uint32_t attribute3, uint32_t attribute4, const VOSCHAR* format,
             ...) override {
    va_list arguments;
    va_start(arguments, format);
    TraceList(sourceFile, line, function, attribute1, attribute2, attribute3, attribute4, format,
              arguments);
    va_end(arguments);
  }

  void TraceList(const char* sourceFile, int32_t line, const char* function, uint32_t attribute1,
                 uint32_t attribute2, uint32_t attribute3, uint32_t attribute4,
                 const VOSCHAR* format, va_list arguments) override {
    if (!format) return;
    std::vector<VOSCHAR> text;
    if (!Format(format, arguments, text)) return;
    const VOSTraceMessage message{sourceFile, line, function,
                                  {attribute1, attribute2, attribute3, attribute4}, text.data()};
    core_->Deliver(message);
  }

 private:
  static bool Format(const VOSCHAR* format, va_list arguments, std::vector<VOSCHAR>& text) {
    for (const size_t size : kTraceBufferSizes) {
      text.assign(size, L'\0');
      va_list attempt;
      va_copy(attempt, arguments);
      const int written = std::vswprintf(text.data(), size, format, attempt);
      va_end(attempt);
      if (written >= 0) return true;
    }
    return false;
  }

  CoreRef core_;
};

}  // namespace

VOSInterface* NewDebug(CoreRef core) { return new LocalDebug(std::move(core)); }

}  // namespace vos_local
