#include "analysis_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <ranges>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "json_writer.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/driver/args.hpp"
#include "trevalo/input.hpp"
#include "trevalo/line_syntax.hpp"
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

// The JSON that `write(json)` writes, counted first and then written once
// into a text of its size.
template <class Write>
std::string sized_json(const Write& write) {
  Json counter{Json::Counting{}};
  write(counter);
  Json out(counter.counted());
  write(out);
  return out.take();
}

// A record's "none" (-1 as the page reads it).
constexpr std::uint32_t kNone = 0xFFFFFFFF;

std::uint32_t word(std::size_t value) {
  return static_cast<std::uint32_t>(value);
}

// What the page underlines, as the language server sends it: the first
// teaching::kMaxDiagnostics of the errors and then of the bare-number hints;
// the rest only counted, in one more entry at the first of them.
struct Shown {
  std::size_t errors = 0;
  std::size_t hints = 0;
};

Shown shown_of(const ProgramAnalysis& analysis) {
  const std::size_t errors = std::min(analysis.error_count, teaching::kMaxDiagnostics);
  return {.errors = errors, .hints = teaching::kMaxDiagnostics - errors};
}

bool is_hint(const Reference& reference) {
  return !reference.by_label() && reference.target == Reference::Target::Result;
}

void write_left_out(Json& json, const ProgramAnalysis& analysis) {
  const Shown shown = shown_of(analysis);
  const std::size_t errors = analysis.error_count - shown.errors;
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
  json.string(teaching::left_out(errors, hints));
  // The page's list of errors names only the errors it leaves out: the notes
  // it counts stand in the editor, not in that list.
  if (errors > 0) json.raw(",").key("errorsMessage").string(teaching::left_out(errors, 0));
  json.raw("}");
}

void write_errors(Json& json, const ProgramAnalysis& analysis) {
  json.key("errors").raw("[");
  bool first = true;
  for (const ErrorSite& site : std::span(analysis.errors).first(shown_of(analysis).errors)) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").span(site.line, site.span).raw(",").key("message");
    json.string(analysis.message(site));
    json.raw(",").key("suggestion").string(teaching::near_misses(analysis.suggestions(site)));
    json.raw("}");
  }
  json.raw("]");
}

// The bare-number hints the page underlines (after the errors, within the
// cap), each with its text.
void write_hints(Json& json, const ProgramAnalysis& analysis) {
  json.key("hints").raw("[");
  std::size_t hints = shown_of(analysis).hints;
  bool first = true;
  for (const Reference& reference : analysis.references) {
    if (hints == 0) break;
    if (!is_hint(reference)) continue;
    --hints;
    if (!first) json.raw(",");
    first = false;
    json.raw("{").span(analysis.line(reference), analysis.span(reference)).raw(",").key("message");
    json.string(teaching::bare_number(analysis, reference)).raw("}");
  }
  json.raw("]");
}

// The instruction help that the instructions use, each entry once, and its
// number for every entry of the table (kNone when unused).
struct UsedHelp {
  std::vector<const InstructionHelp*> entries;
  std::array<std::uint32_t, kInstructionHelp.size()> numbers{};
};

UsedHelp used_help(const ProgramAnalysis& analysis) {
  UsedHelp used;
  used.numbers.fill(kNone);
  for (const InstructionSite& site : analysis.instructions) {
    const InstructionHelp* help =
        site.spec() != nullptr ? instruction_help(site.spec()->name) : nullptr;
    if (help == nullptr) continue;
    const auto entry = static_cast<std::size_t>(help - kInstructionHelp.data());
    if (used.numbers[entry] != kNone) continue;
    used.numbers[entry] = word(used.entries.size());
    used.entries.push_back(help);
  }
  return used;
}

void write_help(Json& json, const UsedHelp& used) {
  json.key("help").raw("[");
  for (std::size_t i = 0; i < used.entries.size(); ++i) {
    const InstructionHelp& help = *used.entries[i];
    if (i > 0) json.raw(",");
    json.raw("{").key("name").string(help.name).raw(",").key("syntax").string(help.syntax);
    json.raw(",").key("operands").string(help.operands).raw(",").key("summary");
    json.string(help.summary).raw("}");
  }
  json.raw("]");
}

std::size_t shown_width(const InputRows& input) {
  return std::min(input.cores, kShownCores);
}

void write_run(Json& json, const BoundedRun& run, const InputRows& input) {
  json.key("run").string(run.status == BoundedRun::Status::Ran ? "ran" : "too_large");
  if (run.status == BoundedRun::Status::TooLarge) {
    json.raw(",").key("runNote").string(teaching::run_too_large(run.work, kMaxAnalysisWork));
  }
  json.raw(",").key("cores").number(input.cores);
  json.raw(",").key("inputs").number(input.rows.size());
  json.raw(",").key("results").number(run.results.size());
  json.raw(",").key("width").number(shown_width(input));
  json.raw(",").key("moved").number(run.results.moved_results());
}

}  // namespace

