// A growable 1-based array of fixed-size elements in one block that grows in steps of 8192 bytes.

#include <cstdlib>

#include "plugins/controls/welkor.h"

namespace {
constexpr std::uint32_t kStep = 8192;
}

int DynArray_Init(DynArray* a, std::uint32_t elementSize) {
  if (!a) return 0;
  *a = DynArray{};
  a->elementSize = elementSize;
  a->block = static_cast<std::uint8_t*>(std::malloc(kStep));
  if (!a->block) return 0;
  a->allocated = kStep;
  a->freeBytes = kStep;
  return 1;
}

void DynArray_Free(DynArray* a) {
  if (!a) return;
  std::free(a->block);
  *a = DynArray{};
}

int DynArray_Reset(DynArray* a) {
  if (!a || !a->block) return 0;
  a->count = 0;
  a->used = 0;
  a->allocated = kStep;
  a->freeBytes = kStep;
  return 1;
}

void* DynArray_At(const DynArray* a, std::uint32_t i) {
  if (!a || !a->block || i == 0 || i > a->count) return nullptr;
  return a->block + static_cast<std::size_t>(i - 1) * a->elementSize;
}

void* DynArray_Append(DynArray* a, const void* element) {
  if (!a || !a->block || !element) return nullptr;
  if (a->freeBytes < a->elementSize) {
    const std::uint32_t grow = (a->elementSize + kStep - 1) / kStep * kStep;
    auto* bigger = static_cast<std::uint8_t*>(std::realloc(a->block, a->allocated + grow));
    if (!bigger) return nullptr;
    a->block = bigger;
    a->allocated += grow;
    a->freeBytes += grow;
  }
  std::uint8_t* at = a->block + a->used;
  Welkor_MemCopy(at, element, a->elementSize);
  ++a->count;
  a->used += a->elementSize;
  a->freeBytes -= a->elementSize;
  return at;
}

std::uint32_t DynArray_Count(const DynArray* a) {
  return a && a->block ? a->count : 0;
}

#ifdef WELKOR_STRIP_BUILD
int DynArray_SetCount(DynArray* a, std::uint32_t n) {
  if (!a || static_cast<std::uint64_t>(n) * a->elementSize > a->allocated) return 0;
  a->count = n;
  a->used = n * a->elementSize;
  a->freeBytes = a->allocated - a->used;
  return 1;
}
#endif

void Welkor_MemCopy(void* destination, const void* source, std::size_t n) {
  if (destination == source || n == 0) return;
  auto* d = static_cast<std::uint8_t*>(destination);
  const auto* s = static_cast<const std::uint8_t*>(source);
  for (std::size_t groups = n / 8; groups--; d += 8, s += 8) __builtin_memcpy(d, s, 8);
  for (std::size_t rest = n % 8; rest--;) *d++ = *s++;
}

void Welkor_MemZero(void* destination, std::size_t n) {
  auto* d = static_cast<std::uint8_t*>(destination);
  for (std::size_t groups = n / 8; groups--; d += 8) __builtin_memset(d, 0, 8);
  for (std::size_t rest = n % 8; rest--;) *d++ = 0;
}
