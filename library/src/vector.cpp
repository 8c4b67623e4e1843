#include "trevalo/vector.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// g++ announces the address sanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define TREVALO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREVALO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(TREVALO_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

#include "trevalo/huge_pages.hpp"
#include "trevalo/internal_error.hpp"

namespace trevalo {
namespace {

// An uninitialised array of `length` values, freed with std::free. Every
// result array is new memory that is written once in full: on huge pages,
// where the system offers them, that first write costs 512 times fewer page
// faults.
std::int64_t* allocate_array(std::size_t length) {
  if (length > SIZE_MAX / sizeof(std::int64_t)) throw std::bad_alloc();
  return static_cast<std::int64_t*>(huge_pages::allocate(length * sizeof(std::int64_t)));
}

// A spare array may be read by nobody until it is lent again: under the
// address sanitizer any read of it in between is reported.
void mark_spare([[maybe_unused]] std::int64_t* array, [[maybe_unused]] std::size_t length) {
#if defined(TREVALO_ADDRESS_SANITIZER)
  ASAN_POISON_MEMORY_REGION(array, length * sizeof(std::int64_t));
#endif
}
void mark_lent([[maybe_unused]] std::int64_t* array, [[maybe_unused]] std::size_t length) {
#if defined(TREVALO_ADDRESS_SANITIZER)
  ASAN_UNPOISON_MEMORY_REGION(array, length * sizeof(std::int64_t));
#endif
}

}  // namespace

struct ArrayPool::State {
  std::size_t length;
  std::size_t capacity;
  std::size_t in_use = 0;
  std::vector<std::int64_t*> spare;  // capacity reserved, so giving back never allocates

  State(std::size_t array_length, std::size_t spare_capacity)
      : length(array_length), capacity(spare_capacity) {
    spare.reserve(capacity);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    for (std::int64_t* array : spare) {
      mark_lent(array, length);
      std::free(array);
    }
  }

  void give_back(std::int64_t* array) noexcept {
    --in_use;
    if (spare.size() < capacity) {
      mark_spare(array, length);
      spare.push_back(array);
    } else {
      std::free(array);
    }
  }
};

ArrayPool::ArrayPool(std::size_t length, std::size_t capacity)
    : state_(std::make_shared<State>(length, capacity)) {}

std::size_t ArrayPool::length() const noexcept {
  return state_->length;
}

std::size_t ArrayPool::in_use() const noexcept {
  return state_->in_use;
}

std::size_t ArrayPool::spare() const noexcept {
  return state_->spare.size();
}

std::shared_ptr<std::int64_t[]> ArrayPool::lend() {
  std::int64_t* array = nullptr;
  if (state_->spare.empty()) {
    array = allocate_array(state_->length);
  } else {
    array = state_->spare.back();
    state_->spare.pop_back();
    mark_lent(array, state_->length);
  }
  ++state_->in_use;
  // The deleter holds the state, so a vector may outlive the pool. Should the
  // shared_ptr itself fail to allocate, it calls the deleter before throwing.
  return std::shared_ptr<std::int64_t[]>(
      array, [state = state_](std::int64_t* returned) { state->give_back(returned); });
}

Vector::Vector() noexcept = default;

Vector::Vector(std::shared_ptr<const std::int64_t[]> data, std::size_t size) noexcept
    : data_(std::move(data)), size_(size) {}

std::shared_ptr<std::int64_t[]> Vector::allocate(std::size_t length) {
  return std::shared_ptr<std::int64_t[]>(allocate_array(length),
                                         [](std::int64_t* array) { std::free(array); });
}

std::span<std::int64_t> Vector::take_for_overwrite() {
  if (!sole_holder()) internal_error("overwrite of a vector whose array is shared or absent");
  // Every array is made writable (lent by a pool, allocated here, or a
  // std::vector's buffer); only its vectors see it as const.
  const std::span<std::int64_t> values(const_cast<std::int64_t*>(data_.get()), size_);
  size_ = 0;
  return values;
}

Vector Vector::uniform(std::int64_t value, std::size_t length) noexcept {
  Vector vector;
  vector.size_ = length;
  vector.value_ = value;
  vector.repr_ = Representation::Uniform;
  return vector;
}

Vector Vector::stored(std::vector<std::int64_t> values) {
  // The std::vector itself becomes the owner; the array pointer aliases its
  // buffer, so the values are neither copied nor reallocated.
  auto holder = std::make_shared<const std::vector<std::int64_t>>(std::move(values));
  const std::int64_t* data = holder->data();
  const std::size_t size = holder->size();
  return Vector(std::shared_ptr<const std::int64_t[]>(std::move(holder), data), size);
}

bool Vector::shares_storage_with(const Vector& other) const noexcept {
  if (is_uniform() || other.is_uniform()) return false;
  // A default-constructed vector owns nothing and shares with nobody.
  if (data_.use_count() == 0) return false;
  return !data_.owner_before(other.data_) && !other.data_.owner_before(data_) &&
         data_.get() == other.data_.get();
}

std::int64_t Vector::operator[](std::size_t index) const noexcept {
  if (index >= size_) internal_error("vector index out of range");
  return is_uniform() ? value_ : data_.get()[index];
}

bool operator==(const Vector& a, const Vector& b) noexcept {
  if (a.size_ != b.size_) return false;
  if (a.size_ == 0) return true;
  if (a.is_uniform() && b.is_uniform()) return a.value_ == b.value_;
  if (a.is_uniform() || b.is_uniform()) {
    const Vector& uniform = a.is_uniform() ? a : b;
    const auto values = (a.is_uniform() ? b : a).stored_values();
    return std::ranges::all_of(values, [v = uniform.value_](std::int64_t x) { return x == v; });
  }
  if (a.data_.get() == b.data_.get()) return true;
  return std::ranges::equal(a.stored_values(), b.stored_values());
}

VectorIter Vector::begin() const noexcept {
  return VectorIter(*this);
}

VectorIter::VectorIter(const Vector& vector) noexcept
    : value_(vector.uniform_value()), remaining_(vector.size()), uniform_(vector.is_uniform()) {
  if (!uniform_) {
    const auto values = vector.stored_values();
    pos_ = values.data();
    end_ = values.data() + values.size();
    remaining_ = 0;
  }
}

std::optional<std::int64_t> VectorIter::next() noexcept {
  if (*this == std::default_sentinel) return std::nullopt;
  const std::int64_t value = **this;
  ++*this;
  return value;
}

}  // namespace trevalo
