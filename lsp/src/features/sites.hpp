// Finding what the cursor stands on in a document's analysis: an instruction
// line, a reference, a label definition. Shared by the features.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document.hpp"
#include "features/features.hpp"

namespace trevalo::lsp {

// The index of the instruction line on 1-based `line`, if it has one.
[[nodiscard]] std::optional<std::size_t> instruction_on_line(const ProgramAnalysis& analysis,
                                                             std::size_t line);
// The index of the reference under `place`, if any.
[[nodiscard]] std::optional<std::size_t> reference_at(const ProgramAnalysis& analysis,
                                                      Document::Place place);
// The index of the label definition under `place`, if any.
[[nodiscard]] std::optional<std::size_t> label_definition_at(const ProgramAnalysis& analysis,
                                                             Document::Place place);
// The label definition under `place`: the definition itself, or the one a
// label reference there goes through.
[[nodiscard]] std::optional<std::size_t> label_at(const ProgramAnalysis& analysis,
                                                  Document::Place place);
// True when `where` meets the range from `start` to `end` (ends included).
[[nodiscard]] bool overlaps(Location where, Document::Place start, Document::Place end) noexcept;
// A piece of the program as a Markdown code block.
[[nodiscard]] std::string code_block(std::string_view code);
// Markdown help on one instruction: its syntax, what it does, its operands.
[[nodiscard]] std::string instruction_help_markdown(const InstructionHelp& help);
// The instruction part of instruction line `index` as written (name to last operand).
[[nodiscard]] std::string_view instruction_text(const Document& document, std::size_t index);

}  // namespace trevalo::lsp
