// The conversions of earlier commits, built from git into the benchmark (bench/CMakeLists.txt):
// each commit's whole src/convert tree is compiled inside a namespace of its own, so that its
// helpers, inline ones included, never meet the current ones or another commit's.
#pragma once

#include <cstddef>

#include "bench_support.h"

struct BeforeCommit {
  const char* label;   // as given in VELSUM_BENCH_BEFORE, e.g. "b60166e"
  const char* commit;  // the full hash it named at configure time
  Conversion conversions[4];  // in the order of kConversionNames
};

// The commits that were found and built, in the order given; kBeforeCommits[kBeforeCommitCount]
// is a null pointer.
extern const BeforeCommit* const kBeforeCommits[];
extern const std::size_t kBeforeCommitCount;
