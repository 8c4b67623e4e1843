// The CSV report (-c): inputs and every result as comma-separated records,
// written straight to standard output (never styled, never stripped; on a
// terminal the texts' control characters are shown by stand-ins).
#pragma once

#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "io.hpp"
#include "report.hpp"
#include "trevalo/machine.hpp"

namespace trevalo {

// How the rendered texts are written: as they are (a file or a pipe gets
// data), or with stand-ins for their control characters (a terminal).
enum class CsvTexts : bool { Exact, StandIns };

// Writes the report to `sink` through an 8192-byte buffer and flushes it;
// returns the first I/O error.
[[nodiscard]] std::expected<void, std::error_code> write_csv(io::Sink& sink, const ReportData& data,
                                                             CsvTexts texts = CsvTexts::Exact);
[[nodiscard]] std::expected<void, std::error_code> write_csv(io::Sink& sink, const Machine& machine,
                                                             std::span<const std::string> texts,
                                                             CsvTexts shown = CsvTexts::Exact);

// The same on standard output, with stand-ins when it is a terminal.
[[nodiscard]] std::expected<void, std::error_code> print_csv(const Machine& machine,
                                                             std::span<const std::string> texts);

}  // namespace trevalo
