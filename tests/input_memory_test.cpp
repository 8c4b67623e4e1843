// The input reader when memory runs out: the failure reaches the caller as
// std::bad_alloc (the command line reports it), from every path that grows a
// row. This executable's operator new fails from a given size on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "trevalo/input.hpp"

namespace {

std::size_t fail_from = std::numeric_limits<std::size_t>::max();

}  // namespace

void* operator new(std::size_t size) {
  if (size >= fail_from) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace trevalo {
namespace {

// A second row longer than the first grows past the room reserved for it:
// by numbers after single spaces (read a block at a time), after other
// blanks, and of 16 digits or more.
TEST(InputReaderMemory, RunningOutWhileARowGrowsReachesTheCaller) {
  for (const char* const value : {"12 ", "12\t", "1234567890123456 "}) {
    std::string text;
    for (int k = 0; k < 1000; ++k) text += value;
    text += '\n';
    for (int k = 0; k < 3000; ++k) text += value;
    text += '\n';
    SCOPED_TRACE(value);
    // The first row takes 8000 bytes, the second as much up front; growing
    // takes more.
    fail_from = 12000;
    EXPECT_THROW((void)parse_input(text, std::nullopt), std::bad_alloc);
    fail_from = std::numeric_limits<std::size_t>::max();
    EXPECT_FALSE(parse_input(text, std::nullopt).has_value());
  }
}

}  // namespace
}  // namespace trevalo
