// A minimal JSON writer for the page's answers: the page parses what it
// writes, nothing else does. `Self` is the writer that adds its own parts
// (each call returns it, so calls chain).
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevalo::web {

template <class Self>
class JsonWriter {
 public:
  Self& raw(std::string_view text) {
    out_.append(text);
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
    out_.push_back('"');
    raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    out_.push_back('"');
    return self();
  }
  Self& boolean(bool value) { return raw(value ? "true" : "false"); }
  Self& string(std::string_view text) {
    out_.push_back('"');
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_.push_back('\\');
        out_.push_back(c);
      } else if (byte < 0x20) {
        constexpr std::string_view kHex = "0123456789abcdef";
        out_.append("\\u00");
        out_.push_back(kHex[byte >> 4]);
        out_.push_back(kHex[byte & 0xF]);
      } else {
        out_.push_back(c);
      }
    }
    out_.push_back('"');
    return self();
  }
  // `"name":`
  Self& key(std::string_view name) { return string(name).raw(":"); }
  std::string take() { return std::move(out_); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  std::string out_;
};

}  // namespace trevalo::web
