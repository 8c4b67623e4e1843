// A minimal JSON writer for the page's answers: the page parses what it
// writes, nothing else does. `Self` is the writer that adds its own parts
// (each call returns it, so calls chain). A writer made to count writes
// nothing and only counts the bytes, so that a long answer can be sized
// first and written once into a text of that size.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevalo::web {

template <class Self>
class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(std::size_t reserve) { out_.reserve(reserve); }
  // A writer that only counts what it would write (counted()).
  struct Counting {};
  explicit JsonWriter(Counting) : counting_(true) {}
  [[nodiscard]] std::size_t counted() const noexcept { return counted_; }

  Self& raw(std::string_view text) {
    put(text);
    return self();
  }
  Self& number(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  Self& signed_number(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // The page reads these as text: values beyond 2^53 must keep every digit.
    put('"');
    raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    put('"');
    return self();
  }
  Self& boolean(bool value) { return raw(value ? "true" : "false"); }
  Self& string(std::string_view text) {
    put('"');
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        put('\\');
        put(c);
      } else if (byte < 0x20) {
        constexpr std::string_view kHex = "0123456789abcdef";
        put("\\u00");
        put(kHex[byte >> 4]);
        put(kHex[byte & 0xF]);
      } else {
        put(c);
      }
    }
    put('"');
    return self();
  }
  // `"name":`
  Self& key(std::string_view name) { return string(name).raw(":"); }
  std::string take() { return std::move(out_); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  void put(char c) {
    if (counting_)
      ++counted_;
    else
      out_.push_back(c);
  }
  void put(std::string_view text) {
    if (counting_)
      counted_ += text.size();
    else
      out_.append(text);
  }
  std::string out_;
  bool counting_ = false;
  std::size_t counted_ = 0;
};

}  // namespace trevalo::web
