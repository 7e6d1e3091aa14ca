// Memory for the model's many small long-lived objects (variables, rows and
// their terms): carved from large blocks backed by huge pages where the
// system allows, since a model of a million rows otherwise spends most of
// its building time in malloc and in page faults.
#pragma once

#include <cstddef>

namespace mip {

void* arena_allocate(std::size_t bytes);
void arena_deallocate(void* pointer, std::size_t bytes) noexcept;

// For big arrays (a model's column and row lists, the LP writer's tables):
// requests of a megabyte or more are mapped directly with huge pages, so
// filling them costs a page fault per 2 MB rather than per 4 KB.
void* huge_allocate(std::size_t bytes);
void huge_deallocate(void* pointer, std::size_t bytes) noexcept;

// A standard allocator over one of the pairs of functions above.
template <class T, void* (*Allocate)(std::size_t), void (*Deallocate)(void*, std::size_t) noexcept>
struct FunctionAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = FunctionAllocator<U, Allocate, Deallocate>;
  };

  FunctionAllocator() = default;
  template <class U>
  FunctionAllocator(const FunctionAllocator<U, Allocate, Deallocate>&) noexcept {}  // NOLINT: rebinding

  T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* pointer, std::size_t n) noexcept { Deallocate(pointer, n * sizeof(T)); }

  friend bool operator==(FunctionAllocator, FunctionAllocator) { return true; }
  friend bool operator!=(FunctionAllocator, FunctionAllocator) { return false; }
};

template <class T>
using ArenaAllocator = FunctionAllocator<T, arena_allocate, arena_deallocate>;
template <class T>
using HugeAllocator = FunctionAllocator<T, huge_allocate, huge_deallocate>;

}  // namespace mip
