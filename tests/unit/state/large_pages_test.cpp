// The allocator of the packed matrix: a block from 4 MiB on is a mapping of its own, aligned to
// the 2 MiB of a huge page, every byte of it writable, and unmapped when freed; smaller blocks
// (and every block under AddressSanitizer, which then guards its ends) come from operator new.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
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

// KiB of the mapping that starts at p on huge pages (AnonHugePages of /proc/self/smaps), -1 when
// the mapping is not found.
long huge_kib(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in = false;
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find(':') > line.find(' ')) {
      in = start == reinterpret_cast<std::uintptr_t>(p);
    } else if (in && line.rfind("AnonHugePages:", 0) == 0) {
      std::istringstream fields(line.substr(14));
      long kib = -1;
      fields >> kib;
      return kib;
    }
  }
  return -1;
}

// A block whose first huge page took longer than the limit is on 4 KiB pages after it; with no
// limit the whole block is asked onto huge pages. Every byte is usable either way.
TEST(LargePages, ABlockWhoseFirstHugePageIsSlowGoesOnSmallPages) {
  if (!maps_large_blocks) GTEST_SKIP() << "every block comes from operator new";
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP() << "no huge pages on this system";
  const std::size_t bytes = std::size_t{16} << 20;
  for (const double slow : {0.0, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(slow);
    auto* block = static_cast<unsigned char*>(allocate_large(bytes, slow));
    std::memset(block, 0x5A, bytes);
    EXPECT_EQ(block[bytes - 1], 0x5A);
    const long kib = huge_kib(block);
    ASSERT_GE(kib, 0) << "the block's mapping is in /proc/self/smaps";
    if (slow == 0) {
      EXPECT_FALSE(huge_pages_taken());
      EXPECT_LE(kib, long(huge_page_bytes / 1024)) << "no huge page after the first";
    } else {
      EXPECT_TRUE(huge_pages_taken());  // asked; whether the system grants them is its own affair
    }
    free_large(block, bytes);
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
