// Display widths of cell texts for the result table; the only place that
// decides how many terminal columns a character takes.
#pragma once

#include <cstddef>
#include <string_view>

namespace trevalo {

// Terminal columns of `text`: SGR sequences and C0/C1 controls count 0, East
// Asian wide and fullwidth characters 2, combining and other zero-width
// characters 0, everything else 1.
[[nodiscard]] std::size_t display_width(std::string_view text);

}  // namespace trevalo
