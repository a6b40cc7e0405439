#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// What the page may ask of the window shell beyond the program's own commands. Every
// entry is granted to the application's own pages only.
struct AllowedOperation {
  std::string family;          // "core:app", "plugin:dialog", …
  std::string operation;       // "version", "open", …
  std::string window_pattern;  // a wildcard pattern matched against the window label
};

// Paths a family may touch: a path is inside when it matches an allow pattern and no
// deny pattern. An empty allow list lets no path in.
struct FileScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct AccessControl {
  std::vector<AllowedOperation> allowed;
  std::map<std::string, FileScope> global_scopes;  // by family
};

struct HostRequest {
  std::string_view family;
  std::string_view operation;
  std::string_view window_label;
  bool from_own_page = false;  // see is_own_page
};

// Nothing when the request is covered by the allow-list, else why it is refused.
[[nodiscard]] std::expected<void, std::string> check_host_access(const AccessControl& access,
                                                                 const HostRequest& request);

// True when `path` (absolute, taken lexically) lies inside the scope.
[[nodiscard]] bool path_in_scope(const FileScope& scope, std::string_view path);

// "scheme://authority" of a URI; empty when it has none.
[[nodiscard]] std::string_view origin_of_uri(std::string_view uri);

// True when `uri` belongs to `origin` ("scheme://host[:port]"): same scheme and exactly the
// same authority, so "quillharbor://localhost.example/" or "…://localhost@other/" do not.
[[nodiscard]] bool is_own_page(std::string_view uri, std::string_view origin);

}  // namespace qh
