// The command line as data: each tool fills a table of its options, and the
// table drives both the reading of the arguments and the usage text. Every
// rejection of a command line is worded here, once for all the tools.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "trevalo/message.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo::options {

// One option of a tool.
struct Option {
  char letter;                   // the short form "-x"; '\0' when there is none
  std::string_view name;         // the long form, without its two dashes
  std::string_view value;        // the value's name in the usage text; empty: takes no value
  std::string_view description;  // the usage text's lines of it, "\n" between them
  int id;                        // which option it is, in the tool's own terms
};

// A row of the usage text that is no option: a positional argument, a command.
struct Entry {
  std::string_view entry;
  std::string_view description;  // lines, "\n" between them
};

// Why a command line was rejected.
struct Error {
  enum class Kind : std::uint8_t {
    ArgumentMissing,     // subject: what is missing, in the tool's own words
    ValueMissing,        // option
    UnrecognisedOption,  // option
    SurplusArgument,     // value
    ValueNotAllowed,     // option
    InvalidValue,        // value; `allowed`, when not empty, names the valid ones
    ValueNotUtf8,        // value
    UnknownCommand,      // value
  };

  Kind kind;
  // The option as written ("--cores", "-n"), the argument's text (lossy
  // UTF-8), or for ArgumentMissing the tool's own text.
  std::string subject;
  std::string allowed{};

  // The Czech text written after "Chyba: "; the subject is the user's text.
  [[nodiscard]] Message message_parts() const;
  [[nodiscard]] std::string message() const { return message_parts().text(); }
  friend bool operator==(const Error&, const Error&) = default;
};

// One item of a command line read against a table.
struct Item {
  // The option, or null for a value (a positional argument).
  const Option* option = nullptr;
  // The option as written, as messages show it ("-x" or "--name", lossy
  // UTF-8, no "=value"); empty for a value.
  std::string written;
  // The option's value (when it takes one), or the positional argument (raw).
  std::string_view value;
};

// Reads arguments (those after the tool's name) against a table of options.
// "--" ends the options; a long option may carry "=value"; "-abc" is a cluster
// of short options, and the value of one that takes a value is the rest of
// its cluster (one leading "=" dropped) or else the whole next argument,
// whatever it looks like; "-" alone is a value. Matching is exact.
class Reader {
 public:
  Reader(std::span<const std::string_view> arguments, std::span<const Option> table) noexcept
      : arguments_(arguments), table_(table) {}

  // The next item, nullopt once the arguments are used up; or why the
  // command line is wrong there: UnrecognisedOption, ValueMissing, or
  // ValueNotAllowed for an option that takes no value written with one.
  [[nodiscard]] std::expected<std::optional<Item>, Error> next();

 private:
  [[nodiscard]] std::expected<std::optional<Item>, Error> option_item(std::string written);
  [[nodiscard]] std::optional<std::string_view> value();

  std::span<const std::string_view> arguments_;
  std::span<const Option> table_;
  std::size_t next_argument_ = 0;
  bool options_ended_ = false;
  std::string_view cluster_;  // the short cluster being read, "-" included
  std::size_t cluster_position_ = 0;
  std::optional<std::string_view> attached_;  // a long option's unclaimed "=value"
  std::string last_option_;
};

// A count given as an option's value: an optional "+" and decimal digits, up
// to 18446744073709551615 (the library's rule for unsigned numbers).
// ValueNotUtf8 for a value that is no text, InvalidValue otherwise.
[[nodiscard]] std::expected<std::uint64_t, Error> parse_count(std::string_view value);

// What the usage text says besides the options.
struct Usage {
  std::string_view synopsis;  // after "Použití:" and the tool's name
  std::string_view about;     // paragraphs below the synopsis; may be empty
  std::string_view entries_heading;
  std::span<const Entry> entries;
  std::span<const Option> options;
  std::string_view notes;  // paragraphs at the end; may be empty
};

// The usage text: "Použití:", the tool's name (raw bytes, lossy UTF-8) and
// the synopsis; the about text; a section of the entries and one of the
// options ("-x, --name <VALUE>"), each row the entry in bold padded to the
// section's widest, two spaces and the description, its later lines below
// its first. Headings bold and underlined.
[[nodiscard]] std::expected<void, std::error_code> write_usage(style::StyledStream& stream,
                                                               std::string_view program_name,
                                                               const Usage& usage);

}  // namespace trevalo::options

namespace trevalo {

// "Chyba:" in bold red, a space, `message` and a line feed.
[[nodiscard]] std::expected<void, std::error_code> print_error(style::StyledStream& stream,
                                                               const Message& message);
// The same for a message that holds no text of the user's.
[[nodiscard]] std::expected<void, std::error_code> print_error(style::StyledStream& stream,
                                                               std::string_view message);

// Each piece of `message` in turn, the user's text as such; stops at the
// first failure.
[[nodiscard]] std::expected<void, std::error_code> write_message(style::StyledStream& stream,
                                                                 const Message& message);

}  // namespace trevalo
