#include "trevalo/cost.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <variant>

#include "trevalo/internal_error.hpp"
#include "trevalo/teaching.hpp"

namespace trevalo {

Cost cost_of(std::span<const Instruction> program) noexcept {
  Cost cost{.instructions = program.size(), .moves = 0};
  for (const Instruction& instruction : program) {
    const InstructionKind kind = kind_of(instruction);
    if (kind == InstructionKind::Rotate || kind == InstructionKind::Sort) ++cost.moves;
  }
  return cost;
}

std::string cost_text(const Cost& cost) {
  return "instrukcí: " + std::to_string(cost.instructions) +
         ", přesunů: " + std::to_string(cost.moves);
}

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kOrderSection = 5;

Cost cost_of_range(std::span<const Instruction> program, std::size_t first, std::size_t count) {
  return cost_of(program.subspan(first, count));
}

// Greedy from the top: at each line the period that covers the most lines
// from there (the shortest of equals); lines no period repeats join one
// varied stretch. A period p is only followed as far as the names keep
// repeating, which is less than the lines it covers, so the whole pass is
// linear with a factor of kMaxPeriod.
std::vector<CostRun> all_runs(std::span<const Instruction> program,
                              std::span<const std::size_t> lines) {
  const std::size_t n = program.size();
  std::vector<std::uint8_t> names(n);
  for (std::size_t i = 0; i < n; ++i) names[i] = static_cast<std::uint8_t>(spec_index(program[i]));

  std::vector<CostRun> runs;
  const auto close = [&](std::size_t first, std::size_t count, std::size_t period, bool varied) {
    std::vector<std::string_view> block;
    if (!varied) {
      for (std::size_t k = 0; k < period; ++k) block.push_back(spec_of(program[first + k]).name);
    }
    runs.push_back(CostRun{.first_line = lines[first],
                           .last_line = lines[first + count - 1],
                           .first_instruction = first,
                           .period = varied ? count : period,
                           .repeats = varied ? 1 : count / period,
                           .varied = varied,
                           .block = std::move(block),
                           .cost = cost_of_range(program, first, count)});
  };
  std::size_t varied_from = kNone;
  std::size_t i = 0;
  while (i < n) {
    std::size_t best_period = 0;
    std::size_t best_cover = 0;
    for (std::size_t p = 1; p <= kMaxPeriod && i + 2 * p <= n; ++p) {
      std::size_t same = 0;  // names[i + k] == names[i + k + p] for k < same
      while (i + same + p < n && names[i + same] == names[i + same + p]) ++same;
      const std::size_t repeats = (same + p) / p;
      if (repeats >= 2 && repeats * p > best_cover) {
        best_cover = repeats * p;
        best_period = p;
      }
    }
    if (best_period == 0) {
      if (varied_from == kNone) varied_from = i;
      ++i;
      continue;
    }
    if (varied_from != kNone) {
      close(varied_from, i - varied_from, 1, i - varied_from > 1);
      varied_from = kNone;
    }
    close(i, best_cover, best_period, false);
    i += best_cover;
  }
  if (varied_from != kNone) close(varied_from, n - varied_from, 1, n - varied_from > 1);
  return runs;
}

void keep_costliest(CostExplanation& out, std::vector<CostRun> runs) {
  const auto costlier = [](const CostRun& a, const CostRun& b) {
    if (a.cost.moves != b.cost.moves) return a.cost.moves > b.cost.moves;
    if (a.cost.instructions != b.cost.instructions)
      return a.cost.instructions > b.cost.instructions;
    return a.first_instruction < b.first_instruction;
  };
  const std::size_t shown = std::min(runs.size(), kShownRuns);
  std::partial_sort(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(shown), runs.end(),
                    costlier);
  runs.resize(shown);
  std::ranges::sort(runs, {}, &CostRun::first_instruction);
  out.rest = out.cost;
  for (const CostRun& run : runs) {
    out.rest.instructions -= run.cost.instructions;
    out.rest.moves -= run.cost.moves;
  }
  out.runs = std::move(runs);
}

// Chains of shifts to one side, each shifting the previous one's result.
void find_chains(CostExplanation& out, std::span<const Instruction> program,
                 std::span<const std::size_t> lines) {
  const std::size_t n = program.size();
  std::vector<std::uint32_t> length(n, 0);
  std::vector<std::uint32_t> start(n, 0);
  std::vector<bool> continued(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const auto* rotate = std::get_if<Rotate>(&program[i]);
    if (rotate == nullptr) continue;
    const auto* before = std::get_if<Rotate>(&program[rotate->source]);
    if (before != nullptr && before->side == rotate->side) {
      length[i] = length[rotate->source] + 1;
      start[i] = start[rotate->source];
      continued[rotate->source] = true;
    } else {
      length[i] = 1;
      start[i] = static_cast<std::uint32_t>(i);
    }
  }
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < n; ++i) {
    if (length[i] >= kMinChain && !continued[i]) ends.push_back(i);
  }
  const std::size_t shown = std::min(ends.size(), kShownChains);
  std::partial_sort(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(shown), ends.end(),
                    [&](std::size_t a, std::size_t b) {
                      return length[a] != length[b] ? length[a] > length[b] : a < b;
                    });
  ends.resize(shown);
  std::ranges::sort(ends, {}, [&](std::size_t end) { return start[end]; });
  for (const std::size_t end : ends) {
    out.chains.push_back(ShiftChain{.lines = {lines[start[end]], lines[end]},
                                    .count = length[end],
                                    .side = std::get<Rotate>(program[end]).side});
  }
}

