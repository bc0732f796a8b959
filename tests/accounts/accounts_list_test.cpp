// The host's accounts as ListAccounts reads them: the user's order, the flags, hostile records,
// display names in Unicode and ANSI hosts, long lists and a list that changes between two reads.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "accounts.h"
#include "linked_host.h"
#include "messages.h"

namespace accountstest {
namespace {

using testhost::Host;
using testhost::Wide;

struct Listed {
  std::string module;
  std::u16string name;
  bool enabled, oldProto;
  int order;
  std::string protocol = "PROTO";
  bool operator==(const Listed& o) const {
    return module == o.module && name == o.name && enabled == o.enabled && oldProto == o.oldProto &&
           order == o.order && protocol == o.protocol;
  }
};

std::vector<Listed> Read() {
  std::vector<Listed> out;
  for (const Account& a : ListAccounts())
    out.push_back({a.module, a.displayName, a.enabled, a.oldProto, a.order, a.protocol});
  return out;
}

void PrintTo(const Listed& l, std::ostream* os) {
  *os << l.module << " '" << testhost::Utf8(l.name) << "' enabled " << l.enabled << " old " << l.oldProto << " order "
      << l.order << " protocol '" << l.protocol << "'";
}

class ListAccountsTest : public LinkedHostTest {};

// The host hands its array over sorted by module name; the list is in the user's order, and
// accounts of the same order stay in the host's order. An account's protocol is its record's
// protocol name, and for a protocol of the old kind its module name.
TEST_F(ListAccountsTest, InTheUsersOrderWithTheirFlags) {
  Host& host = Host::Get();
  host.AddAccount("JABBER_1", u"Work", 2, true, true, std::string("JABBER"));
  host.AddAccount("ICQ", u"Home", 0, /*enabled=*/false, true, std::string("ICQ"));
  host.AddAccount("MSN", u"Messenger", 1);
  host.AddAccount("AIM", u"Old friends", 1, true, true, std::string("AIM"));
  host.AddAccount("Libera", u"Libera", 1, true, true, std::string("IRC"));
  host.RegisterOldKindProtocol("GG", 3);
  const std::vector<Listed> expected = {
      {"ICQ", u"Home", false, false, 0, "ICQ"},     {"AIM", u"Old friends", true, false, 1, "AIM"},
      {"Libera", u"Libera", true, false, 1, "IRC"}, {"MSN", u"Messenger", true, false, 1, "PROTO"},
      {"JABBER_1", u"Work", true, false, 2, "JABBER"}, {"GG", u"GG", true, true, 3, "GG"},
  };
  EXPECT_EQ(Read(), expected);
}

TEST_F(ListAccountsTest, NoAccountsOrAHostWithoutTheServiceGiveAnEmptyList) {
  Host& host = Host::Get();
  EXPECT_TRUE(ListAccounts().empty());
  host.AddAccount("ICQ", u"Home", 0);
  host.offerAccounts = false;
  EXPECT_TRUE(ListAccounts().empty());
}

// Records as a careless host or protocol might leave them: a null entry, a null module name
// (left out), a null or empty display name (empty), a null protocol name (empty: an unknown
// protocol), a protocol of the old kind whose record names another protocol or none (its module
// name counts), an account whose protocol is missing (disabled), a negative order.
TEST_F(ListAccountsTest, HostileRecords) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"Home", 3);
  static char oldModule[] = "YAHOO", oldModule2[] = "IRC", noNameModule[] = "NONAME", emptyNameModule[] = "EMPTY",
              missing[] = "GADU", gg[] = "GG", icq[] = "ICQ";
  static const char16_t oldName[] = u"YAHOO", empty[] = u"";
  static ProtoAccount records[6];
  records[0] = ProtoAccount{kProtoAccountSize, nullptr, 1, u"no module", gg, 1, 1, 0, 0, nullptr, nullptr, 0, 0};
  records[1] = ProtoAccount{kProtoAccountSize, noNameModule, 1, nullptr, nullptr, 1, 1, 1, 0, nullptr, nullptr, 0, 0};
  records[2] = ProtoAccount{kProtoAccountSize, emptyNameModule, 1, empty, icq, 1, 1, 2, 0, nullptr, nullptr, 0, 0};
  records[3] = ProtoAccount{kProtoAccountSize, oldModule, 1, oldName, nullptr, 1, 1, -5, 1, nullptr, nullptr, 0, 0};
  records[4] = ProtoAccount{kProtoAccountSize, missing, 1, u"Gadu", gg, 1, 1, 9, 0, nullptr, nullptr, 0, 1};
  records[5] = ProtoAccount{kProtoAccountSize, oldModule2, 1, u"IRC", icq, 1, 1, 10, 1, nullptr, nullptr, 0, 0};
  host.enumAccountsAction = [](std::vector<ProtoAccount*>& array) {
    array.insert(array.begin(), nullptr);
    for (ProtoAccount& r : records) array.push_back(&r);
    array.push_back(nullptr);
  };
  const std::vector<Listed> expected = {
      {"YAHOO", u"YAHOO", true, true, -5, "YAHOO"}, {"NONAME", u"", true, false, 1, ""},
      {"EMPTY", u"", true, false, 2, "ICQ"},        {"ICQ", u"Home", true, false, 3, "PROTO"},
      {"GADU", u"Gadu", false, false, 9, "GG"},     {"IRC", u"IRC", true, true, 10, "IRC"},
  };
  EXPECT_EQ(Read(), expected);
}

