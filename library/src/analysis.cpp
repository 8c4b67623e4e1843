#include "trevalo/analysis.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>

#include "parse_observer.hpp"
#include "trevalo/internal_error.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo {
namespace {

using Kind = ParseInstructionError::Kind;

// Where one error of the error list is, and on which instruction line.
struct Culprit {
  std::size_t line;
  Span span;
  std::size_t instruction;  // the number of instruction lines above it
};

// Turns the parser's hooks into the analysis lists.
class Collector final : public ParseObserver {
 public:
  explicit Collector(ProgramAnalysis& out) : out_(out) {}

  void line(std::size_t number, std::string_view text) override {
    line_ = number;
    text_ = text;
  }

  void label(std::string_view name, std::string_view colon, bool valid) override {
    out_.labels.push_back(LabelDefinition{.name = std::string(name),
                                          .line = line_,
                                          .span = span_of(name.empty() ? colon : name),
                                          .valid = valid});
    label_views_.push_back(name);
  }

  void reference(std::size_t operand, std::size_t index, bool by_label) override {
    references_.push_back(Resolved{operand, index, by_label});
  }

  void error(std::string_view culprit) override {
    culprits_.push_back(Culprit{line_, span_of(culprit), out_.instructions.size()});
  }

  void instruction(std::size_t index, std::span<const std::string_view> words,
                   const std::optional<Instruction>& parsed,
                   std::span<const std::string_view> labels) override {
    if (index != out_.instructions.size()) {
      internal_error("instruction lines out of step in the analysis");
    }
    InstructionSite site{.line = line_,
                         .name = span_of(words.front()),
                         .spec = find_spec(words.front()),
                         .parsed = parsed.has_value()};
    site.operands.reserve(words.size() - 1);
    for (const std::string_view word : words.subspan(1)) {
      site.operands.push_back(span_of(word));
    }
    out_.instructions.push_back(std::move(site));

    for (const Resolved& resolved : references_) {
      const std::string_view word = words[1 + resolved.operand];
      Reference reference{.line = line_,
                          .span = span_of(word),
                          .instruction = index,
                          .operand = resolved.operand,
                          .by_label = resolved.by_label,
                          .target = Reference::Target::Result,
                          .index = resolved.index,
                          .target_line = result_line(resolved.index)};
      if (resolved.by_label) {
        const auto found = latest_.find(word);
        if (found == latest_.end()) {
          internal_error("a label reference without its definition in the analysis");
        }
        reference.label = found->second;
      }
      out_.references.push_back(std::move(reference));
    }
    references_.clear();
    if (parsed && kind_of(*parsed) == InstructionKind::Input) {
      out_.references.push_back(Reference{.line = line_,
                                          .span = span_of(words[1]),
                                          .instruction = index,
                                          .target = Reference::Target::InputRow,
                                          .index = std::get<Input>(*parsed).row});
    }

    // The labels the parser enters now; a later definition of a name
    // replaces the earlier one, as in the parser's table.
    for (std::size_t i = named_; i < out_.labels.size(); ++i) {
      const bool names_this = std::any_of(labels.begin(), labels.end(), [&](std::string_view name) {
        return name.data() == label_views_[i].data() && name.size() == label_views_[i].size();
      });
      if (names_this) {
        out_.labels[i].instruction = index;
        latest_.insert_or_assign(label_views_[i], i);
      }
    }
    named_ = out_.labels.size();
  }

  [[nodiscard]] std::span<const Culprit> culprits() const noexcept { return culprits_; }

 private:
  struct Resolved {
    std::size_t operand;
    std::size_t index;
    bool by_label;
  };

  // The line of an instruction line above the current one.
  [[nodiscard]] std::size_t result_line(std::size_t index) const {
    if (index >= out_.instructions.size()) {
      internal_error("a reference to a later instruction line in the analysis");
    }
    return out_.instructions[index].line;
  }

  [[nodiscard]] Span span_of(std::string_view word) const noexcept {
    const auto begin = static_cast<std::size_t>(word.data() - text_.data());
    return Span{begin, begin + word.size()};
  }

  ProgramAnalysis& out_;
  std::size_t line_ = 0;
  std::string_view text_;
  std::vector<std::string_view> label_views_;  // parallel to out_.labels
  std::size_t named_ = 0;                      // labels before this have been entered
  std::unordered_map<std::string_view, std::size_t> latest_;  // name -> its entered definition
  std::vector<Resolved> references_;                          // of the current line
  std::vector<Culprit> culprits_;
};

// The number of code points that unicode::decode reads from `text`.
std::size_t code_points(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    static_cast<void>(unicode::decode(text, pos));
  }
  return count;
}

