#include "trevalo/teaching.hpp"

#include <algorithm>

#include "trevalo/unicode.hpp"

namespace trevalo::teaching {
namespace {

template <class T>
std::string joined(std::span<const T> values, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < values.size() && i < kShownValues; ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(values[i]);
  }
  // `count` is the full number of values, and `values` may hold only the first of them. With 3
  // values given and a count of 5, the mark follows the third even if the display limit is higher.
  if (count > kShownValues || count > values.size()) out += " …";
  return out;
}

}  // namespace

// Counts decoded characters, not bytes, so a cut never splits a multi-byte character: "příliš" at
// length 3 keeps 5 bytes and gives "pří…". Text of exactly `length` characters comes back whole,
// without the mark.
std::string excerpt(std::string_view text, std::size_t length) {
  std::size_t at = 0;
  for (std::size_t characters = 0; at < text.size() && characters < length; ++characters) {
    (void)unicode::decode(text, at);
  }
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "…";
}

std::string input_row(std::size_t row) {
  return "Řádek vstupu " + std::to_string(row + 1);
}

std::string result(std::size_t instruction, std::size_t line, std::string_view label) {
  std::string text =
      "Výsledek instrukce " + std::to_string(instruction + 1) + " na řádku " + std::to_string(line);
  if (!label.empty()) text += " (návěští `" + excerpt(label) + "`)";
  return text;
}

std::string reference(const ProgramAnalysis& analysis, const Reference& reference) {
  if (reference.target == Reference::Target::InputRow) return input_row(reference.index);
  return result(reference.index, analysis.target_line(reference),
                reference.by_label()
                    ? analysis.text(analysis.line(reference), analysis.span(reference))
                    : std::string_view());
}

std::string bare_number(const ProgramAnalysis& analysis, const Reference& reference) {
  const std::size_t line = analysis.target_line(reference);
  const std::string_view instruction =
      analysis.text(line, analysis.written(analysis.instructions[reference.index]));
  return "odkaz na výsledek instrukce " + std::to_string(reference.index + 1) + " (řádek " +
         std::to_string(line) + ": " + excerpt(instruction) + ")";
}

std::string label(std::string_view name, std::optional<std::size_t> instruction, std::size_t line) {
  std::string text = "Návěští `" + excerpt(name) + "`";
  if (!instruction) return text + " nepojmenovává žádnou instrukci (pod ním už žádná není)";
  return text + ": výsledek instrukce " + std::to_string(*instruction + 1) + " na řádku " +
         std::to_string(line);
}

std::string label(const LabelDefinition& label, const ProgramAnalysis& analysis) {
  const auto named = label.instruction();
  if (!named) return teaching::label(analysis.name(label), std::nullopt, 0);
  return teaching::label(analysis.name(label), *named, analysis.instructions[*named].line);
}

std::string label_detail(const LabelDefinition& label, std::string_view instruction) {
  if (!label.instruction()) return "nepojmenovává nic";
  return "instrukce " + std::to_string(*label.instruction() + 1) + ": " + excerpt(instruction);
}

std::string label_defined_below(std::string_view name, std::size_t line) {
  return "návěští „" + excerpt(name) + "“ je definováno až na řádku " + std::to_string(line);
}

std::string make_constant(std::string_view number) {
  return "Vytvořit konstantu " + excerpt(number);
}

// Unlike file names elsewhere, the path is shown in full, here and in the two messages below.
std::string input_file_read(std::string_view path) {
  return "(čteno ze souboru „" + std::string(path) + "“)";
}

std::string input_file_missing(std::string_view path) {
  return "(soubor se vstupem „" + std::string(path) + "“ neexistuje)";
}

std::string input_file_fault(std::string_view path, std::string_view problem) {
  return "soubor se vstupem „" + std::string(path) + "“: " + std::string(problem);
}

std::string create_input_file(std::string_view name) {
  return "Vytvořit soubor se vstupem " + excerpt(name);
}

std::string first_values(std::span<const std::int64_t> values, std::size_t count) {
  return joined(values, count);
}

std::string first_values(std::span<const std::size_t> values, std::size_t count) {
  return joined(values, count);
}

// `cores` is passed as the full count, so the lists end in "…" when they hold fewer values than
// there are cores. The order part is added only if an order was recorded.
std::string result_values(const InstructionValues& values, std::size_t cores) {
  std::string text = "⇒ " + first_values(values.first, cores);
  if (!values.order.empty()) text += "   pořadí jader: " + first_values(values.order, cores);
  return text;
}

std::string values_stop_here() {
  return "⇒ hodnoty končí nad tímto řádkem: je na něm chyba";
}

std::string run_too_large(std::size_t work, std::size_t limit) {
  return "hodnoty vynechány: práce " + std::to_string(work) + " je nad mez " +
         std::to_string(limit) + " (jádra × (instrukce + řádky vstupu))";
}

std::string document_too_large(std::size_t bytes, std::size_t limit) {
  return "dokument má " + std::to_string(bytes) + " bajtů, víc než " + std::to_string(limit) +
         ": v editoru se nerozebírá, spusťte trevalo";
}

