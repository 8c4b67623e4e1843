// The result table (-t): inputs and every result, one column per core, framed
// with box-drawing characters, written through the styled stream.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "report.hpp"
#include "style.hpp"
#include "trevalo/machine.hpp"

namespace trevalo {

// Renders the table without its final line feed (styles always included; the
// stream strips them when off), the texts' control characters shown by
// stand-ins and tabs as spaces.
[[nodiscard]] std::string render_table(const ReportData& data);
[[nodiscard]] std::string render_table(const Machine& machine, std::span<const std::string> texts);

// Writes the rendered table and a line feed to `stream` and flushes it;
// returns the first I/O error.
[[nodiscard]] std::expected<void, std::error_code> write_table(style::StyledStream& stream,
                                                               const ReportData& data);
[[nodiscard]] std::expected<void, std::error_code> write_table(style::StyledStream& stream,
                                                               const Machine& machine,
                                                               std::span<const std::string> texts);

// Opens the styled stream on standard output and writes the table to it.
[[nodiscard]] std::expected<void, std::error_code> print_table(const Machine& machine,
                                                               std::span<const std::string> texts);

}  // namespace trevalo
