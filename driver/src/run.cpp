#include "run.hpp"

#include <unistd.h>

#include <charconv>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "csv.hpp"
#include "exit_status.hpp"
#include "io.hpp"
#include "style.hpp"
#include "table.hpp"
#include "text.hpp"
#include "trevalo/lifetime.hpp"
#include "trevalo/machine.hpp"
#include "trevalo/overloaded.hpp"

namespace trevalo {

namespace {

constexpr std::string_view kBoldRedOpen = "\x1b[1m\x1b[31m";
constexpr std::string_view kBoldRedClose = "\x1b[39m\x1b[0m";

}  // namespace

std::expected<void, std::error_code> write_plain(io::Sink& sink, const Vector& result) {
  io::BufferedWriter writer(sink);
  if (result.is_uniform() && result.size() > 0) {
    // Every value is the same: format it once and repeat the bytes.
    char digits[24];
    digits[0] = ' ';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, result.uniform_value()).ptr;
    const std::string_view spaced(digits, static_cast<std::size_t>(end - digits));
    if (auto ok = writer.write(spaced.substr(1)); !ok) return ok;
    for (std::size_t i = 1; i < result.size(); ++i) {
      if (auto ok = writer.write(spaced); !ok) return ok;
    }
  } else {
    const auto values = result.stored_values();
    if (!values.empty()) {
      if (auto ok = writer.write_int(values[0]); !ok) return ok;
      for (std::size_t i = 1; i < values.size(); ++i) {
        if (auto ok = writer.write(' '); !ok) return ok;
        if (auto ok = writer.write_int(values[i]); !ok) return ok;
      }
    }
  }
  if (auto ok = writer.write('\n'); !ok) return ok;
  return writer.flush();
}

namespace {

// Runs the program while writing the CSV report to `sink`: each result record
// goes out as soon as its result exists, before the machine lets go of it.
std::expected<void, std::error_code> run_into_csv(io::Sink& sink, CsvTexts shown,
                                                  Machine& machine,
                                                  std::span<const Instruction> instructions,
                                                  std::span<const std::string> texts) {
  CsvReport report(sink, shown);
  if (auto written = report.begin(machine.cores(), machine.inputs()); !written) return written;
  for (std::size_t k = 0; k < instructions.size(); ++k) {
    machine.exec(instructions[k]);
    if (k >= texts.size()) continue;
    if (auto written = report.add_result(texts[k], machine.results()[k]); !written) return written;
  }
  return report.finish();
}

// Writes the report of a failed run to `err` and returns its status.
int report(const CliError& failure, style::StyledStream& stream) {
  if (const auto* program = std::get_if<CliError::InvalidProgram>(&failure.value)) {
    for (const ParseError& error : program->errors) {
      std::expected<void, std::error_code> written;
      if (error.kind == ParseError::Kind::AtLine) {
        std::string heading = "Chyba na řádku ";
        heading += std::to_string(error.line);
        heading += ':';
        written = stream.write_styled(kBoldRedOpen, heading, kBoldRedClose);
        if (written) written = stream.write(" ");
        if (written) written = write_message(stream, error.error.message_parts());
        if (written) written = stream.write("\n");
      } else {
        written = print_error(stream, error.message_parts());
      }
      if (!written) break;
    }
    (void)stream.flush();
    return exit_status::kProgramRejected;
  }
  (void)print_error(stream, failure.message_parts());
  (void)stream.flush();
  return exit_status::kRunFailed;
}

int report_to_stderr(const CliError& failure) {
  auto stream = style::StyledStream::open_stderr();
  return report(failure, stream);
}

std::expected<void, CliError> run_steps(const Args& args, std::string_view program_text,
                                        std::string input_text, const RunSinks& sinks) {
  // A core count the address space cannot hold (only on 32-bit targets) fails
  // as the allocation for it would.
  if (args.cores && *args.cores > std::numeric_limits<std::size_t>::max()) {
    return std::unexpected(CliError{CliError::OutOfMemory{}});
  }
  std::optional<std::size_t> cores;
  if (args.cores) cores = static_cast<std::size_t>(*args.cores);
  auto input = parse_input(input_text, cores);
  if (!input) return std::unexpected(CliError{CliError::InvalidInput{std::move(input.error())}});
  // The text is no longer needed once it has become rows.
  std::string().swap(input_text);

  auto program = parse_and_format_with_settings(program_text, input->rows.size(), args.resolve,
                                                args.comments);
  if (!program) return std::unexpected(CliError{CliError::InvalidProgram{std::move(program.error())}});

  const std::span<const Instruction> instructions = program->instructions;
  std::expected<void, std::error_code> written;
  if (args.output == OutputMode::Table) {
    // The table's column widths depend on every value, so all are kept.
    Machine machine(input->cores, std::move(input->rows));
    for (const Instruction& instruction : instructions) machine.exec(instruction);
    style::StyledStream stream(sinks.out, sinks.out_styles, sinks.out_terminal);
    written = write_table(stream, machine, program->texts);
  } else {
    // The plain line needs the last result only, and the CSV report writes
    // each result as it comes: every value can go after its last reader.
    auto lifetimes = Lifetimes::of(instructions, input->rows.size());
    Machine machine(input->cores, std::move(input->rows), std::move(lifetimes));
    if (args.output == OutputMode::Csv) {
      written = run_into_csv(sinks.out, sinks.out_terminal ? CsvTexts::StandIns : CsvTexts::Exact,
                             machine, instructions, program->texts);
    } else {
      for (const Instruction& instruction : instructions) machine.exec(instruction);
      written = write_plain(sinks.out, machine.output());
    }
  }
  if (!written) return std::unexpected(CliError{CliError::WriteFailed{written.error()}});
  return {};
}

}  // namespace

