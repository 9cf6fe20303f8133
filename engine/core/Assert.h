// ENGINE_ASSERT: an invariant that only a bug can break (a state machine entering a state it cannot
// come from, a counter below zero, a list holding an entry twice). In development builds (the dev and
// asan presets) a broken one prints what and where and aborts, so tests and sanitizers stop at it;
// release builds compile it away, condition and all, so it must have no effect of its own.
#pragma once

namespace engine {

[[noreturn]] void AssertFailed(const char* what, const char* file, int line);

}  // namespace engine

#ifdef NDEBUG
#define ENGINE_ASSERT(condition, what) ((void)0)
#else
#define ENGINE_ASSERT(condition, what) \
  ((condition) ? static_cast<void>(0) : ::engine::AssertFailed(what, __FILE__, __LINE__))
#endif
