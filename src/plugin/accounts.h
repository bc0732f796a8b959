// The host's accounts: the list as the options page shows it, and the start-up that reads each
// account's choice (src/settings/account_choice.h) and keeps it current as accounts come and go.
//
// The host's list is read anew on each call: accounts of protocols of the old kind register
// themselves while plugins load, after velsum's start, and the host reallocates its array
// whenever accounts change, so neither the list nor the host's array is ever kept. A protocol of
// the old kind that registers after velsum's end of module loading (in a handler of its own that
// runs later) is in no list that velsum reads before its first message: the filter that meets
// that message reads its choice.
#pragma once

#include <string>
#include <vector>

#include "host_api.h"

struct Account {
  std::string module;           // the account's unique module name
  std::u16string displayName;   // empty when the host gives none
  bool enabled;                 // enabled and its protocol present
  bool oldProto;                // a protocol of the old kind, listed under its module name
  std::string protocol;         // the protocol's name (ProtocolName), empty when the host gives none
  int order;                    // the user's order (iOrder)
};

// The host's accounts in the user's order (by iOrder, stable), read now from
// "Proto/EnumAccounts"; empty when the service is missing or lists none, or memory runs out.
// Accounts with a null module name are left out; a null display name reads as empty. The display
// name is read as UTF-16 when "Miranda/System/GetVersionText" contains "Unicode", else as ANSI in
// the language pack's code page (the system's when the platform does not know that one).
std::vector<Account> ListAccounts();

// The name by which an account's protocol is known, and its default chosen: the account's
// protocol name, or for a protocol of the old kind its module name. nullptr when the host gives
// none.
const char* ProtocolName(const ProtoAccount& account);

// Load: notes whether the host can tell a contact's account, reads the choice of every listed
// account and hooks "Proto/AccListChanged" (an added or changed account's choice is read again).
void StartAccounts();
// "Miranda/System/ModulesLoaded": reads the choice of every listed account again, for the
// protocols of the old kind that registered after Load.
void LoadChoicesOfListedAccounts();
// Unload, after the filter services are gone: unhooks the event and forgets the choices.
void StopAccounts();