namespace {

// "1 další chyba", "3 další chyby", "5 dalších chyb" (and 0: "0 dalších chyb").
std::string count_of(std::size_t count, std::string_view one, std::string_view few,
                     std::string_view many) {
  const std::string_view noun = count == 1 ? one : (count >= 2 && count <= 4) ? few : many;
  return std::to_string(count) + " " + std::string(noun);
}

}  // namespace

std::string left_out(std::size_t errors, std::size_t notes) {
  std::string out = "a ";
  if (errors > 0 || notes == 0) {
    out += count_of(errors, "další chyba", "další chyby", "dalších chyb");
    if (notes > 0) out += " a ";
  }
  if (notes > 0) out += count_of(notes, "další poznámka", "další poznámky", "dalších poznámek");
  return out + " (ukazuje se prvních " + std::to_string(kMaxDiagnostics) + ")";
}

ProgramAnalysis analyze_shown(std::string_view source, std::size_t input_rows,
                              OperandPlaces places) {
  return analyze(source, input_rows, kShownErrors, places);
}

std::string with_question(std::string text, std::string_view question) {
  if (question.empty()) return text;
  return text + " – " + std::string(question);
}

std::string near_misses(std::span<const std::string_view> names) {
  if (names.empty()) return {};
  std::string out = "nemysleli jste ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += excerpt(names[i]);
  }
  return out + "?";
}

std::string input_not_found(std::string_view file_name) {
  // Without a file name the message falls back to the general "soubor .in", unquoted.
  const std::string file =
      file_name.empty() ? std::string("soubor .in") : "„" + excerpt(file_name) + "“";
  return "vstupní soubor nenalezen: vytvořte vedle programu " + file +
         " (na každém řádku čísla pro jádra, řádek N je `input N`), nebo program dejte do složky "
         "úkolu s ukol.toml; na příkazové řádce: trevalo PROGRAM VSTUP";
}

namespace {

// The guide's numbered sections; a test holds them to the guide's headings
// and table of contents.
constexpr GuideSection kGuideSections[] = {
    {1, "Spuštění", "1-spuštění"},
    {2, "Soubor s programem", "2-soubor-s-programem"},
    {3, "Instrukce", "3-instrukce"},
    {4, "Operátory přesně", "4-operátory-přesně"},
    {5, "Pořadí jader: `sort`, `left`, `right`", "5-pořadí-jader-sort-left-right"},
    {6, "Vstupní soubor", "6-vstupní-soubor"},
    {7, "Přepínače a podoby výstupu", "7-přepínače-a-podoby-výstupu"},
    {8, "Návratové kódy", "8-návratové-kódy"},
    {9, "Katalog chybových hlášení", "9-katalog-chybových-hlášení"},
    {10, "Ukázkové programy", "10-ukázkové-programy"},
    {11, "Podpora v editorech", "11-podpora-v-editorech"},
    {12, "Hřiště v prohlížeči", "12-hřiště-v-prohlížeči"},
    {13, "Úkoly a hodnocení: `trevalo-ukol`", "13-úkoly-a-hodnocení-trevalo-ukol"},
};

}  // namespace

std::span<const GuideSection> guide_sections() noexcept {
  return kGuideSections;
}

const GuideSection* guide_section(std::size_t number) noexcept {
  for (const GuideSection& section : kGuideSections) {
    if (section.number == number) return &section;
  }
  return nullptr;
}

std::string see_section(std::size_t number) {
  const GuideSection* section = guide_section(number);
  if (section == nullptr) return "(viz oddíl " + std::to_string(number) + " průvodce)";
  return "(viz oddíl " + std::to_string(number) + " průvodce: " + std::string(section->title) + ")";
}

std::vector<SectionMention> section_mentions(std::string_view text) {
  constexpr std::string_view kWord = "oddíl ";
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto letter = [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  std::vector<SectionMention> out;
  bool in_block = false;
  bool in_code = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool line_start = i == 0 || text[i - 1] == '\n';
    if (line_start) in_code = false;
    if (line_start && text.substr(i).starts_with("```")) {
      in_block = !in_block;
      i = std::min(text.find('\n', i), text.size()) - 1;
      continue;
    }
    if (in_block) continue;
    if (text[i] == '`') {
      in_code = !in_code;
      continue;
    }
    if (in_code || !text.substr(i).starts_with(kWord) || (i > 0 && letter(text[i - 1]))) continue;
    std::size_t end = i + kWord.size();
    std::size_t number = 0;
    while (end < text.size() && digit(text[end]) && number < 1000) {
      number = number * 10 + static_cast<std::size_t>(text[end] - '0');
      ++end;
    }
    if (end == i + kWord.size() || (end < text.size() && letter(text[end]))) continue;
    if (const GuideSection* section = guide_section(number)) {
      out.push_back({.begin = i, .end = end, .section = section});
      i = end - 1;
    }
  }
  return out;
}

std::string section_address(std::string_view guide, const GuideSection& section) {
  return std::string(guide) + "#" + std::string(section.anchor);
}

std::string section_at(const GuideSection& section, std::string_view address) {
  return "Oddíl " + std::to_string(section.number) + " průvodce: " + std::string(address);
}

}  // namespace trevalo::teaching
