// Tests of narrow conversions choose the character-type locale; this puts the
// one they found back, whichever way the test ends.
#pragma once

#include <clocale>
#include <string>

namespace vdk_test {

class ScopedCtypeLocale {
 public:
  // Only keeps the current LC_CTYPE, for a test that sets several in turn.
  ScopedCtypeLocale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {}
  // Keeps the current LC_CTYPE and sets `name`; ok() says whether it could.
  explicit ScopedCtypeLocale(const char* name) : ScopedCtypeLocale() {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~ScopedCtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  ScopedCtypeLocale(const ScopedCtypeLocale&) = delete;
  ScopedCtypeLocale& operator=(const ScopedCtypeLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = true;
};

}  // namespace vdk_test
