// The filter services of the protocol chain.
//
// Each takes the chain's wParam and a pointer to the chain record, makes a new text for a
// message in scope (leaving the message as it was when a text cannot be made), lends it to the
// next module for the duration of the chain call, then puts the entry text pointer back, releases
// the new text and returns the chain's result unchanged. They keep no state between calls, read
// each setting at most once per message, and never let an exception out.
#pragma once

#include "host_api.h"

INT_PTR FilterRecvMessage(WPARAM wParam, LPARAM lParam);
INT_PTR FilterSendMsg(WPARAM wParam, LPARAM lParam);
INT_PTR FilterSendMsgW(WPARAM wParam, LPARAM lParam);

// 1 when the contact's "OTR" "Encrypted" byte is nonzero, 0 when it is zero, absent or unreadable.
int IsOtrEncrypted(HANDLE contact);
