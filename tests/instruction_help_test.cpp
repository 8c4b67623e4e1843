/*
 * Holds the help table to two other sources: the instruction specs, entry by entry in the same
 * order, and the language guide, where the texts of an entry have to stand as one table row.
 */
#include "trevalo/instruction_help.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "trevalo/instruction.hpp"

namespace trevalo {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(InstructionHelp, HelpForEveryInstructionName) {
  for (std::size_t i = 0; i < kInstructionSpecs.size(); ++i) {
    const InstructionHelp* help = instruction_help(kInstructionSpecs[i].name);
    ASSERT_NE(help, nullptr);
    // Addresses are compared, so entry i has to describe spec i and the lookup has to return the
    // table's own entry.
    EXPECT_EQ(help, &kInstructionHelp[i]);
    EXPECT_EQ(help->name, kInstructionSpecs[i].name);
    EXPECT_FALSE(help->summary.empty());
  }
  EXPECT_EQ(instruction_help("Sort"), nullptr);
  EXPECT_EQ(instruction_help("+ "), nullptr);
}

// Every row of the guide's instruction table has the help table's texts.
TEST(InstructionHelp, HelpMatchesTheGuide) {
  const std::string guide = read_file(std::filesystem::path(TREVALO_SOURCE_DIR) / "docs/jazyk.md");
  // read_file gives an empty string for a file it cannot open.
  ASSERT_FALSE(guide.empty());
  for (const InstructionHelp& help : kInstructionHelp) {
    std::string row = "| `" + std::string(help.syntax) + "` | " + std::string(help.operands) +
                      " | " + std::string(help.summary) + " |";
    if (help.name == "|") {
      // A bare | would split the Markdown cell. The first "`|" in the row is the opening backtick
      // with the operator, so + 1 lands on the operator.
      row.replace(row.find("`|") + 1, 1, "\\|");
    }
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace trevalo
