#include "trevalo/driver/run.hpp"

#include <charconv>
#include <limits>
#include <utility>

#include "csv.hpp"
#include "table.hpp"
#include "trevalo/lifetime.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/overloaded.hpp"
#include "trevalo/platform/exit_status.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/style.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo {

namespace {

// Bold and red are switched on separately; the closing sequence restores the default foreground
// colour and then resets all attributes.
constexpr std::string_view kBoldRedOpen = "\x1b[1m\x1b[31m";
constexpr std::string_view kBoldRedClose = "\x1b[39m\x1b[0m";

// One program error as the report gives it: its heading in bold red, a
// space, its detail and a line feed.
std::expected<void, std::error_code> write_parse_error(style::StyledStream& stream,
                                                       const ParseError& error) {
  auto written = stream.write_styled(kBoldRedOpen, error.heading(), kBoldRedClose);
  if (written) written = stream.write(" ");
  if (written) written = write_message(stream, error.detail_parts());
  if (written) written = stream.write("\n");
  return written;
}

// Writes each program error as the parse finds it, so that a program of a
// million errors needs no list of them; after a failed write, no more.
class ErrorReport final : public ParseErrorListener {
 public:
  explicit ErrorReport(const OutputStream& err) : stream_(err) {}

  void error(const ParseError& error) override {
    if (writable_) writable_ = write_parse_error(stream_, error).has_value();
  }
  void finish() { (void)stream_.flush(); }

 private:
  style::StyledStream stream_;
  bool writable_ = true;
};

}  // namespace

std::expected<void, std::error_code> write_plain(io::Sink& sink, const Vector& result) {
  io::BufferedWriter writer(sink);
  // The size check matters because this branch writes its first value unconditionally; an empty
  // vector must take the other branch, which writes no value.
  if (result.is_uniform() && result.size() > 0) {
    // Every value is the same: format it once and repeat the bytes.
    char digits[24];
    // The leading space is part of the formatted bytes, so one buffer serves both forms. For the
    // value 7 on 3 cores the writes are "7", " 7" and " 7". A 64-bit value needs at most 20
    // characters, so 24 bytes also hold the space.
    digits[0] = ' ';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, result.uniform_value()).ptr;
    const std::string_view spaced(digits, static_cast<std::size_t>(end - digits));
    if (auto ok = writer.write(spaced.substr(1)); !ok) return ok;
    for (std::size_t i = 1; i < result.size(); ++i) {
      if (auto ok = writer.write(spaced); !ok) return ok;
    }
  } else {
    const auto values = result.stored_values();
    // An empty vector gives a line with nothing but the line feed.
    if (!values.empty()) {
      if (auto ok = writer.write_int(values[0]); !ok) return ok;
      for (std::size_t i = 1; i < values.size(); ++i) {
        if (auto ok = writer.write(' '); !ok) return ok;
        if (auto ok = writer.write_int(values[i]); !ok) return ok;
      }
    }
  }
  if (auto ok = writer.write('\n'); !ok) return ok;
  // The explicit flush is needed to learn of a failure, since the writer's destructor ignores one.
  return writer.flush();
}

