// Icon tokens: a module's Init fetches them from its resource table, Done
// gives each back once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>

#include "talvix/host.hpp"

namespace {

// The log is cleared before loading, so every event here comes from this module's Init. Each
// fetched token must map back to an icon-type resource whose number matches the event and whose
// data starts with 'B'. Freeing the module must then release each token exactly once. The log ends
// at twice the fetch count, and each token's balance of +1 per fetch and −1 per release is zero.
TEST(Icons, EveryFetchedTokenIsReleasedOnce) {
  talvix::ClearIconLog();
  std::string error;
  std::unique_ptr<talvix::Module> m = talvix::Module::load("ilvant", &error);
  ASSERT_TRUE(m) << error;
  std::vector<talvix::IconEvent> fetched = talvix::IconLog();
  ASSERT_FALSE(fetched.empty());
  for (const talvix::IconEvent& e : fetched) {
    EXPECT_FALSE(e.released);
    EXPECT_NE(e.token, nullptr);
    const ModuleResource* r = talvix::IconResource(e.token);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, kIconResourceType);
    EXPECT_EQ(r->number, e.number);
    EXPECT_EQ(r->data[0], 'B');
  }
  EXPECT_NE(m->catalogue().methods.at(0).icon, nullptr);

  // A number that is not in the table gives null.
  EXPECT_EQ(GetResourceIconAddress(m->handle(), -12345), nullptr) << "no such resource";
  // The host library by the file it was loaded from: its name carries the
  // library's version.
  Dl_info host{};
  // dladdr finds the file of the library that exports GetResourceIconAddress. With RTLD_NOLOAD,
  // dlopen only returns a handle to that already loaded library and maps no new copy. The dlclose
  // balances the reference it adds.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetResourceIconAddress), &host), 0);
  void* self = dlopen(host.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetResourceIconAddress(self, 1), nullptr) << "a library without a resource table";
  dlclose(self);
  EXPECT_EQ(GetResourceIconAddress(nullptr, 1), nullptr);

  m.reset();
  std::map<HostIcon, int> balance;
  for (const talvix::IconEvent& e : talvix::IconLog()) balance[e.token] += e.released ? -1 : 1;
  for (const auto& [token, n] : balance) EXPECT_EQ(n, 0) << token;
  EXPECT_EQ(talvix::IconLog().size(), 2 * fetched.size());
}

TEST(Icons, DoneIconNullsTheHandleAndIgnoresRepeats) {
  std::string error;
  std::unique_ptr<talvix::Module> m = talvix::Module::load("ilvant", &error);
  ASSERT_TRUE(m) << error;
  // The number of the last fetched icon is reused, so this fetch asks for a resource known to
  // exist.
  int number = talvix::IconLog().back().number;
  HostIcon icon = GetResourceIconAddress(m->handle(), number);
  ASSERT_NE(icon, nullptr);
  HostIcon copy = icon;
  // DoneIcon gets the handle's address so it can null it. copy keeps the old token to check that
  // it was released and to try releasing it a second time.
  DoneIcon(&icon);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(talvix::IconResource(copy), nullptr);
  size_t events = talvix::IconLog().size();
  DoneIcon(&copy);  // already released: left alone
  DoneIcon(&icon);
  DoneIcon(nullptr);
  // A second release, a nulled handle and a null pointer add no events to the log.
  EXPECT_EQ(talvix::IconLog().size(), events);
}

}  // namespace
