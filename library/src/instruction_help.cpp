/*
 * Holds the help text for each instruction and finds it by name. The help rows run parallel to
 * kInstructionSpecs, so a position found in one table serves as the index into the other, and a
 * compile-time check keeps the two in step.
 */
#include "trevalo/instruction_help.hpp"

#include <cstddef>

namespace trevalo {

namespace {

// The texts of the guide's instruction table, one row per name.
constexpr std::array<InstructionHelp, kInstructionSpecs.size()> kHelp{{
    {"const", "const N", "celé číslo", "na každém jádře číslo `N`"},
    {"id", "id", "žádné", "každé jádro své číslo: 0, 1, 2, …"},
    {"input", "input R", "číslo řádku vstupu (od 1)", "řádek `R` vstupního souboru"},
    {"copy", "copy X", "odkaz", "kopie výsledku `X`"},
    {"+", "+ X Y", "dva odkazy", "součet"},
    {"-", "- X Y", "dva odkazy", "rozdíl `X − Y`"},
    {"*", "* X Y", "dva odkazy", "součin"},
    {"/", "/ X Y", "dva odkazy", "podíl zaokrouhlený k nule; dělení nulou dá 0"},
    {"%", "% X Y", "dva odkazy", "zbytek po dělení (znaménko podle `X`); `% 0` dá 0"},
    {"|", "| X Y", "dva odkazy", "bitové „nebo“"},
    {"&", "& X Y", "dva odkazy", "bitové „a“"},
    {"^", "^ X Y", "dva odkazy", "bitové „vylučovací nebo“"},
    {"=", "= X Y", "dva odkazy", "1, když `X = Y`, jinak 0"},
    {"!=", "!= X Y", "dva odkazy", "1, když `X ≠ Y`, jinak 0"},
    {"<", "< X Y", "dva odkazy", "1, když `X < Y`, jinak 0"},
    {">", "> X Y", "dva odkazy", "1, když `X > Y`, jinak 0"},
    {"<=", "<= X Y", "dva odkazy", "1, když `X ≤ Y`, jinak 0"},
    {">=", ">= X Y", "dva odkazy", "1, když `X ≥ Y`, jinak 0"},
    {"if", "if P X Y", "tři odkazy", "kde `P` není 0, hodnota z `X`, jinde z `Y`"},
    {"left", "left X", "odkaz",
     "každé jádro dostane hodnotu jádra **před** sebou; první jádro hodnotu posledního "
     "(hodnoty se v tabulce posunou **doprava**, k vyšším číslům jader)"},
    {"right", "right X", "odkaz",
     "každé jádro dostane hodnotu jádra **za** sebou; poslední jádro hodnotu prvního "
     "(hodnoty se posunou **doleva**, k nižším číslům jader)"},
    {"sort", "sort X", "odkaz",
     "kopie `X`; navíc seřadí pořadí jader podle hodnot `X` (viz oddíl 5)"},
}};

// The help table lists the instruction table's names, in its order.
constexpr bool help_matches_specs(
    const std::array<InstructionHelp, kInstructionSpecs.size()>& help) noexcept {
  // The names must be equal because a prefix alone is too weak: "<= X Y" also starts with "<". The
  // syntax test then catches a row whose name was changed but whose example was not. A row left
  // out at the end has an empty name and fails as well.
  for (std::size_t i = 0; i < help.size(); ++i) {
    if (help[i].name != kInstructionSpecs[i].name ||
        !help[i].syntax.starts_with(kInstructionSpecs[i].name)) {
      return false;
    }
  }
  return true;
}
// Adding or moving an instruction in the spec table therefore needs the same change here before
// the code builds.
static_assert(help_matches_specs(kHelp));

}  // namespace

const std::array<InstructionHelp, kInstructionSpecs.size()> kInstructionHelp = kHelp;

const InstructionHelp* instruction_help(std::string_view name) noexcept {
  const InstructionSpec* spec = find_spec(name);
  if (spec == nullptr) {
    return nullptr;
  }
  // The pointer's distance from the table's start is the entry's position, so the name found fifth
  // gives index 4 and the fifth help row. An unknown name has returned null above, before any
  // subtraction.
  return &kInstructionHelp[static_cast<std::size_t>(spec - kInstructionSpecs.data())];
}

}  // namespace trevalo
