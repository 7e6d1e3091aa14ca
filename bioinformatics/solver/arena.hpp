// Memory for the model's many small long-lived objects (variables, rows and
// their terms): carved from large blocks backed by huge pages where the
// system allows, since a model of a million rows otherwise spends most of
// its building time in malloc and in page faults.
#pragma once

#include <cstddef>

namespace mip {

void* arena_allocate(std::size_t bytes);
void arena_deallocate(void* pointer, std::size_t bytes) noexcept;

template <class T>
struct ArenaAllocator {
  using value_type = T;

  ArenaAllocator() = default;
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>&) noexcept {}  // NOLINT: rebinding

  T* allocate(std::size_t n) { return static_cast<T*>(arena_allocate(n * sizeof(T))); }
  void deallocate(T* pointer, std::size_t n) noexcept { arena_deallocate(pointer, n * sizeof(T)); }

  friend bool operator==(ArenaAllocator, ArenaAllocator) { return true; }
  friend bool operator!=(ArenaAllocator, ArenaAllocator) { return false; }
};

// For big arrays (a model's column and row lists, the LP writer's tables):
// requests of a megabyte or more are mapped directly with huge pages, so
// filling them costs a page fault per 2 MB rather than per 4 KB.
void* huge_allocate(std::size_t bytes);
void huge_deallocate(void* pointer, std::size_t bytes) noexcept;

template <class T>
struct HugeAllocator {
  using value_type = T;

  HugeAllocator() = default;
  template <class U>
  HugeAllocator(const HugeAllocator<U>&) noexcept {}  // NOLINT: rebinding

  T* allocate(std::size_t n) { return static_cast<T*>(huge_allocate(n * sizeof(T))); }
  void deallocate(T* pointer, std::size_t n) noexcept { huge_deallocate(pointer, n * sizeof(T)); }

  friend bool operator==(HugeAllocator, HugeAllocator) { return true; }
  friend bool operator!=(HugeAllocator, HugeAllocator) { return false; }
};

}  // namespace mip
