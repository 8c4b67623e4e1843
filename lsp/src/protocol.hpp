// The JSON side of the protocol that every feature shares: error codes,
// reading the parameters of a request without exceptions, and positions and
// ranges in their JSON shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "position.hpp"
#include "transport.hpp"

namespace trevalo::lsp {

using Json = nlohmann::json;

enum class ErrorCode : int {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
  RequestCancelled = -32800,
  ContentModified = -32801,
  RequestFailed = -32803,
};

// A result written as JSON text in pieces (a large answer, written without
// a tree of values and never held whole); see BodyPieces.
struct JsonPieces {
  BodyPieces write;
};
// What a request is answered with.
using Result = std::variant<Json, JsonPieces>;

// A request's failure, sent back as its error response.
struct RpcError {
  ErrorCode code;
  std::string message;
};

// A member of an object, or nullptr when `value` is no object or lacks it.
[[nodiscard]] const Json* member(const Json& value, std::string_view name) noexcept;
[[nodiscard]] Json* member(Json& value, std::string_view name) noexcept;
// params.textDocument.uri
[[nodiscard]] std::optional<std::string> document_uri(const Json& params);
// A position object ({"line", "character"}), or nullopt.
[[nodiscard]] std::optional<Position> position_of(const Json* value);
// params.position
[[nodiscard]] std::optional<Position> position_param(const Json& params);
// A range object's two ends, or nullopt.
struct Range {
  Position start;
  Position end;
};
[[nodiscard]] std::optional<Range> range_of(const Json* value);
// A non-negative integer member, or nullopt.
[[nodiscard]] std::optional<std::uint64_t> unsigned_member(const Json& value,
                                                           std::string_view name);
// A string member, or nullopt.
[[nodiscard]] std::optional<std::string> string_member(const Json& value, std::string_view name);
// A string member moved out of `value` (which keeps an empty string), or nullopt.
[[nodiscard]] std::optional<std::string> take_string_member(Json& value, std::string_view name);

[[nodiscard]] Json to_json(Position position);
[[nodiscard]] Json range_json(Position start, Position end);

// JSON text of a message; invalid UTF-8 in any string (a file's text quoted
// in a hint) is replaced rather than failing.
[[nodiscard]] std::string serialize(const Json& message);

}  // namespace trevalo::lsp