namespace {

// Runs the program while writing the CSV report to `sink`: each result record
// goes out as soon as its result exists, before the machine lets go of it.
std::expected<void, std::error_code> run_into_csv(io::Sink& sink, CsvTexts shown, Machine& machine,
                                                  std::span<const Instruction> instructions,
                                                  std::span<const std::string> texts) {
  CsvReport report(sink, shown);
  if (auto written = report.begin(machine.cores(), machine.inputs()); !written) return written;
  for (std::size_t k = 0; k < instructions.size(); ++k) {
    machine.exec(instructions[k]);
    if (k >= texts.size()) continue;
    if (auto written = report.add_result(texts[k], machine.last()); !written) return written;
  }
  return report.finish();
}

// `input` has read the whole input text (its faults are only given out here).
std::expected<void, CliError> run_steps(const Args& args, std::string_view program_text,
                                        InputReader input_reader, const Sinks& sinks) {
  // A core count the address space cannot hold (only on 32-bit targets) fails
  // as the allocation for it would.
  if (args.cores && *args.cores > std::numeric_limits<std::size_t>::max()) {
    return std::unexpected(CliError{CliError::OutOfMemory{}});
  }
  std::optional<std::size_t> cores;
  if (args.cores) cores = static_cast<std::size_t>(*args.cores);
  auto input = std::move(input_reader).finish(cores);
  if (!input) return std::unexpected(CliError{CliError::InvalidInput{std::move(input.error())}});

  // The texts of the instructions are the table's and the CSV report's: the
  // plain line needs none.
  ErrorReport errors(sinks.err);
  const auto parsed = [&]() -> std::expected<Program, std::size_t> {
    if (args.output != OutputMode::Plain) {
      return parse_and_format_reporting(program_text, input->rows.size(), args.resolve,
                                        args.comments, errors);
    }
    auto instructions = parse_reporting(program_text, input->rows.size(), errors);
    if (!instructions) return std::unexpected(instructions.error());
    return Program{.instructions = std::move(*instructions), .texts = {}};
  };
  auto program = parsed();
  if (!program) {
    errors.finish();
    return std::unexpected(CliError{CliError::InvalidProgram{}});
  }

  const std::span<const Instruction> instructions = program->instructions;
  std::expected<void, std::error_code> written;
  if (args.output == OutputMode::Table) {
    // The table's column widths depend on every value, so all are kept.
    Machine machine(input->cores, std::move(input->rows));
    for (const Instruction& instruction : instructions) machine.exec(instruction);
    style::StyledStream stream(sinks.out);
    written = write_table(stream, machine, program->texts);
  } else {
    // The plain line needs the last result only, and the CSV report writes
    // each result as it comes: every value can go after its last reader.
    auto lifetimes = Lifetimes::of(instructions, input->rows.size());
    Machine machine(input->cores, std::move(input->rows), std::move(lifetimes));
    if (args.output == OutputMode::Csv) {
      written =
          run_into_csv(sinks.out.sink, sinks.out.terminal ? CsvTexts::StandIns : CsvTexts::Exact,
                       machine, instructions, program->texts);
    } else {
      for (const Instruction& instruction : instructions) machine.exec(instruction);
      written = write_plain(sinks.out.sink, machine.output());
    }
  }
  if (!written) return std::unexpected(CliError{CliError::WriteFailed{written.error()}});
  return {};
}

}  // namespace

Message CliError::message_parts(Reasons reasons) const {
  const auto reason = [reasons](std::error_code error) {
    return reasons == Reasons::AllCzech ? io::describe_io_error(error)
                                        : io::translate_io_error(error);
  };
  return std::visit(
      Overloaded{
          [&](const ReadFailed& failure) {
            return Message()
                .own("nepodařilo se přečíst \"")
                .user(text::to_lossy_utf8(failure.path))
                .own("\": " + reason(failure.error));
          },
          [](const InvalidInput& failure) { return failure.error.message_parts(); },
          [](const InvalidProgram& failure) {
            // Each program error is reported on its own line; this joins them for logs.
            Message joined;
            for (const ParseError& error : failure.errors) {
              if (!joined.pieces().empty()) joined.own("\n");
              joined.append(error.message_parts());
            }
            return joined;
          },
          [&](const WriteFailed& failure) { return Message().own(reason(failure.error)); },
          [&](const OutOfMemory&) {
            return Message().own(reason(std::make_error_code(std::errc::not_enough_memory)));
          },
      },
      value);
}

int report(const CliError& failure, const OutputStream& err) {
  style::StyledStream stream(err);
  if (const auto* program = std::get_if<CliError::InvalidProgram>(&failure.value)) {
    for (const ParseError& error : program->errors) {
      if (!write_parse_error(stream, error)) break;
    }
    (void)stream.flush();
    return exit_status::kProgramRejected;
  }
  (void)print_error(stream, failure.message_parts());
  (void)stream.flush();
  return exit_status::kRunFailed;
}

std::expected<RunTexts, CliError> read_texts(const Args& args, FileReader& files) {
  RunTexts texts;
  auto program = files.read(args.program);
  if (!program)
    return std::unexpected(CliError{CliError::ReadFailed{args.program, program.error()}});
  texts.program = std::move(*program);
  if (args.input) {
    auto input = files.read(*args.input);
    if (!input) return std::unexpected(CliError{CliError::ReadFailed{*args.input, input.error()}});
    texts.input = std::move(*input);
  }
  return texts;
}

int run(const Args& args, const Sinks& sinks) {
  // As read_texts reads them, but the input goes to its reader as it is read,
  // so that its text need not be held whole beside its rows.
  auto program = sinks.files.read(args.program);
  if (!program) {
    return report(CliError{CliError::ReadFailed{args.program, program.error()}}, sinks.err);
  }
  InputReader input;
  if (args.input) {
    auto read = sinks.files.read_lines(
        *args.input, [&input](std::string_view piece) { return input.read(piece); });
    if (!read) return report(CliError{CliError::ReadFailed{*args.input, read.error()}}, sinks.err);
  }
  auto outcome = run_steps(args, *program, std::move(input), sinks);
  if (outcome) return exit_status::kSuccess;
  return report(outcome.error(), sinks.err);
}

}  // namespace trevalo
