#include "csv.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "trevalo/internal_error.hpp"
#include "trevalo/platform/style.hpp"

namespace trevalo {
namespace {

using Written = std::expected<void, std::error_code>;

// Writes records of fields separated by commas and ended by line feeds. A
// field is quoted exactly when it holds a comma, a quotation mark, a carriage
// return or a line feed; inside quotes every quotation mark is doubled.
// Every record must have as many fields as the first.
class CsvWriter {
 public:
  explicit CsvWriter(io::Sink& sink) : out_(sink, io::BufferedWriter::kDefaultCapacity) {}

  [[nodiscard]] Written field(std::string_view text) {
    if (auto written = delimit(); !written) {
      return written;
    }
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
      return out_.write(text);
    }
    if (auto written = out_.write('"'); !written) {
      return written;
    }
    // Each round writes up to and including the next quotation mark, then a second one, so a"b
    // goes out as "a""b". The rest after the last mark is written below the loop.
    for (;;) {
      const std::size_t quote = text.find('"');
      if (quote == std::string_view::npos) {
        break;
      }
      // The quotation mark is written with its segment, then once more.
      if (auto written = out_.write(text.substr(0, quote + 1)); !written) {
        return written;
      }
      if (auto written = out_.write('"'); !written) {
        return written;
      }
      text.remove_prefix(quote + 1);
    }
    if (auto written = out_.write(text); !written) {
      return written;
    }
    return out_.write('"');
  }

  // Numbers never need quoting and are formatted without allocating.
  [[nodiscard]] Written field(std::int64_t value) {
    if (auto written = delimit(); !written) {
      return written;
    }
    return out_.write_int(value);
  }

  [[nodiscard]] Written field(std::uint64_t value) {
    if (auto written = delimit(); !written) {
      return written;
    }
    return out_.write_uint(value);
  }

  [[nodiscard]] Written end_record() {
    // The first record ended, the header in a CsvReport, fixes the length that later ones are held
    // to.
    if (!record_fields_) {
      record_fields_ = fields_;
    } else if (fields_ != *record_fields_) {
      internal_error("impossible error when serializing CSV: record " +
                     std::to_string(record_ + 1) + " has " + std::to_string(fields_) +
                     " fields, the first record has " + std::to_string(*record_fields_));
    }
    fields_ = 0;
    ++record_;
    return out_.write('\n');
  }

  [[nodiscard]] Written flush() { return out_.flush(); }

 private:
  // Counts the field as well as separating it, so each field overload calls it once, before
  // writing. Only the first field of a record gets no comma, and an empty field still counts.
  [[nodiscard]] Written delimit() {
    if (fields_++ == 0) {
      return {};
    }
    return out_.write(',');
  }

  io::BufferedWriter out_;
  std::size_t fields_ = 0;
  // Records ended so far; the message in end_record adds 1 to name the current one.
  std::size_t record_ = 0;
  std::optional<std::size_t> record_fields_;
};

// The values of one vector as fields, in core order.
Written value_fields(CsvWriter& writer, const Vector& vector) {
  for (const std::int64_t value : vector) {
    if (auto written = writer.field(value); !written) {
      return written;
    }
  }
  return {};
}

}  // namespace

// Deriving from CsvWriter lets the header declare a nested type while the real class stays in the
// unnamed namespace.
class CsvReport::Writer : public CsvWriter {
 public:
  using CsvWriter::CsvWriter;
};

CsvReport::CsvReport(io::Sink& sink, CsvTexts texts)
    : writer_(std::make_unique<Writer>(sink)), texts_(texts) {}

// Defined here, where Writer is complete, because unique_ptr needs the full type to delete it.
CsvReport::~CsvReport() = default;

std::expected<void, std::error_code> CsvReport::begin(std::size_t cores,
                                                      std::span<const Vector> inputs) {
  CsvWriter& writer = *writer_;
  if (auto written = writer.field("number"); !written) {
    return written;
  }
  if (auto written = writer.field("instruction"); !written) {
    return written;
  }
  // The 64-bit unsigned counter picks the matching field overload. With 2 cores the header reads
  // number,instruction,0,1, so later records need 4 fields and each vector 2 values.
  for (std::uint64_t j = 0; j < cores; ++j) {
    if (auto written = writer.field(j); !written) {
      return written;
    }
  }
  if (auto written = writer.end_record(); !written) {
    return written;
  }

  std::string label = "input ";
  const std::size_t prefix = label.size();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // Cuts off the previous number, so "input 1" becomes "input 2" and not "input 12".
    label.resize(prefix);
    char digits[24];
    label.append(digits, std::to_chars(digits, digits + sizeof digits, i + 1).ptr);
    // Inputs have no number; the empty field keeps the columns aligned, as in ",input 1,5,7" for
    // the values 5 and 7.
    if (auto written = writer.field(std::string_view{}); !written) {
      return written;
    }
    if (auto written = writer.field(label); !written) {
      return written;
    }
    if (auto written = value_fields(writer, inputs[i]); !written) {
      return written;
    }
    if (auto written = writer.end_record(); !written) {
      return written;
    }
  }
  return {};
}

std::expected<void, std::error_code> CsvReport::add_result(std::string_view text,
                                                           const Vector& result) {
  CsvWriter& writer = *writer_;
  if (auto written = writer.field(std::uint64_t{++results_}); !written) {
    return written;
  }
  // Quoting is decided on what is written: a carriage return shown as a
  // stand-in needs none.
  const auto text_written = texts_ == CsvTexts::StandIns && !untrusted::shown_unchanged(text)
                                ? writer.field(untrusted::with_stand_ins(text))
                                : writer.field(text);
  if (!text_written) {
    return text_written;
  }
  if (auto written = value_fields(writer, result); !written) {
    return written;
  }
  return writer.end_record();
}

std::expected<void, std::error_code> CsvReport::finish() {
  return writer_->flush();
}

std::expected<void, std::error_code> write_csv(io::Sink& sink, const ReportData& data,
                                               CsvTexts texts) {
  CsvReport report(sink, texts);
  if (auto written = report.begin(data.cores, data.inputs); !written) {
    return written;
  }
  const std::size_t results = data.result_rows();
  for (std::size_t k = 0; k < results; ++k) {
    if (auto written = report.add_result(data.texts[k], data.results[k]); !written) {
      return written;
    }
  }
  return report.finish();
}

std::expected<void, std::error_code> write_csv(io::Sink& sink, const Machine& machine,
                                               std::span<const std::string> texts, CsvTexts shown) {
  return write_csv(sink, ReportData::of(machine, texts), shown);
}

}  // namespace trevalo
