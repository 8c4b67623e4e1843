// Every allocation of a benchmark program counted (counted_memory.cpp
// replaces the global operator new and delete), so that the peak within one
// call can be read, not only what is held after it.
#pragma once

#include <cstddef>

namespace trevalo::bench {

// Bytes allocated and not yet freed.
[[nodiscard]] std::size_t live_bytes() noexcept;
// The most live at any moment since the last restart_peak.
[[nodiscard]] std::size_t peak_bytes() noexcept;
// Starts the peak again at what is live now, and gives that.
std::size_t restart_peak() noexcept;

}  // namespace trevalo::bench