Message CliError::message_parts() const {
  return std::visit(
      Overloaded{
          [](const ReadFailed& failure) {
            return Message()
                .own("nepodařilo se přečíst \"")
                .user(text::to_lossy_utf8(failure.path))
                .own("\": " + io::translate_io_error(failure.error));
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
          [](const WriteFailed& failure) {
            return Message().own(io::translate_io_error(failure.error));
          },
          [](const OutOfMemory&) {
            return Message().own(
                io::translate_io_error(std::make_error_code(std::errc::not_enough_memory)));
          },
      },
      value);
}

int run_texts(const Args& args, std::string_view program_text, std::string input_text,
              const RunSinks& sinks) {
  auto outcome = run_steps(args, program_text, std::move(input_text), sinks);
  if (outcome) return exit_status::kSuccess;
  style::StyledStream stream(sinks.err, sinks.err_styles, sinks.err_terminal);
  return report(outcome.error(), stream);
}

int run(const Args& args) {
  try {
    auto program_text = io::read_text_file(args.program);
    if (!program_text) {
      return report_to_stderr(CliError{CliError::ReadFailed{args.program, program_text.error()}});
    }
    std::string input_text;
    if (args.input) {
      auto read = io::read_text_file(*args.input);
      if (!read) return report_to_stderr(CliError{CliError::ReadFailed{*args.input, read.error()}});
      input_text = std::move(*read);
    }
    io::FdSink out(STDOUT_FILENO);
    io::FdSink err(STDERR_FILENO);
    const style::StyleEnv env = style::StyleEnv::from_process();
    const bool out_terminal = ::isatty(STDOUT_FILENO) == 1;
    const bool err_terminal = ::isatty(STDERR_FILENO) == 1;
    const RunSinks sinks{
        .out = out,
        .out_styles = style::choose_styles(env, out_terminal),
        .out_terminal = out_terminal,
        .err = err,
        .err_styles = style::choose_styles(env, err_terminal),
        .err_terminal = err_terminal,
    };
    return run_texts(args, *program_text, std::move(input_text), sinks);
  } catch (const std::bad_alloc&) {
    // Out of memory (e.g. a core count far beyond the machine): a clear
    // message and the run-failure status rather than an abort.
  } catch (const std::length_error&) {
    // A size beyond what a container can hold is the same condition.
  }
  return report_to_stderr(CliError{CliError::OutOfMemory{}});
}

}  // namespace trevalo
