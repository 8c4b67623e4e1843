// The analysis of a program as the page's script reads it: a JSON text with
// the errors and their positions, what each operand and label names (with
// the library's text, on which instruction an operand is written, and for a
// bare number that names a result the hint that says so), where
// each instruction's name stands with its help, and from a run of bounded
// size the first values of every input row and result, the core order after
// each sort and where a left's or right's values came from. Positions are 1-based lines
// and byte ranges of the line's UTF-8 text; the page converts them to its own
// offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "trevalo/driver/args.hpp"

namespace trevalo::web {

// Limits of the run behind the core order: work (cores × (instructions + input
// rows)) and how many leading cores are shown.
inline constexpr std::size_t kMaxAnalysisWork = 4'000'000;
inline constexpr std::size_t kShownCores = 64;

// The analysis of one program as the page takes it: a JSON text of what is
// bounded, and fixed-size records of 32-bit numbers of what there is one of
// per operand, instruction and result (a program may hold hundreds of
// thousands). The page takes the records a piece at a time, each copied out
// before the next is written: they never stand in this memory all at once
// beside the analysis. Texts of single places (what a reference or a label
// names, a result's first values, what a step moves) are made when the page
// asks.
//
// `cores` is the core count of the command line, if it gives one. A faulty
// input or core count gives "input": false and no run; a faulty input also
// "inputError" with the reader's message and where the fault is (line 0: the
// input as a whole). The program's errors are there either way
// ({line, begin, end, message, suggestion}). Of the
// errors and then the bare-number hints ("hints": {line, begin, end,
// message}), only the first teaching::kMaxDiagnostics are written;
// "leftOut" ({line, begin, end, error, message}, at the first one left out)
// counts the rest. "references" and "instructions" count the records of
// each; an instruction's record names its entry in "help" ([{name, syntax,
// operands, summary}], the entries used).
//
// The run is made once the page has taken those records (run(): it lets go
// of them, and runs in the memory they held). Its JSON (run_json(), "{}"
// without a run: a faulty input or program) gives "run" ("ran" or
// "too_large", with "runNote" then), "cores", "inputs" and "results" (how
// many input rows and results), "width" (values of each: the first cores,
// at most kShownCores), "moved" (how many results moved values or ordered
// cores) and "wide" (whether a value is beyond 32 bits); their records are
// Values and Moves.
class PageAnalysis {
 public:
  // The kinds of records, as the page asks for them (see next_records).
  enum class Records : std::uint32_t {
    References,
    Instructions,
    Values,
    Moves,
    ReferenceFlags,
    InstructionHelp,
  };

  PageAnalysis(std::string program, std::string input, std::optional<std::uint64_t> cores);
  PageAnalysis(const PageAnalysis&) = delete;
  PageAnalysis& operator=(const PageAnalysis&) = delete;
  ~PageAnalysis();

  [[nodiscard]] std::string json() const;
  // After it, the records of references and instructions are gone.
  void run();
  [[nodiscard]] std::string run_json() const;
  // The 32-bit numbers of one record of `kind`; 0 for a kind of a byte
  // apiece, four to a number.
  [[nodiscard]] std::size_t words(Records kind) const noexcept;
  // The next `count` records of `kind` (fewer at its end) in place of what
  // `out` held.
  void next_records(Records kind, std::size_t count, std::vector<std::uint32_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What a reference names (input row `index`, or the result of instruction
// `index` on `target_line`, through `label` if it is written as one), and what
// a label `name` names (instruction line `instruction` on `line`, or none):
// the hover texts, made for the one place the page asks about.
[[nodiscard]] std::string reference_text(bool input, std::size_t index, std::size_t target_line,
                                         std::string_view label);
[[nodiscard]] std::string label_text(std::string_view name, std::optional<std::size_t> instruction,
                                     std::size_t line);

// A result's first values as the hover shows them (`values` of `cores`), and
// what a step moves: after a sort its `order`, after a left or right its
// `sources` (the first cores of `cores`), or neither.
// Where the places of one program line stand (the line without its line
// ending): the count of its valid labels and the begin and end of each, then
// the count of its instruction part's words (the name first, then the
// operands) and the begin and end of each.
[[nodiscard]] std::vector<std::uint32_t> line_places(std::string_view line);

[[nodiscard]] std::string values_text(std::span<const std::int64_t> values, std::size_t cores);
[[nodiscard]] std::string moves_text(std::span<const std::size_t> order,
                                     std::span<const std::size_t> sources, std::size_t cores);

// How the command line reads `decision`, for the page's controls:
// {"accepted": true, "cores": "4" or null, "output": "plain", "table" or
// "csv", "resolve": bool, "comments": bool} for a run, {"accepted": false}
// for a help request or a rejected command line.
[[nodiscard]] std::string command_to_json(
    const std::variant<Args, args::HelpRequest, args::Error>& decision);

// Colour strips: at most this many cores per row, and values in all.
inline constexpr std::size_t kStripCores = 10'000;
inline constexpr std::size_t kMaxStripValues = 2'000'000;

// The values behind the colour strips, as raw little-endian 64-bit integers:
// the width W (cores per row, at most kStripCores), then W values of every
// input row and of every result. Empty when the program or the input is
// faulty or the run is too large.
[[nodiscard]] std::string strip_values(std::string_view program, std::string_view input,
                                       std::optional<std::uint64_t> cores);

// The instruction help table: [{name, syntax, operands, summary}] in the
// instruction table's order.
[[nodiscard]] std::string help_to_json();

// Where `text` names sections of the guide (teaching::section_mentions):
// [{begin, end, anchor}], byte ranges of its UTF-8, in order. The page links
// exactly these.
[[nodiscard]] std::string section_mentions_to_json(std::string_view text);

// The guide's numbered sections: [{number, title, anchor}]. The guide page
// gives its headings these anchors.
[[nodiscard]] std::string guide_sections_to_json();

}  // namespace trevalo::web
