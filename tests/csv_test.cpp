#include "csv.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "report_data.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/vector.hpp"

namespace trevalo {
namespace {

using testing::kMax;
using testing::kMin;
using testing::Report;
using testing::values;

TEST(Csv, Records) {
  // Each Report lists the core count, the input rows, the result rows and the instruction texts;
  // results and texts pair up by position. With no cores the header ends after "instruction" and
  // records have no value fields, yet the rows still appear.
  const struct {
    const char* name;
    Report report;
    std::string expected;
  } cases[] = {
      {"example",
       {3,
        {values({5, -3, 12}), values({0, 7, 1})},
        {values({5, 4, 13}), values({10, 8, 26}), values({-1, 100, 2})},
        {"alpha", "beta gamma", "delta"}},
       R"(number,instruction,0,1,2
,input 1,5,-3,12
,input 2,0,7,1
1,alpha,5,4,13
2,beta gamma,10,8,26
3,delta,-1,100,2
)"},
      {"no inputs", {2, {}, {Vector::uniform(5, 2)}, {"x: const +5"}}, R"(number,instruction,0,1
1,x: const +5,5,5
)"},
      {"no cores",
       {0, {values({})}, {values({}), values({})}, {"id", "copy 1"}},
       R"(number,instruction
,input 1
1,id
2,copy 1
)"},
      // Comment lines: the field is quoted with its line feed inside.
      {"comments",
       {2,
        {},
        {Vector::uniform(5, 2), Vector::uniform(5, 2)},
        {"# five\nx: const +5", "# second\ny: copy x"}},
       R"(number,instruction,0,1
1,"# five
x: const +5",5,5
2,"# second
y: copy x",5,5
)"},
      // Quotation marks are doubled; a comma or a carriage return quotes;
      // other controls pass unquoted and unchanged.
      {"quoting",
       {1,
        {},
        {values({1}), values({2}), values({3}), values({4})},
        {"# say \"hi\"\nconst 1", "# a, b\nconst 2", "const 3\r", "const\x01\t4\x1b[1m"}},
       "number,instruction,0\n"
       "1,\"# say \"\"hi\"\"\nconst 1\",1\n"
       "2,\"# a, b\nconst 2\",2\n"
       "3,\"const 3\r\",3\n"
       "4,const\x01\t4\x1b[1m,4\n"},
      {"64-bit extremes",
       {2, {values({kMin, kMax})}, {Vector::uniform(kMin, 2), values({-1, 0})}, {"a", "b"}},
       R"(number,instruction,0,1
,input 1,-9223372036854775808,9223372036854775807
1,a,-9223372036854775808,-9223372036854775808
2,b,-1,0
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    io::StringSink sink;
    ASSERT_TRUE(write_csv(sink, c.report.data()).has_value());
    EXPECT_EQ(sink.data, c.expected);
  }
}

// A terminal gets stand-ins for the texts' control characters, and quoting is
// decided on what is written; a file or a pipe gets the texts' own bytes.
TEST(Csv, StandInsOnlyWhenAsked) {
  const Report report{1, {}, {values({1})}, {"# a\x1b[2J\tb\r\nconst 1"}};
  // The carriage return and the other controls turn into visible symbols, but the line feed stays
  // a line feed, so the field needs its quotes in both modes.
  const struct {
    CsvTexts texts;
    std::string expected;
  } cases[] = {
      {CsvTexts::Exact, "number,instruction,0\n1,\"# a\x1b[2J\tb\r\nconst 1\",1\n"},
      {CsvTexts::StandIns, "number,instruction,0\n1,\"# a\u241b[2J\u2409b\u240d\nconst 1\",1\n"},
  };
  for (const auto& c : cases) {
    io::StringSink sink;
    ASSERT_TRUE(write_csv(sink, report.data(), c.texts).has_value());
    EXPECT_EQ(sink.data, c.expected);
  }
  // Here the carriage return is the sole reason to quote. Once it has been replaced by U+240D
  // nothing in the field needs quoting, so the quotes must be gone.
  const Report carriage_return{1, {}, {values({1})}, {"a\rb"}};
  io::StringSink sink;
  ASSERT_TRUE(write_csv(sink, carriage_return.data(), CsvTexts::StandIns).has_value());
  EXPECT_EQ(sink.data, "number,instruction,0\n1,a\u240db,1\n");
}

TEST(Csv, ReadsTheMachine) {
  Machine machine(2, {{3, -4}});
  // Inputs are numbered from 0 in the instruction but from 1 in the report, so Input{0} belongs to
  // the text "input 1".
  machine.exec(Input{0});
  machine.exec(Id{});
  // Passed beside the machine, one text for each executed instruction and in the same order.
  const std::vector<std::string> texts = {"input 1", "id"};
  io::StringSink sink;
  ASSERT_TRUE(write_csv(sink, machine, texts).has_value());
  EXPECT_EQ(sink.data, R"(number,instruction,0,1
,input 1,3,-4
1,input 1,3,-4
2,id,0,1
)");
}

// A sink that takes `capacity` bytes and then fails like a closed pipe.
class BrokenSink final : public io::Sink {
 public:
  explicit BrokenSink(std::size_t capacity) : capacity_(capacity) {}
  std::expected<void, std::error_code> write_all(std::string_view bytes) override {
    ++calls;
    // A block is taken whole or refused whole, so size holds just the bytes of successful calls,
    // while calls also includes the refused one.
    if (bytes.size() > capacity_) {
      return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    }
    capacity_ -= bytes.size();
    size += bytes.size();
    return {};
  }
  std::size_t size = 0;
  std::size_t calls = 0;

 private:
  std::size_t capacity_;
};

TEST(Csv, StopsAtTheWriteError) {
  // 100 rows of 1000 values come to well over 200,000 bytes, far more than either capacity, so the
  // failure is bound to happen midway.
  Report report{1000, {}, {}, {}};
  for (std::int64_t k = 0; k < 100; ++k) {
    report.results.push_back(Vector::uniform(k, 1000));
    report.texts.push_back("const " + std::to_string(k));
  }
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{10000}}) {
    SCOPED_TRACE(capacity);
    BrokenSink sink(capacity);
    const auto result = write_csv(sink, report.data());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::make_error_code(std::errc::broken_pipe));
    // Whole buffers went out before the failure; nothing was tried after it.
    EXPECT_EQ(sink.size, capacity / 8192 * 8192);
    // With capacity 10000 the first 8192 bytes fit and 1808 remain, so the second call fails: size
    // 8192, calls 2. With capacity 0 the first call fails: size 0, calls 1.
    EXPECT_EQ(sink.calls, capacity / 8192 + 1);
  }
}

}  // namespace
}  // namespace trevalo
