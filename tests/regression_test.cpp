// Regression tests for faults found by the fuzz targets (fuzz/) and by runs at
// the limits; each test is named after the fault it pins down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "table.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo {
namespace {

std::size_t line_feeds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Found by fuzz_run: an OSC introducer (ESC ]) in user text, with no BEL or
// ESC \ after it, made the stripping stream drop everything that followed,
// line feeds and the rest of the table or error report included.
TEST(StripRegression, UnterminatedOscKeepsLineFeedsAndLaterLines) {
  for (std::string_view introducer : {"\x1b]", "\x1bP", "\x1bX", "\x1b^", "\x1b_"}) {
    SCOPED_TRACE(introducer.substr(1));
    const std::string stripped = style::strip("a" + std::string(introducer) + "b\nc");
    EXPECT_EQ(line_feeds(stripped), 1U);
    EXPECT_TRUE(stripped.ends_with("\nc")) << stripped;
  }
}

TEST(StripRegression, TableWithOscInCommentKeepsAllLinesWithoutStyles) {
  Machine machine(2, {});
  machine.exec(Const{1});
  machine.exec(Const{2});
  const std::vector<std::string> texts{"# a\x1b]b\nconst 1", "const 2"};
  io::StringSink sink;
  {
    style::StyledStream stream(sink, false);
    ASSERT_TRUE(write_table(stream, machine, texts).has_value());
  }
  EXPECT_EQ(line_feeds(sink.data), line_feeds(render_table(machine, texts)) + 1) << sink.data;
  EXPECT_TRUE(sink.data.ends_with("│ 2 │ const 2 │ 2 │ 2 │\n╰───┴─────────┴───┴───╯\n"))
      << sink.data;
}

}  // namespace
}  // namespace trevalo
