#include "trevalo/machine.hpp"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <variant>

#include "trevalo/internal_error.hpp"
#include "trevalo/overloaded.hpp"

namespace trevalo {
namespace {

// "left": every core takes the value of the core before it in the order, the
// first core the value of the last. "right": every core takes the value of
// the core after it, the last core the value of the first.
Vector rotate(Side side, std::span<const std::int64_t> source, std::span<const std::size_t> order,
              bool identity_order, ArrayPool& pool) {
  const std::size_t n = source.size();
  const auto fill = [&](std::span<std::int64_t> out) {
    if (n == 0) return;
    if (identity_order) {
      // The order is 0, 1, ..., n - 1: a plain shift by one position.
      if (side == Side::Left) {
        out[0] = source[n - 1];
        std::copy(source.begin(), source.end() - 1, out.begin() + 1);
      } else {
        std::copy(source.begin() + 1, source.end(), out.begin());
        out[n - 1] = source[0];
      }
      return;
    }
    if (side == Side::Left) {
      std::size_t previous = order[n - 1];
      for (const std::size_t core : order) {
        out[core] = source[previous];
        previous = core;
      }
    } else {
      for (std::size_t j = 0; j + 1 < n; ++j) out[order[j]] = source[order[j + 1]];
      out[order[n - 1]] = source[order[0]];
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
  released_results_.assign(lifetimes.steps(), false);
  released_rows_.assign(inputs_.size(), false);
  lifetimes_ = std::move(lifetimes);
}

const Vector& Machine::result(std::size_t index) const {
  if (index >= results_.size()) {
    internal_error("operand names result " + std::to_string(index) + " of " +
                   std::to_string(results_.size()));
  }
  if (lifetimes_ && released_results_[index]) {
    internal_error("operand names result " + std::to_string(index) + ", already let go of");
  }
  return results_[index];
}

void Machine::release_before_next() {
  const std::size_t step = results_.size();
  if (step >= lifetimes_->steps()) {
    internal_error("instruction " + std::to_string(step) + " beyond the " +
                   std::to_string(lifetimes_->steps()) + " of the lifetimes");
  }
  for (const Release& release : lifetimes_->before(step)) {
    switch (release.kind) {
      case Release::Kind::Result:
        results_[release.index] = Vector();
        released_results_[release.index] = true;
        break;
      case Release::Kind::Row:
        inputs_[release.index] = Vector();
        released_rows_[release.index] = true;
        break;
      case Release::Kind::Id:
        id_cache_.reset();
        break;
    }
  }
}

void Machine::exec(const Instruction& instruction) {
  if (lifetimes_) release_before_next();
  Vector next = std::visit(
      Overloaded{
          [&](const Const& c) { return Vector::uniform(c.value, cores_); },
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
  results_.push_back(std::move(next));
}

void Machine::sort_order(std::span<const std::int64_t> key) {
  // (key, core) pairs in the current order, the key biased so that unsigned
  // order is signed order. Keeping the key beside its core avoids looking it
  // up at random while sorting.
  struct Entry {
    std::uint64_t key;
    std::size_t core;
  };
  const std::size_t n = cores_;
  auto entries = std::make_unique_for_overwrite<Entry[]>(n);
  constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t core = identity_order_ ? j : order_[j];
    entries[j] = {static_cast<std::uint64_t>(key[core]) ^ kSignBit, core};
  }

  constexpr std::size_t kSmall = 4096;
  if (n < kSmall) {
    std::stable_sort(entries.get(), entries.get() + n,
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
  } else {
    // Least significant digit first radix sort: every pass is stable, so
    // cores with equal keys keep their order. A pass whose digit is the same
    // for every key moves nothing and is skipped.
    constexpr unsigned kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    constexpr unsigned kPasses = (64 + kDigitBits - 1) / kDigitBits;
    const auto digit = [](std::uint64_t k, unsigned pass) {
      return static_cast<std::size_t>((k >> (pass * kDigitBits)) & (kBuckets - 1));
    };
    std::vector<std::size_t> counts(kPasses * kBuckets, 0);
    for (std::size_t j = 0; j < n; ++j) {
      for (unsigned pass = 0; pass < kPasses; ++pass) {
        ++counts[pass * kBuckets + digit(entries[j].key, pass)];
      }
    }
    auto scratch = std::make_unique_for_overwrite<Entry[]>(n);
    for (unsigned pass = 0; pass < kPasses; ++pass) {
      std::size_t* const count = counts.data() + pass * kBuckets;
      if (count[digit(entries[0].key, pass)] == n) continue;
      std::size_t offset = 0;
      for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
        offset += std::exchange(count[bucket], offset);
      }
      for (std::size_t j = 0; j < n; ++j) {
        scratch[count[digit(entries[j].key, pass)]++] = entries[j];
      }
      std::swap(entries, scratch);
    }
  }

  identity_order_ = true;
  order_.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    order_[j] = entries[j].core;
    identity_order_ = identity_order_ && entries[j].core == j;
  }
}

std::span<const std::size_t> Machine::order() const {
  if (order_.size() != cores_) {
    order_.resize(cores_);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
  }
  return order_;
}

Vector Machine::output() const {
  if (results_.empty()) internal_error("output of a machine that has run nothing");
  return results_.back();
}

}  // namespace trevalo
