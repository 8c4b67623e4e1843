#include "toml_errors.hpp"

#include <array>

namespace trevalo::ukol {
namespace {

// The first entry whose fragment occurs in the description decides; the order
// puts the narrower kinds first.
struct Kind {
  std::string_view fragment;
  std::string_view czech;
};

constexpr std::array kKinds{
    Kind{"cannot redefine existing", "klíč nebo tabulka je v souboru už definovaná"},
    Kind{"end-of-file", "soubor končí uprostřed zápisu"},
    Kind{"EOF", "soubor končí uprostřed zápisu"},
    Kind{"escape sequence", "neplatná úniková sekvence v textu"},
    Kind{"surrogates", "neplatná úniková sekvence v textu"},
    Kind{"U+10FFFF", "neplatná úniková sekvence v textu"},
    Kind{"control character", "řídicí znak v textu"},
    Kind{"nested value depth", "hodnoty jsou vnořené příliš hluboko"},
    Kind{"length", "zápis je příliš dlouhý"},
    Kind{"dangling comma", "čárka před zavírací závorkou"},
    Kind{"closing '}'", "chybná čárka nebo závorka ve vložené tabulce"},
    Kind{"closing ']'", "chybná čárka nebo závorka v poli"},
    Kind{"expected '='", "za klíčem chybí „=“"},
    Kind{"bare key", "chybně zapsaný klíč"},
    Kind{"expected keys, tables", "chybně zapsaný klíč"},
    Kind{"expected key", "chybně zapsaný klíč"},
    Kind{"comment or whitespace", "za hodnotou smí být jen mezera nebo komentář"},
    Kind{"value-terminator", "za hodnotou smí být jen mezera nebo komentář"},
    Kind{"year", "chybně zapsané datum nebo čas"},
    Kind{"month", "chybně zapsané datum nebo čas"},
    Kind{"day", "chybně zapsané datum nebo čas"},
    Kind{"hour", "chybně zapsané datum nebo čas"},
    Kind{"minute", "chybně zapsané datum nebo čas"},
    Kind{"second", "chybně zapsané datum nebo čas"},
    Kind{"'T'", "chybně zapsané datum nebo čas"},
    Kind{"underscore", "chybně zapsané číslo"},
    Kind{"digit", "chybně zapsané číslo"},
    Kind{"zeroes", "chybně zapsané číslo"},
    Kind{"exponent", "chybně zapsané číslo"},
    Kind{"numeric", "chybně zapsané číslo"},
    Kind{"floating-point", "chybně zapsané číslo"},
    Kind{"expected value", "chybí hodnota nebo je zapsaná chybně"},
};

}  // namespace

std::string toml_syntax_error_text(std::string_view description) {
  std::string_view czech = "neplatný zápis";
  for (const Kind& kind : kKinds) {
    if (description.find(kind.fragment) != std::string_view::npos) {
      czech = kind.czech;
      break;
    }
  }
  return "chybný zápis TOML: " + std::string(czech);
}

}  // namespace trevalo::ukol
