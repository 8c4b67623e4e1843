// ASCII decimal numbers and ASCII blanks, read a block of 16 bytes at a time
// (SSE2 or WebAssembly SIMD where the target has it, 8-byte words elsewhere). The readers of input
// text and of the program's number words take their common case from here and
// leave everything else to their exact paths.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace trevalo::decimal {

// Bytes the functions below read from their starting point.
inline constexpr std::size_t kBlock = 16;

// The 16 bytes of a block as digit_mask sees them, and masks of their '-',
// their '+' and their spaces (bit i for byte i).
struct SignedMasks {
  unsigned digits;
  unsigned minus;
  unsigned plus;
  unsigned spaces;
};

namespace detail {

inline std::uint64_t load8(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101;

// The value of eight digit bytes (0 to 9 each), the first in the lowest byte
// being the most significant.
inline std::uint64_t eight_digits(std::uint64_t bytes) noexcept {
  bytes = bytes * 10 + (bytes >> 8);  // pairs: 10 * first + second
  return (((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

// Bit i set when byte i of `word` is an ASCII digit.
inline unsigned digit_mask8(std::uint64_t word) noexcept {
  const std::uint64_t low7 = word & (0x7F * kOnes);
  const std::uint64_t above_nine = low7 + 0x46 * kOnes;  // high bit: low7 >= ':'
  const std::uint64_t from_zero = low7 + 0x50 * kOnes;   // high bit: low7 >= '0'
  // The high bit of each byte that is a digit, gathered into the top byte.
  const std::uint64_t digit = (~word & ~above_nine & from_zero) & (0x80 * kOnes);
  return static_cast<unsigned>(((digit >> 7) * 0x0102040810204080) >> 56);
}

// The masks below, 8 bytes at a time: what targets without SSE2 use.
inline unsigned portable_digit_mask(const char* p) noexcept {
  return digit_mask8(load8(p)) | digit_mask8(load8(p + 8)) << 8;
}
inline unsigned portable_blank_mask(const char* p) noexcept {
  unsigned mask = 0;
  for (unsigned i = 0; i < 16; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    mask |= static_cast<unsigned>(byte == ' ' || (byte >= '\t' && byte <= '\r')) << i;
  }
  return mask;
}

// signed_masks a byte at a time: what targets without SSE2 use.
inline SignedMasks portable_signed_masks(const char* p) noexcept {
  SignedMasks masks{.digits = portable_digit_mask(p), .minus = 0, .plus = 0, .spaces = 0};
  for (unsigned i = 0; i < kBlock; ++i) {
    masks.minus |= static_cast<unsigned>(p[i] == '-') << i;
    masks.plus |= static_cast<unsigned>(p[i] == '+') << i;
    masks.spaces |= static_cast<unsigned>(p[i] == ' ') << i;
  }
  return masks;
}

// Byte i of `kKeep + count` is 0xFF when i >= 16 - count, else 0: it keeps
// the last `count` bytes of a block.
alignas(32) inline constexpr unsigned char kKeep[2 * kBlock] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// value_before, 8 bytes at a time: what targets without SSE2 use.
inline std::uint64_t portable_value_before(const char* end, unsigned count) noexcept {
  const char* const keep = reinterpret_cast<const char*>(kKeep) + count;
  const std::uint64_t keep_low = load8(keep);
  const std::uint64_t keep_high = load8(keep + 8);
  const std::uint64_t low = (load8(end - 16) & keep_low) - (0x30 * kOnes & keep_low);
  const std::uint64_t high = (load8(end - 8) & keep_high) - (0x30 * kOnes & keep_high);
  return eight_digits(low) * 100'000'000 + eight_digits(high);
}

}  // namespace detail

// A mask of the 16 bytes at `p` with bit i set when byte i is an ASCII digit
// '0'-'9'.
inline unsigned digit_mask(const char* p) noexcept {
#if defined(__SSE2__)
  // Shifted by 0x50, '0'..'9' become the ten smallest signed bytes.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(0x50));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 10))));
#elif defined(__wasm_simd128__)
  // '0'..'9' less '0' are the ten smallest unsigned bytes.
  const v128_t bytes = wasm_v128_load(p);
  return wasm_i8x16_bitmask(
      wasm_u8x16_lt(wasm_i8x16_sub(bytes, wasm_i8x16_splat('0')), wasm_i8x16_splat(10)));
#else
  return detail::portable_digit_mask(p);
#endif
}

// The masks of the 16 bytes at `p`, all from the one load.
inline SignedMasks signed_masks(const char* p) noexcept {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(0x50));
  return {
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 10)))),
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')))),
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')))),
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))))};
#elif defined(__wasm_simd128__)
  // A signed comparison, one instruction where the engine has SSE2 (an
  // unsigned one is three).
  const v128_t bytes = wasm_v128_load(p);
  return {wasm_i8x16_bitmask(wasm_i8x16_lt(wasm_i8x16_add(bytes, wasm_i8x16_splat(0x50)),
                                           wasm_i8x16_splat(-128 + 10))),
          wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, wasm_i8x16_splat('-'))),
          wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, wasm_i8x16_splat('+'))),
          wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, wasm_i8x16_splat(' ')))};