namespace {

// The input as the command line reads it with the core count it gives, or
// nullopt when that count is beyond what this target can address.
std::optional<std::expected<InputRows, InputError>> read_input(std::string_view input,
                                                               std::optional<std::uint64_t> cores) {
  // Tested before the cast, which would silently drop high bits. Where std::size_t has 32 bits,
  // 4294967296 would turn into 0 cores.
  if (cores && *cores > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  std::optional<std::size_t> core_count;
  if (cores) core_count = static_cast<std::size_t>(*cores);
  return parse_input(input, core_count);
}

}  // namespace

struct PageAnalysis::State {
  std::string program;
  std::string input;
  std::optional<std::expected<InputRows, InputError>> rows;
  bool input_valid = false;
  // Whether the program runs: its input is valid and it has no error.
  bool runs = false;
  // Once the JSON up to the run is written, only the analysis' references
  // and instructions are read (the records) until the page has taken them,
  // and its program until the run: its text and the lists behind its
  // diagnostics are let go of first, and the records before the run, so
  // that the run fits in what they held.
  ProgramAnalysis analysis;
  std::optional<BoundedRun> run;
  UsedHelp used;
  // The analysis' JSON (errors, hints, help), written while the text still
  // stands.
  std::string head;
  // Whether a value of the run is beyond 32 bits: its values then take two
  // numbers each.
  bool wide = false;
  // Where the next records of each kind start: a position in the list they
  // are made from; and the first reference of the next instruction.
  std::array<std::size_t, 7> next{};
  std::size_t first_reference = 0;
  std::vector<std::int64_t> scratch;  // one row's values

  const InputRows& input_rows() const { return **rows; }

  // The shown values of row `row` of the run (an input row, then the
  // results), copied into `out`: a result's values need not stand whole in
  // the run's list.
  void row_values(std::size_t row, std::vector<std::int64_t>& out) const {
    const InputRows& given = input_rows();
    out.clear();
    if (row < given.rows.size()) {
      const auto values = std::span<const std::int64_t>(given.rows[row]).first(shown_width(given));
      out.assign(values.begin(), values.end());
    } else {
      out.resize(run->results.width());
      run->results.read_first(row - given.rows.size(), out);
    }
  }
  std::size_t value_rows() const { return input_rows().rows.size() + run->results.size(); }
};

namespace {

// The analysis' JSON (all but the run's).
std::string head_json(const ProgramAnalysis& analysis,
                      const std::optional<std::expected<InputRows, InputError>>& rows,
                      const UsedHelp& used) {
  const auto write = [&](Json& json) {
    json.raw("{").key("input").boolean(rows && rows->has_value()).raw(",");
    if (rows && !rows->has_value()) {
      const InputError& error = rows->error();
      json.key("inputError").raw("{").key("message").string(error.message()).raw(",");
      json.span(error.line, Span{.begin = error.begin, .end = error.end}).raw("},");
    }
    write_errors(json, analysis);
    write_left_out(json, analysis);
    json.raw(",");
    write_hints(json, analysis);
    json.raw(",").key("references").number(analysis.references.size());
    json.raw(",").key("instructions").number(analysis.instructions.size());
    json.raw(",");
    write_help(json, used);
    json.raw("}");
  };
  return sized_json(write);
}

}  // namespace

PageAnalysis::PageAnalysis(std::string program, std::string input,
                           std::optional<std::uint64_t> cores)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.program = std::move(program);
  state.input = std::move(input);
  // When the input fails, the program is still analysed, against any number
  // of input rows (the input's own fault is reported once, not on every
  // "input" line).
  state.rows = read_input(state.input, cores);
  state.input_valid = state.rows && state.rows->has_value();
  // The few places the JSON needs are found from their lines.
  state.analysis = teaching::analyze_shown(
      state.program,
      state.input_valid ? state.input_rows().rows.size() : std::numeric_limits<std::size_t>::max(),
      OperandPlaces::FromLines);
  state.used = used_help(state.analysis);
  state.head = head_json(state.analysis, state.rows, state.used);
  ProgramAnalysis& analysis = state.analysis;
  state.runs = state.input_valid && analysis.errors.empty();
  analysis.source = {};
  std::string().swap(state.program);
  std::vector<LabelDefinition>().swap(analysis.labels);
  std::vector<std::uint32_t>().swap(analysis.line_starts);
}

