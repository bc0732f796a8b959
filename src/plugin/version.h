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
#define VELSUM_AUTHOR_EMAIL "velsum@users.invalid"
#define VELSUM_COPYRIGHT "Copyright (C) 2026 The velsum developers"
#ifndef VELSUM_UPDATE_HOST
#define VELSUM_UPDATE_HOST "velsum.invalid"
#endif
#define VELSUM_HOMEPAGE "https://" VELSUM_UPDATE_HOST "/"
