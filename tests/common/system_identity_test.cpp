#include "common/system_identity.h"

#include <gtest/gtest.h>

namespace {

// What the names are depends on the machine; that the system tells them,
// in every build (wine included), is what can be checked.
TEST(SystemIdentity, NamesTheHostAndTheAccount) {
  const std::string host = common::HostName();
  const std::string account = common::AccountName();
  EXPECT_FALSE(host.empty());
  EXPECT_FALSE(account.empty());
  EXPECT_EQ(host.find('\0'), std::string::npos);
  EXPECT_EQ(account.find('\0'), std::string::npos);
  RecordProperty("host", host);
  RecordProperty("account", account);
}

}  // namespace
