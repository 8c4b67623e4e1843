#include "trevalo/driver/args.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

#include "trevalo/platform/exit_status.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo {
namespace {

using args::Error;
using WriteResult = std::expected<void, std::error_code>;

// One item of the command line.
struct Item {
  enum class Kind : std::uint8_t { Option, Value };
  Kind kind;
  // Option: as shown in messages, "-x" or "--name" (lossy UTF-8, no "=value").
  std::string option;
  // Value: the raw argument.
  std::string_view value;
};

// Splits the arguments into options and values. "--" ends the options; a
// long option may carry "=value"; "-abc" is a cluster of short options; "-"
// alone is a value. The caller asks for the value of an option with value()
// right after that option, and only then.
class Tokenizer {
 public:
  explicit Tokenizer(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  // The next item; nullopt when the arguments are used up; ValueNotAllowed
  // when the previous option carried a value nobody asked for.
  [[nodiscard]] std::expected<std::optional<Item>, Error> next() {
    if (attached_) {
      attached_.reset();
      return std::unexpected(Error{Error::Kind::ValueNotAllowed, last_option_});
    }
    for (;;) {
      if (cluster_position_ < cluster_.size()) {
        return next_short();
      }
      cluster_ = {};
      cluster_position_ = 0;
      if (next_argument_ == arguments_.size()) {
        return std::nullopt;
      }
      const std::string_view argument = arguments_[next_argument_++];
      if (options_ended_) {
        return value_item(argument);
      }
      if (argument == "--") {
        options_ended_ = true;
        continue;
      }
      if (argument.starts_with("--")) {
        std::string_view name = argument.substr(2);
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
          attached_ = name.substr(equals + 1);
          name = name.substr(0, equals);
        }
        last_option_ = "--" + text::to_lossy_utf8(name);
        return Item{.kind = Item::Kind::Option, .option = last_option_, .value = {}};
      }
      if (argument.size() > 1 && argument.front() == '-') {
        cluster_ = argument;
        cluster_position_ = 1;
        continue;
      }
      return value_item(argument);
    }
  }

  // The value of the option just yielded: its attached value, else the rest
  // of its cluster (one leading "=" dropped), else the whole next argument,
  // whatever it looks like. nullopt when no argument is left.
  [[nodiscard]] std::optional<std::string_view> value() {
    if (attached_) {
      return std::exchange(attached_, std::nullopt);
    }
    if (cluster_position_ < cluster_.size()) {
      std::string_view rest = cluster_.substr(cluster_position_);
      if (rest.front() == '=') {
        rest.remove_prefix(1);
      }
      cluster_ = {};
      cluster_position_ = 0;
      return rest;
    }
    if (next_argument_ < arguments_.size()) {
      return arguments_[next_argument_++];
    }
    return std::nullopt;
  }

 private:
  static Item value_item(std::string_view argument) {
    return Item{.kind = Item::Kind::Value, .option = {}, .value = argument};
  }

  std::expected<std::optional<Item>, Error> next_short() {
    const std::string_view rest = cluster_.substr(cluster_position_);
    // "-t=1": the "=" belongs to the letter before it. Right after the dash
    // ("-=") it is an option character of its own.
    if (rest.front() == '=' && cluster_position_ > 1) {
      cluster_ = {};
      cluster_position_ = 0;
      return std::unexpected(Error{Error::Kind::ValueNotAllowed, last_option_});
    }
    const text::FirstChar first = text::first_char(rest);
    cluster_position_ += first.length;
    // assign(count, char) rather than = "-": g++ 12 warns falsely (-Wrestrict) on the latter at -O3.
    last_option_.assign(1, '-');
    last_option_ += first.valid ? rest.substr(0, first.length) : text::kReplacementChar;
    return Item{.kind = Item::Kind::Option, .option = last_option_, .value = {}};
  }

