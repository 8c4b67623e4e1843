#include "trevalo/driver/args.hpp"

#include <algorithm>
#include <utility>

#include "trevalo/platform/exit_status.hpp"
#include "trevalo/platform/text.hpp"

namespace trevalo {
namespace {

using args::Error;

// What an option does to the record of the command line (unscoped: the
// table's ids are ints).
enum Effect : std::uint8_t { kCores, kTable, kCsv, kResolve, kComments, kHelp };

// Every option, in the order of the usage text.
constexpr options::Option kOptions[] = {
    {'n', "cores", "JÁDRA", "Počet jader (potřeba pouze pokud je vstup prázdný)", kCores},
    {'t', "table", {}, "Vypíše tabulku s výsledky všech instrukcí", kTable},
    {'c', "csv", {}, "Vypíše výsledky všech instrukcí ve formátu CSV", kCsv},
    {'r', "resolve", {}, "Ve výstupu nahradí jména instrukcí jejich čísly", kResolve},
    {'i', "comments", {}, "Ve výstupu k instrukcím přidá i komentáře", kComments},
    {'h', "help", {}, "Vypíše tuto nápovědu", kHelp},
};

// The positional arguments, in order, as the usage text shows them.
constexpr options::Entry kPositionals[] = {
    {"<PROGRAM>", "Cesta k souboru se zdrojovým kódem programu ke spuštení"},
    {"[VSTUP]", "Cesta k souboru se vstupem"},
};

constexpr options::Usage kUsage{
    .synopsis = "[PŘEPÍNAČE] <PROGRAM> [VSTUP]",
    .about = {},
    .entries_heading = "Argumenty:",
    .entries = kPositionals,
    .options = kOptions,
    .notes = {},
};

// The help request: the usage text on `out`. Status 0, or 2 when a write
// fails.
int answer_help(const OutputStream& out, std::string_view program_name) {
  try {
    style::StyledStream stream(out);
    if (!print_usage(stream, program_name) || !stream.flush()) {
      return exit_status::kRunFailed;
    }
    return exit_status::kSuccess;
  } catch (...) {
    return exit_status::kRunFailed;
  }
}

// The rejected command line: the error and the usage text on `err`, write
// failures ignored.
void report_error(const Error& error, const OutputStream& err, std::string_view program_name) {
  try {
    style::StyledStream stream(err);
    static_cast<void>(print_error(stream, error.message_parts()));
    static_cast<void>(print_usage(stream, program_name));
    static_cast<void>(stream.flush());
  } catch (...) {
  }
}

}  // namespace

std::variant<Args, args::HelpRequest, args::Error> parse_args(
    std::span<const std::string_view> arguments) {
  options::Reader reader(arguments, kOptions);
  Args args;
  bool have_program = false;
  for (;;) {
    auto next = reader.next();
    if (!next) {
      return std::move(next.error());
    }
    if (!*next) {
      break;
    }
    const options::Item& item = **next;
    if (item.option == nullptr) {
      if (!have_program) {
        args.program = std::string(item.value);
        have_program = true;
      } else if (!args.input) {
        args.input = std::string(item.value);
      } else {
        return Error{Error::Kind::SurplusArgument, text::to_lossy_utf8(item.value)};
      }
      continue;
    }
    switch (static_cast<Effect>(item.option->id)) {
      case kCores: {
        auto cores = options::parse_count(item.value);
        if (!cores) {
          return std::move(cores.error());
        }
        args.cores = *cores;
        break;
      }
      case kTable:
        args.output = std::max(args.output, OutputMode::Table);
        break;
      case kCsv:
        args.output = std::max(args.output, OutputMode::Csv);
        break;
      case kResolve:
        args.resolve = true;
        break;
      case kComments:
        args.comments = true;
        break;
      case kHelp:
        // Nothing behind the help request is looked at.
        return args::HelpRequest{};
    }
  }
  if (!have_program) {
    return Error{Error::Kind::ArgumentMissing, "nebyla uvedena cesta k programu"};
  }
  return args;
}

std::variant<Args, args::Answered> parse_or_answer(std::span<const std::string_view> command_line,
                                                   const Sinks& sinks) {
  const std::string_view program_name =
      command_line.empty() ? std::string_view("trevalo") : command_line.front();
  auto decision = parse_args(command_line.empty() ? command_line : command_line.subspan(1));
  if (auto* accepted = std::get_if<Args>(&decision)) {
    return std::move(*accepted);
  }
  if (std::holds_alternative<args::HelpRequest>(decision)) {
    return args::Answered{answer_help(sinks.out, program_name)};
  }
  report_error(std::get<args::Error>(decision), sinks.err, program_name);
  return args::Answered{exit_status::kUsage};
}

std::expected<void, std::error_code> print_usage(style::StyledStream& stream,
                                                 std::string_view program_name) {
  return options::write_usage(stream, program_name, kUsage);
}

}  // namespace trevalo
