#include "platform/FileType.h"

#include <magic.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Checks that can only name text, archive or document formats: none of them
// ever yields "executable" or "directory", and skipping them makes a report
// about four times cheaper.
constexpr int kMagicFlags = MAGIC_NO_CHECK_ENCODING | MAGIC_NO_CHECK_TEXT | MAGIC_NO_CHECK_COMPRESS |
                            MAGIC_NO_CHECK_TAR | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_JSON |
                            MAGIC_NO_CHECK_CSV | MAGIC_NO_CHECK_APPTYPE;

struct MagicCloser {
  void operator()(magic_set* cookie) const { magic_close(cookie); }
};
using MagicCookie = std::unique_ptr<magic_set, MagicCloser>;

MagicCookie LoadDatabase() {
  MagicCookie cookie(magic_open(kMagicFlags));
  if (cookie && magic_load(cookie.get(), nullptr) != 0) cookie.reset();
  return cookie;
}

// Loaded once per process; a failed load is not retried.
magic_set* Database() {
  static const MagicCookie database = LoadDatabase();
  return database.get();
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
  magic_set* database = Database();
  if (database == nullptr) return false;
  const char* report = magic_descriptor(database, descriptor);
  if (report == nullptr) return false;
  *description = report;
  return true;
}

bool IsExecutableTypeReport(std::string_view description) {
  return description.find("executable") != std::string_view::npos ||
         description.find("directory") != std::string_view::npos;
}
