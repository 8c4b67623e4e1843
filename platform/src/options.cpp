#include "trevalo/platform/options.hpp"

#include <algorithm>
#include <utility>

#include "trevalo/parse.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo {
namespace options {
namespace {

using WriteResult = std::expected<void, std::error_code>;

// Style sequences of the usage text's headings and of "Chyba:".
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

// Two spaces, the bold entry padded to `width` characters, two spaces, the
// description's first line; each later line below it, in the same column.
void usage_row(Writer& out, std::string_view entry, std::size_t width,
               std::string_view description) {
  std::string padded(entry);
  padded.append(width - std::min(width, char_count(entry)), ' ');
  out.plain("  ").styled(style::kBold, padded, style::kReset).plain("  ");
  const std::string indent(width + 4, ' ');
  for (bool first = true;; first = false) {
    const std::size_t end = description.find('\n');
    if (!first) {
      out.plain(indent);
    }
    out.plain(description.substr(0, end)).plain("\n");
    if (end == std::string_view::npos) {
      break;
    }
    description.remove_prefix(end + 1);
  }
}

// "-n, --cores <JÁDRA>"; four spaces in place of a missing short form.
std::string option_entry(const Option& option) {
  std::string text;
  if (option.letter != '\0') {
    text += '-';
    text += option.letter;
    text += ", ";
  } else {
    text += "    ";
  }
  text += "--";
  text += option.name;
  if (!option.value.empty()) {
    text += " <";
    text += option.value;
    text += '>';
  }
  return text;
}

}  // namespace

Message Error::message_parts() const {
  Message out;
  switch (kind) {
    case Kind::ArgumentMissing:
      return out.own(subject);
    case Kind::ValueMissing:
      return out.own("přepínač ").user(subject).own(" vyžaduje hodnotu");
    case Kind::UnrecognisedOption:
      return out.own("neznámý přepínač ").user(subject);
    case Kind::SurplusArgument:
      return out.own("argument „").user(subject).own("“ přebývá");
    case Kind::ValueNotAllowed:
      return out.own("přepínač ").user(subject).own(" nemůže mít hodnotu");
    case Kind::InvalidValue:
      out.own("hodnota „").user(subject).own("“ není platná");
      if (!allowed.empty()) {
        out.own(" (platné jsou: ").own(allowed).own(")");
      }
      return out;
    case Kind::ValueNotUtf8:
      return out.own("hodnota „").user(subject).own("“ není v kódování UTF-8");
    case Kind::UnknownCommand:
      return out.own("neznámý příkaz „").user(subject).own("“");
  }
  return out;
}

std::expected<std::optional<Item>, Error> Reader::next() {
  if (attached_) {
    attached_.reset();
    return std::unexpected(Error{Error::Kind::ValueNotAllowed, last_option_});
  }
  for (;;) {
    if (cluster_position_ < cluster_.size()) {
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
      std::string written(1, '-');
      written += first.valid ? rest.substr(0, first.length) : text::kReplacementChar;
      return option_item(std::move(written));
    }
    cluster_ = {};
    cluster_position_ = 0;
    if (next_argument_ == arguments_.size()) {
      return std::nullopt;
    }
    const std::string_view argument = arguments_[next_argument_++];
    if (options_ended_) {
      return Item{.option = nullptr, .written = {}, .value = argument};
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
      return option_item("--" + text::to_lossy_utf8(name));
    }
    if (argument.size() > 1 && argument.front() == '-') {
      cluster_ = argument;
      cluster_position_ = 1;
      continue;
    }
    return Item{.option = nullptr, .written = {}, .value = argument};
  }
}

std::expected<std::optional<Item>, Error> Reader::option_item(std::string written) {
  last_option_ = written;
  const auto matches = [&](const Option& option) {
    return written.starts_with("--")
               ? std::string_view(written).substr(2) == option.name
               : option.letter != '\0' && written.size() == 2 && written[1] == option.letter;
  };
  const auto found = std::ranges::find_if(table_, matches);
  if (found == table_.end()) {
    // An unknown option's attached value is never looked at.
    attached_.reset();
    return std::unexpected(Error{Error::Kind::UnrecognisedOption, std::move(written)});
  }
  Item item{.option = &*found, .written = std::move(written), .value = {}};
  if (!found->value.empty()) {
    const auto given = value();
    if (!given) {
      return std::unexpected(Error{Error::Kind::ValueMissing, std::move(item.written)});
    }
    item.value = *given;
  }
  return item;
}

std::optional<std::string_view> Reader::value() {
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

std::expected<std::uint64_t, Error> parse_count(std::string_view value) {
  if (!text::is_valid_utf8(value)) {
    return std::unexpected(Error{Error::Kind::ValueNotUtf8, text::to_lossy_utf8(value)});
  }
  const auto count = parse_unsigned(value);
  if (!count) {
    return std::unexpected(Error{Error::Kind::InvalidValue, std::string(value)});
  }
  return *count;
}

WriteResult write_usage(style::StyledStream& stream, std::string_view program_name,
                        const Usage& usage) {
  Writer out(stream);
  out.styled(kBoldUnderlineOpen, "Použití:", kBoldUnderlineClose)
      .plain(" ")
      .styled_user(style::kBold, text::to_lossy_utf8(program_name), style::kReset)
      .plain(" ")
      .plain(usage.synopsis)
      .plain("\n");
  if (!usage.about.empty()) {
    out.plain("\n").plain(usage.about);
  }
  std::size_t width = 0;
  for (const Entry& entry : usage.entries) {
    width = std::max(width, char_count(entry.entry));
  }
  out.plain("\n")
      .styled(kBoldUnderlineOpen, usage.entries_heading, kBoldUnderlineClose)
      .plain("\n");
  for (const Entry& entry : usage.entries) {
    usage_row(out, entry.entry, width, entry.description);
  }
  width = 0;
  for (const Option& option : usage.options) {
    width = std::max(width, char_count(option_entry(option)));
  }
  out.plain("\n").styled(kBoldUnderlineOpen, "Přepínače:", kBoldUnderlineClose).plain("\n");
  for (const Option& option : usage.options) {
    usage_row(out, option_entry(option), width, option.description);
  }
  if (!usage.notes.empty()) {
    out.plain("\n").plain(usage.notes);
  }
  return out.result();
}

}  // namespace options

std::expected<void, std::error_code> print_error(style::StyledStream& stream,
                                                 const Message& message) {
  return options::Writer(stream)
      .styled(options::kBoldRedOpen, kErrorHeading, options::kBoldRedClose)
      .plain(" ")
      .message(message)
      .plain("\n")
      .result();
}

std::expected<void, std::error_code> print_error(style::StyledStream& stream,
                                                 std::string_view message) {
  return print_error(stream, Message().own(message));
}

std::expected<void, std::error_code> write_message(style::StyledStream& stream,
                                                   const Message& message) {
  for (const MessagePiece& piece : message.pieces()) {
    if (auto written = piece.user ? stream.write_user(piece.text) : stream.write(piece.text);
        !written) {
      return written;
    }
  }
  return {};
}

}  // namespace trevalo
