// What the plugin frame's two parts share: the module instance handle kept by DllMain, the
// protocol-chain filter module's name, and the options page's "Opt/Initialise" handler.
#pragma once

#include "host_api.h"

constexpr char kFilterName[] = "velsumFilter";  // the protocol-chain filter module

extern HINSTANCE g_instance;

INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM lParam);
