// Resource and control ids of the options pages.
#pragma once

// The "General" tab: the five settings.
#define IDD_OPTIONS 109
#define IDC_BBCODES 1001
#define IDC_HTML 1002
#define IDC_ENCODE 1003
#define IDC_ALLCONTACTS 1004
#define IDC_OTRSESSIONS 1005
#define IDC_REMOVEHTML 1006

// The "Accounts" tab: the accounts whose messages are filtered. The no-accounts line and the
// marks are texts of the dialog, so that the host's dialog translation translates them with the
// rest; a mark is never shown itself, the page appends it to the names: the disabled mark, and
// for an account left alone by default the reason.
#define IDD_ACCOUNTS 110
#define IDC_ACCOUNTLIST 1007
#define IDC_NOACCOUNTS 1008
#define IDC_DISABLEDMARK 1009
#define IDC_ACCOUNTSFRAME 1010
#define IDC_PLAINTEXTMARK 1011
#define IDC_OWNHTMLMARK 1012
