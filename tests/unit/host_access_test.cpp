/*
 * Tests the host access rules built by build_app_context. check_host_access matches a request's
 * family, operation, window label and page origin against allow entries. is_own_page compares a
 * URI with the app origin, path_in_scope applies allow and deny patterns to a path, and
 * link_rule_allows filters addresses before they reach the opener. granted() builds the grant once
 * and shares it with every test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "shell/access_control.hpp"
#include "shell/app_context.hpp"
#include "shell/link_rule.hpp"

namespace qh {

namespace {

// The function-local static is built on the first call and reused afterwards.
const AccessControl& granted() {
  static const AccessControl access = build_app_context(PageAssets{}).access;
  return access;
}

// A request from the main window and the app's own page, the only kind the grant is meant to pass.
HostRequest from_main(std::string_view family, std::string_view operation) {
  return {.family = family, .operation = operation, .window_label = "main", .from_own_page = true};
}

TEST(HostAccess, TheGrantHoldsOneHundredAndOneEntriesForTheMainWindow) {
  const auto& allowed = granted().allowed;
  // 101 entries, all distinct and all bound to "main". The per-family counts pin the list so any
  // added or dropped entry shows up here.
  EXPECT_EQ(allowed.size(), 101u);
  std::map<std::string, int> per_family;
  std::set<std::pair<std::string, std::string>> distinct;
  for (const AllowedOperation& entry : allowed) {
    ++per_family[entry.family];
    distinct.emplace(entry.family, entry.operation);
    EXPECT_EQ(entry.window_pattern, "main");
  }
  EXPECT_EQ(distinct.size(), allowed.size());
  const std::map<std::string, int> expected{
      {"core:app", 7},     {"core:event", 4},     {"core:image", 5}, {"core:menu", 22},
      {"core:path", 8},    {"core:resources", 1}, {"core:tray", 11}, {"core:webview", 4},
      {"core:window", 26}, {"plugin:dialog", 3},  {"plugin:fs", 9},  {"plugin:opener", 1}};
  EXPECT_EQ(per_family, expected);
}

TEST(HostAccess, ThePagesOperationsAreAllowedFromTheMainWindow) {
  for (const auto& [family, operation] :
       {std::pair{"plugin:dialog", "open"}, std::pair{"core:app", "version"},
        std::pair{"core:app", "name"}, std::pair{"plugin:opener", "open_url"},
        std::pair{"plugin:fs", "read_file"}}) {
    SCOPED_TRACE(operation);
    EXPECT_TRUE(check_host_access(granted(), from_main(family, operation)).has_value());
  }
}

TEST(HostAccess, EverythingElseIsRefused) {
  struct Case {
    HostRequest request;
    std::string_view error;
  };
  // Matching is exact, so a different case or a trailing space is refused. Failures off the
  // allow-list name family|operation, window failures quote the label, and a request not from the
  // own pages gets its own text. Each expected text is searched for as a substring of the error.
  const Case cases[] = {
      {from_main("core:window", "close"), "core:window|close not allowed: not on the allow-list"},
      {from_main("core:window", "set_position"), "not on the allow-list"},
      {from_main("plugin:fs", "write_file"), "not on the allow-list"},
      {from_main("plugin:shell", "execute"), "not on the allow-list"},
      {from_main("core:App", "version"), "not on the allow-list"},
      {from_main("core:app", "version "), "not on the allow-list"},
      {from_main("get_settings", ""), "not on the allow-list"},
      {{.family = "core:app",
        .operation = "version",
        .window_label = "other",
        .from_own_page = true},
       "core:app|version not allowed on window \"other\""},
      {{.family = "core:app",
        .operation = "version",
        .window_label = "main2",
        .from_own_page = true},
       "not allowed on window"},
      {{.family = "core:app", .operation = "version", .window_label = "", .from_own_page = true},
       "not allowed on window"},
      {{.family = "core:app",
        .operation = "version",
        .window_label = "main",
        .from_own_page = false},
       "not from the application's own pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto result = check_host_access(granted(), c.request);
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
  }
}

TEST(HostAccess, WindowPatternsAreWildcards) {
  AccessControl access;
  // "tool-*" admits "tool-1" but not "main", so window patterns act as wildcards. The "main2" case
  // above shows that a plain pattern is not matched as a prefix.
  access.allowed.push_back({"core:app", "version", "tool-*"});
  auto request = from_main("core:app", "version");
  request.window_label = "tool-1";
  EXPECT_TRUE(check_host_access(access, request).has_value());
  request.window_label = "main";
  EXPECT_FALSE(check_host_access(access, request).has_value());
}

TEST(HostAccess, OwnPagesAreOurSchemeAndHostExactly) {
  // A page counts only with exactly this scheme and host, followed by the end, '/', '?' or '#'. A
  // longer host, user info, a port, another scheme or an uppercase scheme fails, and an empty
  // origin matches nothing.
  const std::string_view origin = "quillharbor://localhost";
  for (std::string_view uri :
       {"quillharbor://localhost/", "quillharbor://localhost/index.html", "quillharbor://localhost",
        "quillharbor://localhost?x", "quillharbor://localhost#top"}) {
    EXPECT_TRUE(is_own_page(uri, origin)) << uri;
  }
  for (std::string_view uri :
       {"quillharbor://localhost.evil.example/", "quillharbor://localhost@evil/",
        "quillharbor://localhost:8080/", "http://localhost/", "https://example.com/",
        "quillharbor:/localhost/", "about:blank", "", "QUILLHARBOR://localhost/"}) {
    EXPECT_FALSE(is_own_page(uri, origin)) << uri;
  }
  EXPECT_FALSE(is_own_page("quillharbor://localhost/", ""));
}

TEST(HostAccess, TheGrantedFileScopeLetsNoPathIn) {
  const auto& scopes = granted().global_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  const FileScope& fs = scopes.at("plugin:fs");
  // Both lists are empty, and an empty allow list admits no path at all.
  EXPECT_TRUE(fs.allow.empty());
  EXPECT_TRUE(fs.deny.empty());
  for (std::string_view path : {"/", "/etc/passwd", "/home/user/.local/share/x", "relative"}) {
    EXPECT_FALSE(path_in_scope(fs, path)) << path;
  }
  const FileScope some{.allow = {"/data/*"}, .deny = {"/data/secret*"}};
  EXPECT_TRUE(path_in_scope(some, "/data/a.txt"));
  EXPECT_FALSE(path_in_scope(some, "/data/secret.txt"));
  // The path is normalised lexically before matching, so ".." that climbs out of /data fails. A
  // relative path never matches an absolute pattern.
  EXPECT_FALSE(path_in_scope(some, "/data/../etc/passwd"));  // taken lexically first
  EXPECT_FALSE(path_in_scope(some, "data/a.txt"));
}

TEST(LinkRule, AddressesPassOnlyWithAKnownSchemeAndWordCharacters) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view address;
    bool allowed;
  };
  // Only lowercase http, https, mailto and tel pass. The text after the scheme must start with at
  // least two word characters in the Unicode sense, so a leading '-', '.' or '@' fails. Invalid
  // UTF-8, a NUL, a newline and leading spaces all fail.
  const Case cases[] = {
      {"https://ab", true},
      {"http://ab", true},
      {"mailto:ab", true},
      {"tel:12", true},
      {"https://example.com/about", true},
      {"https://\xC3\xA9t\xC3\xA9", true},  // word characters in the Unicode sense
      {"https://\u0301a", true},            // a combining mark
      {"https://\u203fa", true},            // connector punctuation
      {"tel:\u200d1", true},                // a joiner
      {"https://\u00b2a", false},           // "²" is no word character
      {"https://a\0b"sv, false},            // the opener would hand on "https://a"
      {"https://ab\0"sv, false},
      {"https://ab\xff", false},
      {"https://a", false},
      {"mailto:a", false},
      {"tel:1", false},
      {"https://", false},
      {"https://-ab", false},
      {"https://.example.com", false},
      {"mailto:@x", false},
      {"ftp://ab", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"HTTPS://ab", false},
      {"Mailto:ab", false},
      {" https://ab", false},
      {"https://a\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(link_rule_allows(c.address), c.allowed) << c.address;
  }
}

}  // namespace

}  // namespace qh
