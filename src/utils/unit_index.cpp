#include "utils/unit_index.hpp"

#include <algorithm>
#include <functional>
#include <limits>

#include "parallel/parallel_parts.hpp"
#include "utils/regex.hpp"
#include "utils/text_byte_classes.hpp"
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

std::optional<std::string_view> find_unit_block(const UnitLookup& save, UnitKind kind,
                                                std::string_view id) {
  const auto header = save.find(kind, id);
  if (!header) return std::nullopt;
  return save.block_at(header->offset);
}

namespace {

// For the byte pairs that start in [begin, end): calls `line_start(offset)` for the text's
// first line start (when `begin` is 0) and every other one whose first byte could begin a
// unit type, and `colon(offset)` for every " :" (the offset of its blank), in text order.
// Most lines are indented attributes: the pairs are looked at sixteen at a time.
template <class LineStart, class Colon>
void for_each_type_line_start_and_colon(std::string_view text, std::size_t begin, std::size_t end,
                                        LineStart&& line_start, Colon&& colon) {
  if (begin == 0 && begin < end) line_start(0);
  for_each_in_blocks<HeaderLineOrColon>(text, begin, end, [&](std::size_t at) {
    if (text[at] == '\n') {
      line_start(at + 1);
    } else {
      colon(at);
    }
  });
}

// The numbers of the rules that unit_index.hpp states: the stretches of a long text, and the
// workers that take them.
constexpr std::size_t min_split_bytes = std::size_t{16} << 20;
constexpr unsigned usual_workers = 4;
constexpr std::size_t bytes_per_added_worker = std::size_t{16} << 20;
constexpr unsigned most_workers = 8;
// The workers take stretches of about this much text in turn: the units of a save gather in
// a few places (the fleet, the other vehicles), and small stretches share them out.
constexpr std::size_t stretch_bytes = std::size_t{256} << 10;

unsigned stretch_count(std::size_t text_size) {
  if (text_size < min_split_bytes || usable_cpu_count() == 1) return 1;
  return static_cast<unsigned>((text_size + stretch_bytes - 1) / stretch_bytes);
}

// Spreads the kind over every bit of the key's hash (2^64 divided by the golden ratio, odd).
constexpr std::uint64_t kind_hash_multiplier = 0x9E3779B97F4A7C15u;

}  // namespace

unsigned unit_index_worker_limit(std::size_t text_size) {
  return static_cast<unsigned>(
      std::clamp<std::size_t>((text_size + bytes_per_added_worker - 1) / bytes_per_added_worker,
                              usual_workers, most_workers));
}

UnitIndex::UnitIndex(std::string_view text, std::span<const std::string_view> marked_prefixes)
    // A long save is indexed by several workers side by side: one pass over it is bound by
    // how fast one core reads memory.
    : UnitIndex(text, marked_prefixes, stretch_count(text.size())) {}

UnitIndex::UnitIndex(std::string_view text, std::span<const std::string_view> marked_prefixes,
                     unsigned parts)
    : text_(text),
      blocks_(text),
      marked_prefixes_(marked_prefixes.begin(), marked_prefixes.end()),
      prefix_offsets_(marked_prefixes.size()) {
  indexed_ = text_.size() <= std::numeric_limits<std::uint32_t>::max();
  const unsigned stretches = std::max(parts, 1u);
  tables_.resize(parallel_part_count(stretches, 1, unit_index_worker_limit(text_.size())));
  std::vector<PrefixOffsets> stretch_offsets(stretches, PrefixOffsets(marked_prefixes_.size()));
  // Each worker takes the next stretch not yet taken, so its own table sees its headers in
  // text order and keeps the first of each key.
  run_parts_in_turn(
      static_cast<unsigned>(tables_.size()), stretches, [&](unsigned worker, std::size_t stretch) {
        const PartRange range = part_range(text_.size(), stretches, static_cast<unsigned>(stretch));
        index_stretch(range.begin, range.end, tables_[worker], stretch_offsets[stretch]);
      });
  for (HeaderTable& table : tables_) insert_pending(table);
  for (std::size_t prefix = 0; prefix < prefix_offsets_.size(); ++prefix) {
    for (const PrefixOffsets& offsets : stretch_offsets) {
      prefix_offsets_[prefix].insert(prefix_offsets_[prefix].end(), offsets[prefix].begin(),
                                     offsets[prefix].end());
    }
  }
}

void UnitIndex::index_stretch(std::size_t begin, std::size_t end, HeaderTable& table,
                              PrefixOffsets& prefix_offsets) const {
  for_each_type_line_start_and_colon(
      text_, begin, end,
      [&](std::size_t line_start) {
        if (indexed_) index_line(line_start, table);
      },
      [&](std::size_t blank) { mark_prefixes_ending_at(blank + 2, prefix_offsets); });
}

void UnitIndex::insert_pending(HeaderTable& table) const {
  const std::size_t waiting = std::min(table.pending_count, table.pending.size());
  for (std::size_t i = table.pending_count - waiting; i < table.pending_count; ++i) {
    insert(table, table.pending[i % table.pending.size()]);
  }
}

