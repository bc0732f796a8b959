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

// The language pack's code page, asked for once at start-up before any filter service exists:
// the code page of outgoing plain-ANSI messages and of the ANSI part of every Unicode pair that
// a filter writes. 0 is the system ANSI code page.
extern unsigned g_langCodePage;

// Whether the host offers "Proto/GetContactBaseAccount", noted once at start-up before any filter
// service exists. Without it no contact's account can be told, and every message counts as one
// of a filtered account.
extern bool g_contactAccountService;
