// LARGE_PAGES: an allocator for the packed normal matrix, on huge pages where the system has them.
//
// Purpose
//   The kernels read the packed matrix row by row at a row's length apart (at 3000 stations
//   90 KB), so on 4 KiB pages nearly every row read is a miss of the address translation and a
//   walk of the page tables, which in a virtual machine costs twice over. A block of
//   large_pages_from bytes or more is mapped on its own, aligned to 2 MiB, and the system is
//   asked for transparent huge pages there (madvise MADV_HUGEPAGE, granted under the system's
//   settings "madvise" and "always"); smaller blocks come from operator new. The values stored
//   do not depend on where they lie.
//   A huge page costs its first write: the system clears 2 MiB, about 0.1 ms from memory at hand.
//   A virtual machine whose host takes freed memory back fills every fresh huge page anew from
//   the host, 20 to 30 ms on the one this was measured on (70 to 100 MB/s, against 1 to 1.6 GB/s
//   on 4 KiB pages), more than the address translation saves: 0.5 to 1 s of a 1000-station run
//   that takes 2 to 3 s on 15 cores. So every huge page of a block is written once and timed as it
//   is filled, and from the first that took longer than slow_seconds on the rest of the block goes
//   on 4 KiB pages (memory freed a moment before is at hand, and the rest may not be).
// Inputs and outputs
//   allocate_large(bytes, slow_seconds) returns memory for `bytes` bytes, a mapped block aligned
//   to 2 MiB (each of its huge pages written once, up to the first slow one); free_large(p,
//   bytes) gives back a block allocated with the same `bytes`. A mapped block is a mapping of its own, rounded up to 2 MiB, so its
//   memory goes back to the system when freed.
//   huge_pages_taken() tells whether the last mapped block was asked onto huge pages in full.
// Failure
//   allocate_large throws std::bad_alloc when the mapping is refused; a refused madvise leaves
//   the block on ordinary pages. Built with AddressSanitizer, every block comes from operator
//   new, so that the sanitizer still guards both ends of the matrix.
#pragma once
#include <cstddef>
#include <new>

namespace geofit {

inline constexpr std::size_t large_pages_from = std::size_t{4} << 20;  // bytes
inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;   // the alignment of a mapped block
// Seconds for the first write of a huge page beyond which the rest of its block is not asked onto
// them: 20 times a clearing of 2 MiB from memory at hand, a tenth of the slow case.
inline constexpr double slow_huge_page = 0.002;
// False when built with AddressSanitizer: every block then comes from operator new.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool maps_large_blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool maps_large_blocks = false;
#else
inline constexpr bool maps_large_blocks = true;
#endif
#else
inline constexpr bool maps_large_blocks = true;
#endif

void* allocate_large(std::size_t bytes, double slow_seconds = slow_huge_page);
void free_large(void* p, std::size_t bytes);
bool huge_pages_taken();

template <typename T>
struct LargePages {
  using value_type = T;
  LargePages() = default;
  template <typename U>
  LargePages(const LargePages<U>&) {}
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocate_large(count * sizeof(T)));
  }
  void deallocate(T* p, std::size_t count) { free_large(p, count * sizeof(T)); }
  template <typename U>
  bool operator==(const LargePages<U>&) const {
    return true;
  }
};

}  // namespace geofit
