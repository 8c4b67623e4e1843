// Reading input text: parse_input against a bare loop that only splits at
// ASCII white space and converts each word with std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trevalo/input.hpp"

namespace {

constexpr std::size_t kValues = 10'000'000;
constexpr std::size_t kColumns = 10'000;

// kValues numbers in rows of kColumns: magnitudes spread evenly over 1 to 19
// digits, both signs (some with "+"), some with leading zeros. `separator`
// goes between two numbers of a row.
std::string make_text(std::string_view separator) {
  std::mt19937_64 random(20240601);
  std::string text;
  text.reserve(kValues * 12);
  char digits[24];
  for (std::size_t i = 0; i < kValues; ++i) {
    const std::uint64_t bits = random();
    const std::uint64_t magnitude = (bits >> 1) >> (bits % 64);
    const bool negative = (bits >> 7) % 2 == 0;
    if (negative) {
      text += '-';
    } else if (bits % 16 == 0) {
      text += '+';
    }
    if (bits % 16 == 1) text += "00";
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)error;
    text.append(digits, end);
    text.append((i + 1) % kColumns == 0 ? std::string_view("\n") : separator);
  }
  return text;
}

const std::string& ascii_text() {
  static const std::string text = make_text(" ");
  return text;
}
const std::string& no_break_space_text() {
  static const std::string text = make_text("\u00A0");
  return text;
}

void BM_parse_input(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto rows = trevalo::parse_input(text, std::nullopt);
    if (!rows) state.SkipWithError(rows.error().message().c_str());
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}
BENCHMARK_CAPTURE(BM_parse_input, ascii, ascii_text())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_parse_input, no_break_spaces, no_break_space_text())
    ->Unit(benchmark::kMillisecond);

// The floor: split at ASCII white space, std::from_chars each word, sum.
void BM_split_and_from_chars(benchmark::State& state) {
  const std::string& text = ascii_text();
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint64_t sum = 0;
    while (p != end) {
      while (p != end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
      if (p == end) break;
      const char* word = p;
      while (p != end && *p != ' ' && *p != '\n' && *p != '\t' && *p != '\r') ++p;
      if (*word == '+') ++word;
      std::int64_t value = 0;
      std::from_chars(word, p, value);
      sum += static_cast<std::uint64_t>(value);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}
BENCHMARK(BM_split_and_from_chars)->Unit(benchmark::kMillisecond);

// The same loop keeping the values as parse_input does: one freshly
// allocated array per line. The difference to the loop above is the cost of
// first touching the memory that holds the rows.
void BM_split_and_from_chars_into_rows(benchmark::State& state) {
  const std::string& text = ascii_text();
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::vector<std::vector<std::int64_t>> rows;
    std::vector<std::int64_t> row;
    row.reserve(kColumns);
    while (p != end) {
      while (p != end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
      if (p == end) break;
      if (*p == '\n') {
        rows.push_back(std::move(row));
        row = std::vector<std::int64_t>();
        row.reserve(kColumns);
        ++p;
        continue;
      }
      const char* word = p;
      while (p != end && *p != ' ' && *p != '\n' && *p != '\t' && *p != '\r') ++p;
      if (*word == '+') ++word;
      std::int64_t value = 0;
      std::from_chars(word, p, value);
      row.push_back(value);
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues));
}
BENCHMARK(BM_split_and_from_chars_into_rows)->Unit(benchmark::kMillisecond);

}  // namespace
