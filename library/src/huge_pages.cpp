#include "trevalo/huge_pages.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace trevalo::huge_pages {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;
// Below this a buffer gains too little to be worth a system call, and the
// ordinary heap recycles it better.
constexpr std::size_t kLarge = 2 * kHugePage;

}  // namespace

void advise(const void* data, std::size_t bytes) noexcept {
  if (bytes < kLarge) return;
  // Whole small pages around the buffer: the kernel takes nothing else, and
  // the flag on a neighbour's page only lets that page be huge as well.
  const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(kSmallPage - 1);
  const auto end =
      (reinterpret_cast<std::uintptr_t>(data) + bytes + kSmallPage - 1) & ~(kSmallPage - 1);
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void* allocate(std::size_t bytes) {
  if (bytes < kLarge) {
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  // Whole huge pages when that costs at most a sixteenth more: the last huge
  // page then lies within the block. Otherwise the tail keeps small pages, so
  // that memory stays within the size asked for.
  const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  const std::size_t size = rounded >= bytes && rounded - bytes <= bytes / 16 ? rounded : bytes;
  void* memory = nullptr;
  if (::posix_memalign(&memory, kHugePage, size) != 0) throw std::bad_alloc();
  (void)::madvise(memory, size & ~(kHugePage - 1), MADV_HUGEPAGE);
  return memory;
}

#else

void advise(const void*, std::size_t) noexcept {}

void* allocate(std::size_t bytes) {
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

#endif

}  // namespace trevalo::huge_pages
