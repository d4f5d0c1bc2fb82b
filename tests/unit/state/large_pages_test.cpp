// The allocator of the packed matrix: a block from 4 MiB on is a mapping of its own, aligned to
// the 2 MiB of a huge page, every byte of it writable, and unmapped when freed; smaller blocks
// (and every block under AddressSanitizer, which then guards its ends) come from operator new.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "state/globals.h"
#include "state/large_pages.h"

using namespace geofit;

namespace {

// Whether the page at p is mapped: msync fails with ENOMEM on an unmapped range.
bool is_mapped(const void* p) {
  const auto page = reinterpret_cast<std::uintptr_t>(p) / sysconf(_SC_PAGESIZE) * sysconf(_SC_PAGESIZE);
  return msync(reinterpret_cast<void*>(page), 1, MS_ASYNC) == 0 || errno != ENOMEM;
}

TEST(LargePages, BlocksFromFourMebibytesAreAlignedMappingsGivenBackWhenFreed) {
  // Sizes around the threshold and off every page boundary; the last is the packed matrix of
  // 1000 stations (3000 unknowns).
  for (const std::size_t bytes : {large_pages_from - 1, large_pages_from, large_pages_from + 3,
                                  std::size_t{3001} * 3000 / 2 * sizeof(Real10) + 10}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(allocate_large(bytes));
    const bool mapped = maps_large_blocks && bytes >= large_pages_from;
    if (mapped) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % huge_page_bytes, 0u);
    }
    std::memset(block, 0x5A, bytes);
    EXPECT_EQ(block[0], 0x5A);
    EXPECT_EQ(block[bytes - 1], 0x5A);
    free_large(block, bytes);
    if (mapped) {
      EXPECT_FALSE(is_mapped(block));
    }
  }
}

TEST(LargePages, AVectorKeepsItsValuesAcrossGrowthAndSwap) {
  PackedMatrix v(1000);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<real>(k) / 3;
  v.resize(600000);  // past the threshold: the values move into a mapping
  if (maps_large_blocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % huge_page_bytes, 0u);
  }
  for (std::size_t k = 0; k < 1000; ++k) ASSERT_EQ(static_cast<real>(v[k]), static_cast<real>(k) / 3) << k;
  EXPECT_EQ(static_cast<real>(v.back()), 0);
  const Real10* data = v.data();
  decltype(v)().swap(v);
  EXPECT_TRUE(v.empty());
  if (maps_large_blocks) {
    EXPECT_FALSE(is_mapped(data));
  }
}

}  // namespace
