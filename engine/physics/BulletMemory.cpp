#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>

namespace engine::detail {
namespace {

// Each block starts with a header naming its size class; blocks of no class (large ones)
// go straight to malloc. Physics runs on the main thread only, so the lists take no lock.
constexpr size_t kHeader = 16;
constexpr size_t kClassSizes[] = {64, 128, 256, 512, 1024, 2048, 4096};
constexpr int kClassCount = static_cast<int>(sizeof(kClassSizes) / sizeof(kClassSizes[0]));
constexpr uint32_t kMagic = 0xB5A11E77u;

struct Header {
  uint32_t magic;
  int32_t sizeClass;  // -1: a large block
};
static_assert(sizeof(Header) <= kHeader);

struct FreeBlock {
  FreeBlock* next;
};

// Never destroyed: Bullet's own statics may free into it while the process exits.
FreeBlock** FreeLists() {
  static FreeBlock** lists = new FreeBlock* [kClassCount] {};
  return lists;
}

int ClassFor(size_t bytes) {
  for (int i = 0; i < kClassCount; ++i)
    if (bytes <= kClassSizes[i]) return i;
  return -1;
}

void* Allocate(size_t size) {
  size_t total = size + kHeader;
  int c = ClassFor(total);
  void* raw = nullptr;
  if (c >= 0) {
    FreeBlock*& head = FreeLists()[c];
    if (head) {
      raw = head;
      head = head->next;
    } else {
      raw = std::malloc(kClassSizes[c]);
    }
  } else {
    raw = std::malloc(total);
  }
  if (!raw) return nullptr;
  auto* h = static_cast<Header*>(raw);
  h->magic = kMagic;
  h->sizeClass = c;
  return static_cast<char*>(raw) + kHeader;
}

void Release(void* p) {
  if (!p) return;
  auto* raw = static_cast<char*>(p) - kHeader;
  auto* h = reinterpret_cast<Header*>(raw);
  if (h->magic != kMagic) {
    std::free(p);  // taken by Bullet before the pool was installed
    return;
  }
  if (h->sizeClass < 0) {
    h->magic = 0;
    std::free(raw);
    return;
  }
  int c = h->sizeClass;
  h->magic = 0;
  auto* block = reinterpret_cast<FreeBlock*>(raw);
  block->next = FreeLists()[c];
  FreeLists()[c] = block;
}

}  // namespace

void UseBulletMemoryPool() {
  static const bool installed = [] {
    btAlignedAllocSetCustom(&Allocate, &Release);
    return true;
  }();
  (void)installed;
}

}  // namespace engine::detail
