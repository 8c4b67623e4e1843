// What a program costs (its instructions, and of them the moves: sort, left
// and right), and why, on its own lines: what each stretch of
// lines adds to the counted cost (instructions; moves are sort, left and
// right), grouped into runs of one repeated instruction or block, and the
// shapes a limit need not pay for: a chain of shifts of one value by one
// place each, a value computed again, a result that reaches nothing. Every
// front end shows the same notes, in the order given here. Linear in the
// program (the runs look at blocks of at most kMaxPeriod instructions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/instruction.hpp"

namespace trevalo {

// What a program costs: its instructions, and of them those that move values
// between cores (sort, left, right).
struct Cost {
  std::size_t instructions = 0;
  std::size_t moves = 0;
  friend bool operator==(const Cost&, const Cost&) = default;
};

[[nodiscard]] Cost cost_of(std::span<const Instruction> program) noexcept;
// "instrukcí: 36, přesunů: 10".
[[nodiscard]] std::string cost_text(const Cost& cost);

// The longest block a run repeats, in instructions.
inline constexpr std::size_t kMaxPeriod = 16;
// How many runs, chains and duplicates an explanation keeps, and how many
// stretches of unused lines it names.
inline constexpr std::size_t kShownRuns = 3;
inline constexpr std::size_t kShownChains = 2;
inline constexpr std::size_t kShownDuplicates = 3;
inline constexpr std::size_t kShownUnusedRanges = 4;
// A chain shorter than this cannot be done with fewer moves.
inline constexpr std::size_t kMinChain = 3;

// Consecutive instruction lines: one instruction or block of `period`
// instructions written `repeats` times, or (`varied`) a stretch that repeats
// nothing.
struct CostRun {
  std::size_t first_line = 0;
  std::size_t last_line = 0;
  std::size_t first_instruction = 0;  // 0-based
  std::size_t period = 1;
  std::size_t repeats = 1;
  bool varied = false;
  std::vector<std::string_view> block{};  // the names of the block (empty when varied)
  Cost cost;
  friend bool operator==(const CostRun&, const CostRun&) = default;
};

// Lines from `first` to `last` (1-based, first <= last).
struct LineRange {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// `count` shifts to one `side`, each of the previous one's result.
struct ShiftChain {
  LineRange lines;  // the first and the last shift
  std::size_t count = 0;
  Side side = Side::Left;
  friend bool operator==(const ShiftChain&, const ShiftChain&) = default;
};

// The instruction on `line` gives the value the one on `earlier_line` gave.
struct Duplicate {
  std::size_t line = 0;
  std::size_t earlier_line = 0;
  std::string instruction{};  // its canonical text ("+ 3 4")
  friend bool operator==(const Duplicate&, const Duplicate&) = default;
};

struct CostExplanation {
  Cost cost;
  // The costliest runs (most moves, then most instructions), in text order;
  // `rest` is what the lines in no shown run cost.
  std::vector<CostRun> runs;
  Cost rest;
  std::vector<ShiftChain> chains;  // the longest, in text order
  std::size_t duplicate_count = 0;
  std::vector<Duplicate> duplicates;  // the first ones
  // Instructions whose result reaches neither the last result nor, for a
  // sort, a later left or right.
  std::size_t unused_count = 0;
  std::size_t unused_stretches = 0;
  std::vector<LineRange> unused;  // the first stretches
  friend bool operator==(const CostExplanation&, const CostExplanation&) = default;
};

// Explains `program`, whose instruction k stands on line lines[k] (1-based,
// ascending; the two spans are of one size).
[[nodiscard]] CostExplanation explain_cost(std::span<const Instruction> program,
                                           std::span<const std::size_t> lines);

// One note of an explanation for a person: the lines it is about (0 and 0
// for the program as a whole) and its Czech text, and the guide's section
// it points to (0: none), which note_text names after the text.
struct CostNote {
  enum class Kind : std::uint8_t { Run, Rest, ShiftChain, Duplicate, Unused };
  Kind kind = Kind::Run;
  LineRange lines;
  std::string text;
  std::size_t guide_section = 0;
  friend bool operator==(const CostNote&, const CostNote&) = default;
};

// The notes of `explanation`: the runs, the rest, then the shapes.
[[nodiscard]] std::vector<CostNote> cost_notes(const CostExplanation& explanation);

// The note as a person reads it: its text and "(viz oddíl 5 průvodce: …)";
// a front end that can link shows the text and links teaching::see_section.
[[nodiscard]] std::string note_text(const CostNote& note);

// "řádky 5–1027" or "řádek 5".
[[nodiscard]] std::string lines_text(const LineRange& lines);

// A count with its thousands apart: "1 023".
[[nodiscard]] std::string grouped(std::size_t count);

// The name of a note's kind in reports ("beh", "zbytek", "posuny", "znovu", "nepouzito").
[[nodiscard]] std::string_view note_kind_name(CostNote::Kind kind) noexcept;

}  // namespace trevalo