// What an instruction computes, with its operands replaced by the first
// instruction that computed each operand's value.
struct ValueKey {
  std::uint64_t spec = kNone;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  friend bool operator==(const ValueKey&, const ValueKey&) = default;
};

bool commutative(BinaryOp op) noexcept {
  switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Mul:
    case BinaryOp::Or:
    case BinaryOp::And:
    case BinaryOp::Xor:
    case BinaryOp::Eq:
    case BinaryOp::Ne:
      return true;
    default:
      return false;
  }
}

// Value numbering over one open-addressed table: `value[i]` is the first
// instruction that gives instruction i's value. A shift's value depends on
// the core order, so its key holds the sort that set the order; a sort of
// the value the order was last sorted by changes nothing (the sort is
// stable) and is a duplicate of that sort.
void find_duplicates(CostExplanation& out, std::span<const Instruction> program,
                     std::span<const std::size_t> lines) {
  const std::size_t n = program.size();
  std::vector<std::size_t> value(n);
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(2 * n, 16));
  std::vector<ValueKey> keys(slots);
  std::vector<std::size_t> owners(slots, kNone);
  std::size_t order = kNone;      // the sort that set the current order
  std::size_t sorted_by = kNone;  // the value it sorted by
  const auto note = [&](std::size_t i, std::size_t earlier) {
    ++out.duplicate_count;
    if (out.duplicates.size() < kShownDuplicates) {
      out.duplicates.push_back(Duplicate{
          .line = lines[i], .earlier_line = lines[earlier], .instruction = to_text(program[i])});
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    value[i] = i;
    ValueKey key{.spec = spec_index(program[i])};
    bool keyed = true;
    std::visit(
        [&](const auto& instruction) {
          using T = std::decay_t<decltype(instruction)>;
          if constexpr (std::is_same_v<T, Const>) {
            key.a = static_cast<std::uint64_t>(instruction.value());
          } else if constexpr (std::is_same_v<T, Input>) {
            key.a = instruction.row;
          } else if constexpr (std::is_same_v<T, Copy>) {
            value[i] = value[instruction.source];
            keyed = false;
          } else if constexpr (std::is_same_v<T, Operator>) {
            key.a = value[instruction.left];
            key.b = value[instruction.right];
            if (commutative(instruction.op) && key.b < key.a) std::swap(key.a, key.b);
          } else if constexpr (std::is_same_v<T, If>) {
            key.a = value[instruction.first];
            key.b = value[instruction.second];
            key.c = value[instruction.third];
          } else if constexpr (std::is_same_v<T, Rotate>) {
            key.a = value[instruction.source];
            key.c = order;
          } else if constexpr (std::is_same_v<T, Sort>) {
            // The value is the operand's; the order is what counts.
            value[i] = value[instruction.source];
            keyed = false;
            if (order != kNone && sorted_by == value[instruction.source]) {
              note(i, order);
            } else {
              order = i;
              sorted_by = value[instruction.source];
            }
          }
        },
        program[i]);
    if (!keyed) continue;
    std::size_t hash = std::hash<std::uint64_t>{}(key.spec * 0x9E3779B97F4A7C15ULL ^ key.a);
    hash = hash * 31 + std::hash<std::uint64_t>{}(key.b ^ (key.c << 17) ^ (key.c >> 47));
    for (std::size_t slot = hash & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
      if (owners[slot] == kNone) {
        owners[slot] = i;
        keys[slot] = key;
        break;
      }
      if (keys[slot] == key) {
        value[i] = owners[slot];
        note(i, owners[slot]);
        break;
      }
    }
  }
}

