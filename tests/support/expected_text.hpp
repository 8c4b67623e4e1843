// Expected output texts shared by the unit and end-to-end tests: the usage
// text byte for byte, with and without styles, and a readable form of escapes.
#pragma once

#include <string>
#include <string_view>

namespace expected {

// Everything after "Použití: " and the program name, without styles.
inline constexpr std::string_view kPlainUsageTail = R"( [PŘEPÍNAČE] <PROGRAM> [VSTUP]

Argumenty:
  <PROGRAM>  Cesta k souboru se zdrojovým kódem programu ke spuštení
  [VSTUP]    Cesta k souboru se vstupem

Přepínače:
  -n, --cores <JÁDRA>  Počet jader (potřeba pouze pokud je vstup prázdný)
  -t, --table          Vypíše tabulku s výsledky všech instrukcí
  -c, --csv            Vypíše výsledky všech instrukcí ve formátu CSV
  -r, --resolve        Ve výstupu nahradí jména instrukcí jejich čísly
  -i, --comments       Ve výstupu k instrukcím přidá i komentáře
  -h, --help           Vypíše tuto nápovědu
)";

inline std::string plain_usage(std::string_view shown_name) {
  return "Použití: " + std::string(shown_name) + std::string(kPlainUsageTail);
}

inline std::string styled_usage(std::string_view shown_name) {
  return "\x1b[4m\x1b[1mPoužití:\x1b[0m\x1b[0m \x1b[1m" + std::string(shown_name) +
         "\x1b[0m [PŘEPÍNAČE] <PROGRAM> [VSTUP]\n"
         "\n"
         "\x1b[4m\x1b[1mArgumenty:\x1b[0m\x1b[0m\n"
         "  \x1b[1m<PROGRAM>\x1b[0m  Cesta k souboru se zdrojovým kódem programu ke spuštení\n"
         "  \x1b[1m[VSTUP]  \x1b[0m  Cesta k souboru se vstupem\n"
         "\n"
         "\x1b[4m\x1b[1mPřepínače:\x1b[0m\x1b[0m\n"
         "  \x1b[1m-n, --cores <JÁDRA>\x1b[0m  Počet jader (potřeba pouze pokud je vstup prázdný)\n"
         "  \x1b[1m-t, --table        \x1b[0m  Vypíše tabulku s výsledky všech instrukcí\n"
         "  \x1b[1m-c, --csv          \x1b[0m  Vypíše výsledky všech instrukcí ve formátu CSV\n"
         "  \x1b[1m-r, --resolve      \x1b[0m  Ve výstupu nahradí jména instrukcí jejich čísly\n"
         "  \x1b[1m-i, --comments     \x1b[0m  Ve výstupu k instrukcím přidá i komentáře\n"
         "  \x1b[1m-h, --help         \x1b[0m  Vypíše tuto nápovědu\n";
}

// ESC shown as "\e", so styled expectations stay readable raw strings.
inline std::string visible(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\x1b') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace expected
