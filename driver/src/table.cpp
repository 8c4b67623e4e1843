#include "table.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "trevalo/internal_error.hpp"
#include "trevalo/platform/width.hpp"

namespace trevalo {
namespace {

// The frame: light box-drawing characters with arc corners.
constexpr std::string_view kVertical = "│";
constexpr std::string_view kFill = "─";

struct LineEnds {
  std::string_view left;
  std::string_view right;
};
constexpr LineEnds kTop{"╭", "╮"};
constexpr LineEnds kSeparator{"├", "┤"};
constexpr LineEnds kBottom{"╰", "╯"};

// The character where a horizontal line meets the place between two columns:
// `up` and `down` tell whether a vertical line continues above and below it
// (there is none inside a merged cell, above the top line or below the bottom).
std::string_view junction(bool up, bool down) {
  if (up) {
    return down ? "┼" : "┴";
  }
  return down ? "┬" : kFill;
}

enum class Style : std::uint8_t { Plain, Dim, Bold };

std::string_view opening(Style style) {
  switch (style) {
    case Style::Plain:
      return {};
    case Style::Dim:
      return style::kFaint;
    case Style::Bold:
      return style::kBold;
  }
  return {};
}

// A cell text cut into its lines (at line feeds; an empty text is one empty
// line), with the display width of every line and of the widest.
struct CellText {
  std::vector<std::string_view> lines;
  std::vector<std::size_t> widths;
  std::size_t width = 0;

  explicit CellText(std::string_view text) {
    for (;;) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      lines.push_back(line);
      widths.push_back(display_width(line));
      width = std::max(width, widths.back());
      if (end == std::string_view::npos) {
        break;
      }
      text.remove_prefix(end + 1);
    }
  }
};

struct Row {
  Style style = Style::Plain;
  bool merged = false;  // one label over the number and the instruction column
  std::string label;    // the merged label, or the instruction number (one line)
  std::size_t label_width = 0;
  CellText text{std::string_view{}};  // the rendered text of a result row
  const Vector* values = nullptr;     // nullptr in the header, which shows core indices

  [[nodiscard]] std::size_t height() const { return merged ? 1 : text.lines.size(); }
};

// Characters of `value` in decimal.
std::size_t decimal_length(std::uint64_t value) {
  std::size_t length = 1;
  while (value >= 10) {
    value /= 10;
    ++length;
  }
  return length;
}

std::size_t decimal_length(std::int64_t value) {
  // The magnitude is computed in uint64_t, so the most negative value has one.
  const auto magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return decimal_length(magnitude) + (value < 0 ? 1U : 0U);
}

std::string label_text(std::string_view prefix, std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  std::string label(prefix);
  label.append(digits, end);
  return label;
}

void check_length(const Vector& vector, std::size_t cores) {
  if (vector.size() != cores) {
    internal_error("result table: a vector of " + std::to_string(vector.size()) +
                   " values on a machine of " + std::to_string(cores) + " cores");
  }
}

// Column widths (each includes the space on either side of the cell).
std::vector<std::size_t> column_widths(const ReportData& data, std::span<const Row> rows) {
  const std::size_t cores = data.cores;
  std::vector<std::size_t> widths(2 + cores, 0);
  for (const Row& row : rows) {
    if (!row.merged) {
      widths[0] = std::max(widths[0], row.label_width + 2);
      widths[1] = std::max(widths[1], row.text.width + 2);
    }
  }

  // A column is as wide as its longest number, which is its smallest or its
  // largest value. Starting both at 0 is harmless: the header's index is at
  // least one character wide too.
  std::vector<std::int64_t> low(cores, 0);
  std::vector<std::int64_t> high(cores, 0);
  std::int64_t uniform_low = 0;
  std::int64_t uniform_high = 0;
  const auto account = [&](const Vector& vector) {
    check_length(vector, cores);
    if (vector.is_uniform()) {
      uniform_low = std::min(uniform_low, vector.uniform_value());
      uniform_high = std::max(uniform_high, vector.uniform_value());
      return;
    }
    const std::span<const std::int64_t> values = vector.stored_values();
    for (std::size_t j = 0; j < cores; ++j) {
      low[j] = std::min(low[j], values[j]);
      high[j] = std::max(high[j], values[j]);
    }
  };
  for (const Vector& vector : data.inputs) {
    account(vector);
  }
  for (const Vector& vector : data.results.first(data.result_rows())) {
    account(vector);
  }
  for (std::size_t j = 0; j < cores; ++j) {
    const std::size_t longest =
        std::max({decimal_length(std::uint64_t{j}), decimal_length(std::min(low[j], uniform_low)),
                  decimal_length(std::max(high[j], uniform_high))});
    widths[2 + j] = longest + 2;
  }

  // Labels wider than the two columns they span widen them, one label after
  // the other in row order; the number column gets the larger half.
  for (const Row& row : rows) {
    if (!row.merged) {
      continue;
    }
    const std::size_t needed = row.label_width + 2;
    const std::size_t available = widths[0] + 1 + widths[1];
    if (needed > available) {
      const std::size_t shortfall = needed - available;
      widths[0] += shortfall - shortfall / 2;
      widths[1] += shortfall / 2;
    }
  }
  return widths;
}

class Renderer {
 public:
  Renderer(const ReportData& data, std::span<const Row> rows, std::span<const std::size_t> widths)
      : data_(data), rows_(rows), widths_(widths) {}

