/*
 * Builds the structure definitions of a binary file step by step: begin_structure stores the
 * "class : " header, add_field appends each field, begin_ordinals, add_ordinal and end_ordinals
 * fill and sort the last field's table, and end_structure registers the id. Every spelling goes
 * into one text block, kept as offset and length, and fields and ordinals sit in flat vectors as a
 * first index and a count. Calls must keep this order, since ordinals attach to m_fields.back()
 * and end_structure copies m_open.
 */
#include "structure_definitions.hpp"

#include <algorithm>

#include "limits.hpp"

namespace sii {

Decoded<void> StructureDefinitions::check_budget(std::size_t definition_bytes) const {
  // Subtracting on the right cannot overflow, because end_structure only adds a block after this
  // check. With a budget of 1000 and 900 already used, a block of 150 is refused (150 > 100).
  if (definition_bytes > max_definition_bytes - m_definition_bytes) {
    return decode_failure(DecodeErrorKind::corrupt, "structure definitions above their budget");
  }
  return {};
}

std::uint32_t StructureDefinitions::store_text(std::string_view before, std::string_view name,
                                               std::string_view after) {
  const auto offset = static_cast<std::uint32_t>(m_text.size());
  m_text.append(before).append(name).append(after);
  return offset;
}

Decoded<void> StructureDefinitions::begin_structure(std::string_view class_name,
                                                    std::size_t definition_bytes) {
  if (auto checked = check_budget(definition_bytes); !checked) return checked;
  m_open.header_offset = store_text("", class_name, " : ");
  // The class name plus the 3 bytes of " : ", so "job" gives 6.
  m_open.header_length = static_cast<std::uint32_t>(class_name.size() + 3);
  // The fields are contiguous from here, because add_field only appends.
  m_open.first_field = static_cast<std::uint32_t>(m_fields.size());
  m_open.field_count = 0;
  return {};
}

Decoded<void> StructureDefinitions::add_field(ValueType type, std::string_view name,
                                              std::size_t definition_bytes) {
  if (auto checked = check_budget(definition_bytes); !checked) return checked;
  // The stored " name: " serves line_start (name plus 3) and index_start (name plus 1) from one
  // offset.
  m_fields.push_back(Field{.type = type,
                           .name_length = static_cast<std::uint16_t>(name.size()),
                           .line_start_offset = store_text(" ", name, ": "),
                           .first_ordinal = static_cast<std::uint32_t>(m_ordinals.size()),
                           .ordinal_count = 0});
  ++m_open.field_count;
  return {};
}

Decoded<void> StructureDefinitions::begin_ordinals(std::uint32_t count,
                                                   std::size_t definition_bytes) {
  // Bounds `count` first, so the product on the next line cannot overflow.
  if (count > max_definition_bytes / smallest_ordinal_entry) {
    return decode_failure(DecodeErrorKind::corrupt, "structure definitions above their budget");
  }
  if (auto checked = check_budget(definition_bytes + count * smallest_ordinal_entry); !checked) {
    return checked;
  }
  // Room for the whole table at once, at least doubling the store when it must grow: room
  // for just this table would move every earlier table again at each field.
  const std::size_t needed = m_ordinals.size() + count;
  if (needed > m_ordinals.capacity()) {
    m_ordinals.reserve(std::max(needed, 2 * m_ordinals.capacity()));
  }
  return {};
}

Decoded<void> StructureDefinitions::add_ordinal(std::uint32_t key, std::string_view text,
                                                std::size_t definition_bytes) {
  if (auto checked = check_budget(definition_bytes); !checked) return checked;
  m_ordinals.push_back(Ordinal{.key = key,
                               .text_offset = store_text("", text, ""),
                               .text_length = static_cast<std::uint32_t>(text.size())});
  // Counts toward the most recently added field, so add_field must come before.
  ++m_fields.back().ordinal_count;
  return {};
}

Decoded<void> StructureDefinitions::end_ordinals() {
  const Field& field = m_fields.back();
  const auto table = std::span(m_ordinals).subspan(field.first_ordinal, field.ordinal_count);
  // Sorting puts any repeated key next to itself and lets ordinal_text search the table by binary
  // search.
  std::ranges::sort(table, {}, &Ordinal::key);
  if (std::ranges::adjacent_find(table, {}, &Ordinal::key) != table.end()) {
    return decode_failure(DecodeErrorKind::corrupt, "ordinal key listed twice");
  }
  return {};
}

Decoded<void> StructureDefinitions::end_structure(std::uint32_t id, std::size_t definition_bytes) {
  if (auto checked = check_budget(definition_bytes); !checked) return checked;
  if (find(id) != nullptr)
    return decode_failure(DecodeErrorKind::corrupt, "structure defined twice");
  const auto index = static_cast<std::uint32_t>(m_structures.size());
  if (id < small_id_limit) {
    // New entries are 0 (none). Each entry holds the index plus one, so id 7 defined as the third
    // structure stores 3.
    if (id >= m_small_ids.size()) m_small_ids.resize(id + 1, 0);
    m_small_ids[id] = index + 1;
  } else {
    m_large_ids.emplace(id, index);
  }
  m_structures.push_back(m_open);
  // Only completed blocks count toward the budget.
  m_definition_bytes += definition_bytes;
  return {};
}

std::optional<std::string_view> StructureDefinitions::ordinal_text(const Field& field,
                                                                   std::uint32_t key) const {
  const auto table = std::span(m_ordinals).subspan(field.first_ordinal, field.ordinal_count);
  // A binary search, valid only after end_ordinals has sorted this table.
  const auto found = std::ranges::lower_bound(table, key, {}, &Ordinal::key);
  if (found == table.end() || found->key != key) return std::nullopt;
  return text(found->text_offset, found->text_length);
}

}  // namespace sii
