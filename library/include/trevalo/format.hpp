// The listing formatter: renders, for every instruction line of a program, the
// text under which the reports show it. Fed by the program parser line by line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo/instruction.hpp"

namespace trevalo {

class Formatter {
 public:
  virtual ~Formatter() = default;
  // `text`: everything after the line's first "#", untrimmed.
  virtual void comment(std::string_view text) = 0;
  // Once per instruction line. `instruction` is absent when the line failed;
  // `labels` are the pending label names in order; `words` the instruction part's words.
  virtual void instruction(const std::optional<Instruction>& instruction,
                           std::span<const std::string_view> labels,
                           std::span<const std::string_view> words) = 0;
};

// Renders nothing.
class NullFormatter final : public Formatter {
 public:
  void comment(std::string_view) override {}
  void instruction(const std::optional<Instruction>&, std::span<const std::string_view>,
                   std::span<const std::string_view>) override {}
};

// Appends one rendered text per instruction line to `output`: the pending
// comment lines ("# text\n", when `comments`), then either the text form
// (when `resolve` and the line parsed) or the labels and words as written.
class ActiveFormatter final : public Formatter {
 public:
  ActiveFormatter(std::vector<std::string>& output, bool resolve, bool comments) noexcept
      : output_(output), resolve_(resolve), comments_(comments) {}

  void comment(std::string_view text) override;
  void instruction(const std::optional<Instruction>& instruction,
                   std::span<const std::string_view> labels,
                   std::span<const std::string_view> words) override;

 private:
  std::string pending_;
  std::vector<std::string>& output_;
  bool resolve_;
  bool comments_;
};

}  // namespace trevalo
