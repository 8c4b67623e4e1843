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

// `cores` is the core count of the command line, if it gives one. A faulty
// input or core count gives "input": false and no run; a faulty input also
// "inputError" with the reader's message and where the fault is (line 0: the
// input as a whole). The program's errors and operands are there either way.
// Of the errors and then the bare-number hints, only the first
// teaching::kMaxDiagnostics are written; "leftOut" ({line, begin, end, error,
// message}, at the first one left out) counts the rest. Texts that many
// entries share are written once, in "texts", and named by their number (a
// reference's "text" and "hint"); an instruction's "help" is the name of its
// entry in "help" ({name: {syntax, operands, summary}}, the names used).
[[nodiscard]] std::string analysis_to_json(std::string_view program, std::string_view input,
                                           std::optional<std::uint64_t> cores);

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

}  // namespace trevalo::web
