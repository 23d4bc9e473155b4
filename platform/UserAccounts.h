// The password database.
#pragma once

#include <sys/types.h>

#include <string>

struct UserAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};

// Looks an account up by user ID. Returns false, with *account reset, when
// there is none.
bool LookUpAccountById(uid_t uid, UserAccount* account);

// Looks an account up by its exact name. Returns false, with *account reset,
// when there is none.
bool LookUpAccountByName(const char* name, UserAccount* account);
