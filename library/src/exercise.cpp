#include "trevalo/exercise.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "trevalo/message.hpp"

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

std::uint64_t cells_of(const RandomSpec& spec) noexcept {
  // count = cycles x |cores| + rest: each whole cycle has every core count once.
  if (spec.cores.empty()) return 0;
  const std::uint64_t cycles = spec.count / spec.cores.size();
  const std::size_t rest = spec.count % spec.cores.size();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t cycle = 0;
  std::uint64_t tail = 0;
  for (std::size_t k = 0; k < spec.cores.size(); ++k) {
    if (__builtin_add_overflow(cycle, spec.cores[k], &cycle)) return kMax;
    if (k < rest) tail += spec.cores[k];  // no overflow: tail <= cycle
  }
  std::uint64_t cores = 0;
  std::uint64_t cells = 0;
  if (__builtin_mul_overflow(cycle, cycles, &cores) ||
      __builtin_add_overflow(cores, tail, &cores) ||
      __builtin_mul_overflow(cores, static_cast<std::uint64_t>(spec.rows), &cells)) {
    return kMax;
  }
  if (spec.ladder && spec.rows > 0) {
    for (const std::uint64_t ladder : kLadderCores) {
      if (__builtin_add_overflow(cells, ladder, &cells)) return kMax;
    }
  }
  return cells;
}

void RandomCases::write_row(TestInput& input, std::uint64_t cores, std::size_t rows,
                            std::int64_t low, std::int64_t high, SplitMix64& stream) {
  input.cores = cores;
  input.text.clear();
  char digits[24];
  for (std::size_t row = 0; row < rows && cores > 0; ++row) {
    for (std::uint64_t core = 0; core < cores; ++core) {
      if (core > 0) input.text.push_back(' ');
      const auto end = std::to_chars(digits, digits + sizeof digits, stream.between(low, high)).ptr;
      input.text.append(digits, static_cast<std::size_t>(end - digits));
    }
    input.text.push_back('\n');
  }
}

bool RandomCases::next(TestInput& input) {
  if (spec_->cores.empty() || drawn_ >= spec_->total()) return false;
  if (drawn_ < spec_->count) {
    const std::uint64_t cores = spec_->cores[drawn_ % spec_->cores.size()];
    ++drawn_;
    write_row(input, cores, spec_->rows, spec_->low, spec_->high, stream_);
    return true;
  }
  // The ladder: values of [low, high] nearest 0, at most 2 * kLadderMagnitude + 1 of them.
  const std::uint64_t cores = kLadderCores[drawn_ - spec_->count];
  ++drawn_;
  constexpr std::int64_t kSpan = 2 * kLadderMagnitude;
  std::int64_t low = std::max(spec_->low, -kLadderMagnitude);
  std::int64_t high = std::min(spec_->high, kLadderMagnitude);
  if (low > high) {
    // [low, high] lies wholly on one side of the band around 0.
    const auto width =
        static_cast<std::uint64_t>(spec_->high) - static_cast<std::uint64_t>(spec_->low);
    const std::int64_t span =
        width < static_cast<std::uint64_t>(kSpan) ? static_cast<std::int64_t>(width) : kSpan;
    low = spec_->low > 0 ? spec_->low : spec_->high - span;
    high = spec_->low > 0 ? spec_->low + span : spec_->high;
  }
  write_row(input, cores, std::min<std::size_t>(spec_->rows, 1), low, high, ladder_stream_);
  return true;
}

CaseSize case_size(const TestInput& input) noexcept {
  CaseSize size;
  std::string_view text = input.text;
  bool first_row = true;
  std::uint64_t first_words = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::uint64_t words = 0;
    std::size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
      const std::size_t start = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
      if (at == start) break;
      ++words;
      std::string_view word = line.substr(start, at - start);
      const bool negative = word.starts_with('-');
      if (negative || word.starts_with('+')) word.remove_prefix(1);
      std::uint64_t magnitude = 0;
      const auto [ptr, error] = std::from_chars(word.data(), word.data() + word.size(), magnitude);
      if (error != std::errc() || ptr != word.data() + word.size()) {
        magnitude = std::numeric_limits<std::uint64_t>::max();
      }
      size.magnitude = std::max(size.magnitude, magnitude);
    }
    if (words == 0) continue;
    ++size.rows;
    if (first_row) first_words = words;
    first_row = false;
  }
  size.cores = input.cores.value_or(first_words);
  return size;
}

Outcome expected_failure(std::string_view text, int status) {
  Outcome outcome{.kind = Outcome::Kind::Failure, .text = std::string(text), .status = status};
  constexpr std::string_view kAtLine = "Chyba na řádku ";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    OutcomeError error;
    if (line.starts_with(kAtLine)) {
      std::string_view rest = line.substr(kAtLine.size());
      std::size_t number = 0;
      const auto [after, failed] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      rest.remove_prefix(static_cast<std::size_t>(after - rest.data()));
      if (failed == std::errc() && number > 0 && rest.starts_with(": ")) {
        error.line = number;
        line = rest.substr(2);
      }
    } else if (line.starts_with(kErrorHeading) &&
               line.substr(kErrorHeading.size()).starts_with(' ')) {
      line.remove_prefix(kErrorHeading.size() + 1);
    }
    if (line.empty() && error.line == 0) continue;  // blank lines say nothing
    error.message = std::string(line);
    outcome.errors.push_back(std::move(error));
  }
  return outcome;
}

Outcome without_lines(const Outcome& actual) {
  if (actual.kind != Outcome::Kind::Failure) return actual;
  Outcome out{.kind = Outcome::Kind::Failure, .text = {}, .status = actual.status};
  for (const OutcomeError& error : actual.errors) {
    const OutcomeError bare{.line = 0, .message = error.message};
    if (std::ranges::find(out.errors, bare) != out.errors.end()) continue;
    if (!out.text.empty()) out.text.push_back('\n');
    out.text += bare.message;
    out.errors.push_back(bare);
  }
  return out;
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
