#include "counted_memory.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace trevalo::bench {
namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* take(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t usable = ::malloc_usable_size(block);
  const std::size_t now = live.fetch_add(usable) + usable;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return block;
}

void give(void* block) noexcept {
  if (block == nullptr) return;
  live.fetch_sub(::malloc_usable_size(block));
  std::free(block);
}

}  // namespace

std::size_t live_bytes() noexcept {
  return live.load();
}

std::size_t peak_bytes() noexcept {
  return peak.load();
}

std::size_t restart_peak() noexcept {
  const std::size_t now = live.load();
  peak.store(now);
  return now;
}

}  // namespace trevalo::bench

void* operator new(std::size_t size) {
  return trevalo::bench::take(size);
}
void* operator new[](std::size_t size) {
  return trevalo::bench::take(size);
}
void operator delete(void* block) noexcept {
  trevalo::bench::give(block);
}
void operator delete[](void* block) noexcept {
  trevalo::bench::give(block);
}
void operator delete(void* block, std::size_t) noexcept {
  trevalo::bench::give(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  trevalo::bench::give(block);
}
