// What the plugin frame's parts share: the module instance handle kept by DllMain, the
// protocol-chain filter module's name, the options page's "Opt/Initialise" handler and the
// procedure of its "Accounts" tab.
#pragma once

#include "host_api.h"

constexpr char kFilterName[] = "velsumFilter";  // the protocol-chain filter module

extern HINSTANCE g_instance;

INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM lParam);

INT_PTR CALLBACK AccountsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
