// Fuzz target: the program parser with the listing formatter.
//
// Data: one byte, the number of input rows (0 to 255), then the program text,
// which must be valid UTF-8 (the driver never hands over anything else).
//
// Invariants:
// - `parse`, `parse_and_format` and `parse_and_format_with_settings` with
//   every combination of the two flags agree on the instructions or errors;
// - an error list is never empty, holds "program je prázdný" only alone, and
//   lists AtLine errors in line order, label errors before the one
//   instruction error of a line;
// - there is one rendered text per instruction, shaped as comment lines
//   ("# " and a trimmed comment, then a line feed) and a last line without a
//   line feed; without comments no line feed at all; the comment lines never
//   change the last line; with resolve the last line is the text form, without
//   it labels and words separated by single spaces;
// - the text form of each instruction parses back to that instruction, and
//   the rendered texts, one per line, form a program that parses to the same
//   instruction list, with every combination of the flags;
// - the analysis without the operands' places finds from the lines the same
//   instruction names, operand places, instructions as written and program as
//   the analysis that keeps them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/parse.hpp"
#include "trevalo/platform/text.hpp"

namespace {

using trevalo::fuzz::check;

std::size_t count_lines(std::string_view source) {
  if (source.empty()) return 0;
  std::size_t lines = 0;
  for (char c : source) lines += c == '\n' ? 1U : 0U;
  return source.back() == '\n' ? lines : lines + 1;
}

void check_errors(const std::vector<trevalo::ParseError>& errors, std::string_view source) {
  using trevalo::ParseError;
  using Kind = trevalo::ParseInstructionError::Kind;
  check(!errors.empty(), "an error list is never empty");
  const std::size_t lines = count_lines(source);
  std::size_t previous_line = 0;
  bool instruction_error_on_line = false;
  for (const ParseError& error : errors) {
    check(trevalo::text::is_valid_utf8(error.message()), "error messages are UTF-8");
    if (error.kind == ParseError::Kind::EmptyProgram) {
      check(errors.size() == 1, "the empty program is the only error");
      check(error.message() == "program je prázdný", "text of the empty program");
      continue;
    }
    check(error.line >= 1 && error.line <= lines, "error line within the program");
    check(error.line >= previous_line, "errors in line order");
    if (error.line != previous_line) instruction_error_on_line = false;
    check(!instruction_error_on_line, "nothing follows the instruction error of a line");
    if (error.error.kind == Kind::InvalidLabel) {
      const auto& label = error.error.text;
      check(label.find(':') == std::string::npos && label.find('#') == std::string::npos &&
                label.find('\n') == std::string::npos,
            "a label holds no colon, number sign or line feed");
      const auto label_words = trevalo::fuzz::words(label);
      check(label_words.empty() || (label_words.front().data() == label.data() &&
                                    label_words.back().data() + label_words.back().size() ==
                                        label.data() + label.size()),
            "an invalid label is trimmed");
    } else {
      instruction_error_on_line = true;
      if (error.error.kind != Kind::NoSuchResult && error.error.kind != Kind::NoSuchInput) {
        const auto& word = error.error.text;
        check(!word.empty() && !trevalo::fuzz::has_white_space(word),
              "an offending word is one word");
      }
    }
    check(
        error.message() == "na řádku " + std::to_string(error.line) + ": " + error.error.message(),
        "text of an error at a line");
    previous_line = error.line;
  }
}

// The text of one instruction in a report: comment lines, then the instruction.
void check_text_shape(std::string_view text, bool comments) {
  const auto lines = trevalo::fuzz::split_lines(text);
  check(comments || lines.size() == 1, "no line feed without comments");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    check(line.starts_with("# "), "a comment line starts with \"# \"");
    const std::string_view comment = line.substr(2);
    const auto comment_words = trevalo::fuzz::words(comment);
    check(comment_words.empty() ? comment.empty()
                                : comment_words.front().data() == comment.data() &&
                                      comment_words.back().data() + comment_words.back().size() ==
                                          comment.data() + comment.size(),
          "a comment is trimmed");
  }
}

std::string_view last_line(std::string_view text) {
  const std::size_t feed = text.rfind('\n');
  return feed == std::string_view::npos ? text : text.substr(feed + 1);
}

std::string join_lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    joined += text;
    joined += '\n';
  }
  return joined;
}

