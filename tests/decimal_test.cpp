#include "decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace trevalo::decimal {
namespace {

bool is_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}
bool is_blank(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Every byte value at every position of a block, among neighbours that are
// digits, blanks or other bytes: the masks of this target and the 8-byte
// ones of targets without SSE2 agree with the plain definitions.
TEST(Decimal, MasksOfEveryByteAtEveryPosition) {
  for (const char neighbour : {'5', ' ', '-', 'x', '\xFF'}) {
    for (unsigned position = 0; position < kBlock; ++position) {
      for (unsigned value = 0; value < 256; ++value) {
        char block[kBlock];
        std::memset(block, neighbour, sizeof block);
        block[position] = static_cast<char>(value);
        unsigned digits = 0;
        unsigned blanks = 0;
        SignedMasks masks{};
        for (unsigned i = 0; i < kBlock; ++i) {
          const auto byte = static_cast<unsigned char>(block[i]);
          digits |= static_cast<unsigned>(is_digit(byte)) << i;
          blanks |= static_cast<unsigned>(is_blank(byte)) << i;
          masks.minus |= static_cast<unsigned>(byte == '-') << i;
          masks.plus |= static_cast<unsigned>(byte == '+') << i;
          masks.spaces |= static_cast<unsigned>(byte == ' ') << i;
        }
        masks.digits = digits;
        SCOPED_TRACE(testing::Message() << "byte " << value << " at " << position);
        EXPECT_EQ(digit_mask(block), digits);
        EXPECT_EQ(detail::portable_digit_mask(block), digits);
        EXPECT_EQ(blank_mask(block), blanks);
        EXPECT_EQ(detail::portable_blank_mask(block), blanks);
        for (const SignedMasks& got : {signed_masks(block), detail::portable_signed_masks(block)}) {
          EXPECT_EQ(got.digits, masks.digits);
          EXPECT_EQ(got.minus, masks.minus);
          EXPECT_EQ(got.plus, masks.plus);
          EXPECT_EQ(got.spaces, masks.spaces);
        }
      }
    }
  }
}

// Digits of every count up to 16 after any bytes: only the digits count.
TEST(Decimal, ValueOfEveryCount) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 2000; ++round) {
    // A second block of zero bytes behind, for leading_digits's 16 bytes.
    char block[2 * kBlock] = {};
    for (std::size_t i = 0; i < kBlock; ++i) block[i] = static_cast<char>(random());
    for (unsigned count = 0; count <= kBlock; ++count) {
      std::uint64_t expected = 0;
      for (unsigned i = kBlock - count; i < kBlock; ++i) {
        block[i] = static_cast<char>('0' + random() % 10);
      }
      for (unsigned i = kBlock - count; i < kBlock; ++i) {
        expected = expected * 10 + static_cast<std::uint64_t>(block[i] - '0');
      }
      SCOPED_TRACE(testing::Message() << "digits: " << std::string(block + kBlock - count, count));
      EXPECT_EQ(value_before(block + kBlock, count), expected);
      EXPECT_EQ(detail::portable_value_before(block + kBlock, count), expected);
      EXPECT_EQ(leading_digits(block + kBlock - count) >= count, true);
    }
  }
  const char nines[] = "9999999999999999";
  EXPECT_EQ(value_before(nines + kBlock, kBlock), 9'999'999'999'999'999u);
  EXPECT_EQ(detail::portable_value_before(nines + kBlock, kBlock), 9'999'999'999'999'999u);
}

}  // namespace
}  // namespace trevalo::decimal
