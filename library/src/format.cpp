#include "trevalo/format.hpp"

#include <utility>

#include "trevalo/unicode.hpp"

namespace trevalo {

void ActiveFormatter::comment(std::string_view text) {
  if (!comments_) {
    return;
  }
  pending_.append("# ");
  pending_.append(unicode::trim(text));
  pending_.push_back('\n');
}

void ActiveFormatter::instruction(const std::optional<Instruction>& instruction,
                                  std::span<const std::string_view> labels,
                                  std::span<const std::string_view> words) {
  std::string text = std::exchange(pending_, std::string());
  if (instruction && resolve_) {
    append_text(text, *instruction);
  } else {
    // The line as written, with its whitespace made regular.
    bool first = true;
    for (const std::string_view label : labels) {
      if (!first) {
        text.push_back(' ');
      }
      text.append(label);
      text.push_back(':');
      first = false;
    }
    for (const std::string_view word : words) {
      if (!first) {
        text.push_back(' ');
      }
      text.append(word);
      first = false;
    }
  }
  output_.push_back(std::move(text));
}

}  // namespace trevalo
