// The result table (-t): inputs and every result, one column per core, framed
// with box-drawing characters, written through the styled stream.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "report.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo {

// Renders the table without its final line feed (styles always included; the
// stream strips them when off), the texts' control characters shown by
// stand-ins and tabs as spaces.
[[nodiscard]] std::string render_table(const ReportData& data);
[[nodiscard]] std::string render_table(const Machine& machine, std::span<const std::string> texts);

// Renders the table and its final line feed, styled and with stand-ins as
// `styles` and `stand_ins` say (see StyledStream), and hands it to `take` in
// pieces of whole rows of at least 64 KiB (the last may be shorter). The
// first `false` from `take` ends the rendering at once, so a write that fails
// costs no further work however large the table (every row is as wide as the
// widest text). Returns whether every piece was taken.
[[nodiscard]] bool render_table_in_pieces(const ReportData& data, bool styles, bool stand_ins,
                                          const std::function<bool(std::string_view)>& take);

// Writes the rendered table and a line feed to `stream` and flushes it;
// returns the first I/O error, which ends the rendering.
[[nodiscard]] std::expected<void, std::error_code> write_table(style::StyledStream& stream,
                                                               const ReportData& data);
[[nodiscard]] std::expected<void, std::error_code> write_table(style::StyledStream& stream,
                                                               const Machine& machine,
                                                               std::span<const std::string> texts);

}  // namespace trevalo
