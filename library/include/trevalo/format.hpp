// The listing formatter: renders, for every instruction line of a program, the
// text under which the reports show it. Fed by the program parser line by line.
#pragma once

#include <string>
#include <vector>

#include "trevalo/parse.hpp"

namespace trevalo {

// Appends one rendered text per instruction line to `output`: the pending
// comment lines ("# text\n", when `comments`), then either the text form
// (when `resolve` and the line parsed) or the labels and words as written.
class ListingFormatter final : public ParseListener {
 public:
  ListingFormatter(std::vector<std::string>& output, bool resolve, bool comments) noexcept
      : output_(output), resolve_(resolve), comments_(comments) {}

  void line(const ParsedLine& line) override;

 private:
  std::string pending_;
  std::vector<std::string>& output_;
  bool resolve_;
  bool comments_;
};

}  // namespace trevalo
