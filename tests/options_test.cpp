#include "trevalo/platform/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo::options {
namespace {

// A tool with a long-only option, a value with a name of several bytes and a
// description of two lines.
constexpr Option kTable[] = {
    {'f', "format", "FORMÁT", "Podoba zprávy:\ntext nebo json", 1},
    {'\0', "seed", "ČÍSLO", "Seed", 2},
    {'q', "quiet", {}, "Tiše", 3},
};

// Every item as "id=value" or "value", or the error's text.
std::vector<std::string> read(std::vector<std::string_view> arguments) {
  Reader reader(arguments, kTable);
  std::vector<std::string> items;
  for (;;) {
    auto next = reader.next();
    if (!next) {
      items.push_back("! " + next.error().message());
      return items;
    }
    if (!*next) return items;
    const Item& item = **next;
    items.push_back(item.option == nullptr
                        ? std::string(item.value)
                        : std::to_string(item.option->id) + "=" + std::string(item.value));
  }
}

TEST(Reader, ReadsTheTablesOptions) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(read({"-fjson", "p", "--seed=4", "-q"}), (Items{"1=json", "p", "2=4", "3="}));
  EXPECT_EQ(read({"-qf", "-", "--", "-q"}), (Items{"3=", "1=-", "-q"}));
  EXPECT_EQ(read({"--seed", "--quiet"}), (Items{"2=--quiet"}));
  // A long-only option has no short form, not even "-" followed by a NUL.
  EXPECT_EQ(read({std::string_view("-\0", 2)}),
            (Items{std::string("! neznámý přepínač -") + '\0'}));
  EXPECT_EQ(read({"p", "--seed"}), (Items{"p", "! přepínač --seed vyžaduje hodnotu"}));
  EXPECT_EQ(read({"--quiet=1"}), (Items{"3=", "! přepínač --quiet nemůže mít hodnotu"}));
}

TEST(Error, WordsEveryKind) {
  using Kind = Error::Kind;
  const struct {
    Error error;
    std::string_view text;
  } cases[] = {
      {{Kind::ArgumentMissing, "nebyl uveden příkaz"}, "nebyl uveden příkaz"},
      {{Kind::ValueMissing, "-f"}, "přepínač -f vyžaduje hodnotu"},
      {{Kind::UnrecognisedOption, "--x"}, "neznámý přepínač --x"},
      {{Kind::SurplusArgument, "a"}, "argument „a“ přebývá"},
      {{Kind::ValueNotAllowed, "-q"}, "přepínač -q nemůže mít hodnotu"},
      {{Kind::InvalidValue, "x"}, "hodnota „x“ není platná"},
      {{Kind::InvalidValue, "x", "a, b"}, "hodnota „x“ není platná (platné jsou: a, b)"},
      {{Kind::ValueNotUtf8, "\uFFFD"}, "hodnota „\uFFFD“ není v kódování UTF-8"},
      {{Kind::UnknownCommand, "y"}, "neznámý příkaz „y“"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.message(), c.text);
    // The user's text is a piece of its own, for the stand-ins.
    const Message message = c.error.message_parts();
    const auto pieces = message.pieces();
    const bool quoted = c.error.kind != Kind::ArgumentMissing;
    EXPECT_EQ(std::ranges::count_if(pieces, [](const MessagePiece& p) { return p.user; }),
              quoted ? 1 : 0);
  }
}

TEST(ParseCount, IsTheLibrarysNumberRule) {
  EXPECT_EQ(parse_count("+007"), 7U);
  EXPECT_EQ(parse_count("18446744073709551615"), 18446744073709551615ULL);
  for (const std::string_view wrong : {"", "+", "-1", " 1", "1 ", "18446744073709551616", "0x1"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(parse_count(wrong).error(), (Error{Error::Kind::InvalidValue, std::string(wrong)}));
  }
  EXPECT_EQ(parse_count("1\xff").error(), (Error{Error::Kind::ValueNotUtf8, "1\uFFFD"}));
}

TEST(WriteUsage, AboutEntriesOptionsAndNotesInColumns) {
  constexpr Entry kEntries[] = {{"go A", "Jde\nrychle"}, {"stop", "Stojí"}};
  const Usage usage{.synopsis = "PŘÍKAZ",
                    .about = "O nástroji.\n",
                    .entries_heading = "Příkazy:",
                    .entries = kEntries,
                    .options = kTable,
                    .notes = "Konec.\n"};
  io::StringSink sink;
  {
    style::StyledStream stream(sink, false);
    ASSERT_TRUE(write_usage(stream, "t\xff", usage));
    ASSERT_TRUE(stream.flush());
  }
  EXPECT_EQ(sink.data, R"(Použití: t� PŘÍKAZ

O nástroji.

Příkazy:
  go A  Jde
        rychle
  stop  Stojí

Přepínače:
  -f, --format <FORMÁT>  Podoba zprávy:
                         text nebo json
      --seed <ČÍSLO>     Seed
  -q, --quiet            Tiše

Konec.
)");
}

}  // namespace
}  // namespace trevalo::options
