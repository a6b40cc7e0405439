#include "shell/access_control.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "utils/text_join.hpp"

namespace qh {

namespace {

bool wildcard_match(const std::string& pattern, std::string_view text) {
  return fnmatch(pattern.c_str(), std::string(text).c_str(), 0) == 0;
}

}  // namespace

std::expected<void, std::string> check_host_access(const AccessControl& access,
                                                   const HostRequest& request) {
  const std::string name = join_text(request.family, "|", request.operation);
  bool listed = false;
  bool window_matches = false;
  // Every entry for the pair is scanned: one entry whose pattern matches the label is enough.
  for (const AllowedOperation& entry : access.allowed) {
    if (entry.family != request.family || entry.operation != request.operation) continue;
    listed = true;
    if (wildcard_match(entry.window_pattern, request.window_label)) window_matches = true;
  }
  if (!listed) return std::unexpected(join_text(name, " not allowed: not on the allow-list"));
  if (!window_matches) {
    return std::unexpected(
        join_text(name, " not allowed on window \"", request.window_label, "\""));
  }
  if (!request.from_own_page) {
    return std::unexpected(
        join_text(name, " not allowed: the request is not from the application's own pages"));
  }
  return {};
}

bool path_in_scope(const FileScope& scope, std::string_view path) {
  // lexically_normal folds "..": "/a/b/../c" is checked as "/a/c", without touching the disk.
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (!normal.is_absolute()) return false;
  const std::string text = normal.string();
  const auto matches = [&](const std::string& pattern) { return wildcard_match(pattern, text); };
  return std::ranges::any_of(scope.allow, matches) && std::ranges::none_of(scope.deny, matches);
}

std::string_view origin_of_uri(std::string_view uri) {
  const std::size_t scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const std::size_t authority_end = uri.find_first_of("/?#", scheme_end + 3);
  return uri.substr(0, authority_end);
}

bool is_own_page(std::string_view uri, std::string_view origin) {
  return !origin.empty() && origin_of_uri(uri) == origin;
}

}  // namespace qh
