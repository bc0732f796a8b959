// The plugin's version and the texts of its info record and version resource. Included by the
// resource script too, so only preprocessor definitions belong here.
#pragma once

// VELSUM_VERSION_MAJOR, _MINOR, _RELEASE, _BUILD and _TEXT: the project's version in CMake.
#include "velsum_version.h"

#define VELSUM_VERSION_DWORD                                                                   \
  ((VELSUM_VERSION_MAJOR << 24) | (VELSUM_VERSION_MINOR << 16) | (VELSUM_VERSION_RELEASE << 8) | \
   VELSUM_VERSION_BUILD)

#define VELSUM_DESCRIPTION "Removes HTML tags from messages, optionally replacing them with bbcodes"
#define VELSUM_AUTHOR "The velsum developers"
#define VELSUM_COPYRIGHT "Copyright (C) 2026 The velsum developers"

// The makers' addresses, given to the build (the CMake settings of the same names); empty when
// it was given none, since a made-up address is worse than none. Without an update host velsum
// does not register with an update manager.
#ifndef VELSUM_AUTHOR_EMAIL
#define VELSUM_AUTHOR_EMAIL ""
#endif
#ifndef VELSUM_HOMEPAGE
#define VELSUM_HOMEPAGE ""
#endif
#ifndef VELSUM_UPDATE_HOST
#define VELSUM_UPDATE_HOST ""
#endif
