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
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "trevalo/driver/args.hpp"

namespace trevalo::web {

// Limits of the run behind the core order: work (cores × (instructions + input
// rows)) and how many leading cores are shown.
inline constexpr std::size_t kMaxAnalysisWork = 4'000'000;
inline constexpr std::size_t kShownCores = 64;

// The analysis as the page holds it: fixed-size records of 32-bit numbers for
// what there is one of per operand, label and instruction (a program may hold
// hundreds of thousands), and then a JSON text of the rest. Texts of single
// places (what a reference or a label names) are made when the page asks.
struct AnalysisAnswer {
  std::string bytes;
  std::size_t records = 0;  // the records' bytes, before the JSON text
};

// The numbers in each record (see write_records in analysis_json.cpp).
inline constexpr std::size_t kReferenceWords = 7;
inline constexpr std::size_t kLabelWords = 4;
inline constexpr std::size_t kInstructionWords = 4;

// `cores` is the core count of the command line, if it gives one. A faulty
// input or core count gives "input": false and no run; a faulty input also
// "inputError" with the reader's message and where the fault is (line 0: the
// input as a whole). The program's errors are there either way. Of the
// errors and then the bare-number hints ("hints": {line, begin, end,
// message}), only the first teaching::kMaxDiagnostics are written;
// "leftOut" ({line, begin, end, error, message}, at the first one left out)
// counts the rest. "references", "labels" and "instructions" count the
// records of each, which come in that order; an instruction's record names
// its entry in "help" ([{name, syntax, operands, summary}], the entries used).
[[nodiscard]] AnalysisAnswer analysis_to_json(std::string_view program, std::string_view input,
                                              std::optional<std::uint64_t> cores);

// What a reference names (input row `index`, or the result of instruction
// `index` on `target_line`, through `label` if it is written as one), and what
// a label `name` names (instruction line `instruction` on `line`, or none):
// the hover texts, made for the one place the page asks about.
[[nodiscard]] std::string reference_text(bool input, std::size_t index, std::size_t target_line,
                                         std::string_view label);
[[nodiscard]] std::string label_text(std::string_view name, std::optional<std::size_t> instruction,
                                     std::size_t line);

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
