// What one instruction did to where values stand, in one Czech sentence made
// from the run: for the playground's picture of the moves (its text for a
// screen reader and its caption) and any front end that says it in words.
#pragma once

#include <cstddef>
#include <string>

#include "trevalo/bounded_run.hpp"

namespace trevalo::teaching {

// The sentence for `values` (one instruction of a bounded run over `cores`
// cores): after a left or right, how far and which way the values went when
// every shown core took the value of the same distance ("hodnoty se posunuly
// o 1 jádro doprava; jádro 0 dostalo hodnotu jádra 7"), else whose value the
// first cores took; after a sort, the core order; otherwise that nothing
// moved. When the run kept fewer cores than `cores`, it says it describes
// those.
[[nodiscard]] std::string moves(const InstructionValues& values, std::size_t cores);

// "1 jádro", "3 jádra", "5 jader".
[[nodiscard]] std::string core_count(std::size_t count);

}  // namespace trevalo::teaching
