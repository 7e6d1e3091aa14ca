// Blocks are aligned to their size, so an object finds its block's header
// from its own address. A block counts its live objects plus one reference
// held while it is the thread's current block; the last release unmaps it.
#include "solver/arena.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace mip {
namespace {

// Blocks are 32 MB and lie on a 32 MB boundary, so masking the low bits of any address inside one
// gives its header.
constexpr std::size_t block_size = std::size_t{32} << 20;
constexpr std::size_t header_size = 64;
constexpr std::size_t large = 4096;  // bigger requests go to operator new

struct Header {
  std::atomic<long> references;
};

// Valid only for pointers that arena_allocate carved, that is requests of at most `large` bytes;
// for example start + 0x1234 masks to start.
Header* header_of(void* pointer) {
  return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(pointer) & ~(block_size - 1));
}

// fetch_sub returns the count before the decrement, so 1 means this was the last reference and the
// block can go.
void release(Header* block) noexcept {
  if (block != nullptr && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->~Header();
    ::munmap(block, block_size);
  }
}

Header* new_block() {
  // Twice the size is mapped so that one aligned block fits inside; the head before it and the
  // tail after it are unmapped. With begin 5 MB below an alignment boundary, 5 MB go from the head
  // and 27 MB from the tail.
  void* raw = ::mmap(nullptr, 2 * block_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const auto start = (begin + block_size - 1) & ~(block_size - 1);
  if (start > begin) ::munmap(raw, start - begin);
  const auto tail = begin + 2 * block_size - (start + block_size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(start + block_size), tail);
  ::madvise(reinterpret_cast<void*>(start), block_size, MADV_HUGEPAGE);
  // The count starts at 1: the reference the thread's current block holds.
  return new (reinterpret_cast<void*>(start)) Header{{1}};
}

struct Current {
  Header* block = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  ~Current() { release(block); }
};
thread_local Current current;

}  // namespace

void* arena_allocate(std::size_t bytes) {
  if (bytes > large) return ::operator new(bytes);
  // Rounds up to 16 bytes to keep alignment; 20 bytes become 32.
  bytes = (bytes + 15) & ~std::size_t{15};
  Current& here = current;
  // The old block loses only the thread's reference; its live objects keep it mapped.
  if (here.block == nullptr || here.next + bytes > here.end) {
    Header* block = new_block();
    release(here.block);
    here.block = block;
    here.next = reinterpret_cast<char*>(block) + header_size;
    here.end = reinterpret_cast<char*>(block) + block_size;
  }
  here.block->references.fetch_add(1, std::memory_order_relaxed);
  void* pointer = here.next;
  here.next += bytes;
  return pointer;
}

void arena_deallocate(void* pointer, std::size_t bytes) noexcept {
  if (bytes > large) {
    ::operator delete(pointer);
    return;
  }
  release(header_of(pointer));
}

namespace {
constexpr std::size_t huge_from = std::size_t{1} << 20;
constexpr std::size_t huge_page = std::size_t{2} << 20;

// Rounds up to whole 2 MB pages; 3 MB maps 4 MB.
std::size_t mapped_size(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }
}  // namespace

void* huge_allocate(std::size_t bytes) {
  if (bytes < huge_from) return ::operator new(bytes);
  void* pointer = ::mmap(nullptr, mapped_size(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pointer == MAP_FAILED) throw std::bad_alloc();
  ::madvise(pointer, mapped_size(bytes), MADV_HUGEPAGE);
  return pointer;
}

// The caller must pass the same size as at allocation, since the size picks both the path and the
// length to unmap.
void huge_deallocate(void* pointer, std::size_t bytes) noexcept {
  if (bytes < huge_from) {
    ::operator delete(pointer);
  } else {
    ::munmap(pointer, mapped_size(bytes));
  }
}

}  // namespace mip
