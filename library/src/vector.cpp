#include "trevalo/vector.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "trevalo/internal_error.hpp"

namespace trevalo {

Vector::Vector() noexcept = default;

Vector::Vector(std::shared_ptr<const std::int64_t[]> data, std::size_t size) noexcept
    : data_(std::move(data)), size_(size) {}

std::shared_ptr<std::int64_t[]> Vector::allocate(std::size_t length) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Every result array is new memory that is written once in full. With 4 KiB
  // pages that first write is dominated by page faults for arrays of tens of
  // megabytes; 2 MiB pages cut their number by 512.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Smaller arrays come from the ordinary heap, which recycles freed memory.
  constexpr std::size_t kLargeArray = 16 * kHugePage;
  if (length >= kLargeArray / sizeof(std::int64_t)) {
    if (length > SIZE_MAX / sizeof(std::int64_t)) throw std::bad_alloc();
    const std::size_t bytes = length * sizeof(std::int64_t);
    void* memory = nullptr;
    if (::posix_memalign(&memory, kHugePage, bytes) != 0) throw std::bad_alloc();
    // Only a hint: without huge pages the array simply gets ordinary ones.
    // Whole huge pages only, so none reaches past the array's end.
    (void)::madvise(memory, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    return std::shared_ptr<std::int64_t[]>(static_cast<std::int64_t*>(memory),
                                           [](std::int64_t* array) { std::free(array); });
  }
#endif
  return std::make_shared_for_overwrite<std::int64_t[]>(length);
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