// The names of the valid labels entered above each instruction line that
// closest_names could offer for a word: those whose length in code points is
// within the largest distance it allows (a redefined name more than once;
// closest_names drops repeats). Built once per analysis and kept by length,
// so that each undefined label looks only at names of about its length, not
// at every label above it.
class LabelsAbove {
 public:
  explicit LabelsAbove(const ProgramAnalysis& analysis) {
    valid_before_.push_back(0);
    std::size_t reach = 0;
    for (const LabelDefinition& label : analysis.labels) {
      // Definitions are entered in text order; a label that names no line
      // ends the list for every line after it.
      reach = std::max(reach, label.instruction.value_or(std::numeric_limits<std::size_t>::max()));
      reach_.push_back(reach);
      if (label.valid) {
        by_length_[code_points(label.name)].push_back(names_.size());
        names_.emplace_back(label.name);
      }
      valid_before_.push_back(names_.size());
    }
  }

  [[nodiscard]] std::vector<std::string_view> near(std::string_view word,
                                                   std::size_t instruction) const {
    const auto stop = std::ranges::lower_bound(reach_, instruction) - reach_.begin();
    const std::size_t above = valid_before_[static_cast<std::size_t>(stop)];
    const std::size_t length = code_points(word);
    std::vector<std::size_t> picked;
    const auto last = by_length_.upper_bound(length + kMaxDistance);
    for (auto bucket = by_length_.lower_bound(length > kMaxDistance ? length - kMaxDistance : 0);
         bucket != last; ++bucket) {
      const std::vector<std::size_t>& indices = bucket->second;
      picked.insert(picked.end(), indices.begin(), std::ranges::lower_bound(indices, above));
    }
    std::ranges::sort(picked);  // back in text order, for the order of ties
    std::vector<std::string_view> out;
    out.reserve(picked.size());
    for (const std::size_t index : picked) {
      out.push_back(names_[index]);
    }
    return out;
  }

 private:
  static constexpr std::size_t kMaxDistance = 2;  // closest_names allows no more

  std::vector<std::string_view> names_;
  std::map<std::size_t, std::vector<std::size_t>> by_length_;  // code points -> names_ indices
  std::vector<std::size_t> reach_;                   // per label: the largest line named so far
  std::vector<std::size_t> valid_before_;            // per label: valid names before it
};

std::vector<std::string_view> instruction_names() {
  std::vector<std::string_view> names;
  names.reserve(kInstructionSpecs.size());
  for (const InstructionSpec& spec : kInstructionSpecs) {
    names.push_back(spec.name);
  }
  return names;
}

void decode_into(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    out.push_back(unicode::decode(text, pos));
  }
}

