// The options page's accounts tab while memory runs out, through velsum_faults.dll (the plugin's
// own sources with counting allocation functions): each allocation made while the tab is created
// fails in turn, once or from then on. The tab must open all the same and list a leading part of
// the accounts (possibly none) with their true check boxes, stay usable (a click and Apply store
// that account's choice), and leave nothing allocated once it is closed.
#include <algorithm>

#include "hostile.h"
#include "options_window.h"

namespace hostile {
namespace {

using optionstest::ListedAccount;
using testhost::Host;

class AccountsTabFaultsTest : public HostileTest {
 protected:
  void TearDown() override {
    optionstest::ClosePage(optionstest::ProgramWindow());
    HostileTest::TearDown();
  }
  void Start() {
    Host& host = Host::Get();
    host.SetPluginSetting("FilterOrderFix", 2);
    host.AddAccount("JABBER", u"Jabber", 0, true, false);
    host.AddAccount("IRC", u"Libera.Chat", 1, true, false);
    host.AddAccount("MSN", u"Messenger", 2, false, false);
    host.SetPluginSetting("Account/IRC", 0);
    ASSERT_TRUE(host.LoadPlugin(ProgramDir() + "velsum_faults.dll"));
    ASSERT_TRUE(faults_.Open());
  }
  FaultsDll faults_;
};

TEST_F(AccountsTabFaultsTest, EachAllocationOfTheTabFailedInTurn) {
  if (!optionstest::HaveDisplay()) GTEST_SKIP() << "the options page needs a display (DISPLAY is not set)";
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<ListedAccount> all = {
      {u"Jabber", true}, {u"Libera.Chat", false}, {u"Messenger (disabled)", true}};
  const char* const modules[] = {"JABBER", "IRC", "MSN"};
  optionstest::OptionsWindow& window = optionstest::ProgramWindow();
  // Each account's choice applied once both ways beforehand: the choices in memory then have all
  // they will ever allocate, and what a round leaves allocated is the tab's.
  {
    std::string error;
    ASSERT_TRUE(optionstest::OpenPluginPage(window, error, optionstest::kAccountsTab)) << error;
    for (int item = 0; item < 3; ++item)
      for (int twice = 0; twice < 2; ++twice) {
        ASSERT_TRUE(optionstest::ClickAccount(window, item));
        optionstest::Apply(window);
      }
    optionstest::ClosePage(window);
  }
  for (int sticky = 0; sticky < 2; ++sticky) {
    for (long failAt = 1;; ++failAt) {
      SCOPED_TRACE(std::string(sticky ? "from allocation " : "allocation ") + std::to_string(failAt));
      const long liveBefore = faults_.Counts().live;
      std::string error;
      faults_.Arm(failAt, sticky != 0);
      ASSERT_TRUE(optionstest::OpenPluginPage(window, error, optionstest::kAccountsTab)) << error;
      const bool failed = faults_.Counts().failed > 0;
      faults_.Disarm();
      const std::vector<ListedAccount> listed = optionstest::ListedAccounts(window);
      ASSERT_LE(listed.size(), all.size());
      EXPECT_TRUE(std::equal(listed.begin(), listed.end(), all.begin())) << "not a leading part of the list";
      if (!failed) {
        EXPECT_EQ(listed, all);
      }
      if (!listed.empty()) {
        // The last line listed toggled and applied: its choice, and only it, is stored.
        const std::size_t last = listed.size() - 1;
        Host::Get().ClearLog();
        ASSERT_TRUE(optionstest::ClickAccount(window, static_cast<int>(last)));
        optionstest::Apply(window);
        const std::vector<std::string> expected = {"DB/Contact/WriteSetting 0:velsum/Account/" +
                                                   std::string(modules[last]) + "=1:" +
                                                   (listed[last].checked ? "0" : "1")};
        std::vector<std::string> writes;
        for (const std::string& line : Host::Get().Log())
          if (line.rfind("DB/Contact/WriteSetting", 0) == 0) writes.push_back(line);
        EXPECT_EQ(writes, expected);
        // And back, so that the next round starts from the same choices.
        ASSERT_TRUE(optionstest::ClickAccount(window, static_cast<int>(last)));
        optionstest::Apply(window);
      }
      optionstest::ClosePage(window);
      EXPECT_EQ(faults_.Counts().live, liveBefore) << "left allocated after the tab was closed";
      if (!failed) break;  // the tab needed fewer allocations than failAt
      ASSERT_LT(failAt, 1000) << "the tab never opened without a failure";
    }
  }
}

}  // namespace
}  // namespace hostile
