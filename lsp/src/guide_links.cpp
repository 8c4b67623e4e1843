#include "guide_links.hpp"

#include <algorithm>

#include "trevalo/teaching.hpp"

namespace trevalo::lsp {
namespace {

// The address as a Markdown link's destination: what would end it or break
// it (a space, a bracket, a parenthesis) percent-encoded, as a URI may have it.
std::string link_destination(std::string_view address) {
  std::string out;
  for (const char c : address) {
    switch (c) {
      case ' ':
        out += "%20";
        break;
      case '(':
        out += "%28";
        break;
      case ')':
        out += "%29";
        break;
      case '<':
        out += "%3C";
        break;
      case '>':
        out += "%3E";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string linked_markdown(std::string_view markdown, std::string_view guide) {
  if (guide.empty()) return std::string(markdown);
  std::string out;
  std::size_t done = 0;
  for (const teaching::SectionMention& mention : teaching::section_mentions(markdown)) {
    out += markdown.substr(done, mention.begin - done);
    out += "[";
    out += markdown.substr(mention.begin, mention.end - mention.begin);
    out += "](" + link_destination(teaching::section_address(guide, *mention.section)) + ")";
    done = mention.end;
  }
  out += markdown.substr(done);
  return out;
}

std::vector<std::string> section_lines(std::string_view text, std::string_view guide) {
  std::vector<std::string> out;
  if (guide.empty()) return out;
  std::vector<const teaching::GuideSection*> named;
  for (const teaching::SectionMention& mention : teaching::section_mentions(text)) {
    if (std::ranges::find(named, mention.section) != named.end()) continue;
    named.push_back(mention.section);
    out.push_back(
        teaching::section_at(*mention.section, teaching::section_address(guide, *mention.section)));
  }
  return out;
}

std::optional<std::string> first_section_address(std::string_view text, std::string_view guide) {
  if (guide.empty()) return std::nullopt;
  const std::vector<teaching::SectionMention> mentions = teaching::section_mentions(text);
  if (mentions.empty()) return std::nullopt;
  return teaching::section_address(guide, *mentions.front().section);
}

std::string file_uri(std::string_view path) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace trevalo::lsp
