/*
 * Checks account lookup against uid 0 and root, then shows that an empty, padded, dash-led or
 * unknown name fails and clears the reused account.
 */
#include "platform/UserAccounts.h"

#include <gtest/gtest.h>

namespace {

TEST(UserAccounts, LooksUpByIdAndByExactName) {
  UserAccount account;
  ASSERT_TRUE(LookUpAccountById(0, &account));
  EXPECT_EQ(account.name, "root");
  EXPECT_EQ(account.home.empty(), false);
  ASSERT_TRUE(LookUpAccountByName("root", &account));
  EXPECT_EQ(account.uid, 0u);
  for (const char* missing : {"", "-root", "root ", "no-such-account-4711"}) {
    EXPECT_FALSE(LookUpAccountByName(missing, &account)) << missing;
    EXPECT_TRUE(account.name.empty());
  }
}

}  // namespace
