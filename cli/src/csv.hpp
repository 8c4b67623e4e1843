// The CSV report (-c): inputs and every result as comma-separated records,
// written straight to standard output (never styled, never stripped).
#pragma once

#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "io.hpp"
#include "report.hpp"
#include "trevalo/machine.hpp"

namespace trevalo {

// Writes the report to `sink` through an 8192-byte buffer and flushes it;
// returns the first I/O error.
[[nodiscard]] std::expected<void, std::error_code> write_csv(io::Sink& sink,
                                                             const ReportData& data);
[[nodiscard]] std::expected<void, std::error_code> write_csv(io::Sink& sink, const Machine& machine,
                                                             std::span<const std::string> texts);

// The same on standard output.
[[nodiscard]] std::expected<void, std::error_code> print_csv(const Machine& machine,
                                                             std::span<const std::string> texts);

}  // namespace trevalo
