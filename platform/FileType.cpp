#include "platform/FileType.h"

#include <magic.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Checks that name text, archive or document formats, skipped on the first
// pass: that makes a report about four times cheaper. Of these, only the
// encoding and text checks can yield "executable" (see TextDatabase).
constexpr int kMagicFlags = MAGIC_NO_CHECK_ENCODING | MAGIC_NO_CHECK_TEXT | MAGIC_NO_CHECK_COMPRESS |
                            MAGIC_NO_CHECK_TAR | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_JSON |
                            MAGIC_NO_CHECK_CSV | MAGIC_NO_CHECK_APPTYPE;

struct MagicCloser {
  void operator()(magic_set* cookie) const { magic_close(cookie); }
};
using MagicCookie = std::unique_ptr<magic_set, MagicCloser>;

MagicCookie LoadDatabase(int flags) {
  MagicCookie cookie(magic_open(flags));
  if (cookie && magic_load(cookie.get(), nullptr) != 0) cookie.reset();
  return cookie;
}

// Loaded once per process; a failed load is not retried.
magic_set* Database() {
  static const MagicCookie database = LoadDatabase(kMagicFlags);
  return database.get();
}

// The checks skipped above also decode text and recognise scripts by their
// contents (a Python module without a "#!" line, a script behind a
// byte-order mark), which the file tool reports as executable. They run only
// when the cheap checks found nothing at all: every such text gets "data".
constexpr int kTextMagicFlags = kMagicFlags & ~(MAGIC_NO_CHECK_ENCODING | MAGIC_NO_CHECK_TEXT);
constexpr char kNothingFound[] = "data";

magic_set* TextDatabase() {
  static const MagicCookie database = LoadDatabase(kTextMagicFlags);
  return database.get();
}

const char* Report(magic_set* database, int descriptor) {
  return database == nullptr ? nullptr : magic_descriptor(database, descriptor);
}

}  // namespace

bool DescribeFileType(int descriptor, std::string* description) {
  description->clear();
  struct stat status;
  if (fstat(descriptor, &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) {
    *description = "directory";
    return true;
  }
  const char* report = Report(Database(), descriptor);
  if (report == nullptr) return false;
  *description = report;
  if (*description == kNothingFound) {
    if (const char* text = Report(TextDatabase(), descriptor)) *description = text;
  }
  return true;
}

bool IsExecutableTypeReport(std::string_view description) {
  return description.find("executable") != std::string_view::npos ||
         description.find("directory") != std::string_view::npos;
}
