#include "analysis_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "json_writer.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/driver/args.hpp"
#include "trevalo/input.hpp"
#include "trevalo/moves_text.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo::web {

namespace {

// The page's JSON writer, with the position of a part of a line.
class Json : public JsonWriter<Json> {
 public:
  using JsonWriter::JsonWriter;
  Json& span(std::size_t line, Span span) {
    return key("line")
        .number(line)
        .raw(",")
        .key("begin")
        .number(span.begin)
        .raw(",")
        .key("end")
        .number(span.end);
  }
};

// What the page underlines, as the language server sends it: the first
// teaching::kMaxDiagnostics of the errors and then of the bare-number hints;
// the rest only counted, in one more entry at the first of them.
struct Shown {
  std::size_t errors = 0;
  std::size_t hints = 0;
};

Shown shown_of(const ProgramAnalysis& analysis) {
  const std::size_t errors = std::min(analysis.errors.size(), teaching::kMaxDiagnostics);
  return {.errors = errors, .hints = teaching::kMaxDiagnostics - errors};
}

bool is_hint(const Reference& reference) {
  return !reference.by_label() && reference.target == Reference::Target::Result;
}

void write_left_out(Json& json, const ProgramAnalysis& analysis) {
  const Shown shown = shown_of(analysis);
  const std::size_t errors = analysis.errors.size() - shown.errors;
  std::size_t hints = 0;
  const Reference* first_hint = nullptr;
  for (const Reference& reference : analysis.references) {
    if (!is_hint(reference)) continue;
    if (++hints > shown.hints && first_hint == nullptr) first_hint = &reference;
  }
  hints = hints > shown.hints ? hints - shown.hints : 0;
  if (errors + hints == 0) return;
  json.raw(",").key("leftOut").raw("{");
  if (errors > 0) {
    const ErrorSite& site = analysis.errors[shown.errors];
    json.span(site.line, site.span);
  } else {
    json.span(analysis.line(*first_hint), analysis.span(*first_hint));
  }
  json.raw(",").key("error").boolean(errors > 0).raw(",").key("message");
  json.string(teaching::left_out(errors, hints)).raw("}");
}

void write_errors(Json& json, const ProgramAnalysis& analysis) {
  json.key("errors").raw("[");
  bool first = true;
  for (const ErrorSite& site : std::span(analysis.errors).first(shown_of(analysis).errors)) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").span(site.line, site.span).raw(",").key("message");
    json.string(analysis.message(site));
    json.raw(",").key("suggestions").raw("[");
    const std::span<const std::string_view> suggestions = analysis.suggestions(site);
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
      if (i > 0) json.raw(",");
      json.string(suggestions[i]);
    }
    json.raw("],").key("suggestion").string(teaching::near_misses(suggestions));
    json.raw("}");
  }
  json.raw("]");
}

// Texts that many entries share (what a reference names, a bare number's
// hint), each written once: the entries hold its number in "texts".
class Texts {
 public:
  std::size_t number(std::string text) {
    const auto [at, added] = numbers_.try_emplace(std::move(text), order_.size());
    if (added) order_.push_back(&at->first);
    return at->second;
  }
  void write(Json& json) const {
    json.key("texts").raw("[");
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (i > 0) json.raw(",");
      json.string(*order_[i]);
    }
    json.raw("]");
  }

 private:
  std::unordered_map<std::string, std::size_t> numbers_;
  std::vector<const std::string*> order_;
};

void write_references(Json& json, const ProgramAnalysis& analysis, Texts& texts) {
  json.key("references").raw("[");
  bool first = true;
  std::size_t hints = shown_of(analysis).hints;
  for (const Reference& reference : analysis.references) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").span(analysis.line(reference), analysis.span(reference)).raw(",").key("byLabel");
    json.boolean(reference.by_label()).raw(",").key("input");
    json.boolean(reference.target == Reference::Target::InputRow).raw(",").key("index");
    json.number(reference.index).raw(",").key("targetLine").number(analysis.target_line(reference));
    json.raw(",").key("instruction").number(reference.instruction);
    json.raw(",").key("text").number(texts.number(teaching::reference(analysis, reference)));
    // A bare number names a result, not a value: the hint says which one.
    if (is_hint(reference) && hints > 0) {
      --hints;
      json.raw(",").key("hint").number(texts.number(teaching::bare_number(analysis, reference)));
    }
    json.raw("}");
  }
  json.raw("]");
}

