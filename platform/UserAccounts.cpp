/*
 * Reads one password entry by user ID or by name. Both lookups hand their reentrant call to
 * LookUp, which owns the text buffer, retries with a larger one and fills the account only on
 * success.
 */
#include "platform/UserAccounts.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr size_t kFirstBufferSize = 4096;
constexpr size_t kLargestBufferSize = 1 << 20;

// Runs a getpw*_r call, growing its buffer while it reports ERANGE.
template <class Query>
bool LookUp(Query&& lookUp, UserAccount* account) {
  *account = UserAccount{};
  std::vector<char> buffer(kFirstBufferSize);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int error = lookUp(&entry, buffer.data(), buffer.size(), &found);
    // Doubles from 4096 up to 1 MiB; ERANGE at that size ends the loop as a failure.
    if (error == ERANGE && buffer.size() < kLargestBufferSize) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A missing account can come back as error 0 with a null result, so both are tested.
    if (error != 0 || found == nullptr) return false;
    // The entry's strings point into buffer, which is freed on return, hence the copies.
    account->name = entry.pw_name;
    account->uid = entry.pw_uid;
    account->gid = entry.pw_gid;
    account->home = entry.pw_dir ? entry.pw_dir : "";
    return true;
  }
}

}  // namespace

bool LookUpAccountById(uid_t uid, UserAccount* account) {
  return LookUp(
      [uid](passwd* entry, char* buffer, size_t size, passwd** found) {
        return getpwuid_r(uid, entry, buffer, size, found);
      },
      account);
}

bool LookUpAccountByName(const char* name, UserAccount* account) {
  return LookUp(
      [name](passwd* entry, char* buffer, size_t size, passwd** found) {
        return getpwnam_r(name, entry, buffer, size, found);
      },
      account);
}