  // The whole table in one text.
  std::string render() {
    out_.reserve(estimated_size());
    render_rows([](std::string&) { return true; });
    return std::move(out_);
  }

  // The table and a line feed handed to `take` in pieces of whole rows of
  // at least kPieceSize bytes (the last may be shorter), so a large table
  // never has to be held whole; the first `false` from `take` ends the
  // rendering.
  bool pieces(const std::function<bool(std::string_view)>& take) {
    out_.reserve(2 * kPieceSize);
    const bool complete = render_rows([&](std::string& text) {
      if (text.size() < kPieceSize) {
        return true;
      }
      const bool taken = take(text);
      text.clear();
      return taken;
    });
    if (!complete) {
      return false;
    }
    out_ += '\n';
    return take(out_);
  }

 private:
  static constexpr std::size_t kPieceSize = 64 * 1024;

  // Renders the table row by row into out_; after every row `spill` may take
  // the text so far (and clear it), or return false to stop the rendering.
  template <class Spill>
  bool render_rows(Spill&& spill) {
    const std::size_t inputs = data_.inputs.size();
    const std::size_t results = rows_.size() - 1 - inputs;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (r == 0) {
        horizontal_line(kTop, nullptr, &rows_[0]);
      } else if (results > 0 && (r == inputs + 1 || r == inputs + results)) {
        horizontal_line(kSeparator, &rows_[r - 1], &rows_[r]);
      }
      text_lines(rows_[r]);
      if (!spill(out_)) {
        return false;
      }
    }
    horizontal_line(kBottom, &rows_.back(), nullptr);
    return true;
  }

  // An upper bound of the output size, so the text is allocated once.
  [[nodiscard]] std::size_t estimated_size() const {
    std::size_t frame = kVertical.size() + 1;  // left edge and line feed
    for (const std::size_t width : widths_) {
      frame += width + kVertical.size();
    }
    const std::size_t style_bytes = widths_.size() * (style::kFaint.size() + style::kReset.size());
    // The horizontal lines, and the room that number_cells asks for at once.
    std::size_t size =
        4 * frame * kFill.size() + data_.cores * kNumberCellBytes + kNumberCellScratch;
    for (const Row& row : rows_) {
      size += row.height() * (frame + (row.style == Style::Plain ? 0 : style_bytes));
      for (const std::string_view line : row.text.lines) {
        size += line.size();
      }
      size += row.label.size();
    }
    return size;
  }

