#include <algorithm>

#include "trevalo/analysis.hpp"

namespace trevalo {

ProgramPrefix program_above_first_error(std::string_view source, const ProgramAnalysis& analysis,
                                        std::size_t input_rows) {
  ProgramPrefix prefix;
  if (analysis.errors.empty()) return prefix;
  std::size_t stop = 0;
  for (const ErrorSite& site : analysis.errors) {
    // An empty program has nothing to run above anything.
    if (site.at != ParseError::Kind::AtLine) return prefix;
    stop = stop == 0 ? site.line : std::min<std::size_t>(stop, site.line);
  }
  prefix.stop_line = stop;
  // Lines end at line feeds (a CR before one belongs to the line ending).
  std::size_t end = 0;
  for (std::size_t line = 1; line < stop && end != std::string_view::npos; ++line) {
    end = source.find('\n', end);
    if (end != std::string_view::npos) ++end;
  }
  if (end == std::string_view::npos || end == 0) return prefix;
  // References only look up, so every line above the first error parses
  // as it did in the whole text, and no new error can appear.
  auto parsed = parse(source.substr(0, end), input_rows);
  if (parsed) prefix.program = std::move(*parsed);
  return prefix;
}

}  // namespace trevalo
