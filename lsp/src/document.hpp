// An open document: its text, where its lines start, the library's analysis
// of it, and the input its live values are computed from. Also the one place
// where the library's positions (1-based line, byte span) meet the protocol's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "position.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/input.hpp"

namespace trevalo {
struct CheckReport;
}

namespace trevalo::lsp {

struct LinkedExercise;

// The client's settings ("trevalo" section, or the initialization options).
struct Settings {
  // The core count for programs without an input file beside them.
  std::optional<std::size_t> cores;
  // Where the guide is that texts naming its sections link to (a URI; empty:
  // no links). None: the installed guide.
  std::optional<std::string> guide;
};

// Where a program's input comes from, and what it gave.
struct LiveInput {
  std::string path;  // the input file beside the program, if any
  // The rows and the core count, when known. Shared by every open program
  // beside the same file with the same bytes (an input may be large).
  std::shared_ptr<const InputRows> rows;
  // Why the input file cannot be used: the input reader's message, or that
  // the file is not UTF-8.
  std::optional<std::string> problem;
  // The file's bytes as read, so that an unchanged file is not read again
  // on every keystroke (a large input takes longer to parse than a program).
  std::shared_ptr<const std::string> bytes;
  // True when `path` names something that cannot be read as the input.
  bool unreadable = false;
  // The number of rows the program is checked against: the file's rows, 0
  // with only a core count, and "any" when the file is faulty (so that its
  // fault is reported once, not as an error on every "input" line) or when
  // no input is known at all (then each "input" gets a warning instead).
  [[nodiscard]] std::size_t row_bound() const noexcept;
  // True when there is no input file, no core count and no exercise input.
  [[nodiscard]] bool unknown() const noexcept { return path.empty() && !rows && !problem; }
};

// Documents larger than this are not analysed: a keystroke must stay cheap.
inline constexpr std::size_t kMaxAnalysedBytes = std::size_t{4} << 20;

struct Document {
  std::string uri;
  std::int64_t version = 0;
  std::string text;
  LineIndex lines;  // empty for a document that is not analysed
  LiveInput input;
  bool analysed = false;          // false for a document above kMaxAnalysedBytes
  ProgramAnalysis analysis;       // without its instruction list once `run` is computed
  std::optional<BoundedRun> run;  // the live values, computed on first request
  // The first line with an error when `run` covers only the lines above it.
  std::size_t run_stop_line = 0;
  // The exercise the program belongs to (read on opening and saving), and
  // the last check of its public tests, kept until the next one.
  std::shared_ptr<const LinkedExercise> exercise;
  std::shared_ptr<const CheckReport> check;
  // How many of the exercise's hints the person has asked for.
  std::size_t hints_revealed = 0;

  // Replaces the text (and drops everything computed from the old one).
  void set_text(std::string new_text);

  // Protocol position of byte `byte` of 1-based line `line`.
  [[nodiscard]] Position position(std::size_t line, std::size_t byte) const;
  // The 1-based line and the byte within it of a protocol position (byte 0
  // in a document that is not analysed).
  struct Place {
    std::size_t line;
    std::size_t byte;
  };
  [[nodiscard]] Place place(Position position) const;
  // The protocol positions of many places (line, byte) at once, as
  // `position` gives them: each line is walked once, up to its last place,
  // however many places it holds.
  [[nodiscard]] std::vector<Position> positions(std::span<const Place> places) const;
  // The text of 1-based line `line`, without its line ending.
  [[nodiscard]] std::string_view line_text(std::size_t line) const;
};

// True when `byte` lies within `span` or just after its end (where a cursor
// after the last character of a word still points at that word).
[[nodiscard]] constexpr bool touches(Span span, std::size_t byte) noexcept {
  return span.begin <= byte && byte <= span.end;
}

}  // namespace trevalo::lsp