  void horizontal_line(const LineEnds& ends, const Row* above, const Row* below) {
    out_ += ends.left;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      if (c > 0) {
        // Inside a merged label there is no line between columns 0 and 1.
        const bool inside_above = c == 1 && above != nullptr && above->merged;
        const bool inside_below = c == 1 && below != nullptr && below->merged;
        out_ += junction(above != nullptr && !inside_above, below != nullptr && !inside_below);
      }
      for (std::size_t i = 0; i < widths_[c]; ++i) {
        out_ += kFill;
      }
    }
    out_ += ends.right;
    // The bottom line ends the text; its line feed is the writer's.
    if (below != nullptr) {
      out_ += '\n';
    }
  }

  void text_lines(const Row& row) {
    const std::size_t height = row.height();
    for (std::size_t line = 0; line < height; ++line) {
      out_ += kVertical;
      if (row.merged) {
        label_cell(row, line, widths_[0] + 1 + widths_[1], false);
      } else {
        label_cell(row, line, widths_[0], true);
        text_cell(row.text, line, widths_[1], row.style);
      }
      if (line > 0) {
        for (std::size_t j = 0; j < data_.cores; ++j) {
          blank(widths_[2 + j]);
        }
      } else {
        number_cells(row);
      }
      out_ += '\n';
    }
  }

  // The one-line label of a row (left-aligned) or its instruction number
  // (right-aligned); text lines below the first are blank.
  void label_cell(const Row& row, std::size_t line, std::size_t area, bool right) {
    if (line > 0) {
      blank(area);
      return;
    }
    const std::size_t inner = area - 2;
    const std::size_t lead = right ? inner - row.label_width : 0;
    place(row.label, row.label_width, lead, inner, row.style, true);
  }

  // Line `line` of a left-aligned text cell, blank below its last line.
  void text_cell(const CellText& text, std::size_t line, std::size_t area, Style style) {
    if (line >= text.lines.size()) {
      blank(area);
      return;
    }
    place(text.lines[line], text.widths[line], 0, area - 2, style, line + 1 == text.lines.size());
  }

  // One line of a cell: the spacing, `lead` spaces, the styled line, the
  // spaces up to `inner` characters, the spacing and the vertical line on the
  // right. A styled line opens with its style and ends with the reset when it
  // is the cell's last line, else with normal intensity, so each line of a
  // multi-line cell carries its own style.
  void place(std::string_view line, std::size_t width, std::size_t lead, std::size_t inner,
             Style style, bool last) {
    out_ += ' ';
    out_.append(lead, ' ');
    if (style == Style::Plain) {
      out_ += line;
    } else {
      out_ += opening(style);
      out_ += line;
      out_ += last ? style::kReset : style::kNormalIntensity;
    }
    out_.append(inner - lead - width, ' ');
    out_ += ' ';
    out_ += kVertical;
  }

  void blank(std::size_t area) {
    out_.append(area, ' ');
    out_ += kVertical;
  }

  // The core cells of the first text line of a row: the core indices in the
  // header, else the row's values. This is the hot path of large tables, so
  // the cells are written straight into the text, which is first made long
  // enough for the longest cells plus the scratch bytes of number_cell.
  void number_cells(const Row& row) {
    const std::size_t start = out_.size();
    const std::size_t bound = data_.cores * kNumberCellBytes + kNumberCellScratch;
    const bool styled = row.style != Style::Plain;
    const std::string_view open = opening(row.style);
    out_.resize_and_overwrite(start + bound, [&](char* text, std::size_t) {
      char* pos = text + start;
      const std::size_t* width = widths_.data() + 2;
      if (row.values == nullptr) {
        for (std::size_t j = 0; j < data_.cores; ++j) {
          pos = number_cell(pos, j, *width++, styled, open);
        }
      } else {
        for (const std::int64_t value : *row.values) {
          pos = number_cell(pos, value, *width++, styled, open);
        }
      }
      return static_cast<std::size_t>(pos - text);
    });
  }

  // The most bytes of a number cell: the spacing, at most 20 characters of
  // number and padding (a core column is as wide as its longest number, at
  // most 20 characters), two style sequences and the vertical line.
  static constexpr std::size_t kNumberCellBytes = 1 + 20 + 4 + 4 + 1 + 3;
  // number_cell writes fixed-size blocks that may reach this far past a cell.
  static constexpr std::size_t kNumberCellScratch = 32;
  static_assert(style::kFaint.size() == 4 && style::kBold.size() == 4 &&
                style::kReset.size() == 4 && kVertical.size() == 3);

  // Writes one right-aligned number cell at `pos` and returns its end. The
  // padding and the digits are copied in fixed-size blocks (cheaper than
  // copies of varying length); what a block writes past the cell is scratch
  // that the next cell overwrites or that the text is cut back to.
  template <class Integer>
  static char* number_cell(char* pos, Integer value, std::size_t area, bool styled,
                           std::string_view open) {
    char digits[24];
    const auto length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    *pos++ = ' ';
    std::memset(pos, ' ', 20);
    pos += area - 2 - length;
    if (styled) {
      std::memcpy(pos, open.data(), 4);
      pos += 4;
    }
    std::memcpy(pos, digits, 20);
    pos += length;
    if (styled) {
      std::memcpy(pos, style::kReset.data(), 4);
      pos += 4;
    }
    *pos++ = ' ';
    std::memcpy(pos, kVertical.data(), 3);
    return pos + 3;
  }

  const ReportData& data_;
  std::span<const Row> rows_;
  std::span<const std::size_t> widths_;
  std::string out_;
};

