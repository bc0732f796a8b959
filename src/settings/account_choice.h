// The choice of accounts: whether the messages of the contacts of an account are filtered. Every
// account is filtered until the user unchecks it, accounts created later too, so only the
// accounts taken out are kept in memory.
//
// The choice belongs to the account's module name, which never changes, not to its display name.
// It is stored as a byte setting of the null contact in module "velsum" (1 filtered, 0 not); an
// absent setting means filtered, so the settings of earlier versions and new accounts need
// nothing. Its name is AccountChoiceKey's: "Account/" and the module name, no setting of
// earlier versions has a "/" in it.
//
// The filters ask IsAccountFiltered on any thread while the options page saves on the UI thread:
// a reader takes no lock, allocates nothing and reads the database never, and sees either the old
// or the new choice of an account. Loading and saving are serialised among themselves, each
// with its database call, so that memory keeps the choice that the database holds last.
#pragma once

#include <cstddef>

// Setting names of the host's database hold at most 255 bytes with their terminator.
constexpr std::size_t kMaxSettingName = 254;

// The name of the account's setting: "Account/" and the module name, into key (with its
// terminator). A module name too long for that keeps its first characters, followed by "#" and
// eight hexadecimal digits of a hash of the whole name. Returns the key's length.
std::size_t AccountChoiceKey(const char* module, char (&key)[kMaxSettingName + 1]);

// Whether messages of contacts of the account with this module name are filtered: false only for
// an account whose choice is "unchecked". nullptr (a contact whose account cannot be told) and
// an account never loaded or saved count as checked. No allocation, no database read, no lock.
bool IsAccountFiltered(const char* module);

// Whether any account is unchecked now: while none is, no message needs its contact's account.
bool AnyAccountExcluded();

// Reads the stored choice of the account into memory (start-up, modules loaded, account added or
// changed). nullptr does nothing.
void LoadAccountChoice(const char* module);

// Stores the choice of one account in the database and in memory; takes effect with the next
// message. nullptr does nothing.
void SaveAccountChoice(const char* module, bool filtered);

// Forgets every choice held in memory (Unload, after the filter services are gone): every account
// counts as checked again until its choice is loaded.
void ForgetAccountChoices();
