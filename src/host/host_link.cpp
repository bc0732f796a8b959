/*
 * Defines the pointer that CallService dereferences unchecked.
 */
#include "host_link.h"

// Null until Load's first statement sets it.
PLUGINLINK* g_pluginLink;
