#include "toml_guard.hpp"

#include "toml_errors.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "trevalo/unicode.hpp"

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace trevalo::ukol {
namespace {

enum class State : unsigned char { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };

// A letter (a code point past ASCII) the scan found in a string or a comment:
// its byte in the text the parser gets, and where the scan saw it.
struct Letter {
  std::size_t offset;
  State state;
};

std::string code_point_name(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string escape_of(char32_t c) {
  char escape[16];
  if (c <= 0xFFFF)
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
  else
    std::snprintf(escape, sizeof escape, "\\U%08X", static_cast<unsigned>(c));
  return escape;
}

// The text of `c` for a message: the letter in quotes and its number (some,
// such as U+00A0, look like a blank).
std::string shown(char32_t c, std::string_view bytes) {
  if (c == unicode::kIllFormed) return "bajt, který není UTF-8,";
  return "znak „" + std::string(bytes) + "“ (" + code_point_name(c) + ")";
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {
    // The parser skips a byte order mark; so does the column count.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  }

  std::expected<GuardedToml, GuardRefusal> run() {
    if (!unicode::is_valid_utf8(text_)) {
      return std::unexpected(
          GuardRefusal{.line = 0, .column = 0, .message = "soubor není v kódování UTF-8"});
    }
    while (pos_ < text_.size()) {
      if (auto step = this->step(); !step) return std::unexpected(std::move(step.error()));
    }
    GuardedToml out;
    out.items = items_;
    if (copied_ > 0) {
      rewritten_.append(text_.substr(copied_));
      out.rewritten = std::move(rewritten_);
    }
    return out;
  }

  [[nodiscard]] const std::vector<Letter>& letters() const { return letters_; }

 private:
  [[nodiscard]] char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  [[nodiscard]] std::size_t run_of(char quote) const {
    std::size_t n = 0;
    while (pos_ + n < text_.size() && text_[pos_ + n] == quote) ++n;
    return n;
  }
  // Moves past one ASCII byte.
  void advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++pos_;
  }
  void advance(std::size_t bytes) {
    for (std::size_t k = 0; k < bytes; ++k) advance();
  }
  // Moves past one code point (or ill-formed sequence), returning it.
  char32_t advance_code_point(std::string_view* bytes = nullptr) {
    const std::size_t start = pos_;
    const char32_t c = unicode::decode_strict(text_, pos_);
    if (c >= 0x80 && state_ != State::Plain)
      letters_.push_back(Letter{.offset = start + delta_, .state = state_});
    if (c == U'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    if (bytes != nullptr) *bytes = text_.substr(start, pos_ - start);
    return c;
  }
  [[nodiscard]] bool non_ascii() const { return static_cast<unsigned char>(text_[pos_]) >= 0x80; }

  std::unexpected<GuardRefusal> refuse(std::string message) const {
    return std::unexpected(GuardRefusal{
        .line = line_, .column = column_, .message = "chybný zápis TOML: " + std::move(message)});
  }

  std::expected<void, GuardRefusal> step() {
    switch (state_) {
      case State::Plain:
        return plain();
      case State::Comment:
        if (peek() == '\n') state_ = State::Plain;
        advance_code_point();
        return {};
      case State::Basic:
      case State::Literal:
        return single_line();
      case State::MultiBasic:
      case State::MultiLiteral:
        return multi_line();
    }
    return {};
  }

  std::expected<void, GuardRefusal> plain() {
    const char c = peek();
    if (non_ascii()) {
      const std::size_t line = line_;
      const std::size_t column = column_;
      std::string_view bytes;
      const char32_t letter = advance_code_point(&bytes);
      return std::unexpected(GuardRefusal{
          .line = line,
          .column = column,
          .message = "chybný zápis TOML: " + shown(letter, bytes) +
                     " smí být jen v textu v uvozovkách nebo v komentáři; názvy klíčů se píšou bez "
                     "diakritiky (nazev, ne název)"});
    }
    switch (c) {
      case '#':
        state_ = State::Comment;
        break;
      case '"':
      case '\'': {
        if (!token_start_) {
          // The parser reads a bare value ("1.5", "true") up to a blank, a
          // bracket, a comma or "#", quotes included: a quote inside one is
          // no string to it. Only a dotted key with quotes ("a."b"") does
          // it take as one, and no exercise has such keys.
          return refuse("uvozovky uprostřed klíče nebo hodnoty (oddělte je mezerou nebo „=“)");
        }
        token_start_ = false;
        const bool triple = run_of(c) >= 3;
        if (c == '"')
          state_ = triple ? State::MultiBasic : State::Basic;
        else
          state_ = triple ? State::MultiLiteral : State::Literal;
        advance(triple ? 3 : 1);
        return {};
      }
      case '=':
      case ',':
      case '[':
      case '{':
        ++items_;
        break;
      default:
        break;
    }
    token_start_ = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == ',' ||
                   c == '[' || c == '{';
    advance();
    return {};
  }

  // A basic or literal string ends at its quote; at a line end the parser
  // stops with its own error, so the rest is read as plain text.
  std::expected<void, GuardRefusal> single_line() {
    const char c = peek();
    const char quote = state_ == State::Basic ? '"' : '\'';
    if (c == quote || c == '\n') {
      state_ = State::Plain;
      advance();
      return {};
    }
    if (c == '\\' && state_ == State::Basic) {
      advance();
      if (pos_ < text_.size() && peek() != '\n') advance_code_point();
      return {};
    }
    advance_code_point();
    return {};
  }

  std::expected<void, GuardRefusal> multi_line() {
    const char c = peek();
    const char quote = state_ == State::MultiBasic ? '"' : '\'';
    if (c == quote) {
      // A closing delimiter may have one or two quotes of the string before it.
      const std::size_t n = run_of(quote);
      if (n >= 3) state_ = State::Plain;
      advance(n >= 3 ? std::min<std::size_t>(n, 5) : n);
      return {};
    }
    if (c == '\\' && state_ == State::MultiBasic) return escape();
    advance_code_point();
    return {};
  }

  // A backslash in a multi-line basic string: an escape, or a line-ending
  // backslash that skips the blanks and line ends after it.
  std::expected<void, GuardRefusal> escape() {
    advance();
    if (pos_ >= text_.size()) return {};
    if (non_ascii()) {
      std::string_view bytes;
      const char32_t letter = advance_code_point(&bytes);
      return refuse("neplatná escape sekvence: za zpětným lomítkem nesmí být " +
                    shown(letter, bytes));
    }
    const char c = peek();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      advance();  // an ASCII escape; the parser judges it
      return {};
    }
    while (pos_ < text_.size() && (peek() == ' ' || peek() == '\t')) advance();
    if (pos_ < text_.size() && non_ascii()) {
      std::string_view bytes;
      const char32_t letter = advance_code_point(&bytes);
      return refuse("za zpětným lomítkem na konci řádku smí být do konce řádku jen mezery, ne " +
                    shown(letter, bytes));
    }
    if (pos_ >= text_.size() || (peek() != '\r' && peek() != '\n')) return {};
    while (pos_ < text_.size() &&
           (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
      advance();
    if (pos_ < text_.size() && non_ascii()) {
      const std::size_t start = pos_;
      const char32_t letter = advance_code_point();
      letters_.pop_back();  // written as its escape, no letter to the parser
      const std::string escape = escape_of(letter);
      rewritten_.append(text_.substr(copied_, start - copied_));
      rewritten_.append(escape);
      copied_ = pos_;
      delta_ += escape.size() - (pos_ - start);
    }
    return {};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  State state_ = State::Plain;
  bool token_start_ = true;  // where a key or a value may begin
  std::size_t items_ = 0;
  std::string rewritten_;
  std::size_t copied_ = 0;  // bytes of text_ already in rewritten_
  std::size_t delta_ = 0;   // what the escapes so far add to an offset
  std::vector<Letter> letters_;
};

}  // namespace

namespace {

struct Position {
  std::size_t line;
  std::size_t column;
  friend auto operator<=>(const Position&, const Position&) = default;
};

// A string or quoted key as the parser saw it, and how it was opened.
struct Region {
  Position begin;
  Position end;  // one past
  State kind;
};

class Regions {
 public:
  Regions(std::string_view text, const toml::table& root) : text_(text) {
    starts_.push_back(0);
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\n') starts_.push_back(k + 1);
    }
    visit(root);
    std::ranges::sort(regions_, {}, &Region::begin);
  }
  // The region that holds `at`, if any.
  [[nodiscard]] const Region* find(Position at) const {
    auto after = std::ranges::upper_bound(regions_, at, {}, &Region::begin);
    if (after == regions_.begin()) return nullptr;
    const Region& region = *std::prev(after);
    return at < region.end ? &region : nullptr;
  }

 private:
  void add(const toml::source_region& where) {
    const Position begin{where.begin.line, where.begin.column};
    const std::size_t offset = offset_of(begin);
    const std::string_view from = text_.substr(std::min(offset, text_.size()));
    State kind = State::Plain;
    if (from.starts_with("\"\"\""))
      kind = State::MultiBasic;
    else if (from.starts_with("'''"))
      kind = State::MultiLiteral;
    else if (from.starts_with('"'))
      kind = State::Basic;
    else if (from.starts_with('\''))
      kind = State::Literal;
    if (kind == State::Plain) return;  // a bare key
    regions_.push_back(
        Region{.begin = begin, .end = {where.end.line, where.end.column}, .kind = kind});
  }
  void visit(const toml::node& node) {
    if (const auto* table = node.as_table()) {
      for (auto&& [key, child] : *table) {
        add(key.source());
        visit(child);
      }
    } else if (const auto* array = node.as_array()) {
      for (const toml::node& child : *array) visit(child);
    } else if (node.is_string()) {
      add(node.source());
    }
  }
  [[nodiscard]] std::size_t offset_of(Position at) const {
    if (at.line == 0 || at.line > starts_.size()) return text_.size();
    std::size_t pos = starts_[at.line - 1];
    for (std::size_t column = 1; column < at.column && pos < text_.size(); ++column) {
      (void)unicode::decode_strict(text_, pos);
    }
    return pos;
  }

  std::string_view text_;
  std::vector<std::size_t> starts_;
  std::vector<Region> regions_;
};

// Whether the parser would take `at` for a comment: a "#" before it on its
// line, outside every string.
bool in_comment(std::string_view copy_line, Position at, const Regions& regions) {
  for (std::size_t k = 0, column = 1; k < copy_line.size() && column < at.column; ++k, ++column) {
    if (copy_line[k] == '#' && regions.find({at.line, column}) == nullptr) return true;
  }
  return false;
}

// The scan decides what the parser may see; this proves it. The text with
// every letter as "x" (one code point for one, so every place stays) is
// parsed first, which has no letter to go wrong on: where it fails, so would
// the text. Then each letter must lie where that parse has a string of the
// kind the scan thought, or a comment; only then is the text itself parsed.
std::expected<void, GuardRefusal> confirm(std::string_view text,
                                          const std::vector<Letter>& letters) {
  if (letters.empty()) return {};
  std::string copy;
  copy.reserve(text.size());
  std::vector<Position> places;
  std::vector<std::size_t> line_starts = {0};  // in `copy`
  places.reserve(letters.size());
  std::size_t next = 0;
  Position at{1, 1};
  for (std::size_t pos = 0; pos < text.size();) {
    if (next < letters.size() && letters[next].offset == pos) {
      places.push_back(at);
      ++next;
    }
    const char byte = text[pos];
    if (static_cast<unsigned char>(byte) < 0x80) {
      copy.push_back(byte);
      ++pos;
    } else {
      (void)unicode::decode_strict(text, pos);
      copy.push_back('x');
    }
    if (byte == '\n') {
      at = {at.line + 1, 1};
      line_starts.push_back(copy.size());
    } else {
      ++at.column;
    }
  }
  toml::parse_result parsed = toml::parse(copy);
  if (!parsed) {
    return std::unexpected(
        GuardRefusal{.line = parsed.error().source().begin.line,
                     .column = parsed.error().source().begin.column,
                     .message = toml_syntax_error_text(parsed.error().description())});
  }
  const Regions regions(copy, parsed.table());
  for (std::size_t k = 0; k < places.size(); ++k) {
    const Region* region = regions.find(places[k]);
    const bool agreed =
        region != nullptr
            ? region->kind == letters[k].state
            : letters[k].state == State::Comment &&
                  in_comment(std::string_view(copy).substr(line_starts[places[k].line - 1]),
                             places[k], regions);
    if (!agreed) {
      std::size_t pos = letters[k].offset;
      const char32_t letter = unicode::decode_strict(text, pos);
      return std::unexpected(GuardRefusal{
          .line = places[k].line,
          .column = places[k].column,
          .message = "chybný zápis TOML: " +
                     shown(letter, text.substr(letters[k].offset, pos - letters[k].offset)) +
                     " smí být jen v textu v uvozovkách nebo v komentáři"});
    }
  }
  return {};
}

}  // namespace

std::expected<GuardedToml, GuardRefusal> guard_toml(std::string_view text) {
  Scanner scanner(text);
  auto guarded = scanner.run();
  if (!guarded) return guarded;
  if (auto confirmed = confirm(guarded->rewritten ? std::string_view(*guarded->rewritten) : text,
                               scanner.letters());
      !confirmed) {
    return std::unexpected(std::move(confirmed.error()));
  }
  return guarded;
}

}  // namespace trevalo::ukol
