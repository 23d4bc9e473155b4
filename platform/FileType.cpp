#include "platform/FileType.h"

#include <magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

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

// Loaded databases, each lent to one thread at a time: a database is not safe
// to share between threads, and a fresh one maps the compiled file anew,
// whose pages then fault in again. A failed load is not retried.
class DatabasePool {
 public:
  class Loan {
   public:
    Loan(DatabasePool* pool, MagicCookie cookie) : pool_(pool), cookie_(std::move(cookie)) {}
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ~Loan() {
      if (cookie_) pool_->GiveBack(std::move(cookie_));
    }
    magic_set* get() const { return cookie_.get(); }

   private:
    DatabasePool* pool_;
    MagicCookie cookie_;
  };

  explicit DatabasePool(int flags) : flags_(flags) {}

  Loan Borrow() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        MagicCookie cookie = std::move(idle_.back());
        idle_.pop_back();
        return Loan(this, std::move(cookie));
      }
      if (failed_) return Loan(this, nullptr);
    }
    MagicCookie cookie = LoadDatabase(flags_);  // outside the lock: it reads a file
    if (!cookie) {
      const std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
    }
    return Loan(this, std::move(cookie));
  }

 private:
  void GiveBack(MagicCookie cookie) {
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(cookie));
  }

  const int flags_;
  std::mutex mutex_;
  std::vector<MagicCookie> idle_;
  bool failed_ = false;
};

DatabasePool& Databases() {
  static DatabasePool pool(kMagicFlags);
  return pool;
}

// With every check on: only text behind a byte-order mark needs it, as the
// skipped encoding and text checks are what decode such a file before a
// script line in it can be recognised.
DatabasePool& FullDatabases() {
  static DatabasePool pool(MAGIC_NONE);
  return pool;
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
  {
    const DatabasePool::Loan database = Databases().Borrow();
    const char* report = Report(database.get(), descriptor);
    if (report == nullptr) return false;
    *description = report;  // the report lives in the database: copy it while on loan
  }
  if (!IsExecutableTypeReport(*description) && StartsWithByteOrderMark(descriptor)) {
    const DatabasePool::Loan database = FullDatabases().Borrow();
    if (const char* full = Report(database.get(), descriptor)) *description = full;
  }
  return true;
}

bool IsExecutableTypeReport(std::string_view description) {
  return description.find("executable") != std::string_view::npos ||
         description.find("directory") != std::string_view::npos;
}
