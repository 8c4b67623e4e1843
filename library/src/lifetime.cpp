#include "trevalo/lifetime.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "trevalo/internal_error.hpp"
#include "trevalo/overloaded.hpp"

namespace trevalo {
namespace {

// Calls `read` with the instruction index of every result `instruction` reads.
template <class Read>
void for_each_source(const Instruction& instruction, Read&& read) {
  std::visit(Overloaded{
                 [](const Const&) {},
                 [](const Id&) {},
                 [](const Input&) {},
                 [&](const Copy& c) { read(c.source); },
                 [&](const Operator& o) {
                   read(o.left);
                   read(o.right);
                 },
                 [&](const If& i) {
                   read(i.first);
                   read(i.second);
                   read(i.third);
                 },
                 [&](const Rotate& r) { read(r.source); },
                 [&](const Sort& s) { read(s.source); },
             },
             instruction);
}

constexpr std::size_t kNoArray = static_cast<std::size_t>(-1);

}  // namespace

// Replays the releases and counts the result arrays alive after each step,
// with the machine's rules for which results get an array of their own.
std::size_t Lifetimes::peak_arrays(std::span<const Instruction> program) const {
  const std::size_t n = program.size();
  if (n != steps()) {
    internal_error("peak arrays of a program of " + std::to_string(n) +
                   " instructions, lifetimes of " + std::to_string(steps()));
  }
  std::vector<bool> uniform(n, false);
  std::vector<std::size_t> array_of(n, kNoArray);  // kNoArray: Uniform, or an input row's
  std::vector<std::size_t> holders;                // per array, in order of creation
  std::size_t id_array = kNoArray;
  std::size_t alive = 0;
  std::size_t peak = 0;
  const auto hold = [&](std::size_t array) {
    if (array != kNoArray) ++holders[array];
    return array;
  };
  const auto drop = [&](std::size_t array) {
    if (array != kNoArray && --holders[array] == 0) --alive;
  };
  const auto fresh = [&] {
    holders.push_back(1);
    ++alive;
    return holders.size() - 1;
  };

  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) {
      for (const Release& release : after(k - 1, program[k - 1])) {
        if (release.kind == Release::Kind::Result) drop(array_of[release.index]);
        if (release.kind == Release::Kind::Id) drop(id_array);
      }
    }
    std::visit(Overloaded{
                   [&](const Const&) { uniform[k] = true; },
                   [&](const Id&) {
                     // The machine keeps the first "id" for every later one.
                     if (id_array == kNoArray) id_array = fresh();
                     array_of[k] = hold(id_array);
                   },
                   [&](const Input&) {},
                   [&](const Copy& c) {
                     uniform[k] = uniform[c.source];
                     array_of[k] = hold(array_of[c.source]);
                   },
                   [&](const Operator& o) {
                     uniform[k] = uniform[o.left] && uniform[o.right];
                     if (uniform[k]) return;
                     // The machine writes the result over an operand's array
                     // when this is its last reader and nothing else holds it.
                     const StepReleases going = after(k, program[k]);
                     const auto spent = [&](std::size_t operand, std::size_t other) {
                       if (operand == other || array_of[operand] == kNoArray ||
                           holders[array_of[operand]] != 1) {
                         return false;
                       }
                       return std::ranges::find(going, Release{.kind = Release::Kind::Result,
                                                               .index = operand}) != going.end();
                     };
                     for (const auto& [operand, other] :
                          {std::pair{o.left, o.right}, std::pair{o.right, o.left}}) {
                       if (spent(operand, other)) {
                         array_of[k] = std::exchange(array_of[operand], kNoArray);
                         return;
                       }
                     }
                     array_of[k] = fresh();
                   },
                   [&](const If&) { array_of[k] = fresh(); },
                   [&](const Rotate& r) {
                     uniform[k] = uniform[r.source];
                     if (!uniform[k]) array_of[k] = fresh();
                   },
                   [&](const Sort& s) {
                     uniform[k] = uniform[s.source];
                     array_of[k] = hold(array_of[s.source]);
                   },
               },
               program[k]);
    peak = std::max(peak, alive);
  }
  return peak;
}

Lifetimes Lifetimes::of(std::span<const Instruction> program, std::size_t rows) {
  const std::size_t n = program.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    internal_error("lifetimes of a program of " + std::to_string(n) + " instructions");
  }
  Lifetimes lifetimes;
  lifetimes.result_end_.resize(n);
  lifetimes.row_end_.assign(rows, 0);
  lifetimes.id_end_ = n;
  for (std::size_t k = 0; k < n; ++k) {
    const auto end = static_cast<std::uint32_t>(k + 1);
    lifetimes.result_end_[k] = end;
    for_each_source(program[k], [&](std::size_t source) {
      if (source >= k) {
        internal_error("instruction " + std::to_string(k) + " reads result " +
                       std::to_string(source));
      }
      lifetimes.result_end_[source] = end;
    });
    if (const auto* input = std::get_if<Input>(&program[k])) {
      if (input->row >= rows) {
        internal_error("instruction " + std::to_string(k) + " reads input row " +
                       std::to_string(input->row) + " of " + std::to_string(rows));
      }
      lifetimes.row_end_[input->row] = end;
    }
    if (std::holds_alternative<Id>(program[k])) lifetimes.id_end_ = end;
  }
  return lifetimes;
}

std::vector<std::size_t> Lifetimes::unread_rows() const {
  std::vector<std::size_t> out;
  for (std::size_t row = 0; row < row_end_.size(); ++row) {
    if (row_end_[row] == 0) out.push_back(row);
  }
  return out;
}

StepReleases Lifetimes::after(std::size_t step, const Instruction& instruction) const {
  const std::size_t n = steps();
  if (step >= n) {
    internal_error("releases after step " + std::to_string(step) + " of " + std::to_string(n));
  }
  StepReleases out;
  const std::size_t end = step + 1;
  if (end == n) return out;  // the last result, and what it read, stay
  // The sources in increasing order, each once.
  std::array<std::size_t, 3> sources{};
  std::size_t count = 0;
  for_each_source(instruction, [&](std::size_t source) { sources[count++] = source; });
  std::sort(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    if ((i == 0 || sources[i] != sources[i - 1]) && result_end_[sources[i]] == end)
      out.add({Release::Kind::Result, sources[i]});
  }
  if (result_end_[step] == end) out.add({Release::Kind::Result, step});
  if (const auto* input = std::get_if<Input>(&instruction)) {
    if (input->row < row_end_.size() && row_end_[input->row] == end)
      out.add({Release::Kind::Row, input->row});
  }
  if (id_end_ == end && std::holds_alternative<Id>(instruction)) out.add({Release::Kind::Id, 0});
  return out;
}

std::vector<Release> Lifetimes::before(std::size_t step,
                                       std::span<const Instruction> program) const {
  if (step >= steps() || program.size() != steps()) {
    internal_error("releases before step " + std::to_string(step) + " of " +
                   std::to_string(steps()));
  }
  std::vector<Release> out;
  if (step == 0) {
    for (const std::size_t row : unread_rows()) out.push_back({Release::Kind::Row, row});
    return out;
  }
  const StepReleases released = after(step - 1, program[step - 1]);
  out.assign(released.begin(), released.end());
  return out;
}

}  // namespace trevalo
