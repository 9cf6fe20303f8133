// Counts C++ allocations made on this thread while a test asks for it, by replacing the global
// operator new and delete of the test binary. Include it from exactly one file of a binary.
#pragma once

#include <cstdlib>
#include <new>

// Every form below allocates with malloc and frees with free; an optimising build that inlines them
// into a caller sees a free of "new" memory and warns, wrongly for these replacements.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace testalloc {
inline thread_local bool counting = false;
inline thread_local int count = 0;
}  // namespace testalloc

void* operator new(std::size_t size) {
  if (testalloc::counting) ++testalloc::count;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
// Every other plain form goes through the same malloc/free, so a sanitizer never sees memory from
// one allocator handed back to the other.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (testalloc::counting) ++testalloc::count;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