void check_places(std::string_view source, std::size_t input_rows) {
  using trevalo::ProgramAnalysis;
  const ProgramAnalysis kept = trevalo::analyze(source, input_rows);
  const ProgramAnalysis found =
      trevalo::analyze(source, input_rows, {}, trevalo::OperandPlaces::FromLines);
  check(found.operand_spans.empty(), "no operand places kept");
  check(found.instructions.size() == kept.instructions.size() &&
            found.references.size() == kept.references.size() && found.program == kept.program,
        "the same records and program with the places kept or not");
  for (std::size_t i = 0; i < kept.instructions.size(); ++i) {
    const trevalo::InstructionSite& site = kept.instructions[i];
    const trevalo::InstructionSite& other = found.instructions[i];
    check(kept.name_span(site) == found.name_span(other), "the same instruction name");
    check(kept.written(site) == found.written(other), "the same instruction as written");
    const auto places = kept.operands(site);
    for (std::size_t operand = 0; operand < places.size(); ++operand) {
      check(found.operand(other, operand) == places[operand], "the same operand place");
    }
  }
  for (std::size_t i = 0; i < kept.references.size(); ++i) {
    check(kept.span(kept.references[i]) == found.span(found.references[i]),
          "the same reference place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return -1;
  const std::size_t input_rows = data[0];
  const std::string_view source = trevalo::fuzz::as_text(data + 1, size - 1);
  if (!trevalo::text::is_valid_utf8(source)) return -1;

  const auto parsed = trevalo::parse(source, input_rows);
  check_places(source, input_rows);
  if (!parsed) {
    check_errors(parsed.error(), source);
  } else {
    check(!parsed->empty(), "an instruction list is never empty");
  }

  // [resolve][comments]
  std::array<std::array<std::vector<std::string>, 2>, 2> texts;
  for (std::size_t resolve = 0; resolve < 2; ++resolve) {
    for (std::size_t comments = 0; comments < 2; ++comments) {
      const auto rendered =
          trevalo::parse_and_format_with_settings(source, input_rows, resolve != 0, comments != 0);
      check(rendered.has_value() == parsed.has_value(), "all entry points agree on success");
      if (!rendered) {
        check(rendered.error() == parsed.error(), "all entry points give the same errors");
        continue;
      }
      check(rendered->instructions == *parsed, "all entry points give the same instructions");
      check(rendered->texts.size() == parsed->size(), "one rendered text per instruction");
      texts[resolve][comments] = rendered->texts;
    }
  }
  {
    const auto plain = trevalo::parse_and_format(source, input_rows);
    check(plain.has_value() == parsed.has_value(), "parse_and_format agrees on success");
    if (plain) check(plain->texts == texts[0][0], "parse_and_format renders without the flags");
  }
  if (!parsed) return 0;

  const std::vector<trevalo::Instruction>& instructions = *parsed;
  const trevalo::LabelTable no_labels;
  for (std::size_t i = 0; i < instructions.size(); ++i) {
    const std::string form = trevalo::to_text(instructions[i]);
    const auto again = trevalo::parse_inst(form, no_labels, i, input_rows);
    check(again.has_value() && again->has_value() && **again == instructions[i],
          "the text form parses back to the instruction");
    for (std::size_t resolve = 0; resolve < 2; ++resolve) {
      for (std::size_t comments = 0; comments < 2; ++comments) {
        check_text_shape(texts[resolve][comments][i], comments != 0);
      }
      check(last_line(texts[resolve][1][i]) == texts[resolve][0][i],
            "comment lines leave the instruction line unchanged");
    }
    check(texts[1][0][i] == form, "with resolve the text is the text form");
    const std::string_view written = texts[0][0][i];
    check(!written.empty() && written.front() != ' ' && written.back() != ' ' &&
              written.find("  ") == std::string_view::npos,
          "labels and words are separated by single spaces");
    std::size_t spaces = 0;
    for (char c : written) spaces += c == ' ' ? 1U : 0U;
    check(trevalo::fuzz::words(written).size() == spaces + 1, "no other white space between words");
  }

  for (std::size_t resolve = 0; resolve < 2; ++resolve) {
    for (std::size_t comments = 0; comments < 2; ++comments) {
      const auto again = trevalo::parse(join_lines(texts[resolve][comments]), input_rows);
      check(again.has_value() && *again == instructions,
            "the rendered texts form a program with the same instructions");
    }
  }
  return 0;
}
