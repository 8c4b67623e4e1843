// The element-wise operators and the selection. Every pair of signed 64-bit
// values has a defined result: addition, subtraction and multiplication wrap
// modulo 2^64 (computed in uint64_t, so there is no signed overflow),
// x / 0 = 0, MIN / -1 = MIN, x % 0 = x % -1 = 0, and comparisons give 0 or 1.
//
// Each operator is a small function object; the loops are templates over the
// operator and the shape of the operands (array or single uniform value), so
// every combination compiles to its own branch-free loop over contiguous
// int64_t arrays that the compiler can vectorise.
#include "trevalo/machine.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "trevalo/internal_error.hpp"

namespace trevalo {
namespace {

constexpr std::int64_t wrap(std::uint64_t value) noexcept {
  return static_cast<std::int64_t>(value);
}
constexpr std::uint64_t bits(std::int64_t value) noexcept {
  return static_cast<std::uint64_t>(value);
}

struct Add {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(bits(x) + bits(y));
  }
};
struct Sub {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(bits(x) - bits(y));
  }
};
struct Mul {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(bits(x) * bits(y));
  }
};
struct Div {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    // The divisor 0 or -1 is replaced by 1 so the division itself can never
    // trap; x / -1 is then the wrapping negation (MIN stays MIN).
    const bool special = y == 0 || y == -1;
    const std::int64_t quotient = x / (special ? 1 : y);
    const std::int64_t negated = wrap(0 - bits(x));
    return y == 0 ? 0 : (y == -1 ? negated : quotient);
  }
};
struct Rem {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    // x % 1 is 0, which is also the result for the divisors 0 and -1.
    return x % ((y == 0 || y == -1) ? 1 : y);
  }
};
struct Or {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept { return x | y; }
};
struct And {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept { return x & y; }
};
struct Xor {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept { return x ^ y; }
};
// Comparisons are written with 64-bit subtraction and bit operations only:
// baseline x86-64 (SSE2) has no 64-bit vector compare, so `x < y` on int64_t
// would keep the loop scalar while this form vectorises.
// 1 when x < y as signed values: the sign of x - y, corrected for overflow.
constexpr std::uint64_t less(std::int64_t x, std::int64_t y) noexcept {
  const std::uint64_t a = bits(x);
  const std::uint64_t b = bits(y);
  const std::uint64_t difference = a - b;
  return (difference ^ ((a ^ b) & (difference ^ a))) >> 63;
}
// 1 when x != y.
constexpr std::uint64_t differ(std::int64_t x, std::int64_t y) noexcept {
  const std::uint64_t d = bits(x) ^ bits(y);
  return (d | (0 - d)) >> 63;
}

struct Eq {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(differ(x, y) ^ 1);
  }
};
struct Ne {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(differ(x, y));
  }
};
struct Lt {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(less(x, y));
  }
};
struct Gt {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(less(y, x));
  }
};
struct Le {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(less(y, x) ^ 1);
  }
};
struct Ge {
  static constexpr std::int64_t f(std::int64_t x, std::int64_t y) noexcept {
    return wrap(less(x, y) ^ 1);
  }
};

// Calls `visit` with the function object of `op`.
template <class Visit>
decltype(auto) with_op(BinaryOp op, Visit&& visit) {
  switch (op) {
    case BinaryOp::Add:
      return visit(Add{});
    case BinaryOp::Sub:
      return visit(Sub{});
    case BinaryOp::Mul:
      return visit(Mul{});
    case BinaryOp::Div:
      return visit(Div{});
    case BinaryOp::Rem:
      return visit(Rem{});
    case BinaryOp::Or:
      return visit(Or{});
    case BinaryOp::And:
      return visit(And{});
    case BinaryOp::Xor:
      return visit(Xor{});
    case BinaryOp::Eq:
      return visit(Eq{});
    case BinaryOp::Ne:
      return visit(Ne{});
    case BinaryOp::Lt:
      return visit(Lt{});
    case BinaryOp::Gt:
      return visit(Gt{});
    case BinaryOp::Le:
      return visit(Le{});
    case BinaryOp::Ge:
      return visit(Ge{});
  }
  return visit(Add{});  // not reached: every member is listed above
}

// The two operand shapes: an array, or one value standing for every position.
struct Array {
  const std::int64_t* data;
  std::int64_t operator[](std::size_t i) const noexcept { return data[i]; }
};
struct Scalar {
  std::int64_t value;
  std::int64_t operator[](std::size_t) const noexcept { return value; }
};

// With g++, results are written in blocks of fixed length: its cheapest cost
// model (the one -O2 uses) only vectorises loops without a remainder, and the
// short scalar tail after the blocks is one. Clang vectorises the plain loop,
// tail and all, but would take each block for one lane of a vector and
// compute the blocks' values one at a time (as it does for WebAssembly).
#if defined(__clang__)
inline constexpr std::size_t kBlock = 1;
#else
inline constexpr std::size_t kBlock = 8;
#endif

