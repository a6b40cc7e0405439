#include "utils/unit_index.hpp"

#include <cstring>

#include "utils/regex.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

constexpr std::string_view accessory_suffix = "_accessory";

std::string_view type_pattern(UnitKind kind) {
  switch (kind) {
    case UnitKind::vehicle:
      return "vehicle";
    case UnitKind::trailer:
      return "trailer";
    case UnitKind::trailer_def:
      return "trailer_def";
    case UnitKind::accessory:
      return "([a-z_]+_accessory)";
  }
  return {};
}

bool is_type_character(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

std::optional<UnitKind> kind_of_type(std::string_view type) {
  if (type == "vehicle") return UnitKind::vehicle;
  if (type == "trailer") return UnitKind::trailer;
  if (type == "trailer_def") return UnitKind::trailer_def;
  if (type.size() > accessory_suffix.size() && type.ends_with(accessory_suffix)) {
    return UnitKind::accessory;
  }
  return std::nullopt;
}

}  // namespace

std::string unit_lookup_pattern(UnitKind kind, std::string_view id) {
  std::string pattern = "(?m)^";
  pattern.append(type_pattern(kind));
  pattern.append(" : ");
  pattern.append(escape_pattern_text(id));
  pattern.append(" \\{");
  return pattern;
}

std::optional<UnitHeader> find_unit_by_pattern(std::string_view text, UnitKind kind,
                                               std::string_view id) {
  // An id that is not UTF-8 makes a pattern that does not compile: no unit has it.
  const auto regex = Regex::compile(unit_lookup_pattern(kind, id), {.jit = true});
  if (!regex) return std::nullopt;
  const auto match = regex->find(text);
  if (!match) return std::nullopt;
  const std::string_view type = kind == UnitKind::accessory
                                    ? match->text(1)
                                    : text.substr(match->start(), type_pattern(kind).size());
  return UnitHeader{.offset = match->start(), .unit_type = type};
}

std::optional<std::string> find_unit_block(const UnitLookup& save, UnitKind kind,
                                           std::string_view id) {
  const auto header = save.find(kind, id);
  if (!header) return std::nullopt;
  const auto block = save.block_at(header->offset);
  if (!block) return std::nullopt;
  return std::string(*block);
}

UnitIndex::UnitIndex(std::string_view text) : text_(text), blocks_(text) {
  std::size_t line_start = 0;
  while (line_start < text_.size()) {
    const void* newline = std::memchr(text_.data() + line_start, '\n', text_.size() - line_start);
    const std::size_t line_end =
        newline == nullptr
            ? text_.size()
            : static_cast<std::size_t>(static_cast<const char*>(newline) - text_.data());
    index_line(line_start, line_end);
    line_start = line_end + 1;
  }
}

void UnitIndex::index_line(std::size_t line_start, std::size_t line_end) {
  // A header starts its line with the type; indented lines are attributes (or headers that
  // the lookup pattern would not accept).
  std::size_t type_end = line_start;
  while (type_end < line_end && is_type_character(text_[type_end])) ++type_end;
  if (type_end == line_start) return;
  const std::string_view line = text_.substr(line_start, line_end - line_start);
  const std::size_t type_length = type_end - line_start;
  if (line.substr(type_length, 3) != " : ") return;
  const auto kind = kind_of_type(line.substr(0, type_length));
  if (!kind) return;
  auto& headers = headers_[static_cast<std::size_t>(*kind)];
  const UnitHeader header{.offset = line_start, .unit_type = line.substr(0, type_length)};
  // The id is whatever stands before a " {"; a line with several of them matches each of
  // the ids they end.
  const std::size_t id_start = type_length + 3;
  for (std::size_t brace = line.find(" {", id_start); brace != std::string_view::npos;
       brace = line.find(" {", brace + 1)) {
    headers.try_emplace(line.substr(id_start, brace - id_start), header);
  }
}

std::optional<UnitHeader> UnitIndex::find(UnitKind kind, std::string_view id) const {
  // Lines hold no "\n", and a pattern with an id that is not UTF-8 matches nothing: those ids
  // are answered by the pattern itself.
  if (id.find('\n') != std::string_view::npos || !is_valid_utf8(id)) {
    return find_unit_by_pattern(text_, kind, id);
  }
  const auto& headers = headers_[static_cast<std::size_t>(kind)];
  const auto found = headers.find(id);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

}  // namespace qh
