/*
 * Generates repeatable random test inputs from a seed, and reduces a line to its words with single
 * spaces between them. One number stream runs through all inputs of a call, so an extra draw or a
 * changed order of draws alters everything generated after it.
 */
#include "trevalo/exercise.hpp"

#include <charconv>
#include <limits>

namespace trevalo {

std::uint64_t SplitMix64::next() noexcept {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Both ends are included, and `low` must not exceed `high`. For 0 to 9 the width is 10 and 2^64
// mod 10 is 6, so draws 0 to 5 are repeated and the rest fall evenly on the ten offsets.
std::int64_t SplitMix64::between(std::int64_t low, std::int64_t high) noexcept {
  // Offsets from `low` in unsigned arithmetic; a width of 0 means all 2^64 values.
  const std::uint64_t width =
      static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
  std::uint64_t r = next();
  if (width != 0) {
    // Values below 2^64 mod width would make the low offsets more likely.
    const std::uint64_t threshold = (0 - width) % width;
    while (r < threshold) r = next();
    r %= width;
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + r);
}

std::vector<TestInput> generate_inputs(const RandomSpec& spec, std::uint64_t seed) {
  std::vector<TestInput> inputs;
  if (spec.cores.empty()) return inputs;
  inputs.reserve(spec.count);
  SplitMix64 stream(seed);
  // The longest signed 64-bit value takes 20 characters with its sign.
  char digits[24];
  for (std::size_t k = 0; k < spec.count; ++k) {
    // Core counts are used in turn: with 2 and 5, the inputs get 2, 5, 2 and so on.
    const std::uint64_t cores = spec.cores[k % spec.cores.size()];
    TestInput input{.text = {}, .cores = cores};
    for (std::size_t row = 0; row < spec.rows && cores > 0; ++row) {
      for (std::uint64_t core = 0; core < cores; ++core) {
        if (core > 0) input.text.push_back(' ');
        const auto end =
            std::to_chars(digits, digits + sizeof digits, stream.between(spec.low, spec.high)).ptr;
        input.text.append(digits, static_cast<std::size_t>(end - digits));
      }
      input.text.push_back('\n');
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::string normalize_line(std::string_view line) {
  std::string out;
  std::size_t pos = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (pos < line.size()) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !blank(line[pos])) ++pos;
    // Trailing blanks leave an empty word here, which must not add a space.
    if (pos > start) {
      if (!out.empty()) out.push_back(' ');
      out.append(line.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace trevalo
