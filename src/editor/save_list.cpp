/*
 * Lists a profile's save slots. It checks the profile id, lists the folders under the profile's
 * "save" folder and reads each slot's "info.sii" through `decode_sii_file`. The first non-empty
 * name line gives the slot's name, with its byte escapes decoded. The slots are then sorted newest
 * first and cut to six.
 */
#include "editor/save_list.hpp"

#include <algorithm>

#include "editor/folder_entries.hpp"
#include "editor/game_folder.hpp"
#include "editor/hex_text.hpp"
#include "save_decoder/decode_sii_file.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

constexpr std::size_t listed_saves = 6;
constexpr std::string_view name_key = "name:";

}  // namespace

std::string decode_byte_escapes(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // `i + 4 <= size` makes sure both digits exist. When they do not decode, the backslash is
    // copied and scanning goes on at the next character. "\x41" gives "A": `i += 3` plus the
    // loop's step skips all four characters.
    if (text.substr(i, 2) == "\\x" && i + 4 <= text.size()) {
      if (const auto byte = decode_hex_text(text.substr(i + 2, 2))) {
        decoded += *byte;
        i += 3;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  // All or nothing: if any decoded byte breaks UTF-8, the whole original text comes back,
  // including escapes that would have decoded.
  if (!is_valid_utf8(decoded)) return std::string(text);
  return decoded;
}

std::optional<std::string> slot_name_from_info(std::string_view info_text) {
  std::size_t line_start = 0;
  // `<=` lets the text after the last newline, or text with no newline at all, be read as a final
  // line.
  while (line_start <= info_text.size()) {
    auto line_end = info_text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = info_text.size();
    auto line = info_text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    // Only lines ended by "\n" lose a trailing "\r", which handles CRLF text.
    if (line_end < info_text.size() && line.ends_with('\r')) line.remove_suffix(1);

    line = trim_white_space(line);
    if (line.size() < name_key.size() || !line.starts_with(name_key)) continue;
    // Everything after the first colon, trimmed, without its double quotes.
    std::string value(trim_white_space(line.substr(name_key.size())));
    std::erase(value, '"');
    // A "name:" line whose value is empty after trimming and quote removal is passed over for the
    // next one.
    if (!value.empty()) return decode_byte_escapes(value);
  }
  return std::nullopt;
}

std::optional<std::vector<ListEntry>> list_saves(const AppHandle& app, std::string_view game,
                                                 std::string_view profile_id,
                                                 const std::optional<std::string>& custom_path) {
  const auto game_dir = find_game_dir(game, custom_path);
  if (!game_dir) return std::nullopt;
  // The id comes from the page: only a plain folder name may reach the path.
  if (!is_plain_folder_name(profile_id)) return std::nullopt;
  const auto saves = *game_dir / "profiles" / profile_id / "save";
  if (!metadata_readable(saves)) return std::nullopt;
  auto entries = list_folder_entries(saves);
  for (auto& [entry, folder, write_time] : entries) {
    const auto info = folder / "info.sii";
    // A slot whose "info.sii" cannot be read or decoded keeps its folder name.
    if (!metadata_readable(info)) continue;
    const auto text = decode_sii_file(app, info);
    if (!text) continue;
    if (auto name = slot_name_from_info(*text)) entry.name = std::move(*name);
  }
  sort_by_folder_time(entries);
  // The cut comes after the sort, so the six newest slots are kept.
  if (entries.size() > listed_saves) entries.resize(listed_saves);
  return list_entries_of(std::move(entries));
}

}  // namespace qh
