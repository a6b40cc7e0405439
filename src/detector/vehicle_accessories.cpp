#include "detector/vehicle_accessories.hpp"

#include <unordered_set>

#include "utils/regex.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// The piece of `text` before the `index`-th separator (0 = the first piece), if it exists.
std::optional<std::string_view> piece_at(std::string_view text, char separator, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t next = text.find(separator, start);
    if (next == std::string_view::npos) return std::nullopt;
    start = next + 1;
  }
  return text.substr(start, text.find(separator, start) - start);
}

// The pattern of a unit block's accessory list lines; group 1 is the accessory id.
Regex accessory_list_regex() { return fixed_regex(R"(accessories\[\d+\]: ([^ \r\n]*))"); }

// The accessory id that one match of `accessory_list_regex` names.
std::string next_accessory_id(const Regex::Match& match) { return std::string(match.text(1)); }

}  // namespace

std::vector<std::string> accessory_ids(std::string_view unit_block) {
  std::vector<std::string> ids;
  accessory_list_regex().for_each_match(unit_block, [&](const Regex::Match& match) {
    ids.push_back(next_accessory_id(match));
    return true;
  });
  return ids;
}

std::optional<BrandModel> brand_model_from_data_path(std::string_view data_path,
                                                     std::string_view marker, ModelParts parts) {
  if (data_path.find(marker) == std::string_view::npos) return std::nullopt;
  const auto fifth = piece_at(data_path, '/', 4);
  if (!fifth) return std::nullopt;
  const std::size_t dot = fifth->find('.');
  if (dot == std::string_view::npos) return BrandModel{std::string(*fifth), std::string(*fifth)};
  const std::string_view rest = fifth->substr(dot + 1);
  const std::string_view model =
      parts == ModelParts::all_joined ? rest : rest.substr(0, rest.find('.'));
  return BrandModel{std::string(fifth->substr(0, dot)), std::string(model)};
}

BrandModel vehicle_brand_model(const UnitLookup& save, std::string_view block,
                               std::string_view marker, ModelParts parts,
                               const BrandModel& fallback) {
  const Regex ids = accessory_list_regex();
  const Regex data_path_line = fixed_regex(R"re(data_path: "([^"]*)")re");
  std::optional<BrandModel> found;
  // An id listed again gives what it gave the first time: each unit is read once, however
  // often the list names it.
  std::unordered_set<std::string_view> tried;
  ids.for_each_match(block, [&](const Regex::Match& match) {
    if (!tried.insert(match.text(1)).second) return true;
    const auto accessory = find_unit_block(save, UnitKind::accessory, match.text(1));
    if (!accessory) return true;
    const auto data_path = data_path_line.find(*accessory);
    if (!data_path) return true;
    found = brand_model_from_data_path(data_path->text(1), marker, parts);
    return !found;
  });
  if (!found) return fallback;
  return BrandModel{upper_case(found->brand), upper_case(found->model)};
}

}  // namespace qh