void write_labels(Json& json, const ProgramAnalysis& analysis) {
  json.key("labels").raw("[");
  bool first = true;
  for (const LabelDefinition& label : analysis.labels) {
    if (!label.valid) continue;
    if (!first) json.raw(",");
    first = false;
    json.raw("{").span(label.line, label.span).raw(",").key("text");
    json.string(teaching::label(label, analysis)).raw("}");
  }
  json.raw("]");
}

// Each instruction names its help; the help of every name used is written
// once, in "help".
void write_instructions(Json& json, const ProgramAnalysis& analysis) {
  json.key("instructions").raw("[");
  std::vector<const InstructionHelp*> used;
  std::array<bool, kInstructionHelp.size()> seen{};
  bool first = true;
  for (const InstructionSite& site : analysis.instructions) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").span(site.line, site.name).raw(",").key("help");
    const InstructionHelp* help =
        site.spec() != nullptr ? instruction_help(site.spec()->name) : nullptr;
    if (help != nullptr) {
      json.string(help->name);
      const auto entry = static_cast<std::size_t>(help - kInstructionHelp.data());
      if (!seen[entry]) used.push_back(help);
      seen[entry] = true;
    } else {
      json.raw("null");
    }
    json.raw("}");
  }
  json.raw("],").key("help").raw("{");
  for (std::size_t i = 0; i < used.size(); ++i) {
    const InstructionHelp& help = *used[i];
    if (i > 0) json.raw(",");
    json.key(help.name).raw("{").key("syntax").string(help.syntax).raw(",").key("operands");
    json.string(help.operands).raw(",").key("summary").string(help.summary).raw("}");
  }
  json.raw("}");
}

void numbers(Json& json, std::span<const std::size_t> values) {
  json.raw("[");
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) json.raw(",");
    json.number(values[k]);
  }
  json.raw("]");
}

void write_run(Json& json, const BoundedRun& run, const InputRows& input) {
  json.key("run").string(run.status == BoundedRun::Status::Ran ? "ran" : "too_large");
  if (run.status == BoundedRun::Status::TooLarge) {
    json.raw(",").key("runNote").string(teaching::run_too_large(run.work, kMaxAnalysisWork));
  }
  json.raw(",").key("cores").number(input.cores);
  // The input rows' first values, as the results' (the first rows of a step
  // by step view).
  json.raw(",").key("inputs").raw("[");
  for (std::size_t i = 0; i < input.rows.size(); ++i) {
    if (i > 0) json.raw(",");
    json.raw("[");
    const auto& row = input.rows[i];
    for (std::size_t k = 0; k < std::min(row.size(), kShownCores); ++k) {
      if (k > 0) json.raw(",");
      json.signed_number(row[k]);
    }
    json.raw("]");
  }
  json.raw("]");
  json.raw(",").key("results").raw("[");
  for (std::size_t i = 0; i < run.results.size(); ++i) {
    if (i > 0) json.raw(",");
    const InstructionValues& values = run.results[i];
    json.raw("{").key("first").raw("[");
    for (std::size_t k = 0; k < values.first.size(); ++k) {
      if (k > 0) json.raw(",");
      json.signed_number(values.first[k]);
    }
    json.raw("],").key("order");
    numbers(json, values.order);
    json.raw(",").key("sources");
    numbers(json, values.sources);
    json.raw(",").key("shown").string(teaching::first_values(values.first, input.cores));
    json.raw(",").key("moves").string(teaching::moves(values, input.cores));
    json.raw("}");
  }
  json.raw("]");
}

}  // namespace

