#include "trevalo/machine.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <variant>

#include "trevalo/huge_pages.hpp"
#include "trevalo/internal_error.hpp"
#include "trevalo/overloaded.hpp"

namespace trevalo {
namespace {

// `source` rotated along `order` by rotation_source.
Vector rotate(Side side, std::span<const std::int64_t> source, std::span<const std::size_t> order,
              bool identity_order, ArrayPool& pool) {
  const std::size_t n = source.size();
  const auto fill = [&](std::span<std::int64_t> out) {
    if (n == 0) return;
    if (identity_order) {
      // The order is 0, 1, ..., n - 1: the rotation is a plain shift by one.
      if (side == Side::Left) {
        out[0] = source[n - 1];
        std::copy(source.begin(), source.end() - 1, out.begin() + 1);
      } else {
        std::copy(source.begin() + 1, source.end(), out.begin());
        out[n - 1] = source[0];
      }
      return;
    }
    // One loop per side, each with a constant side; the first and the last
    // position (where the order wraps around) stay out of it, so that inside
    // the source position is a plain step and its loads can start early.
    const auto along = [&](auto side_constant) {
      const auto take = [&](std::size_t position) {
        out[order[position]] = source[order[rotation_source(side_constant(), position, n)]];
      };
      take(0);
      for (std::size_t position = 1; position + 1 < n; ++position) take(position);
      if (n > 1) take(n - 1);
    };
    if (side == Side::Left) {
      along([] { return Side::Left; });
    } else {
      along([] { return Side::Right; });
    }
  };
  return Vector::build(n, fill, &pool);
}

// Result arrays kept for reuse. Spare arrays never raise the peak (an array
// is taken from the system only when none is spare, that is when every array
// is in use), so the cap only limits what a run holds after its busiest part.
constexpr std::size_t kSpareArrays = 8;

}  // namespace

Machine::Machine(std::size_t cores, std::vector<std::vector<std::int64_t>> rows)
    : cores_(cores), pool_(cores, kSpareArrays) {
  // Reserved but not written, so it costs address space only until a sort
  // needs it; a core count beyond the system's memory fails here, at once.
  order_.reserve(cores);
  huge_pages::advise(order_.data(), cores * sizeof(std::size_t));
  inputs_.reserve(rows.size());
  for (auto& row : rows) {
    if (row.size() != cores) {
      internal_error("input row of " + std::to_string(row.size()) + " values for " +
                     std::to_string(cores) + " cores");
    }
    inputs_.push_back(Vector::stored(std::move(row)));
  }
}

Machine::Machine(std::size_t cores, std::vector<std::vector<std::int64_t>> rows,
                 Lifetimes lifetimes)
    : Machine(cores, std::move(rows)) {
  // One place per step: the list is taken at its size rather than doubled.
  place_of_.reserve(lifetimes.steps());
  pooled_.reserve(lifetimes.steps());
  released_rows_.assign(inputs_.size(), false);
  lifetimes_ = std::move(lifetimes);
}

const Vector& Machine::result(std::size_t index) const {
  if (index >= steps_) {
    internal_error("operand names result " + std::to_string(index) + " of " +
                   std::to_string(steps_));
  }
  if (!lifetimes_) return results_[index];
  const std::uint32_t place = place_of_[index];
  if (place == kLetGo) {
    internal_error("operand names result " + std::to_string(index) + ", already let go of");
  }
  return results_[place];
}

const Vector& Machine::last() const {
  if (steps_ == 0) internal_error("output of a machine that has run nothing");
  return result(steps_ - 1);
}

bool Machine::holds_result(std::size_t index) const noexcept {
  return index < steps_ && (!lifetimes_ || place_of_[index] != kLetGo);
}

std::span<const Vector> Machine::results() const {
  if (lifetimes_) internal_error("every result of a machine that lets go of them");
  return results_;
}

void Machine::release_pending() {
  for (const Release& release : pending_) {
    switch (release.kind) {
      case Release::Kind::Result: {
        const std::uint32_t place = std::exchange(place_of_[release.index], kLetGo);
        if (place == kLetGo) break;  // written over by the step that read it last
        results_[place] = Vector();
        free_places_.push_back(place);
        break;
      }
      case Release::Kind::Row:
        inputs_[release.index] = Vector();
        released_rows_[release.index] = true;
        break;
      case Release::Kind::Id:
        id_cache_.reset();
        break;
    }
  }
  pending_ = {};
}

void Machine::exec(const Instruction& instruction) {
  if (lifetimes_) {
    if (steps_ >= lifetimes_->steps()) {
      internal_error("instruction " + std::to_string(steps_) + " beyond the " +
                     std::to_string(lifetimes_->steps()) + " of the lifetimes");
    }
    // Rows nothing reads stay until the first step: a report of the run
    // may list every row before it starts.
    if (steps_ == 0) {
      for (const std::size_t row : lifetimes_->unread_rows()) {
        inputs_[row] = Vector();
        released_rows_[row] = true;
      }
    }
    release_pending();
    pending_ = lifetimes_->after(steps_, instruction);
  }
  Vector next = std::visit(
      Overloaded{
          [&](const Const& c) { return Vector::uniform(c.value(), cores_); },
          [&](const Id&) {
            if (!id_cache_) {
              const auto fill = [](std::span<std::int64_t> out) {
                std::iota(out.begin(), out.end(), std::int64_t{0});
              };
              id_cache_ = Vector::build(cores_, fill, &pool_);
            }
            return *id_cache_;
          },
          [&](const Input& in) {
            if (in.row >= inputs_.size()) {
              internal_error("operand names input row " + std::to_string(in.row) + " of " +
                             std::to_string(inputs_.size()));
            }
            if (lifetimes_ && released_rows_[in.row]) {
              internal_error("operand names input row " + std::to_string(in.row) +
                             ", already let go of");
            }
            return inputs_[in.row];
          },
          [&](const Copy& c) { return result(c.source); },
          [&](const Operator& o) {
            if (auto spent = take_spent(o.left, o.right)) {
              return apply_over(o.op, std::move(*spent), true, result(o.right));
            }
            if (auto spent = take_spent(o.right, o.left)) {
              return apply_over(o.op, std::move(*spent), false, result(o.left));
            }
            return apply(o.op, result(o.left), result(o.right), &pool_);
          },
          [&](const If& i) {
            return select(result(i.first), result(i.second), result(i.third), &pool_);
          },
          [&](const Rotate& r) {
            const Vector& source = result(r.source);
            if (source.is_uniform()) return source;
            return rotate(r.side, source.stored_values(), order_, identity_order_, pool_);
          },
          [&](const Sort& s) {
            const Vector& key = result(s.source);
            if (!key.is_uniform()) sort_order(key.stored_values());
            return key;
          },
      },
      instruction);
  if (!lifetimes_) {
    results_.push_back(std::move(next));
    ++steps_;
    return;
  }
  // Whether the new result's array is the pool's: copies share their
  // source's, the rows' are their own.
  const bool pooled = std::visit(Overloaded{
                                     [](const Const&) { return false; },
                                     [](const Id&) { return true; },
                                     [](const Input&) { return false; },
                                     [&](const Copy& c) { return bool{pooled_[c.source]}; },
                                     [&](const Sort& s) { return bool{pooled_[s.source]}; },
                                     [&](const auto&) { return !next.is_uniform(); },
                                 },
                                 instruction);
  std::uint32_t place = 0;
  if (free_places_.empty()) {
    place = static_cast<std::uint32_t>(results_.size());
    results_.push_back(std::move(next));
  } else {
    place = free_places_.back();
    free_places_.pop_back();
    results_[place] = std::move(next);
  }
  place_of_.push_back(place);
  pooled_.push_back(pooled);
  ++steps_;
}

std::optional<Vector> Machine::take_spent(std::size_t index, std::size_t other) {
  // pending_ holds what goes once this step has run.
  if (!lifetimes_ || index == other || !result(index).sole_holder() || !pooled_[index]) {
    return std::nullopt;
  }
  if (std::ranges::find(pending_, Release{.kind = Release::Kind::Result, .index = index}) ==
      pending_.end()) {
    return std::nullopt;
  }
  const std::uint32_t place = std::exchange(place_of_[index], kLetGo);
  free_places_.push_back(place);
  return std::exchange(results_[place], Vector());
}

void Machine::sort_order(std::span<const std::int64_t> key) {
  // Keys in the current order, biased so that unsigned order is signed order,
  // each beside its core: the sort then never looks a key up at random.
  const std::size_t n = cores_;
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  const auto biased = [&](std::size_t j) {
    const std::size_t core = identity_order_ ? j : order_[j];
    return std::pair{static_cast<std::uint64_t>(key[core]) ^ kSignBit, core};
  };

  // The sorted cores become the order (once every key has been read).
  const auto set_order = [&](auto core_at) {
    identity_order_ = true;
    order_.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const auto core = static_cast<std::size_t>(core_at(j));
      order_[j] = core;
      identity_order_ = identity_order_ && core == j;
    }
  };

