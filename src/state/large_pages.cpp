// The mappings of LargePages (large_pages.h).
#include "state/large_pages.h"

#include <sys/mman.h>

#include <chrono>
#include <cstdint>

namespace geofit {

namespace {

bool mapped(std::size_t bytes) { return maps_large_blocks && bytes >= large_pages_from; }
bool last_block_huge = false;
// The next multiple of a huge page from `value` on: a block's size, or its place in a mapping.
std::uintptr_t round_up(std::uintptr_t value) { return (value + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes; }

}  // namespace

void* allocate_large(std::size_t bytes, double slow_seconds) {
  if (!mapped(bytes)) return ::operator new(bytes);
  if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();  // so that the rounding stays in range
  const std::size_t size = round_up(bytes);
  // One huge page more than needed, so that a 2 MiB boundary lies in it; the rest is unmapped.
  void* area = mmap(nullptr, size + huge_page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = round_up(start);
  if (aligned > start) munmap(area, aligned - start);
  if (const std::uintptr_t tail = aligned + size, end = start + size + huge_page_bytes; end > tail)
    munmap(reinterpret_cast<void*>(tail), end - tail);
  void* block = reinterpret_cast<void*>(aligned);
  last_block_huge = madvise(block, size, MADV_HUGEPAGE) == 0;
  // The first write to each huge page fills it; from the first that was slow on, the block goes
  // on 4 KiB pages. The writes are the block's first filling, which its owner would make anyway.
  for (std::size_t at = 0; last_block_huge && at < size; at += huge_page_bytes) {
    const auto began = std::chrono::steady_clock::now();
    static_cast<volatile char*>(block)[at] = 0;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    if (took.count() > slow_seconds && at + huge_page_bytes < size) {
      madvise(static_cast<char*>(block) + at + huge_page_bytes, size - at - huge_page_bytes, MADV_NOHUGEPAGE);
      last_block_huge = false;
    }
  }
  return block;
}

bool huge_pages_taken() { return last_block_huge; }

void free_large(void* p, std::size_t bytes) {
  if (!mapped(bytes)) {
    ::operator delete(p);
    return;
  }
  munmap(p, round_up(bytes));
}

}  // namespace geofit
