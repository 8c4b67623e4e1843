#include "trevalo/huge_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace trevalo::huge_pages {
namespace {

// Blocks of every kind of size are usable in full and freed with std::free;
// large ones start on a huge-page boundary where the system has huge pages.
TEST(HugePages, BlocksOfEverySize) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t sizes[] = {0,
                               1,
                               4096,
                               2 * kHugePage - 1,
                               2 * kHugePage,
                               4 * kHugePage + 8,
                               8'000'000,
                               5 * kHugePage + kHugePage / 2};
  for (const std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    void* block = allocate(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, bytes);
#if defined(__linux__)
    if (bytes >= 2 * kHugePage) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
    }
#endif
    advise(block, bytes);  // a second hint changes nothing
    if (bytes > 0) {
      EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 0x5A);
    }
    std::free(block);
  }
}

// The hint may be given for any buffer, also one from the ordinary heap,
// and leaves its contents alone.
TEST(HugePages, AdviceKeepsContents) {
  std::vector<std::int64_t> values(1'000'000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int64_t>(i) * 3;
  advise(values.data(), values.size() * sizeof(std::int64_t));
  advise(values.data() + 1, 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(values[i], static_cast<std::int64_t>(i) * 3);
  }
}

}  // namespace
}  // namespace trevalo::huge_pages
