// The CSV report (-c): inputs and every result as comma-separated records,
// written straight to standard output (never styled, never stripped; on a
// terminal the texts' control characters are shown by stand-ins), either
// from a finished run or record by record while the program runs.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "report.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/platform/io.hpp"

namespace trevalo {

// How the rendered texts are written: as they are (a file or a pipe gets
// data), or with stand-ins for their control characters (a terminal).
enum class CsvTexts : bool { Exact, StandIns };

// The report written as the run goes: the header and input records first,
// then each result record as soon as its result exists, so no result has to
// be kept for the report. Everything goes through one 8192-byte buffer; the
// first I/O error is returned by that call and every later one.
class CsvReport {
 public:
  explicit CsvReport(io::Sink& sink, CsvTexts texts = CsvTexts::Exact);
  ~CsvReport();
  CsvReport(const CsvReport&) = delete;
  CsvReport& operator=(const CsvReport&) = delete;

  // The header and one record per input vector; once, before any result.
  [[nodiscard]] std::expected<void, std::error_code> begin(std::size_t cores,
                                                           std::span<const Vector> inputs);
  // The record of the next result (numbered from 1) with its instruction text.
  [[nodiscard]] std::expected<void, std::error_code> add_result(std::string_view text,
                                                                const Vector& result);
  // Hands the buffered bytes to the sink.
  [[nodiscard]] std::expected<void, std::error_code> finish();

 private:
  class Writer;
  std::unique_ptr<Writer> writer_;
  CsvTexts texts_;
  std::size_t results_ = 0;
};

// Writes the report to `sink` through an 8192-byte buffer and flushes it;
// returns the first I/O error.
[[nodiscard]] std::expected<void, std::error_code> write_csv(io::Sink& sink, const ReportData& data,
                                                             CsvTexts texts = CsvTexts::Exact);
[[nodiscard]] std::expected<void, std::error_code> write_csv(io::Sink& sink, const Machine& machine,
                                                             std::span<const std::string> texts,
                                                             CsvTexts shown = CsvTexts::Exact);

}  // namespace trevalo