std::size_t lead_bytes(std::string_view text) noexcept {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

char32_t ascii_lower(char32_t c) noexcept {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// Levenshtein distance; 0 also when the two differ only in ASCII letter case.
// `row` is scratch space.
std::size_t edit_distance(std::span<const char32_t> a, std::span<const char32_t> b,
                          std::vector<std::size_t>& row) {
  if (std::equal(a.begin(), a.end(), b.begin(), b.end(),
                 [](char32_t x, char32_t y) { return ascii_lower(x) == ascii_lower(y); })) {
    return 0;
  }
  row.resize(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> to_strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

}  // namespace

ProgramAnalysis analyze(std::string_view source, std::size_t input_rows) {
  ProgramAnalysis analysis;
  // At most one instruction per line: one allocation instead of a copy per doubling.
  const auto lines = static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
  analysis.instructions.reserve(lines);
  Collector collector(analysis);
  auto parsed = parse_observed(source, input_rows, collector);
  if (parsed) {
    analysis.program = std::move(*parsed);
    return analysis;
  }

  const std::span<const Culprit> culprits = collector.culprits();
  std::vector<ParseError>& errors = parsed.error();
  const bool empty_program = errors.size() == 1 && errors[0].kind == ParseError::Kind::EmptyProgram;
  if (culprits.size() != (empty_program ? 0 : errors.size())) {
    internal_error("the parser located " + std::to_string(culprits.size()) + " of " +
                   std::to_string(errors.size()) + " errors");
  }
  analysis.errors.reserve(errors.size());
  std::optional<LabelsAbove> labels_above;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    ErrorSite site{.error = std::move(errors[i])};
    if (!empty_program) {
      site.line = culprits[i].line;
      site.span = culprits[i].span;
      if (site.error.error.kind == Kind::UnknownInstruction) {
        site.suggestions = to_strings(closest_names(site.error.error.text, instruction_names()));
      } else if (site.error.error.kind == Kind::UndefinedLabel) {
        if (!labels_above) {
          labels_above.emplace(analysis);
        }
        site.suggestions = to_strings(
            closest_names(site.error.error.text,
                          labels_above->near(site.error.error.text, culprits[i].instruction)));
      }
    }
    analysis.errors.push_back(std::move(site));
  }
  return analysis;
}

std::vector<std::string_view> closest_names(std::string_view word,
                                            std::span<const std::string_view> candidates) {
  std::vector<char32_t> target;
  decode_into(word, target);
  std::vector<char32_t> other;
  std::vector<std::size_t> row;
  const std::size_t limit = target.size() <= 3 ? 1 : 2;  // LabelsAbove counts on 2 at most
  std::vector<std::string_view> best;
  std::size_t best_distance = limit + 1;
  for (const std::string_view candidate : candidates) {
    if (candidate == word) {
      continue;
    }
    // Bounds on the candidate's length in code points before decoding it:
    // each byte that is no continuation byte starts a code point, and a code
    // point takes at least one byte.
    if (candidate.size() + limit < target.size() || lead_bytes(candidate) > target.size() + limit) {
      continue;
    }
    decode_into(candidate, other);
    const std::size_t gap =
        other.size() > target.size() ? other.size() - target.size() : target.size() - other.size();
    if (gap > limit) {
      continue;  // too far whatever the letters
    }
    const std::size_t distance = edit_distance(target, other, row);
    if (distance > limit) {
      continue;
    }
    if (distance < best_distance) {
      best_distance = distance;
      best.clear();
    }
    if (distance == best_distance && std::find(best.begin(), best.end(), candidate) == best.end()) {
      best.push_back(candidate);
    }
  }
  return best;
}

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
  for (std::size_t i = 0; i < help.size(); ++i) {
    if (help[i].name != kInstructionSpecs[i].name ||
        !help[i].syntax.starts_with(kInstructionSpecs[i].name)) {
      return false;
    }
  }
  return true;
}
static_assert(help_matches_specs(kHelp));

}  // namespace

const std::array<InstructionHelp, kInstructionSpecs.size()> kInstructionHelp = kHelp;

const InstructionHelp* instruction_help(std::string_view name) noexcept {
  const InstructionSpec* spec = find_spec(name);
  if (spec == nullptr) {
    return nullptr;
  }
  return &kInstructionHelp[static_cast<std::size_t>(spec - kInstructionSpecs.data())];
}

BoundedRun run_bounded(std::span<const Instruction> program, const InputRows& input,
                       RunLimits limits) {
  BoundedRun run;
  const std::size_t steps = program.size() + input.rows.size();
  run.work = input.cores != 0 && steps > std::numeric_limits<std::size_t>::max() / input.cores
                 ? std::numeric_limits<std::size_t>::max()
                 : input.cores * steps;
  if (run.work > limits.max_work) {
    run.status = BoundedRun::Status::TooLarge;
    return run;
  }

  Machine machine(input.cores, input.rows);
  const std::size_t shown = std::min(limits.values, input.cores);
  run.results.reserve(program.size());
  for (const Instruction& instruction : program) {
    machine.exec(instruction);
    const Vector& result = machine.results().back();
    InstructionValues values;
    values.first.reserve(shown);
    for (std::size_t core = 0; core < shown; ++core) {
      values.first.push_back(result[core]);
    }
    if (kind_of(instruction) == InstructionKind::Sort) {
      const auto order = machine.order().first(shown);
      values.order.assign(order.begin(), order.end());
    } else if (kind_of(instruction) == InstructionKind::Rotate && shown > 0) {
      // Where each shown core stands in the order, and so its neighbour there
      // (one pass over the order; the shown cores are few).
      const auto order = machine.order();
      const std::size_t n = order.size();
      const bool left = std::get<Rotate>(instruction).side == Side::Left;
      values.sources.resize(shown);
      for (std::size_t position = 0; position < n; ++position) {
        const std::size_t core = order[position];
        if (core >= shown) continue;
        values.sources[core] = order[left ? (position + n - 1) % n : (position + 1) % n];
      }
    }
    run.results.push_back(std::move(values));
  }
  return run;
}

}  // namespace trevalo