void UnitIndex::mark_prefixes_ending_at(std::size_t end, PrefixOffsets& prefix_offsets) const {
  for (std::size_t i = 0; i < marked_prefixes_.size(); ++i) {
    const std::string_view prefix = marked_prefixes_[i];
    // Most " :" end a unit type: the byte before the blank turns nearly all of them down.
    if (end < prefix.size() || (prefix.size() > 2 && text_[end - 3] != prefix[prefix.size() - 3])) {
      continue;
    }
    if (text_.substr(end - prefix.size(), prefix.size()) == prefix) {
      prefix_offsets[i].push_back(end - prefix.size());
    }
  }
}

std::size_t UnitIndex::type_length_at(std::size_t line_start) const {
  // Unit types run to twenty-odd characters: a block or two holds the whole of one.
  return find_in_blocks<UnitTypeEnd>(text_, line_start) - line_start;
}

void UnitIndex::index_line(std::size_t line_start, HeaderTable& table) const {
  // A header starts its line with the type; indented lines are attributes (or headers that
  // the lookup pattern would not accept).
  const std::size_t type_length = type_length_at(line_start);
  if (text_.substr(line_start + type_length, 3) != " : ") return;
  const auto kind = kind_of_type(text_.substr(line_start, type_length));
  if (!kind) return;
  const std::size_t newline = text_.find('\n', line_start);
  const std::string_view line = text_.substr(line_start, newline - line_start);
  // The id is whatever stands before a " {"; a line with several of them matches each of
  // the ids they end.
  const std::size_t id_start = type_length + 3;
  for (std::size_t brace = line.find(" {", id_start); brace != std::string_view::npos;
       brace = line.find(" {", brace + 1)) {
    add(table, *kind, line_start, line_start + id_start, line_start + brace);
  }
}

std::uint32_t UnitIndex::key_tag(UnitKind kind, std::string_view id) {
  const std::uint64_t hash =
      std::hash<std::string_view>{}(id) ^ (static_cast<std::uint64_t>(kind) * kind_hash_multiplier);
  return static_cast<std::uint32_t>(hash >> 32);
}

bool UnitIndex::holds(const Slot& slot, UnitKind kind, std::string_view id) const {
  const std::size_t id_start = slot.line_start + type_length_at(slot.line_start) + 3;
  return text_.substr(id_start, slot.id_end - id_start) == id &&
         kind_of_type(text_.substr(slot.line_start, id_start - 3 - slot.line_start)) == kind;
}

void UnitIndex::add(HeaderTable& table, UnitKind kind, std::size_t line_start, std::size_t id_start,
                    std::size_t id_end) const {
  const auto tag = key_tag(kind, text_.substr(id_start, id_end - id_start));
  __builtin_prefetch(table.slots.home(tag), 1);
  PendingHeader& next = table.pending[table.pending_count % table.pending.size()];
  if (table.pending_count >= table.pending.size()) insert(table, next);
  next = {.slot = {.hash_tag = tag,
                   .line_start = static_cast<std::uint32_t>(line_start),
                   .id_end = static_cast<std::uint32_t>(id_end)},
          .id_start = static_cast<std::uint32_t>(id_start),
          .kind = kind};
  ++table.pending_count;
}

void UnitIndex::insert(HeaderTable& table, const PendingHeader& header) const {
  const std::string_view id = text_.substr(header.id_start, header.slot.id_end - header.id_start);
  (void)table.slots.insert(
      header.slot.hash_tag, [&](const Slot& slot) { return holds(slot, header.kind, id); },
      [&] { return header.slot; });
}

std::optional<UnitHeader> UnitIndex::find(UnitKind kind, std::string_view id) const {
  // Lines hold no "\n", and a pattern with an id that is not UTF-8 matches nothing: those ids
  // are answered by the pattern itself.
  if (!indexed_ || id.find('\n') != std::string_view::npos || !is_valid_utf8(id)) {
    return find_unit_by_pattern(text_, kind, id);
  }
  const auto tag = key_tag(kind, id);
  // Each table holds the first header of a key among the stretches its worker took: the
  // earliest of them is the text's first. Their slots are fetched from memory all at once,
  // not one miss after another.
  for (const HeaderTable& table : tables_) __builtin_prefetch(table.slots.home(tag));
  const Slot* first = nullptr;
  const auto holds_key = [&](const Slot& slot) { return holds(slot, kind, id); };
  for (const HeaderTable& table : tables_) {
    const Slot* slot = table.slots.find(tag, holds_key);
    if (slot != nullptr && (first == nullptr || slot->line_start < first->line_start)) {
      first = slot;
    }
  }
  if (first == nullptr) return std::nullopt;
  return UnitHeader{
      .offset = first->line_start,
      .unit_type = text_.substr(first->line_start, type_length_at(first->line_start))};
}

}  // namespace qh
