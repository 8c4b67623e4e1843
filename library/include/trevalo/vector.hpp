// An immutable vector of signed 64-bit values, one per core. It is either
// Uniform (one value repeated `size` times, constant memory) or Stored (a
// shared, reference-counted array that is never written after construction).
// Copying a Vector never copies values. An ArrayPool lends arrays of one
// length again once their vectors are gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace trevalo {

class VectorIter;

// Spare arrays for Stored vectors of one length. When the last holder of an
// array built from the pool goes, the array comes back here (while fewer than
// `capacity` wait) instead of going back to the system, and the next vector
// built from the pool is written into it: its pages are already mapped, so
// writing it costs no page faults. Vectors built from a pool may outlive it.
class ArrayPool {
 public:
  ArrayPool(std::size_t length, std::size_t capacity);

  [[nodiscard]] std::size_t length() const noexcept;
  // Arrays lent out whose vectors are not all gone yet.
  [[nodiscard]] std::size_t in_use() const noexcept;
  // Arrays waiting to be lent again.
  [[nodiscard]] std::size_t spare() const noexcept;

  // An uninitialised array of length() values, a spare one when there is one.
  // It comes back to the pool when the last copy of the pointer goes, also
  // when it served as scratch memory rather than as a vector's values.
  [[nodiscard]] std::shared_ptr<std::int64_t[]> lend();

 private:
  struct State;

  std::shared_ptr<State> state_;
};

class Vector {
 public:
  enum class Representation : std::uint8_t { Uniform, Stored };

  // An empty Stored vector.
  Vector() noexcept;

  // A Uniform vector: `value` at every one of `length` positions.
  [[nodiscard]] static Vector uniform(std::int64_t value, std::size_t length) noexcept;

  // A Stored vector that takes over `values` (the buffer is moved, not copied).
  [[nodiscard]] static Vector stored(std::vector<std::int64_t> values);

  // A Stored vector of `length` values computed in position order: `fill` is
  // called once with a span of `length` uninitialised slots and must write all.
  // The array comes from `pool` when one is given and `length` is its length.
  template <class Fill>
  [[nodiscard]] static Vector build(std::size_t length, Fill&& fill, ArrayPool* pool = nullptr) {
    std::shared_ptr<std::int64_t[]> buffer =
        pool != nullptr && pool->length() == length ? pool->lend() : allocate(length);
    fill(std::span<std::int64_t>(buffer.get(), length));
    return Vector(std::shared_ptr<const std::int64_t[]>(std::move(buffer)), length);
  }

  // A Stored vector of `spent`'s length in `spent`'s array: `fill` is called
  // once with the array, which still holds `spent`'s values, and must write
  // all of it. `spent` must be its array's only holder (sole_holder()), else
  // internal error; it is left empty.
  template <class Fill>
  [[nodiscard]] static Vector overwrite(Vector&& spent, Fill&& fill) {
    const std::span<std::int64_t> values = spent.take_for_overwrite();
    fill(values);
    return Vector(std::move(spent.data_), values.size());
  }

  // True when this is a Stored vector and no other vector holds its array.
  [[nodiscard]] bool sole_holder() const noexcept {
    return !is_uniform() && data_.use_count() == 1;
  }

  [[nodiscard]] Representation representation() const noexcept { return repr_; }
  [[nodiscard]] bool is_uniform() const noexcept { return repr_ == Representation::Uniform; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  // The repeated value of a Uniform vector (unspecified for a Stored one).
  [[nodiscard]] std::int64_t uniform_value() const noexcept { return value_; }
  // The array of a Stored vector (empty for a Uniform one).
  [[nodiscard]] std::span<const std::int64_t> stored_values() const noexcept {
    return is_uniform() ? std::span<const std::int64_t>() : std::span(data_.get(), size_);
  }
  // True when both are Stored and hold the very same array.
  [[nodiscard]] bool shares_storage_with(const Vector& other) const noexcept;

  // The value at position `index`; an index at or past the end is an internal error.
  [[nodiscard]] std::int64_t operator[](std::size_t index) const noexcept;

  // Same length and the same value at every position, whatever the representations.
  friend bool operator==(const Vector& a, const Vector& b) noexcept;

  [[nodiscard]] VectorIter begin() const noexcept;
  [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }

 private:
  Vector(std::shared_ptr<const std::int64_t[]> data, std::size_t size) noexcept;

  // An uninitialised array of `length` values for `build`. Large arrays are
  // placed on huge-page boundaries and marked for huge pages where the system
  // offers them, so first touching them costs far fewer page faults.
  [[nodiscard]] static std::shared_ptr<std::int64_t[]> allocate(std::size_t length);
  // For overwrite: the array, writable, and this vector left empty but for
  // data_, which the caller moves on.
  [[nodiscard]] std::span<std::int64_t> take_for_overwrite();

  std::shared_ptr<const std::int64_t[]> data_;
  std::size_t size_ = 0;
  std::int64_t value_ = 0;
  Representation repr_ = Representation::Stored;
};

// One pass over a Vector in position order. `next` yields each value once and
// then std::nullopt; the iterator operators make range-for work. The vector
// must outlive the iterator.
class VectorIter {
 public:
  using value_type = std::int64_t;
  using difference_type = std::ptrdiff_t;

  VectorIter() noexcept = default;
  explicit VectorIter(const Vector& vector) noexcept;

  [[nodiscard]] std::optional<std::int64_t> next() noexcept;

  std::int64_t operator*() const noexcept { return uniform_ ? value_ : *pos_; }
  VectorIter& operator++() noexcept {
    if (uniform_) {
      --remaining_;
    } else {
      ++pos_;
    }
    return *this;
  }
  void operator++(int) noexcept { ++*this; }
  friend bool operator==(const VectorIter& it, std::default_sentinel_t) noexcept {
    return it.uniform_ ? it.remaining_ == 0 : it.pos_ == it.end_;
  }

 private:
  const std::int64_t* pos_ = nullptr;
  const std::int64_t* end_ = nullptr;
  std::int64_t value_ = 0;
  std::size_t remaining_ = 0;
  bool uniform_ = false;
};

}  // namespace trevalo