void PageAnalysis::run() {
  State& state = *state_;
  ProgramAnalysis& analysis = state.analysis;
  // The page has taken the records of the references and instructions: the
  // run is made in the memory they held.
  std::vector<Reference>().swap(analysis.references);
  std::vector<InstructionSite>().swap(analysis.instructions);
  if (!state.runs || state.run) return;
  state.run = run_bounded(analysis.program, state.input_rows(),
                          RunLimits{.max_work = kMaxAnalysisWork, .values = kShownCores});
  std::vector<Instruction>().swap(analysis.program);
  const auto narrow = [](std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
  };
  std::vector<std::int64_t> values;
  for (std::size_t row = 0; row < state.value_rows() && !state.wide; ++row) {
    state.row_values(row, values);
    state.wide = !std::ranges::all_of(values, narrow);
  }
}

PageAnalysis::~PageAnalysis() = default;

std::string PageAnalysis::json() const {
  return state_->head;
}

std::string PageAnalysis::run_json() const {
  const State& state = *state_;
  const auto write = [&](Json& json) {
    json.raw("{");
    if (state.run) {
      write_run(json, *state.run, state.input_rows());
      json.raw(",").key("wide").boolean(state.wide);
    }
    json.raw("}");
  };
  return sized_json(write);
}

std::size_t PageAnalysis::words(Records kind) const noexcept {
  const std::size_t width = state_->run ? shown_width(state_->input_rows()) : 0;
  switch (kind) {
    case Records::References:
      return 1;
    case Records::Instructions:
      return 2;
    case Records::Values:
      return state_->wide ? 2 * width : width;
    case Records::Moves:
      return 2 + width;
    case Records::ReferenceFlags:
    case Records::InstructionHelp:
      return 0;  // a byte each
  }
  return 0;
}

namespace {

// The help entry of an instruction as the page numbers them, kNoHelp for none.
constexpr std::uint8_t kNoHelp = 0xFF;

std::uint8_t help_entry(const InstructionSite& site, const UsedHelp& used) {
  const InstructionHelp* help =
      site.spec() != nullptr ? instruction_help(site.spec()->name) : nullptr;
  if (help == nullptr) return kNoHelp;
  return static_cast<std::uint8_t>(
      used.numbers[static_cast<std::size_t>(help - kInstructionHelp.data())]);
}

}  // namespace

// The records, each kind in text order: every reference (the row or
// instruction it names), every instruction (its line, its first reference:
// those up to the next instruction's are written on it); of a run, the first
// values of every input row and then of every result (each a 32-bit number,
// or with "wide" a 64-bit one, low word first), and of every result that
// moved values or ordered cores: its number, 1 for sources or 0 for an
// order, and the first cores' sources or order. A byte apiece, four to a
// number: every reference's flags (1 written as a label, 2 an input row) with
// its position among its instruction's operands above them (times 4), and
// every instruction's entry in "help" (255: none). Where each stands in its line, and the
// labels, the page reads from the line when it shows them (line_places).
void PageAnalysis::next_records(Records kind, std::size_t count, std::vector<std::uint32_t>& out) {
  State& state = *state_;
  const ProgramAnalysis& analysis = state.analysis;
  std::size_t& next = state.next[static_cast<std::size_t>(kind)];
  out.clear();
  out.reserve(words(kind) == 0 ? (count + 3) / 4 : count * words(kind));
  const auto put = [&](std::size_t value) { out.push_back(word(value)); };
  std::size_t bytes = 0;
  const auto put_byte = [&](std::uint8_t value) {
    if (bytes % 4 == 0) out.push_back(0);
    out.back() |= std::uint32_t{value} << (8 * (bytes++ % 4));
  };
  switch (kind) {
    case Records::References:
      for (; next < analysis.references.size() && count > 0; ++next, --count) {
        put(analysis.references[next].index);
      }
      return;
    case Records::ReferenceFlags:
      for (; next < analysis.references.size() && count > 0; ++next, --count) {
        const Reference& reference = analysis.references[next];
        const bool input = reference.target == Reference::Target::InputRow;
        put_byte(static_cast<std::uint8_t>((reference.by_label() ? 1U : 0U) | (input ? 2U : 0U) |
                                           (std::uint32_t{reference.operand} << 2U)));
      }
      return;
    case Records::Instructions: {
      // The references stand in text order, so the first on each
      // instruction follows the last one's.
      std::size_t& reference = state.first_reference;
      for (; next < analysis.instructions.size() && count > 0; ++next, --count) {
        const InstructionSite& site = analysis.instructions[next];
        while (reference < analysis.references.size() &&
               analysis.references[reference].instruction < next) {
          ++reference;
        }
        put(site.line);
        put(reference);
      }
      return;
    }
    case Records::InstructionHelp:
      for (; next < analysis.instructions.size() && count > 0; ++next, --count) {
        put_byte(help_entry(analysis.instructions[next], state.used));
      }
      return;
    case Records::Values: {
      if (!state.run) return;
      for (; next < state.value_rows() && count > 0; ++next, --count) {
        state.row_values(next, state.scratch);
        for (const std::int64_t value : state.scratch) {
          const auto bits = static_cast<std::uint64_t>(value);
          out.push_back(static_cast<std::uint32_t>(bits));
          if (state.wide) out.push_back(static_cast<std::uint32_t>(bits >> 32));
        }
      }
      return;
    }
    case Records::Moves: {
      if (!state.run) return;
      const RunResults& results = state.run->results;
      for (; next < results.size() && count > 0; ++next) {
        const std::span<const std::size_t> order = results.order(next);
        const std::span<const std::size_t> sources = results.sources(next);
        if (order.empty() && sources.empty()) continue;
        --count;
        put(next);
        put(sources.empty() ? 0 : 1);
        for (const std::size_t core : sources.empty() ? order : sources) put(core);
      }
      return;
    }
  }
}

