// The server's part in exercises: the exercise of a program is looked for on
// opening and on each check (so that a changed ukol.toml counts); a check
// runs on saving and on the code lens's command, and its failures are
// published with the other diagnostics until the next check.
#include "features/exercise.hpp"
#include "input_watch.hpp"
#include "linked_exercise.hpp"
#include "server.hpp"
#include "to_proto.hpp"
#include "trevalo/platform/io.hpp"

namespace trevalo::lsp {

void Server::link_exercise(Document& document) {
  auto linked = find_exercise(document.uri, env_.read_file);
  document.exercise = linked ? std::make_shared<const LinkedExercise>(std::move(*linked)) : nullptr;
}

void Server::use_exercise_input(Document& document) {
  // An input file beside the program comes first; without one, the first
  // public test's input.
  if (!document.input.path.empty() || !document.exercise || !document.exercise->input.rows) return;
  document.input = document.exercise->input;
}

void Server::check_exercise_and_report(Document& document) {
  link_exercise(document);
  CheckSummary summary;
  if (document.exercise) summary = check_exercise(document);
  refresh(document);
  if (document.exercise)
    notify("window/showMessage", to_proto::check_message(summary, formats_.guide));
}

Server::Reply Server::execute_command(const Json& params) {
  const auto command = string_member(params, "command");
  if (!command ||
      (*command != kCheckCommand && *command != kCreateInputCommand && *command != kHintCommand)) {
    return std::unexpected(RpcError{ErrorCode::InvalidParams, "neznámý příkaz"});
  }
  const Json* arguments = member(params, "arguments");
  if (arguments == nullptr || !arguments->is_array() || arguments->empty() ||
      !(*arguments)[0].is_string()) {
    return std::unexpected(RpcError{ErrorCode::InvalidParams, "příkaz potřebuje URI programu"});
  }
  const auto found = documents_.find((*arguments)[0].get<std::string>());
  if (found == documents_.end()) {
    return std::unexpected(RpcError{ErrorCode::InvalidParams, "program není otevřený"});
  }
  if (*command == kCreateInputCommand) return create_input_command(found->second);
  if (*command == kHintCommand) {
    link_exercise(found->second);
    const CheckSummary hint = reveal_hint(found->second);
    notify("window/showMessage", to_proto::check_message(hint, formats_.guide));
    return hint.text;
  }
  return check_command(found->second);
}

Server::Reply Server::check_command(Document& document) {
  link_exercise(document);
  const CheckSummary summary = check_exercise(document);
  refresh(document);
  notify("window/showMessage", to_proto::check_message(summary, formats_.guide));
  return summary.text;
}

Server::Reply Server::create_input_command(Document& document) {
  // Run twice (or after the file appeared), it writes nothing: the file
  // there is the user's.
  const auto file = input_file_to_create(document);
  if (!file) return nullptr;
  if (!env_.create_file) {
    return std::unexpected(RpcError{ErrorCode::RequestFailed, "server nemůže vytvářet soubory"});
  }
  if (auto created = env_.create_file(file->path, file->text);
      !created && created.error() != std::errc::file_exists) {
    return std::unexpected(RpcError{
        ErrorCode::RequestFailed,
        "soubor „" + file->path + "“ nejde vytvořit: " + io::describe_io_error(created.error())});
  }
  for (auto& [uri, other] : documents_) {
    if (input_path_of(uri) == file->path) refresh(other);
  }
  refresh_hints();
  return nullptr;
}

}  // namespace trevalo::lsp