namespace {

// The input as the command line reads it with the core count it gives, or
// nullopt when that count is beyond what this target can address.
std::optional<std::expected<InputRows, InputError>> read_input(std::string_view input,
                                                               std::optional<std::uint64_t> cores) {
  if (cores && *cores > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  std::optional<std::size_t> core_count;
  if (cores) core_count = static_cast<std::size_t>(*cores);
  return parse_input(input, core_count);
}

}  // namespace

std::string analysis_to_json(std::string_view program, std::string_view input,
                             std::optional<std::uint64_t> cores) {
  // When the input fails, the program is still analysed, against any number
  // of input rows (the input's own fault is reported once, not on every
  // "input" line).
  const auto rows = read_input(input, cores);
  const bool input_valid = rows && rows->has_value();
  const ProgramAnalysis analysis = analyze(
      program, input_valid ? (*rows)->rows.size() : std::numeric_limits<std::size_t>::max());
  std::optional<BoundedRun> run;
  if (input_valid && analysis.errors.empty()) {
    run = run_bounded(analysis.program, **rows,
                      RunLimits{.max_work = kMaxAnalysisWork, .values = kShownCores});
  }
  Texts texts;
  const auto write = [&](Json& json) {
    json.raw("{").key("input").boolean(input_valid).raw(",");
    if (rows && !rows->has_value()) {
      const InputError& error = rows->error();
      json.key("inputError").raw("{").key("message").string(error.message()).raw(",");
      json.span(error.line, Span{.begin = error.begin, .end = error.end}).raw("},");
    }
    write_errors(json, analysis);
    write_left_out(json, analysis);
    json.raw(",");
    write_references(json, analysis, texts);
    json.raw(",");
    write_labels(json, analysis);
    json.raw(",");
    write_instructions(json, analysis);
    json.raw(",");
    texts.write(json);
    if (run) {
      json.raw(",");
      write_run(json, *run, **rows);
    }
    json.raw("}");
  };
  // Counted first, then written once into a text of its size: a long
  // answer is not copied as it grows.
  Json counter{Json::Counting{}};
  write(counter);
  Json json(counter.counted());
  write(json);
  return json.take();
}

std::string strip_values(std::string_view program, std::string_view input,
                         std::optional<std::uint64_t> cores) {
  const auto read = read_input(input, cores);
  if (!read || !read->has_value()) return {};
  const InputRows* rows = &**read;
  const ProgramAnalysis analysis = analyze(program, rows->rows.size());
  if (!analysis.errors.empty()) return {};
  const std::size_t width = std::min(rows->cores, kStripCores);
  const std::size_t count = rows->rows.size() + analysis.program.size();
  if (width == 0 || count > kMaxStripValues / width) return {};
  const BoundedRun run = run_bounded(analysis.program, *rows,
                                     RunLimits{.max_work = kMaxAnalysisWork, .values = width});
  if (run.status != BoundedRun::Status::Ran) return {};
  std::vector<std::int64_t> values;
  values.reserve(1 + count * width);
  values.push_back(static_cast<std::int64_t>(width));
  for (const auto& row : rows->rows) {
    values.insert(values.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(width));
  }
  for (const InstructionValues& result : run.results) {
    values.insert(values.end(), result.first.begin(), result.first.end());
  }
  std::string bytes(values.size() * sizeof(std::int64_t), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

std::string help_to_json() {
  Json json;
  json.raw("[");
  bool first = true;
  for (const InstructionHelp& help : kInstructionHelp) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").key("name").string(help.name).raw(",").key("syntax").string(help.syntax);
    json.raw(",").key("operands").string(help.operands).raw(",").key("summary");
    json.string(help.summary).raw("}");
  }
  json.raw("]");
  return json.take();
}

std::string command_to_json(const std::variant<Args, args::HelpRequest, args::Error>& decision) {
  Json json;
  const auto* args = std::get_if<Args>(&decision);
  json.raw("{").key("accepted").boolean(args != nullptr);
  if (args != nullptr) {
    json.raw(",").key("cores");
    if (args->cores) {
      // As text: the page's numbers end at 2^53.
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, *args->cores).ptr;
      json.string(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    } else {
      json.raw("null");
    }
    std::string_view output = "plain";
    if (args->output == OutputMode::Table) output = "table";
    if (args->output == OutputMode::Csv) output = "csv";
    json.raw(",").key("output").string(output);
    json.raw(",").key("resolve").boolean(args->resolve);
    json.raw(",").key("comments").boolean(args->comments);
  }
  json.raw("}");
  return json.take();
}

}  // namespace trevalo::web
