// The analysis of a program as the page's script reads it: a JSON text with
// the errors and their positions, what each operand names, where each
// instruction's name stands with its help, and the core order after each sort
// from a run of bounded size. Positions are 1-based lines and byte ranges of
// the line's UTF-8 text; the page converts them to its own offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "args.hpp"

namespace trevalo::web {

// Limits of the run behind the core order: work (cores × (instructions + input
// rows)) and how many leading cores are shown.
inline constexpr std::size_t kMaxAnalysisWork = 4'000'000;
inline constexpr std::size_t kShownCores = 64;

// `cores` is the core count of the command line, if it gives one. A faulty
// input or core count gives {"input": false} and nothing else, as the run
// reports it.
[[nodiscard]] std::string analysis_to_json(std::string_view program, std::string_view input,
                                           std::optional<std::uint64_t> cores);

// How the command line reads `decision`, for the page's controls:
// {"accepted": true, "cores": "4" or null, "output": "plain", "table" or
// "csv", "resolve": bool, "comments": bool} for a run, {"accepted": false}
// for a help request or a rejected command line.
[[nodiscard]] std::string command_to_json(
    const std::variant<Args, args::HelpRequest, args::Error>& decision);

}  // namespace trevalo::web
