#include "platform/FileType.h"

#include <magic.h>
#include <sys/stat.h>
#include <unistd.h>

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

MagicCookie LoadDatabase(int flags) {
  MagicCookie cookie(magic_open(flags));
  if (cookie && magic_load(cookie.get(), nullptr) != 0) cookie.reset();
  return cookie;
}

// A database is not safe to share between threads, so each thread loads its
// own (a cheap mapping of the compiled file), once; a failed load is not
// retried.
magic_set* Database() {
  thread_local const MagicCookie database = LoadDatabase(kMagicFlags);
  return database.get();
}

// With every check on: only text behind a byte-order mark needs it, as the
// skipped encoding and text checks are what decode such a file before a
// script line in it can be recognised.
magic_set* FullDatabase() {
  thread_local const MagicCookie database = LoadDatabase(MAGIC_NONE);
  return database.get();
}

bool StartsWithByteOrderMark(int descriptor) {
  unsigned char head[3] = {};
  const ssize_t length = pread(descriptor, head, sizeof head, 0);
  if (length >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return true;  // UTF-8
  return length >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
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
  if (!IsExecutableTypeReport(*description) && StartsWithByteOrderMark(descriptor)) {
    if (const char* full = Report(FullDatabase(), descriptor)) *description = full;
  }
  return true;
}

bool IsExecutableTypeReport(std::string_view description) {
  return description.find("executable") != std::string_view::npos ||
         description.find("directory") != std::string_view::npos;
}
