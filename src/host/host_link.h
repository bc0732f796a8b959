// The host's plugin-link table, kept from Load for the plugin's lifetime, and the one way to
// call a host service through it.
#pragma once

#include "host_api.h"

extern PLUGINLINK* g_pluginLink;

inline INT_PTR CallService(const char* name, WPARAM wParam, LPARAM lParam) {
  return g_pluginLink->CallService(name, wParam, lParam);
}
