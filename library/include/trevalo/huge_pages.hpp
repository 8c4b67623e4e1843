// Large buffers on huge pages. Where the system grants transparent huge pages
// on request (Linux with madvise), a buffer of megabytes is marked for them,
// so that first touching it costs one page fault per 2 MiB instead of one per
// 4 KiB. Elsewhere (the WebAssembly build, other systems) both functions keep
// the ordinary path.
#pragma once

#include <cstddef>

namespace trevalo::huge_pages {

// Marks the pages that hold [data, data + bytes) for huge pages when the
// buffer is large; a hint only, so it may be given for any buffer, also one
// from the ordinary heap, and is then at most ignored.
void advise(const void* data, std::size_t bytes) noexcept;

// An uninitialised block of `bytes` (at least 1), freed with std::free. A large
// block starts on a huge-page boundary and is marked for huge pages; it is
// rounded up to whole huge pages when that adds little, so its end needs no
// small pages either. Throws std::bad_alloc when there is no memory.
[[nodiscard]] void* allocate(std::size_t bytes);

}  // namespace trevalo::huge_pages