// Backwards from the last result: an operand of a used instruction is used,
// and so is every sort above a used shift (a later sort starts from the
// order an earlier one left).
void find_unused(CostExplanation& out, std::span<const Instruction> program,
                 std::span<const std::size_t> lines) {
  const std::size_t n = program.size();
  std::vector<bool> used(n, false);
  used[n - 1] = true;
  bool order_needed = false;
  for (std::size_t i = n; i-- > 0;) {
    if (!used[i] && order_needed && kind_of(program[i]) == InstructionKind::Sort) used[i] = true;
    if (!used[i]) continue;
    std::visit(
        [&](const auto& instruction) {
          using T = std::decay_t<decltype(instruction)>;
          if constexpr (std::is_same_v<T, Copy> || std::is_same_v<T, Sort>) {
            used[instruction.source] = true;
          } else if constexpr (std::is_same_v<T, Rotate>) {
            used[instruction.source] = true;
            order_needed = true;
          } else if constexpr (std::is_same_v<T, Operator>) {
            used[instruction.left] = true;
            used[instruction.right] = true;
          } else if constexpr (std::is_same_v<T, If>) {
            used[instruction.first] = true;
            used[instruction.second] = true;
            used[instruction.third] = true;
          }
        },
        program[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    ++out.unused_count;
    const bool follows = i > 0 && !used[i - 1];
    if (follows && !out.unused.empty() && out.unused.back().last == lines[i - 1]) {
      out.unused.back().last = lines[i];
    } else if (!follows) {
      ++out.unused_stretches;
      if (out.unused.size() < kShownUnusedRanges)
        out.unused.push_back(LineRange{lines[i], lines[i]});
    }
  }
}

std::string cost_words(const Cost& cost) {
  return "instrukcí: " + grouped(cost.instructions) + ", přesunů: " + grouped(cost.moves);
}

std::string quoted(std::string_view name) {
  return "`" + std::string(name) + "`";
}

std::string run_text(const CostRun& run) {
  std::string text = lines_text({run.first_line, run.last_line}) + ": ";
  if (run.varied) {
    text += "různé instrukce";
  } else if (run.repeats == 1) {
    text += quoted(run.block.front());
  } else if (run.period == 1) {
    text += grouped(run.repeats) + "× " + quoted(run.block.front()) + " za sebou";
  } else {
    text += grouped(run.repeats) + "× blok " + std::to_string(run.period) + " instrukcí (";
    for (std::size_t k = 0; k < run.period; ++k) {
      if (k > 0) text += " ";
      text += quoted(run.block[k]);
    }
    text += ") za sebou";
  }
  return text + " (" + cost_words(run.cost) + ")";
}

}  // namespace

std::string grouped(std::size_t count) {
  std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

std::string lines_text(const LineRange& lines) {
  if (lines.first == lines.last) return "řádek " + std::to_string(lines.first);
  return "řádky " + std::to_string(lines.first) + "–" + std::to_string(lines.last);
}

CostExplanation explain_cost(std::span<const Instruction> program,
                             std::span<const std::size_t> lines) {
  if (program.size() != lines.size())
    internal_error("an explanation needs the line of every instruction");
  CostExplanation out;
  out.cost = cost_of(program);
  if (program.empty()) return out;
  keep_costliest(out, all_runs(program, lines));
  find_chains(out, program, lines);
  find_duplicates(out, program, lines);
  find_unused(out, program, lines);
  return out;
}

std::vector<CostNote> cost_notes(const CostExplanation& explanation) {
  std::vector<CostNote> notes;
  for (const CostRun& run : explanation.runs) {
    notes.push_back(CostNote{.kind = CostNote::Kind::Run,
                             .lines = {run.first_line, run.last_line},
                             .text = run_text(run)});
  }
  if (!explanation.runs.empty() && explanation.rest.instructions > 0) {
    notes.push_back(CostNote{.kind = CostNote::Kind::Rest,
                             .lines = {},
                             .text = "ostatní řádky: " + cost_words(explanation.rest)});
  }
  for (const ShiftChain& chain : explanation.chains) {
    const std::string side(word(chain.side));
    notes.push_back(CostNote{
        .kind = CostNote::Kind::ShiftChain,
        .lines = chain.lines,
        .text =
            lines_text(chain.lines) + ": jedna hodnota se posouvá " + grouped(chain.count) + "× `" +
            side + "`, pokaždé jen o jedno místo v pořadí jader (přesunů: " + grouped(chain.count) +
            "). `left` a `right` posílají hodnoty sousedům v pořadí jader a to pořadí mění `sort`: "
            "po vhodném řazení je sousedem jádra jádro o několik míst dál a jediné `" +
            side + "` posune hodnoty o víc míst najednou.",
        .guide_section = kOrderSection});
  }
  if (explanation.duplicate_count > 0) {
    std::string text;
    for (const Duplicate& duplicate : explanation.duplicates) {
      if (!text.empty()) text += ", ";
      text += (text.empty() ? "Řádek " : "řádek ") + std::to_string(duplicate.line) + " (`" +
              duplicate.instruction + "`" + ") dává totéž co řádek " +
              std::to_string(duplicate.earlier_line);
    }
    if (explanation.duplicate_count > explanation.duplicates.size()) text += " a další";
    notes.push_back(CostNote{
        .kind = CostNote::Kind::Duplicate,
        .lines = {explanation.duplicates.front().line, explanation.duplicates.front().line},
        .text =
            "Instrukcí, které znovu počítají hotovou hodnotu: " +
            grouped(explanation.duplicate_count) + ". " + text +
            ". Limit je nemusí platit: dřívější výsledek se dá použít znovu, odkazem na jeho řádek "
            "nebo návěští."});
  }
  if (explanation.unused_count > 0) {
    std::string places;
    for (const LineRange& range : explanation.unused) {
      if (!places.empty()) places += ", ";
      places += range.first == range.last
                    ? std::to_string(range.first)
                    : std::to_string(range.first) + "–" + std::to_string(range.last);
    }
    if (explanation.unused_stretches > explanation.unused.size()) places += " a další";
    const bool one_line = explanation.unused_count == 1;
    notes.push_back(CostNote{
        .kind = CostNote::Kind::Unused,
        .lines = explanation.unused.front(),
        .text = "Instrukcí, jejichž výsledek se k poslednímu výsledku nedostane: " +
                grouped(explanation.unused_count) + (one_line ? " (řádek " : " (řádky ") + places +
                "); `sort` se počítá za použitý, jen když po něm přijde `left` nebo `right`. "
                "Limit tyto instrukce platit nemusí."});
  }
  return notes;
}

std::string note_text(const CostNote& note) {
  if (note.guide_section == 0) return note.text;
  return note.text + " " + teaching::see_section(note.guide_section);
}

std::string_view note_kind_name(CostNote::Kind kind) noexcept {
  switch (kind) {
    case CostNote::Kind::Run:
      return "beh";
    case CostNote::Kind::Rest:
      return "zbytek";
    case CostNote::Kind::ShiftChain:
      return "posuny";
    case CostNote::Kind::Duplicate:
      return "znovu";
    case CostNote::Kind::Unused:
      return "nepouzito";
  }
  return {};
}

}  // namespace trevalo
