// The near misses of one analysis: the instruction names and the labels above
// an error that its word may have meant, all errors together held to
// kNearMissWork.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/analysis.hpp"

namespace trevalo {

class NearMisses {
 public:
  // `analysis`: its definitions, each with the instruction it names; it must
  // outlive this object, and its labels must not change.
  explicit NearMisses(const ProgramAnalysis& analysis) noexcept : analysis_(analysis) {}

  // The closest instruction names to `word` (see closest_names).
  // Views into the instruction table or the analysed source.
  [[nodiscard]] std::vector<std::string_view> instructions(std::string_view word);
  // The closest valid labels entered above instruction line `instruction`.
  [[nodiscard]] std::vector<std::string_view> labels(std::string_view word,
                                                     std::size_t instruction);

  // The work done so far, in bytes of candidates looked at.
  [[nodiscard]] std::size_t work() const noexcept { return work_; }

 private:
  // The valid labels by length in code points, each list in text order.
  struct Index {
    explicit Index(const ProgramAnalysis& analysis);
    std::vector<std::string_view> names;
    std::map<std::size_t, std::vector<std::size_t>> by_length;  // code points -> names indices
    std::vector<std::size_t> reach;         // per definition: the largest line named so far
    std::vector<std::size_t> valid_before;  // per definition: valid names before it
  };

  // Takes `candidate`'s cost from the budget; false once it is spent.
  bool spend(std::string_view candidate) noexcept;

  const ProgramAnalysis& analysis_;
  std::optional<Index> index_;  // built at the first undefined label
  std::size_t work_ = 0;
  bool spent_ = false;
};

}  // namespace trevalo
