// The plain result line: the values of a vector in core order, separated by
// single spaces, as the command line prints a run's last result (there with a
// line feed after it).
#pragma once

#include <string>

#include "trevalo/vector.hpp"

namespace trevalo {

// Appends the values of `result` to `out`, "-" before negatives, one space
// between values, nothing before the first or after the last.
void append_result_line(std::string& out, const Vector& result);

}  // namespace trevalo
