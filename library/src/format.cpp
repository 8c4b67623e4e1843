#include "trevalo/format.hpp"

#include <utility>

#include "trevalo/unicode.hpp"

namespace trevalo {

void ListingFormatter::line(const ParsedLine& line) {
  if (comments_ && line.syntax.comment) {
    pending_.append("# ");
    pending_.append(unicode::trim(*line.syntax.comment));
    pending_.push_back('\n');
  }
  if (!line.has_instruction()) {
    return;
  }
  std::string text = std::exchange(pending_, std::string());
  if (line.parsed && resolve_) {
    append_text(text, *line.parsed);
  } else {
    // The line as written, with its whitespace made regular.
    bool first = true;
    for (const PendingLabel& label : line.labels) {
      if (!first) {
        text.push_back(' ');
      }
      text.append(label.name);
      text.push_back(':');
      first = false;
    }
    for (const LabelSyntax& label : line.syntax.labels) {
      if (!first) {
        text.push_back(' ');
      }
      text.append(label.name);
      text.push_back(':');
      first = false;
    }
    for (const std::string_view word : line.syntax.words) {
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
