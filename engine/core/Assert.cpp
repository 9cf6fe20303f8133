/*
 * Reports a broken invariant on stderr, flushed before the abort ends the process.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void AssertFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "broadside: broken invariant: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine
