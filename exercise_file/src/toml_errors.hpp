// toml++ words its parse errors in English; an exercise file's reader shows
// them in Czech, by the kind of fault the description names.
#pragma once

#include <string>
#include <string_view>

namespace trevalo::ukol {

// "chybný zápis TOML: " and the Czech kind of the fault toml++ describes
// (its own English text never reaches the user).
[[nodiscard]] std::string toml_syntax_error_text(std::string_view description);

}  // namespace trevalo::ukol
