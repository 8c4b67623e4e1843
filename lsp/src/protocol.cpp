#include "protocol.hpp"

namespace trevalo::lsp {

const Json* member(const Json& value, std::string_view name) noexcept {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  // The pointer leads into `value` and is valid only while that lives unchanged.
  return found == value.end() ? nullptr : &*found;
}

Json* member(Json& value, std::string_view name) noexcept {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const Json& value, std::string_view name) {
  const Json* found = member(value, name);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> take_string_member(Json& value, std::string_view name) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(name);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return std::move(found->get_ref<std::string&>());
}

std::optional<std::uint64_t> unsigned_member(const Json& value, std::string_view name) {
  const Json* found = member(value, name);
  // Negative numbers and fractions fail this test, so -1 and 1.5 both give nullopt.
  if (found == nullptr || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

std::optional<std::string> document_uri(const Json& params) {
  const Json* document = member(params, "textDocument");
  return document == nullptr ? std::nullopt : string_member(*document, "uri");
}

std::optional<Position> position_param(const Json& params) {
  return position_of(member(params, "position"));
}

std::optional<Range> range_of(const Json* value) {
  if (value == nullptr) return std::nullopt;
  const auto start = position_of(member(*value, "start"));
  const auto end = position_of(member(*value, "end"));
  // The order of the ends is not checked here; a caller that needs start before end has to compare
  // them.
  if (!start || !end) return std::nullopt;
  return Range{*start, *end};
}

std::optional<Position> position_of(const Json* position) {
  if (position == nullptr) return std::nullopt;
  const auto line = unsigned_member(*position, "line");
  const auto character = unsigned_member(*position, "character");
  if (!line || !character) return std::nullopt;
  return Position{.line = static_cast<std::size_t>(*line),
                  .character = static_cast<std::size_t>(*character)};
}

Json to_json(Position position) {
  return Json{{"line", position.line}, {"character", position.character}};
}

Json range_json(Position start, Position end) {
  return Json{{"start", to_json(start)}, {"end", to_json(end)}};
}

std::string serialize(const Json& message) {
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace trevalo::lsp