std::string reference_text(bool input, std::size_t index, std::size_t target_line,
                           std::string_view label) {
  return input ? teaching::input_row(index) : teaching::result(index, target_line, label);
}

std::string label_text(std::string_view name, std::optional<std::size_t> instruction,
                       std::size_t line) {
  return teaching::label(name, instruction, line);
}

std::vector<std::uint32_t> line_places(std::string_view line) {
  LineSyntax syntax;
  split_line(line, syntax);
  std::vector<std::uint32_t> places{0};
  for (const LabelSyntax label : syntax.labels) {
    if (!label.valid) continue;
    ++places[0];
    places.push_back(word(label.span.begin));
    places.push_back(word(label.span.end));
  }
  places.push_back(word(syntax.words.size()));
  for (const std::string_view part : syntax.words) {
    const Span span = syntax.span(part);
    places.push_back(word(span.begin));
    places.push_back(word(span.end));
  }
  return places;
}

std::string values_text(std::span<const std::int64_t> values, std::size_t cores) {
  return teaching::first_values(values, cores);
}

std::string moves_text(std::span<const std::size_t> order, std::span<const std::size_t> sources,
                       std::size_t cores) {
  return teaching::moves(InstructionValues{.first = {}, .order = order, .sources = sources}, cores);
}

std::string strip_values(std::string_view program, std::string_view input,
                         std::optional<std::uint64_t> cores) {
  const auto read = read_input(input, cores);
  if (!read || !read->has_value()) return {};
  const InputRows* rows = &**read;
  const ProgramAnalysis analysis =
      teaching::analyze_shown(program, rows->rows.size(), OperandPlaces::FromLines);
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
  for (std::size_t i = 0; i < run.results.size(); ++i) {
    values.resize(values.size() + width);
    run.results.read_first(i, std::span(values).last(width));
  }
  std::string bytes(values.size() * sizeof(std::int64_t), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Lists the whole help table in its own order, with the same texts write_instructions attaches to
// a single instruction.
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

std::string section_mentions_to_json(std::string_view text) {
  Json json;
  json.raw("[");
  bool first = true;
  for (const teaching::SectionMention& mention : teaching::section_mentions(text)) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").key("begin").number(mention.begin).raw(",").key("end").number(mention.end);
    json.raw(",").key("anchor").string(mention.section->anchor).raw("}");
  }
  json.raw("]");
  return json.take();
}

std::string guide_sections_to_json() {
  Json json;
  json.raw("[");
  bool first = true;
  for (const teaching::GuideSection& section : teaching::guide_sections()) {
    if (!first) json.raw(",");
    first = false;
    json.raw("{").key("number").number(section.number).raw(",").key("title").string(section.title);
    json.raw(",").key("anchor").string(section.anchor).raw("}");
  }
  json.raw("]");
  return json.take();
}

// A help request and an error look alike here: both give only "accepted": false. The other keys
// are present just for accepted arguments.
std::string command_to_json(const std::variant<Args, args::HelpRequest, args::Error>& decision) {
  Json json;
  const auto* args = std::get_if<Args>(&decision);
  json.raw("{").key("accepted").boolean(args != nullptr);
  if (args != nullptr) {
    json.raw(",").key("cores");
    if (args->cores) {
      // As text: the page's numbers end at 2^53.
      char digits[24];
      // The largest 64-bit number has 20 digits, so the buffer is big enough. to_chars adds no
      // terminating zero, hence the length taken from `end`.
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