template <class Op, class X, class Y>
void apply_loop(std::int64_t* __restrict out, X x, Y y, std::size_t n) noexcept {
  std::size_t i = 0;
  if constexpr (kBlock > 1) {
    for (; i + kBlock <= n; i += kBlock) {
      for (std::size_t k = 0; k < kBlock; ++k) out[i + k] = Op::f(x[i + k], y[i + k]);
    }
  }
  for (; i < n; ++i) out[i] = Op::f(x[i], y[i]);
}

// As apply_loop, over the values of one operand: `values[i]` is x when
// kFirst, else y, and takes the result.
template <class Op, bool kFirst, class Other>
void apply_over_loop(std::int64_t* __restrict values, Other other, std::size_t n) noexcept {
  const auto f = [](std::int64_t value, std::int64_t other_value) {
    return kFirst ? Op::f(value, other_value) : Op::f(other_value, value);
  };
  std::size_t i = 0;
  if constexpr (kBlock > 1) {
    for (; i + kBlock <= n; i += kBlock) {
      for (std::size_t k = 0; k < kBlock; ++k) values[i + k] = f(values[i + k], other[i + k]);
    }
  }
  for (; i < n; ++i) values[i] = f(values[i], other[i]);
}

// A mask of all ones when the condition is nonzero, else 0, then a bitwise
// blend: no compare of 64-bit lanes, so it vectorises like the operators.
inline std::int64_t choose(std::int64_t condition, std::int64_t then_value,
                           std::int64_t else_value) noexcept {
  const std::uint64_t mask = 0 - differ(condition, 0);
  return wrap((bits(then_value) & mask) | (bits(else_value) & ~mask));
}

template <class C, class T, class E>
void select_loop(std::int64_t* __restrict out, C c, T t, E e, std::size_t n) noexcept {
  std::size_t i = 0;
  if constexpr (kBlock > 1) {
    for (; i + kBlock <= n; i += kBlock) {
      for (std::size_t k = 0; k < kBlock; ++k) out[i + k] = choose(c[i + k], t[i + k], e[i + k]);
    }
  }
  for (; i < n; ++i) out[i] = choose(c[i], t[i], e[i]);
}

// Calls `visit` with the operand as an Array or a Scalar.
template <class Visit>
void with_shape(const Vector& v, Visit&& visit) {
  if (v.is_uniform()) {
    visit(Scalar{v.uniform_value()});
  } else {
    visit(Array{v.stored_values().data()});
  }
}

}  // namespace

std::int64_t apply_scalar(BinaryOp op, std::int64_t x, std::int64_t y) noexcept {
  return with_op(op, [x, y]<class Op>(Op) { return Op::f(x, y); });
}

Vector apply(BinaryOp op, const Vector& first, const Vector& second, ArrayPool* pool) {
  if (first.is_uniform() && second.is_uniform()) {
    return Vector::uniform(apply_scalar(op, first.uniform_value(), second.uniform_value()),
                           second.size());
  }
  // A Uniform operand takes the other one's length; two arrays the shorter.
  std::size_t length = first.is_uniform() ? second.size() : first.size();
  if (!first.is_uniform() && !second.is_uniform() && second.size() < length) {
    length = second.size();
  }
  const auto fill = [&](std::span<std::int64_t> out) {
    with_op(op, [&]<class Op>(Op) {
      std::int64_t* const data = out.data();
      if (first.is_uniform()) {
        apply_loop<Op>(data, Scalar{first.uniform_value()}, Array{second.stored_values().data()},
                       length);
      } else if (second.is_uniform()) {
        apply_loop<Op>(data, Array{first.stored_values().data()}, Scalar{second.uniform_value()},
                       length);
      } else {
        apply_loop<Op>(data, Array{first.stored_values().data()},
                       Array{second.stored_values().data()}, length);
      }
    });
  };
  return Vector::build(length, fill, pool);
}

Vector apply_over(BinaryOp op, Vector spent, bool spent_first, const Vector& other) {
  if (!other.is_uniform() && other.size() != spent.size()) {
    internal_error("operands of " + std::to_string(spent.size()) + " and " +
                   std::to_string(other.size()) + " values written over one");
  }
  const auto fill = [&](std::span<std::int64_t> values) {
    with_op(op, [&]<class Op>(Op) {
      with_shape(other, [&](auto shape) {
        if (spent_first) {
          apply_over_loop<Op, true>(values.data(), shape, values.size());
        } else {
          apply_over_loop<Op, false>(values.data(), shape, values.size());
        }
      });
    });
  };
  return Vector::overwrite(std::move(spent), fill);
}

Vector select(const Vector& condition, const Vector& then_values, const Vector& else_values,
              ArrayPool* pool) {
  const std::size_t length = std::min({condition.size(), then_values.size(), else_values.size()});
  const auto fill = [&](std::span<std::int64_t> out) {
    with_shape(condition, [&](auto c) {
      with_shape(then_values, [&](auto t) {
        with_shape(else_values, [&](auto e) { select_loop(out.data(), c, t, e, out.size()); });
      });
    });
  };
  return Vector::build(length, fill, pool);
}

}  // namespace trevalo