  constexpr std::size_t kSmall = 4096;
  if (n == 0) return;
  if (n < kSmall) {
    // The same stable radix sort as below, on bytes, with scratch of its own
    // (the pool's arrays are sized for the machine, this one is small). A
    // byte that is the same in every key is no pass and is not even counted:
    // counting it would be a chain of increments of one counter.
    const auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(4 * n);
    std::uint64_t* keys = scratch.get();
    std::uint64_t* cores = keys + n;
    std::uint64_t* keys_out = cores + n;
    std::uint64_t* cores_out = keys_out + n;
    std::uint64_t any = 0;
    std::uint64_t all = ~std::uint64_t{0};
    for (std::size_t j = 0; j < n; ++j) {
      const auto [k, core] = biased(j);
      keys[j] = k;
      cores[j] = core;
      any |= k;
      all &= k;
    }
    std::array<unsigned, 8> shifts{};
    std::size_t passes = 0;
    for (unsigned byte = 0; byte < 8; ++byte) {
      if ((((any ^ all) >> (8 * byte)) & 0xFF) != 0) shifts[passes++] = 8 * byte;
    }
    std::array<std::uint32_t, 8 * 256> counts;
    std::fill_n(counts.begin(), passes * 256, 0U);
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t pass = 0; pass < passes; ++pass)
        ++counts[pass * 256 + ((keys[j] >> shifts[pass]) & 0xFF)];
    }
    for (std::size_t pass = 0; pass < passes; ++pass) {
      std::uint32_t* const count = counts.data() + pass * 256;
      std::uint32_t offset = 0;
      for (std::size_t bucket = 0; bucket < 256; ++bucket)
        offset += std::exchange(count[bucket], offset);
      const unsigned shift = shifts[pass];
      for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t to = count[(keys[j] >> shift) & 0xFF]++;
        keys_out[to] = keys[j];
        cores_out[to] = cores[j];
      }
      std::swap(keys, keys_out);
      std::swap(cores, cores_out);
    }
    set_order([&](std::size_t j) { return cores[j]; });
    return;
  }

  // Least significant digit first radix sort: every pass is stable, so cores
  // with equal keys keep their order. A pass whose digit is the same for
  // every key moves nothing and is skipped. Keys and cores live in separate
  // arrays of the pool, which lends arrays it already has (no fresh memory,
  // so no page faults) and takes them back for later results.
  constexpr unsigned kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  constexpr unsigned kPasses = (64 + kDigitBits - 1) / kDigitBits;
  const auto digit = [](std::uint64_t k, unsigned pass) {
    return static_cast<std::size_t>((k >> (pass * kDigitBits)) & (kBuckets - 1));
  };
  const auto lent = [](const std::shared_ptr<std::int64_t[]>& array) {
    // The unsigned counterpart of the array's own type may access it.
    return reinterpret_cast<std::uint64_t*>(array.get());
  };
  const std::shared_ptr<std::int64_t[]> arrays[] = {pool_.lend(), pool_.lend(), pool_.lend(),
                                                    pool_.lend()};
  std::uint64_t* keys = lent(arrays[0]);
  std::uint64_t* cores = lent(arrays[1]);
  std::uint64_t* keys_out = lent(arrays[2]);
  std::uint64_t* cores_out = lent(arrays[3]);

  // Gathering the keys (at random when the order is not the initial one) is
  // a loop of its own: without the counting in it, many reads are under way
  // at once.
  for (std::size_t j = 0; j < n; ++j) {
    const auto [k, core] = biased(j);
    keys[j] = k;
    cores[j] = core;
  }
  std::vector<std::size_t> counts(kPasses * kBuckets, 0);
  for (std::size_t j = 0; j < n; ++j) {
    for (unsigned pass = 0; pass < kPasses; ++pass) {
      ++counts[pass * kBuckets + digit(keys[j], pass)];
    }
  }
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    std::size_t* const count = counts.data() + pass * kBuckets;
    if (count[digit(keys[0], pass)] == n) continue;
    std::size_t offset = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      offset += std::exchange(count[bucket], offset);
    }
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t to = count[digit(keys[j], pass)]++;
      keys_out[to] = keys[j];
      cores_out[to] = cores[j];
    }
    std::swap(keys, keys_out);
    std::swap(cores, cores_out);
  }
  set_order([&](std::size_t j) { return cores[j]; });
}

std::span<const std::size_t> Machine::order() const {
  if (order_.size() != cores_) {
    order_.resize(cores_);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
  }
  return order_;
}

}  // namespace trevalo
