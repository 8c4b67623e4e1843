// Helpers shared by the fuzz targets: an invariant check that stops the
// process loudly (libFuzzer then keeps the input as a crash), a byte view of
// the fuzzer's data, and a plain White_Space word splitter straight on ICU
// that serves as the reference for the library's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace trevalo::fuzz {

// Aborts with `what` and the caller's position unless `condition` holds.
inline void check(bool condition, std::string_view what,
                  std::source_location where = std::source_location::current()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%u: invariant broken: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(what.size()), what.data());
  std::abort();
}

[[nodiscard]] inline std::string_view as_text(const std::uint8_t* data, std::size_t size) noexcept {
  return {reinterpret_cast<const char*>(data), size};
}

// Calls `visit(begin, end, code_point)` for each code point of valid UTF-8 `text`.
template <class Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t begin = i;
    UChar32 c = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
    U8_NEXT(bytes, i, length, c);
#pragma GCC diagnostic pop
    visit(static_cast<std::size_t>(begin), static_cast<std::size_t>(i), c);
  }
}

[[nodiscard]] inline bool is_white_space(UChar32 c) noexcept {
  return u_isUWhiteSpace(c) != 0;
}

// The maximal runs of non-White_Space characters of `text`.
[[nodiscard]] inline std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  bool inside = false;
  for_each_code_point(text, [&](std::size_t begin, std::size_t, UChar32 c) {
    if (is_white_space(c)) {
      if (inside) result.push_back(text.substr(start, begin - start));
      inside = false;
    } else if (!inside) {
      start = begin;
      inside = true;
    }
  });
  if (inside) result.push_back(text.substr(start));
  return result;
}

// True when `text` holds any White_Space character.
[[nodiscard]] inline bool has_white_space(std::string_view text) {
  bool found = false;
  for_each_code_point(
      text, [&](std::size_t, std::size_t, UChar32 c) { found = found || is_white_space(c); });
  return found;
}

// The lines of `text` split at every line feed (the last one possibly empty).
[[nodiscard]] inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace trevalo::fuzz
