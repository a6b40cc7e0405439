/*
 * Turns accessory units of a save into `Accessory` records. `capture_accessory` finds the unit's
 * header by id and takes the closed block at its offset. It then walks the block's trimmed lines:
 * the "data_path:" line becomes the data path, with its key and quotes stripped, and every other
 * line that passes `keeps_line` under the chosen rules goes to `raw_attributes`.
 * `capture_accessories` does this under V2 rules for a list of ids and drops the ids that yield
 * nothing.
 */
#include "dna/accessory_capture.hpp"

#include <algorithm>

#include "utils/line_scan.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

bool contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

// Both rule sets drop any line containing "{", empty lines, lines opening with "}" and "refund:"
// lines. A line mentioning "_nameless" survives only under V2, and only when it also mentions
// color, mask or paint_job: "paint_job: _nameless.1" is kept by V2 and dropped by V1.
bool keeps_line(std::string_view line, CaptureRules rules) {
  if (contains(line, "{") || line.empty() || line.starts_with("}") || line.starts_with("refund:")) {
    return false;
  }
  if (!contains(line, "_nameless")) return true;
  // Custom colours point at "_nameless" units; V2 keeps those pointers.
  return rules == CaptureRules::v2 &&
         (contains(line, "color") || contains(line, "mask") || contains(line, "paint_job"));
}

std::string data_path_of_line(std::string_view line) {
  std::string value = remove_data_path_key(line);
  std::erase(value, '"');
  return std::string(trim_white_space(value));
}

}  // namespace

std::string remove_data_path_key(std::string_view line) {
  constexpr std::string_view key = "data_path:";
  std::string out;
  out.reserve(line.size());
  // Each pass copies the text from `start` up to the next key, then skips past the key. When
  // `find` gives npos, `found - start` wraps to a huge count that `substr` clamps to the rest of
  // the line, so the tail is appended and the loop returns. Example: `data_path: "/a"` gives `
  // "/a"`.
  for (std::size_t start = 0;;) {
    const std::size_t found = line.find(key, start);
    out.append(line.substr(start, found - start));
    if (found == std::string_view::npos) return out;
    start = found + key.size();
  }
}

std::optional<Accessory> capture_accessory(const UnitLookup& save, std::string_view id,
                                           CaptureRules rules) {
  const auto header = save.find(UnitKind::accessory, id);
  if (!header) return std::nullopt;
  const auto block = save.block_at(header->offset);
  if (!block) return std::nullopt;
  Accessory accessory{.unit_type = std::string(header->unit_type),
                      .category = {},
                      .data_path = {},
                      .raw_attributes = {}};
  for_each_trimmed_line(*block, [&](std::string_view line) {
    // A later "data_path:" line overwrites an earlier one, and these lines never reach
    // `raw_attributes`.
    if (line.starts_with("data_path:")) {
      accessory.data_path = data_path_of_line(line);
    } else if (keeps_line(line, rules)) {
      accessory.raw_attributes.emplace_back(line);
    }
    return true;
  });
  // A unit with no "data_path:" line, or with only quotes and spaces after the key, is dropped.
  if (accessory.data_path.empty()) return std::nullopt;
  return accessory;
}

std::vector<Accessory> capture_accessories(const UnitLookup& save,
                                           const std::vector<std::string>& ids) {
  std::vector<Accessory> accessories;
  for (const auto& id : ids) {
    // The V2 filter is fixed here whatever rules the caller's own capture uses.
    if (auto accessory = capture_accessory(save, id, CaptureRules::v2)) {
      accessories.push_back(std::move(*accessory));
    }
  }
  return accessories;
}

}  // namespace qh