  std::span<const std::string_view> arguments_;
  std::size_t next_argument_ = 0;
  bool options_ended_ = false;
  std::string_view cluster_;  // the short cluster being read, "-" included
  std::size_t cluster_position_ = 0;
  std::optional<std::string_view> attached_;  // a long option's unclaimed "=value"
  std::string last_option_;
};

// What an option does to the record of the command line.
enum class Effect : std::uint8_t { Cores, Table, Csv, Resolve, Comments, Help };

// One option: its letter, its long name, the name of its value in the usage
// text (empty: the option takes no value), its line there and its effect.
struct Option {
  char letter;
  std::string_view name;
  std::string_view value;
  std::string_view description;
  Effect effect;
};

// Every option, in the order of the usage text.
constexpr Option kOptions[] = {
    {'n', "cores", "JÁDRA", "Počet jader (potřeba pouze pokud je vstup prázdný)", Effect::Cores},
    {'t', "table", {}, "Vypíše tabulku s výsledky všech instrukcí", Effect::Table},
    {'c', "csv", {}, "Vypíše výsledky všech instrukcí ve formátu CSV", Effect::Csv},
    {'r', "resolve", {}, "Ve výstupu nahradí jména instrukcí jejich čísly", Effect::Resolve},
    {'i', "comments", {}, "Ve výstupu k instrukcím přidá i komentáře", Effect::Comments},
    {'h', "help", {}, "Vypíše tuto nápovědu", Effect::Help},
};

// The positional arguments, in order, as the usage text shows them.
struct Positional {
  std::string_view entry;
  std::string_view description;
};
constexpr Positional kPositionals[] = {
    {"<PROGRAM>", "Cesta k souboru se zdrojovým kódem programu ke spuštení"},
    {"[VSTUP]", "Cesta k souboru se vstupem"},
};

// The option an item names ("-x" or "--name", matched exactly), or null.
const Option* find_option(std::string_view written) {
  for (const Option& option : kOptions) {
    const bool match = written.starts_with("--")
                           ? written.substr(2) == option.name
                           : written.size() == 2 && written[1] == option.letter;
    if (match) return &option;
  }
  return nullptr;
}

// The core count: an optional "+" and decimal digits, up to 2^64 - 1.
std::expected<std::uint64_t, Error> parse_cores(std::string_view value) {
  if (!text::is_valid_utf8(value)) {
    return std::unexpected(Error{Error::Kind::ValueNotUtf8, text::to_lossy_utf8(value)});
  }
  std::string_view digits = value;
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
  }
  const auto invalid = [&] {
    return std::unexpected(Error{Error::Kind::InvalidValue, std::string(value)});
  };
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return invalid();
  }
  std::uint64_t cores = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cores);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return invalid();
  }
  return cores;
}

// Style sequences of the usage text and of "Chyba:".
constexpr std::string_view kBoldUnderlineOpen = "\x1b[4m\x1b[1m";
constexpr std::string_view kBoldUnderlineClose = "\x1b[0m\x1b[0m";
constexpr std::string_view kBoldRedOpen = "\x1b[1m\x1b[31m";
constexpr std::string_view kBoldRedClose = "\x1b[39m\x1b[0m";

// Writes piece after piece and stops at the first failure.
class Writer {
 public:
  explicit Writer(style::StyledStream& stream) : stream_(stream) {}

  Writer& plain(std::string_view text) {
    if (result_) {
      result_ = stream_.write(text);
    }
    return *this;
  }
  Writer& styled(std::string_view open, std::string_view text, std::string_view close) {
    if (result_) {
      result_ = stream_.write_styled(open, text, close);
    }
    return *this;
  }
  Writer& styled_user(std::string_view open, std::string_view text, std::string_view close) {
    if (result_) {
      result_ = stream_.write_styled_user(open, text, close);
    }
    return *this;
  }
  Writer& message(const Message& message) {
    if (result_) {
      result_ = write_message(stream_, message);
    }
    return *this;
  }
  [[nodiscard]] WriteResult result() const { return result_; }

 private:
  style::StyledStream& stream_;
  WriteResult result_;
};

// Characters (not bytes) of UTF-8 `text`.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Two spaces, the bold entry padded to `width` characters, two spaces, the description.
void usage_row(Writer& out, std::string_view entry, std::size_t width,
               std::string_view description) {
  std::string padded(entry);
  padded.append(width - std::min(width, char_count(entry)), ' ');
  out.plain("  ")
      .styled(style::kBold, padded, style::kReset)
      .plain("  ")
      .plain(description)
      .plain("\n");
}

// The help request: the usage text on `out`. Status 0, or 2 when a write
// fails.
int answer_help(const OutputStream& out, std::string_view program_name) {
  try {
    style::StyledStream stream(out);
    if (!print_usage(stream, program_name) || !stream.flush()) {
      return exit_status::kRunFailed;
    }
    return exit_status::kSuccess;
  } catch (...) {
    return exit_status::kRunFailed;
  }
}

// The rejected command line: the error and the usage text on `err`, write
// failures ignored.
void report_error(const Error& error, const OutputStream& err, std::string_view program_name) {
  try {
    style::StyledStream stream(err);
    static_cast<void>(print_error(stream, error.message_parts()));
    static_cast<void>(print_usage(stream, program_name));
    static_cast<void>(stream.flush());
  } catch (...) {
  }
}

}  // namespace

namespace args {

Message Error::message_parts() const {
  Message out;
  switch (kind) {
    case Kind::ProgramMissing:
      return out.own("nebyla uvedena cesta k programu");
    case Kind::ValueMissing:
      return out.own("přepínač ").user(subject).own(" vyžaduje hodnotu");
    case Kind::UnrecognisedOption:
      return out.own("neznámý přepínač ").user(subject);
    case Kind::SurplusArgument:
      return out.own("argument „").user(subject).own("“ přebývá");
    case Kind::ValueNotAllowed:
      return out.own("přepínač ").user(subject).own(" nemůže mít hodnotu");
    case Kind::InvalidValue:
      return out.own("hodnota „").user(subject).own("“ není platná");
    case Kind::ValueNotUtf8:
      return out.own("hodnota „").user(subject).own("“ není v kódování UTF-8");
  }
  return out;
}

}  // namespace args

