#include "trevalo/near_misses.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "label_near_misses.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/instruction.hpp"
#include "trevalo/teaching.hpp"
#include "trevalo/unicode.hpp"

namespace trevalo {
namespace {

// closest_names allows no more edits than this.
constexpr std::size_t kMaxDistance = 2;

void decode_into(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    out.push_back(unicode::decode(text, pos));
  }
}

std::size_t lead_bytes(std::string_view text) noexcept {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

// The number of code points that unicode::decode reads from `text`.
std::size_t code_points(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    static_cast<void>(unicode::decode(text, pos));
  }
  return count;
}

char32_t ascii_lower(char32_t c) noexcept {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// Levenshtein distance when it is at most `limit`, else limit + 1; 0 also
// when the two differ only in ASCII letter case. Only the cells within
// `limit` of the diagonal can lead to such a distance, so only they are
// computed. `row` is scratch space.
std::size_t edit_distance(std::span<const char32_t> a, std::span<const char32_t> b,
                          std::size_t limit, std::vector<std::size_t>& row) {
  if (std::equal(a.begin(), a.end(), b.begin(), b.end(),
                 [](char32_t x, char32_t y) { return ascii_lower(x) == ascii_lower(y); })) {
    return 0;
  }
  const std::size_t far = limit + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
    return far;
  }
  row.assign(b.size() + 1, far);
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t first = i > limit ? i - limit : 1;
    const std::size_t last = std::min(b.size(), i + limit);
    std::size_t diagonal = row[first - 1];
    row[first - 1] = first == 1 ? std::min(i, far) : far;  // left of the band
    std::size_t smallest = row[first - 1];
    for (std::size_t j = first; j <= last; ++j) {
      const std::size_t above = row[j];
      row[j] =
          std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), far});
      diagonal = above;
      smallest = std::min(smallest, row[j]);
    }
    if (smallest == far) {
      return far;  // every path from here is longer
    }
  }
  return row[b.size()];
}

// Keeps the closest of the candidates offered one by one, as closest_names
// describes.
class Matcher {
 public:
  explicit Matcher(std::string_view word) : word_(word) {
    decode_into(word, target_);
    limit_ = target_.size() <= 3 ? 1 : kMaxDistance;
    best_distance_ = limit_ + 1;
  }

  // The word's length in code points.
  [[nodiscard]] std::size_t length() const noexcept { return target_.size(); }

  void offer(std::string_view candidate) {
    if (candidate == word_) {
      return;
    }
    // Bounds on the candidate's length in code points before decoding it:
    // each byte that is no continuation byte starts a code point, and a code
    // point takes at least one byte.
    if (candidate.size() + limit_ < target_.size() ||
        lead_bytes(candidate) > target_.size() + limit_) {
      return;
    }
    decode_into(candidate, other_);
    const std::size_t distance = edit_distance(target_, other_, limit_, row_);
    if (distance > limit_) {
      return;
    }
    if (distance < best_distance_) {
      best_distance_ = distance;
      best_.clear();
    }
    if (distance == best_distance_ &&
        std::find(best_.begin(), best_.end(), candidate) == best_.end()) {
      best_.push_back(candidate);
    }
  }

  [[nodiscard]] std::vector<std::string_view> take() && { return std::move(best_); }

 private:
  std::string_view word_;
  std::vector<char32_t> target_;
  std::vector<char32_t> other_;
  std::vector<std::size_t> row_;
  std::size_t limit_ = 0;
  std::size_t best_distance_ = 0;
  std::vector<std::string_view> best_;
};

}  // namespace

std::vector<std::string_view> closest_names(std::string_view word,
                                            std::span<const std::string_view> candidates) {
  Matcher matcher(word);
  for (const std::string_view candidate : candidates) {
    matcher.offer(candidate);
  }
  return std::move(matcher).take();
}

// Built once per analysis and kept by length, so that each undefined label
// looks only at names of about its length, not at every label above it.
NearMisses::Index::Index(const ProgramAnalysis& analysis) {
  const std::span<const LabelDefinition> labels = analysis.labels;
  valid_before.push_back(0);
  std::size_t largest = 0;
  for (const LabelDefinition& label : labels) {
    // Definitions are entered in text order; a label that names no line
    // ends the list for every line after it.
    largest = std::max(largest, label.instruction() ? std::size_t{*label.instruction()}
                                                    : std::numeric_limits<std::size_t>::max());
    reach.push_back(largest);
    if (label.valid) {
      const std::string_view name = analysis.name(label);
      by_length[code_points(name)].push_back(names.size());
      names.push_back(name);
    }
    valid_before.push_back(names.size());
  }
}

bool NearMisses::spend(std::string_view candidate) noexcept {
  const std::size_t cost = candidate.size() + 1;
  if (spent_ || kNearMissWork - work_ < cost) {
    spent_ = true;  // later errors get nothing, whatever their size
    return false;
  }
  work_ += cost;
  return true;
}

std::vector<std::string_view> NearMisses::instructions(std::string_view word) {
  if (spent_) {
    return {};
  }
  Matcher matcher(word);
  for (const InstructionSpec& spec : kInstructionSpecs) {
    if (!spend(spec.name)) {
      break;
    }
    matcher.offer(spec.name);
  }
  return std::move(matcher).take();
}

std::vector<std::string_view> NearMisses::labels(std::string_view word, std::size_t instruction) {
  if (spent_) {
    return {};
  }
  if (!index_) {
    index_.emplace(analysis_);
  }
  const Index& index = *index_;
  const auto stop = std::ranges::lower_bound(index.reach, instruction) - index.reach.begin();
  const std::size_t above = index.valid_before[static_cast<std::size_t>(stop)];
  Matcher matcher(word);
  const std::size_t length = matcher.length();

  // The names within reach of the word's length, merged back into text order
  // (the order of ties) from one list per length.
  std::array<std::pair<const std::size_t*, const std::size_t*>, 2 * kMaxDistance + 1> lists{};
  std::size_t count = 0;
  const auto end = index.by_length.upper_bound(length + kMaxDistance);
  for (auto bucket = index.by_length.lower_bound(length > kMaxDistance ? length - kMaxDistance : 0);
       bucket != end; ++bucket) {
    const std::vector<std::size_t>& indices = bucket->second;
    const auto last = std::ranges::lower_bound(indices, above);
    lists[count++] = {indices.data(), indices.data() + (last - indices.begin())};
  }
  for (;;) {
    auto* next = static_cast<std::pair<const std::size_t*, const std::size_t*>*>(nullptr);
    for (std::size_t i = 0; i < count; ++i) {
      if (lists[i].first != lists[i].second &&
          (next == nullptr || *lists[i].first < *next->first)) {
        next = &lists[i];
      }
    }
    if (next == nullptr) {
      break;
    }
    const std::string_view candidate = index.names[*next->first++];
    if (!spend(candidate)) {
      break;
    }
    matcher.offer(candidate);
  }
  return std::move(matcher).take();
}

std::vector<std::string> error_near_misses(std::string_view source) {
  // Past what the analysis takes, no questions (a caller matches them to its errors).
  if (source.size() > kMaxAnalysedText) return {};
  const ProgramAnalysis analysis = analyze(source, std::numeric_limits<std::size_t>::max());
  std::vector<std::string> out;
  out.reserve(analysis.errors.size());
  for (const ErrorSite& site : analysis.errors)
    out.push_back(teaching::near_misses(analysis.suggestions(site)));
  return out;
}

}  // namespace trevalo
