// The texts that explain a program to the person writing it, for every front
// end that shows them (the language server's hovers, hints and details, the
// playground's hovers and notes): what a reference names, what a label names,
// the first values of a result, and the limits of what an editor works out.
// Czech plain text; names and code are set in `backquotes`, as in the guide's
// instruction table. A quoted piece of the program is cut to kExcerptLength
// characters, so that no text grows with the length of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/analysis.hpp"

namespace trevalo::teaching {

// How many leading values of a result (or of the core order) a text shows.
inline constexpr std::size_t kShownValues = 8;
// How many characters of the program a text quotes at most.
inline constexpr std::size_t kExcerptLength = 80;

// `text` cut to `length` characters (code points), with "…" after a cut.
[[nodiscard]] std::string excerpt(std::string_view text, std::size_t length = kExcerptLength);

// "Řádek vstupu 3" for 0-based row 2.
[[nodiscard]] std::string input_row(std::size_t row);
// "Výsledek instrukce 2 na řádku 5", and " (návěští `x`)" with a label name.
[[nodiscard]] std::string result(std::size_t instruction, std::size_t line,
                                 std::string_view label = {});
// What `reference` of `analysis` names (input_row or result), with its word
// in the program quoted when it goes through a label.
[[nodiscard]] std::string reference(const ProgramAnalysis& analysis, const Reference& reference);
// What a bare number operand names, with the named instruction as written:
// "odkaz na výsledek instrukce 1 (řádek 1: const 1)".
[[nodiscard]] std::string bare_number(const ProgramAnalysis& analysis, const Reference& reference);
// What `label` names: "Návěští `x`: výsledek instrukce 2 na řádku 5", or that
// it names nothing because no instruction follows it.
[[nodiscard]] std::string label(const LabelDefinition& label, const ProgramAnalysis& analysis);
// The same from its parts: the name as written, and the instruction line it
// names (0-based) with the line that instruction stands on, if any.
[[nodiscard]] std::string label(std::string_view name, std::optional<std::size_t> instruction,
                                std::size_t line);
// The short form for lists of labels: "instrukce 2: + a b" (the instruction
// as written, cut), or "nepojmenovává nic".
[[nodiscard]] std::string label_detail(const LabelDefinition& label, std::string_view instruction);

// A label used above its definition: "návěští „w“ je definováno až na řádku 16".
[[nodiscard]] std::string label_defined_below(std::string_view name, std::size_t line);
// The quick fix that gives a number meant as a value a const line of its own.
[[nodiscard]] std::string make_constant(std::string_view number);

// Which input file an editor read for a program, or looked for in vain (a
// path is bounded by the system, so it is shown whole):
// "(čteno ze souboru „/d/a.in“)", "(soubor se vstupem „/d/a.in“ neexistuje)".
[[nodiscard]] std::string input_file_read(std::string_view path);
[[nodiscard]] std::string input_file_missing(std::string_view path);
// A fault of the input file, named: "soubor se vstupem „/d/a.in“: {problem}".
[[nodiscard]] std::string input_file_fault(std::string_view path, std::string_view problem);
// The quick fix that creates a missing input file: "Vytvořit soubor se vstupem a.in".
[[nodiscard]] std::string create_input_file(std::string_view name);

// The first kShownValues of `values` separated by spaces, and " …" when the
// result has more than that (`count` values in all).
[[nodiscard]] std::string first_values(std::span<const std::int64_t> values, std::size_t count);
[[nodiscard]] std::string first_values(std::span<const std::size_t> values, std::size_t count);

// The first values of one result, and the core order after a sort, as an
// editor shows them beside the instruction: "⇒ 3 1 4 1   pořadí jader: 1 3 …".
[[nodiscard]] std::string result_values(const InstructionValues& values, std::size_t cores);
// On the first line with an error: the values above it are all there are.
[[nodiscard]] std::string values_stop_here();

// Why no values are shown: the run's work is above what an editor allows.
[[nodiscard]] std::string run_too_large(std::size_t work, std::size_t limit);
// Why a document is not analysed at all.
[[nodiscard]] std::string document_too_large(std::size_t bytes, std::size_t limit);

// How many diagnostics of one document an editor shows: the first ones, and
// past this many one more that counts the rest (left_out).
inline constexpr std::size_t kMaxDiagnostics = 1'000;
// The diagnostic that stands for those left out, `errors` errors and `notes`
// others: "a 5 dalších chyb a 2 další poznámky (ukazuje se prvních 1000)".
[[nodiscard]] std::string left_out(std::size_t errors, std::size_t notes);
// The analysis as an editor shows it: the errors up to the first one left
// out are kept (its place is where left_out stands), the others counted.
inline constexpr ErrorBounds kShownErrors{.errors = kMaxDiagnostics + 1};
[[nodiscard]] ProgramAnalysis analyze_shown(std::string_view source, std::size_t input_rows,
                                            OperandPlaces places = OperandPlaces::Kept);

// The question an error with near misses (ErrorSite::suggestions) ends with,
// names as they are (it follows a plain message): "nemysleli jste add, and?";
// empty when there are none.
[[nodiscard]] std::string near_misses(std::span<const std::string_view> names);
// An error's text and, after a dash, its near misses' question: "Chyba na
// řádku 2: instrukce s názvem „copi“ neexistuje – nemysleli jste copy?"; the
// text alone when the question is empty. How every front end lists an
// exercise's program errors.
[[nodiscard]] std::string with_question(std::string text, std::string_view question);

// What an `input N` operand gets when no input is known at all (no input
// file beside the program, no exercise): that none was found, and how to give
// one. `file_name` is the input file looked for ("soucet.in"), or empty.
[[nodiscard]] std::string input_not_found(std::string_view file_name);

// A section of the guide (docs/jazyk.md): its number, its title and the
// anchor its table of contents links to, so that a front end can link a
// text's "oddíl N" to it.
struct GuideSection {
  std::size_t number = 0;
  std::string_view title;
  std::string_view anchor;  // without "#"
};
[[nodiscard]] std::span<const GuideSection> guide_sections() noexcept;
// The section numbered `number`, or nullptr.
[[nodiscard]] const GuideSection* guide_section(std::size_t number) noexcept;
// "(viz oddíl 5 průvodce: Pořadí jader: `sort`, `left`, `right`)".
[[nodiscard]] std::string see_section(std::size_t number);

// Each "oddíl N" in `text` that names a section of the guide: its byte span
// and the section, in order. Mentions inside `code` and ``` blocks are not
// the guide's (they quote a program).
struct SectionMention {
  std::size_t begin = 0;
  std::size_t end = 0;
  const GuideSection* section = nullptr;
};
[[nodiscard]] std::vector<SectionMention> section_mentions(std::string_view text);
// Where `section` is in the guide at `guide` (a URI or a path): "guide#anchor".
[[nodiscard]] std::string section_address(std::string_view guide, const GuideSection& section);
// That address for a reader of plain text: "Oddíl 5 průvodce: file:///…#5-…".
[[nodiscard]] std::string section_at(const GuideSection& section, std::string_view address);

}  // namespace trevalo::teaching
