// The choice of accounts: whether the messages of the contacts of an account are filtered.
//
// The choice belongs to the account's module name, which never changes, not to its display name.
// It is stored as a byte setting of the null contact in module "velsum" (1 filtered, 0 not),
// named by AccountChoiceKey: "Account/" and the module name; no setting of earlier versions has a
// "/" in it. An account without a stored choice takes the default of its protocol
// (DefaultOfProtocol): velsum filters it unless its protocol delivers plain text or handles its
// own HTML. The default is decided when velsum reads the account's choice, never per message.
//
// Memory holds the choice of every account that velsum has read. The plugin reads the accounts
// that the host lists (at start-up, when module loading ends, when the host reports an account,
// when the Accounts tab opens). An account that none of these named, a protocol of the old kind
// that registered later without an event, is read by the filter that meets its first message:
// IsAccountFiltered reads its stored choice then, once, and keeps it in one of the places set
// aside for such accounts, so that the stored choice governs that first message too.
//
// The filters ask IsAccountFiltered on any thread while the options page saves on the UI thread.
// A filter takes no lock and allocates nothing; it reads the database only for an account that
// memory does not hold yet, and sees either the old or the new choice of an account. Loading and
// saving are serialised among themselves, each with its database call, so that memory keeps the
// choice that the database holds last; a filter that read a choice keeps it only when no loading
// or saving has put that account into memory meanwhile.
#pragma once

#include <cstddef>

// Setting names of the host's database hold at most 255 bytes with their terminator.
constexpr std::size_t kMaxSettingName = 254;

// The name of the account's setting: "Account/" and the module name, into key (with its
// terminator). A module name too long for that keeps its first characters, followed by "#" and
// eight hexadecimal digits of a hash of the whole name. Returns the key's length.
std::size_t AccountChoiceKey(const char* module, char (&key)[kMaxSettingName + 1]);

// What an account of a protocol gets while no choice of it is stored, and why.
enum class ProtocolDefault {
  kFiltered,   // its messages may carry HTML that nothing else removes
  kPlainText,  // its messages reach the chain as plain text, where "<" and ">" are characters
  kOwnHtml,    // the protocol removes or converts its own HTML after the chain
};

// The default of the protocol with this name (the account's protocol name; for a protocol of the
// old kind, its module name), compared exactly. An unknown protocol, and nullptr, is filtered.
ProtocolDefault DefaultOfProtocol(const char* protocol);

// Whether messages of contacts of the account with this module name are filtered. nullptr (a
// contact whose account cannot be told) counts as filtered. An account that memory does not hold
// is read now: its stored choice, or the default of a protocol named as the account (what a
// protocol of the old kind is), kept from then on. Two filters that meet such an account at the
// same moment may each read it; one reading is kept. Once all places set aside are taken, and
// for a module name of 256 characters or more, such an account is read at each message. No
// allocation and no lock.
bool IsAccountFiltered(const char* module);

// Reads the stored choice of the account, or without one the default of its protocol, into
// memory (from the host's list or its report of an account). nullptr does nothing.
void LoadAccountChoice(const char* module, const char* protocol);

// Stores the choice of one account in the database and in memory; takes effect with the next
// message. nullptr does nothing.
void SaveAccountChoice(const char* module, bool filtered);

// Forgets every choice held in memory (Unload, after the filter services are gone): each
// account's choice is read again when it is next met.
void ForgetAccountChoices();