// The rows of the table and the widths of its columns.
struct Layout {
  std::vector<Row> rows;
  std::vector<std::size_t> widths;
  // The texts as the cells show them, where that differs from the rendered
  // text; the rows' lines point into them, so the vector is never resized.
  std::vector<std::string> shown;
};

// Without `styles` every row is plain: the stream would strip the sequences
// anyway, and leaving them out spares it the work. The texts are the user's:
// each cell shows its text as the stream writes user text (with stand-ins
// when `stand_ins`, otherwise stripped as a piece of its own) and its width is
// measured on exactly that.
Layout layout(const ReportData& data, bool styles, bool stand_ins) {
  const std::size_t inputs = data.inputs.size();
  const std::size_t results = data.result_rows();

  std::vector<std::string> shown(results);
  const auto cell = [&](std::size_t k) -> std::string_view {
    const std::string& text = data.texts[k];
    if (untrusted::shown_unchanged(text)) {
      return text;
    }
    shown[k] = style::cell_text(text, stand_ins);
    return shown[k];
  };

  std::vector<Row> rows;
  rows.reserve(1 + inputs + results);
  rows.push_back(Row{.style = Style::Bold, .merged = true, .label = "ID"});
  for (std::size_t i = 0; i < inputs; ++i) {
    rows.push_back(Row{.style = Style::Bold,
                       .merged = true,
                       .label = label_text("Vstup ", i + 1),
                       .values = &data.inputs[i]});
  }
  for (std::size_t k = 1; k <= results; ++k) {
    // Every second intermediate result is dimmed; the last one is bold.
    const Style style = k == results ? Style::Bold : (k % 2 == 0 ? Style::Dim : Style::Plain);
    rows.push_back(Row{.style = style,
                       .merged = false,
                       .label = label_text("", k),
                       .text = CellText(cell(k - 1)),
                       .values = &data.results[k - 1]});
  }
  for (Row& row : rows) {
    row.label_width = display_width(row.label);
    if (!styles) {
      row.style = Style::Plain;
    }
  }

  std::vector<std::size_t> widths = column_widths(data, rows);
  return {std::move(rows), std::move(widths), std::move(shown)};
}

}  // namespace

std::string render_table(const ReportData& data) {
  const Layout table = layout(data, true, true);
  return Renderer(data, table.rows, table.widths).render();
}

std::string render_table(const Machine& machine, std::span<const std::string> texts) {
  return render_table(ReportData::of(machine, texts));
}

bool render_table_in_pieces(const ReportData& data, bool styles, bool stand_ins,
                            const std::function<bool(std::string_view)>& take) {
  const Layout table = layout(data, styles, stand_ins);
  return Renderer(data, table.rows, table.widths).pieces(take);
}

std::expected<void, std::error_code> write_table(style::StyledStream& stream,
                                                 const ReportData& data) {
  std::expected<void, std::error_code> written;
  const bool complete = render_table_in_pieces(data, stream.styles(), stream.stand_ins(),
                                               [&](std::string_view piece) {
                                                 written = stream.write(piece);
                                                 return written.has_value();
                                               });
  if (!complete) {
    return written;
  }
  return stream.flush();
}

std::expected<void, std::error_code> write_table(style::StyledStream& stream,
                                                 const Machine& machine,
                                                 std::span<const std::string> texts) {
  return write_table(stream, ReportData::of(machine, texts));
}

}  // namespace trevalo