// The display name as UTF-16 in a Unicode host and as ANSI in the language pack's code page in
// an ANSI host.
TEST_F(ListAccountsTest, DisplayNamesInUnicodeAndAnsiHosts) {
  struct Case {
    const char* name;
    bool unicodeHost;
    unsigned codePage;
    std::u16string displayName;
  };
  const Case cases[] = {
      {"Japanese, Unicode host", true, 1252, Wide("日本語のアカウント")},
      {"Cyrillic, Unicode host", true, 1252, Wide("Рабочий аккаунт")},
      {"beyond the BMP, Unicode host", true, 1252, Wide("😀 chat")},
      {"Japanese, ANSI host in 932", false, 932, Wide("日本語のアカウント")},
      {"Cyrillic, ANSI host in 1251", false, 1251, Wide("Рабочий аккаунт")},
      {"Western, ANSI host in 1252", false, 1252, Wide("Grüße")},
      {"empty, ANSI host", false, 1251, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host& host = Host::Get();
    host.Reset();
    host.unicodeHost = c.unicodeHost;
    UseCodePage(c.codePage);
    host.AddAccount("ACC", c.displayName, 0);
    const std::vector<Account> accounts = ListAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(testhost::Utf8(accounts[0].displayName), testhost::Utf8(c.displayName));
  }
}

// An ANSI name in a language-pack code page that the platform does not know is read in the
// system's code page (1252 in this run) rather than lost.
TEST_F(ListAccountsTest, AnsiNameInAnUnknownCodePageIsReadInTheSystemsOne) {
  Host& host = Host::Get();
  host.unicodeHost = false;
  UseCodePage(12345);
  static char module[] = "ACC", name[] = "Gr\xFC\xDF" "e";
  static ProtoAccount record{kProtoAccountSize, module, 1, name, nullptr, 1, 1, 0, 0, nullptr, nullptr, 0, 0};
  host.enumAccountsAction = [](std::vector<ProtoAccount*>& array) { array.push_back(&record); };
  const std::vector<Account> accounts = ListAccounts();
  ASSERT_EQ(accounts.size(), 1u);
  if (GetACP() == 1252) EXPECT_EQ(accounts[0].displayName, Wide("Grüße"));
  else EXPECT_FALSE(accounts[0].displayName.empty());
}

// 200 accounts in seven orders, one with a module name of 255 characters: all of them, each
// order's accounts in the host's order (a sort that is not stable mixes them on a list this long).
TEST_F(ListAccountsTest, TwoHundredAccountsAndA255CharacterModuleName) {
  Host& host = Host::Get();
  const std::string longName(255, 'L');
  for (int i = 0; i < 199; ++i) {
    char module[16];
    std::snprintf(module, sizeof module, "ACC%03d", i);
    host.AddAccount(module, Wide(std::string("Account ") + module), (199 - i) % 7, true, false);
  }
  host.AddAccount(longName, u"long", 3, true, false);
  const std::vector<Account> accounts = ListAccounts();
  ASSERT_EQ(accounts.size(), 200u);
  for (std::size_t i = 1; i < accounts.size(); ++i) {
    SCOPED_TRACE(accounts[i].module);
    ASSERT_LE(accounts[i - 1].order, accounts[i].order);
    if (accounts[i - 1].order == accounts[i].order) {
      EXPECT_LT(accounts[i - 1].module, accounts[i].module);
    }
  }
  int longOnes = 0;
  for (const Account& a : accounts) longOnes += a.module == longName;
  EXPECT_EQ(longOnes, 1);
}

// The list is read anew each time: an account removed or renamed between two reads is gone or
// renamed in the second, and the first read's copy is still whole (the host's array was
// reallocated and overwritten in between).
TEST_F(ListAccountsTest, AccountRemovedOrRenamedBetweenTwoReads) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"Home", 0);
  host.AddAccount("IRC", u"Libera", 1);
  const std::vector<Listed> first = Read();
  host.RemoveAccount("IRC");
  host.RenameAccount("ICQ", u"House");
  EXPECT_EQ(Read(), (std::vector<Listed>{{"ICQ", u"House", true, false, 0}}));
  EXPECT_EQ(first, (std::vector<Listed>{{"ICQ", u"Home", true, false, 0}, {"IRC", u"Libera", true, false, 1}}));
}

}  // namespace
}  // namespace accountstest