std::variant<Args, args::HelpRequest, args::Error> parse_args(
    std::span<const std::string_view> arguments) {
  Tokenizer tokens(arguments);
  Args args;
  bool have_program = false;
  for (;;) {
    auto next = tokens.next();
    if (!next) {
      return std::move(next.error());
    }
    if (!*next) {
      break;
    }
    const Item& item = **next;
    if (item.kind == Item::Kind::Value) {
      if (!have_program) {
        args.program = std::string(item.value);
        have_program = true;
      } else if (!args.input) {
        args.input = std::string(item.value);
      } else {
        return Error{Error::Kind::SurplusArgument, text::to_lossy_utf8(item.value)};
      }
      continue;
    }
    const Option* option = find_option(item.option);
    if (option == nullptr) {
      return Error{Error::Kind::UnrecognisedOption, item.option};
    }
    std::optional<std::string_view> value;
    if (!option->value.empty()) {
      value = tokens.value();
      if (!value) {
        return Error{Error::Kind::ValueMissing, item.option};
      }
    }
    switch (option->effect) {
      case Effect::Cores: {
        auto cores = parse_cores(*value);
        if (!cores) {
          return std::move(cores.error());
        }
        args.cores = *cores;
        break;
      }
      case Effect::Table:
        args.output = std::max(args.output, OutputMode::Table);
        break;
      case Effect::Csv:
        args.output = std::max(args.output, OutputMode::Csv);
        break;
      case Effect::Resolve:
        args.resolve = true;
        break;
      case Effect::Comments:
        args.comments = true;
        break;
      case Effect::Help:
        // Nothing behind the help request is looked at.
        return args::HelpRequest{};
    }
  }
  if (!have_program) {
    return Error{Error::Kind::ProgramMissing, {}};
  }
  return args;
}

std::variant<Args, args::Answered> parse_or_answer(std::span<const std::string_view> command_line,
                                                   const Sinks& sinks) {
  const std::string_view program_name =
      command_line.empty() ? std::string_view("trevalo") : command_line.front();
  auto decision = parse_args(command_line.empty() ? command_line : command_line.subspan(1));
  if (auto* accepted = std::get_if<Args>(&decision)) {
    return std::move(*accepted);
  }
  if (std::holds_alternative<args::HelpRequest>(decision)) {
    return args::Answered{answer_help(sinks.out, program_name)};
  }
  report_error(std::get<args::Error>(decision), sinks.err, program_name);
  return args::Answered{exit_status::kUsage};
}

Args Args::parse_or_exit(int argc, char** argv) {
  int status = exit_status::kUsage;
  try {
    std::vector<std::string_view> command_line;
    if (argc > 0 && argv[0] != nullptr) {
      command_line.assign(argv, argv + argc);
    }
    auto decision = parse_or_answer(command_line, process_sinks());
    if (auto* accepted = std::get_if<Args>(&decision)) {
      return std::move(*accepted);
    }
    status = std::get<args::Answered>(decision).status;
  } catch (...) {
    // Only memory can run out here, before anything was written.
    status = report_out_of_memory(process_sinks());
  }
  std::exit(status);
}

WriteResult print_usage(style::StyledStream& stream, std::string_view program_name) {
  Writer out(stream);
  out.styled(kBoldUnderlineOpen, "Použití:", kBoldUnderlineClose)
      .plain(" ")
      .styled_user(style::kBold, text::to_lossy_utf8(program_name), style::kReset)
      .plain(" [PŘEPÍNAČE]");
  for (const Positional& positional : kPositionals) {
    out.plain(" ").plain(positional.entry);
  }
  out.plain("\n\n").styled(kBoldUnderlineOpen, "Argumenty:", kBoldUnderlineClose).plain("\n");
  std::size_t width = 0;
  for (const Positional& positional : kPositionals) {
    width = std::max(width, char_count(positional.entry));
  }
  for (const Positional& positional : kPositionals) {
    usage_row(out, positional.entry, width, positional.description);
  }
  out.plain("\n").styled(kBoldUnderlineOpen, "Přepínače:", kBoldUnderlineClose).plain("\n");
  // "-n, --cores <JÁDRA>"
  const auto entry = [](const Option& option) {
    std::string text = "-";
    text += option.letter;
    text += ", --";
    text += option.name;
    if (!option.value.empty()) {
      text += " <";
      text += option.value;
      text += '>';
    }
    return text;
  };
  width = 0;
  for (const Option& option : kOptions) {
    width = std::max(width, char_count(entry(option)));
  }
  for (const Option& option : kOptions) {
    usage_row(out, entry(option), width, option.description);
  }
  return out.result();
}

WriteResult print_error(style::StyledStream& stream, const Message& message) {
  return Writer(stream)
      .styled(kBoldRedOpen, kErrorHeading, kBoldRedClose)
      .plain(" ")
      .message(message)
      .plain("\n")
      .result();
}

WriteResult print_error(style::StyledStream& stream, std::string_view message) {
  return print_error(stream, Message().own(message));
}

WriteResult write_message(style::StyledStream& stream, const Message& message) {
  for (const MessagePiece& piece : message.pieces()) {
    if (auto written = piece.user ? stream.write_user(piece.text) : stream.write(piece.text);
        !written) {
      return written;
    }
  }
  return {};
}

}  // namespace trevalo
