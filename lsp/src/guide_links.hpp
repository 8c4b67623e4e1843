// Links from the server's texts into the guide: each "oddíl N" the library
// wrote becomes a link to that section for a client that renders Markdown,
// and a plain-text reader gets the section's address on a line of its own.
// `guide` is the guide's URI (the installed file, or where the user's
// settings say it is published); empty: no links.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevalo::lsp {

// `markdown` with each mention of a section as "[oddíl 5](guide#anchor)".
[[nodiscard]] std::string linked_markdown(std::string_view markdown, std::string_view guide);
// For a reader of plain text: "Oddíl 5 průvodce: guide#anchor" for each
// section that `text` mentions, once each, in order.
[[nodiscard]] std::vector<std::string> section_lines(std::string_view text, std::string_view guide);
// The address of the first section `text` mentions, if any.
[[nodiscard]] std::optional<std::string> first_section_address(std::string_view text,
                                                               std::string_view guide);

// The file URI of an absolute path: "file:///usr/share/doc/trevalo/jazyk.md",
// bytes other than letters, digits, "-._~/" percent-encoded.
[[nodiscard]] std::string file_uri(std::string_view path);

}  // namespace trevalo::lsp
