#include "toml_guard.hpp"

#include <cstdio>

#include "trevalo/unicode.hpp"

namespace trevalo::ukol {
namespace {

enum class State : unsigned char { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };

std::string code_point_name(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string escape_of(char32_t c) {
  char escape[16];
  if (c <= 0xFFFF) std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
  else std::snprintf(escape, sizeof escape, "\\U%08X", static_cast<unsigned>(c));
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
    return std::unexpected(GuardRefusal{.line = line_, .column = column_, .message = std::move(message)});
  }

  std::expected<void, GuardRefusal> step() {
    switch (state_) {
      case State::Plain: return plain();
      case State::Comment:
        if (peek() == '\n') state_ = State::Plain;
        advance_code_point();
        return {};
      case State::Basic:
      case State::Literal: return single_line();
      case State::MultiBasic:
      case State::MultiLiteral: return multi_line();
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
          .message = shown(letter, bytes) +
                     " smí být jen v textu v uvozovkách nebo v komentáři; názvy klíčů se píšou bez "
                     "diakritiky (nazev, ne název)"});
    }
    switch (c) {
      case '#': state_ = State::Comment; break;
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
        if (c == '"') state_ = triple ? State::MultiBasic : State::Basic;
        else state_ = triple ? State::MultiLiteral : State::Literal;
        advance(triple ? 3 : 1);
        return {};
      }
      case '=':
      case ',':
      case '[':
      case '{': ++items_; break;
      default: break;
    }
    token_start_ = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == ',' || c == '[' || c == '{';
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
      return refuse("neplatná escape sekvence: za zpětným lomítkem nesmí být " + shown(letter, bytes));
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
    while (pos_ < text_.size() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')) advance();
    if (pos_ < text_.size() && non_ascii()) {
      const std::size_t start = pos_;
      const char32_t letter = advance_code_point();
      if (letter == unicode::kIllFormed) return {};  // the parser rejects the byte itself
      rewritten_.append(text_.substr(copied_, start - copied_));
      rewritten_.append(escape_of(letter));
      copied_ = pos_;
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
};

}  // namespace

std::expected<GuardedToml, GuardRefusal> guard_toml(std::string_view text) {
  return Scanner(text).run();
}

}  // namespace trevalo::ukol
