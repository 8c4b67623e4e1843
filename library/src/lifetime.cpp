/*
 * Works out the step before which each result, each input row and the shared id array can go, and
 * from that how many result arrays are alive at once. `of` finds the last uses in one forward pass
 * and packs the releases by step into `releases_`, with `starts_` marking where each step's share
 * begins. `before` hands out one share, and `peak_arrays` replays them all. The replay needs the
 * very program the lifetimes were made from, though it can only check the length.
 */
#include "trevalo/lifetime.hpp"

#include <algorithm>
#include <string>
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
  // Array numbers are not reused, so this only grows while `alive` rises and falls.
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
    // Releases come first, as in Machine::exec, so an array last read by step k - 1 does not count
    // beside the one step k makes.
    for (const Release& release : before(k)) {
      if (release.kind == Release::Kind::Result) drop(array_of[release.index]);
      if (release.kind == Release::Kind::Id) drop(id_array);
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
                     // For a copied input row this is kNoArray, which `hold` and `drop` pass over.
                     array_of[k] = hold(array_of[c.source]);
                   },
                   [&](const Operator& o) {
                     uniform[k] = uniform[o.left] && uniform[o.right];
                     if (!uniform[k]) array_of[k] = fresh();
                   },
                   [&](const If&) { array_of[k] = fresh(); },
                   [&](const Rotate& r) {
                     uniform[k] = uniform[r.source];
                     if (!uniform[k]) array_of[k] = fresh();
                   },
                   [&](const Sort& s) {
                     uniform[k] = uniform[s.source];
                     // A sort's result is its key unchanged, so it shares that array.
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
  // The step before which each thing goes; n (after the last step) means never.
  std::vector<std::size_t> result_end(n);
  // A row that is never read keeps 0 and goes before the first step.
  std::vector<std::size_t> row_end(rows, 0);
  std::size_t id_end = n;
  for (std::size_t k = 0; k < n; ++k) {
    // A result nobody reads goes right after its own step; the last one gets n and so stays for
    // the output.
    result_end[k] = k + 1;
    for_each_source(program[k], [&](std::size_t source) {
      if (source >= k) {
        internal_error("instruction " + std::to_string(k) + " reads result " +
                       std::to_string(source));
      }
      // Since k only grows, the latest reader wins.
      result_end[source] = k + 1;
    });
    if (const auto* input = std::get_if<Input>(&program[k])) {
      if (input->row >= rows) {
        internal_error("instruction " + std::to_string(k) + " reads input row " +
                       std::to_string(input->row) + " of " + std::to_string(rows));
      }
      row_end[input->row] = k + 1;
    }
    if (std::holds_alternative<Id>(program[k])) id_end = k + 1;
  }

  // Group the releases by step: count, then place.
  Lifetimes lifetimes;
  // Counts go one slot late so that the running sum gives starts. With n = 4, one release before
  // step 1 and two before step 3, the counts 0 0 1 0 2 become 0 0 1 1 3, and step 3 owns releases
  // 1 and 2.
  lifetimes.starts_.assign(n + 1, 0);
  const auto count = [&](std::size_t end) {
    if (end < n) ++lifetimes.starts_[end + 1];
  };
  for (const std::size_t end : result_end) count(end);
  for (const std::size_t end : row_end) count(end);
  count(id_end);
  for (std::size_t k = 0; k < n; ++k) lifetimes.starts_[k + 1] += lifetimes.starts_[k];
  lifetimes.releases_.resize(lifetimes.starts_[n]);
  // A separate write position per step, so that placing leaves `starts_` intact.
  std::vector<std::size_t> next(lifetimes.starts_.begin(), lifetimes.starts_.end() - 1);
  const auto place = [&](std::size_t end, Release release) {
    if (end < n) lifetimes.releases_[next[end]++] = release;
  };
  for (std::size_t k = 0; k < n; ++k) place(result_end[k], {Release::Kind::Result, k});
  for (std::size_t r = 0; r < rows; ++r) place(row_end[r], {Release::Kind::Row, r});
  place(id_end, {Release::Kind::Id, 0});
  return lifetimes;
}

std::span<const Release> Lifetimes::before(std::size_t step) const {
  if (step >= steps()) {
    internal_error("releases before step " + std::to_string(step) + " of " +
                   std::to_string(steps()));
  }
  return std::span(releases_).subspan(starts_[step], starts_[step + 1] - starts_[step]);
}

}  // namespace trevalo