#else
  return detail::portable_signed_masks(p);
#endif
}

// The number of ASCII digits that start the 16 bytes at `p` (0 to 16).
inline unsigned leading_digits(const char* p) noexcept {
  return static_cast<unsigned>(std::countr_one(digit_mask(p)));
}

// The value of the `count` digits (0 to 16) that end at `end`: the 16 bytes
// before `end` must be readable, whatever precedes the digits is ignored.
inline std::uint64_t value_before(const char* end, unsigned count) noexcept {
  // Bytes in front of the digits count as leading zeros: masked off, as are
  // the '0's subtracted from them, so no byte borrows from its neighbour.
#if defined(__SSE2__)
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(detail::kKeep + count));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - kBlock));
  const __m128i digits =
      _mm_sub_epi8(_mm_and_si128(bytes, keep), _mm_and_si128(_mm_set1_epi8('0'), keep));
  // Digits to pairs, pairs to fours, fours to eights; each step multiplies
  // the more significant half and adds the other in 32-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  const __m128i ten = _mm_set1_epi32(10 | 1 << 16);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), ten),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), ten));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 | 1 << 16));
  const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  return std::uint64_t{first} * 100'000'000 + second;
#elif defined(__wasm_simd128__)
  const v128_t keep = wasm_v128_load(detail::kKeep + count);
  const v128_t bytes = wasm_v128_load(end - kBlock);
  const v128_t digits =
      wasm_i8x16_sub(wasm_v128_and(bytes, keep), wasm_v128_and(wasm_i8x16_splat('0'), keep));
  // As above: pairs, fours, eights by dot products of 16-bit lanes.
  const v128_t ten = wasm_i32x4_splat(10 | 1 << 16);
  const v128_t pairs =
      wasm_i16x8_narrow_i32x4(wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(digits), ten),
                              wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(digits), ten));
  const v128_t fours = wasm_i32x4_dot_i16x8(pairs, wasm_i32x4_splat(100 | 1 << 16));
  const v128_t eights = wasm_i32x4_dot_i16x8(wasm_i16x8_narrow_i32x4(fours, fours),
                                             wasm_i32x4_splat(10000 | 1 << 16));
  const auto first = static_cast<std::uint32_t>(wasm_i32x4_extract_lane(eights, 0));
  const auto second = static_cast<std::uint32_t>(wasm_i32x4_extract_lane(eights, 1));
  return std::uint64_t{first} * 100'000'000 + second;
#else
  return detail::portable_value_before(end, count);
#endif
}

// A mask of the 16 bytes at `p` with bit i set when byte i is ASCII white
// space: tab, line feed, vertical tab, form feed, carriage return or space.
inline unsigned blank_mask(const char* p) noexcept {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  const __m128i control = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(space, control)));
#elif defined(__wasm_simd128__)
  // Tab to carriage return less tab are the five smallest unsigned bytes.
  const v128_t bytes = wasm_v128_load(p);
  const v128_t space = wasm_i8x16_eq(bytes, wasm_i8x16_splat(' '));
  const v128_t control =
      wasm_u8x16_lt(wasm_i8x16_sub(bytes, wasm_i8x16_splat('\t')), wasm_i8x16_splat(5));
  return wasm_i8x16_bitmask(wasm_v128_or(space, control));
#else
  return detail::portable_blank_mask(p);
#endif
}

}  // namespace trevalo::decimal
