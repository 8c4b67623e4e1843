// The server's part in exercises: the exercise of a program is looked for on
// opening and on each check (so that a changed ukol.toml counts); a check
// runs on saving and on the code lens's command, and its failures are
// published with the other diagnostics until the next check.
#include "features/exercise.hpp"
#include "linked_exercise.hpp"
#include "server.hpp"
#include "to_proto.hpp"

namespace trevalo::lsp {

void Server::link_exercise(Document& document) {
  auto linked = find_exercise(document.uri, env_.read_file);
  document.exercise =
      linked ? std::make_shared<const LinkedExercise>(std::move(*linked)) : nullptr;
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
  if (document.exercise) notify("window/showMessage", to_proto::check_message(summary));
}

Server::Reply Server::execute_command(const Json& params) {
  const auto command = string_member(params, "command");
  if (!command || *command != kCheckCommand) {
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
  Document& document = found->second;
  link_exercise(document);
  const CheckSummary summary = check_exercise(document);
  refresh(document);
  notify("window/showMessage", to_proto::check_message(summary));
  return summary.text;
}

}  // namespace trevalo::lsp
