// generate_context APP_JSON GRANT_JSON PERMISSIONS_JSON ICON_ROOT OUTPUT_CPP
//
// Turns the application's configuration, its grant and the shell's permission sets into
// straight-line construction code for the application context, with the window icon's
// pixels as constant data. Fails (status 1, message on stderr) on anything it does not
// understand, so a broken configuration stops the build instead of the program.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "generated_source.hpp"
#include "shell/glib_handles.hpp"

namespace qh {

namespace {

using Json = nlohmann::ordered_json;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Json read_json(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure("cannot read " + path);
  return Json::parse(in);
}

std::string text_member(const Json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_string()) {
    throw Failure(std::string("missing text member \"") + key + "\"");
  }
  return object[key].get<std::string>();
}

int number_member(const Json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_number_integer()) {
    throw Failure(std::string("missing integer member \"") + key + "\"");
  }
  return object[key].get<int>();
}

// "major.minor.patch" without pre-release or build part.
std::vector<std::uint64_t> parse_version(const std::string& text) {
  std::vector<std::uint64_t> parts;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (true) {
    std::uint64_t part = 0;
    const auto [next, error] = std::from_chars(at, end, part);
    if (error != std::errc{} || (next - at > 1 && *at == '0')) break;
    parts.push_back(part);
    at = next;
    if (at == end || *at != '.') break;
    ++at;
  }
  if (parts.size() != 3 || at != end) throw Failure("not a semantic version: " + text);
  return parts;
}

struct Grant {
  std::vector<std::pair<std::string, std::string>> operations;  // family, operation
  std::vector<std::pair<std::string, Json>> scopes;             // family, scope
};

void resolve_set(const Json& sets, const std::string& name, Grant& grant,
                 std::set<std::string>& seen) {
  if (!seen.insert(name).second) return;
  if (!sets.contains(name)) throw Failure("unknown permission set " + name);
  const Json& set = sets[name];
  for (const Json& member : set.value("sets", Json::array())) {
    resolve_set(sets, member.get<std::string>(), grant, seen);
  }
  if (!set.contains("family")) return;
  const std::string family = text_member(set, "family");
  for (const Json& operation : set.value("allow", Json::array())) {
    grant.operations.emplace_back(family, operation.get<std::string>());
  }
  if (set.contains("scope")) grant.scopes.emplace_back(family, set["scope"]);
}

std::string string_list(const Json& list) {
  std::string out = "{";
  for (const Json& item : list) out += cpp_string_literal(item.get<std::string>()) + ", ";
  return out + "}";
}

std::string configuration_code(const Json& app) {
  std::string code = "AppConfiguration generated_app_configuration() {\n  AppConfiguration c;\n";
  code +=
      "  c.identity.product_name = " + cpp_string_literal(text_member(app, "productName")) + ";\n";
  code += "  c.identity.version = " + cpp_string_literal(text_member(app, "version")) + ";\n";
  code += "  c.identity.identifier = " + cpp_string_literal(text_member(app, "identifier")) + ";\n";
  for (const Json& window : app.at("app").at("windows")) {
    code += "  c.windows.push_back(WindowConfig{";
    code += ".label = " + cpp_string_literal(text_member(window, "label"));
    code += ", .page = " + cpp_string_literal(text_member(window, "page"));
    code += ", .title = " + cpp_string_literal(text_member(window, "title"));
    code += ", .width = " + std::to_string(number_member(window, "width"));
    code += ", .height = " + std::to_string(number_member(window, "height"));
    code += ", .min_width = " + std::to_string(number_member(window, "minWidth"));
    code += ", .min_height = " + std::to_string(number_member(window, "minHeight"));
    code += std::string(", .resizable = ") + (window.value("resizable", true) ? "true" : "false");
    code += "});\n";
  }
  const Json& build = app.at("build");
  code += "  c.build.page_dir = " + cpp_string_literal(text_member(build, "pageDir")) + ";\n";
  code += "  c.build.dev_url = " + cpp_string_literal(text_member(build, "devUrl")) + ";\n";
  code += "  c.bundle_icons = " + string_list(app.at("bundle").at("icons")) + ";\n";
  return code + "  return c;\n}\n\n";
}

std::string package_code(const Json& app) {
  const Json& package = app.at("package");
  const std::string version = text_member(app, "version");
  const std::vector<std::uint64_t> parts = parse_version(version);
  std::string code = "PackageDetails generated_package_details() {\n  return PackageDetails{";
  code += ".name = " + cpp_string_literal(text_member(package, "name"));
  code += ", .version_text = " + cpp_string_literal(version);
  code += ", .version = {" + std::to_string(parts[0]) + ", " + std::to_string(parts[1]) + ", " +
          std::to_string(parts[2]) + "}";
  code += ", .authors = " + cpp_string_literal(text_member(package, "authors"));
  code += ", .description = " + cpp_string_literal(text_member(package, "description"));
  return code + "};\n}\n\n";
}

std::string icon_code(const std::string& path) {
  GError* error = nullptr;
  const GObjectPtr<GdkPixbuf> loaded(gdk_pixbuf_new_from_file(path.c_str(), &error));
  const GErrorPtr load_error(error);
  if (!loaded) {
    throw Failure("cannot read the window icon " + path + ": " + error_message(load_error));
  }
  const GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8 ||
      gdk_pixbuf_get_n_channels(rgba.get()) != 4) {
    throw Failure("the window icon is not 8-bit RGBA: " + path);
  }
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const unsigned char* pixels = gdk_pixbuf_read_pixels(rgba.get());
  std::vector<unsigned char> rows;
  for (int y = 0; y < height; ++y) {
    rows.insert(rows.end(), pixels + y * stride, pixels + y * stride + width * 4);
  }
  std::string code = "namespace {\nalignas(16) constexpr unsigned char window_icon_rgba[] = {\n";
  code += cpp_byte_list(rows) + "};\n}  // namespace\n\n";
  code += "WindowIcon generated_window_icon() {\n  return WindowIcon{.width = " +
          std::to_string(width) + ", .height = " + std::to_string(height) +
          ", .rgba = window_icon_rgba};\n}\n\n";
  return code;
}

std::string access_code(const Json& grant_config, const Json& permissions) {
  if (!grant_config.value("ownPagesOnly", false)) {
    throw Failure("the shell grants host operations to the application's own pages only");
  }
  Grant grant;
  std::set<std::string> seen;
  for (const Json& name : grant_config.at("permissions")) {
    resolve_set(permissions.at("sets"), name.get<std::string>(), grant, seen);
  }
  std::string code = "AccessControl generated_access_control() {\n  AccessControl a;\n";
  const Json& windows = grant_config.at("windows");
  code +=
      "  a.allowed.reserve(" + std::to_string(grant.operations.size() * windows.size()) + ");\n";
  std::set<std::pair<std::string, std::string>> written;
  for (const auto& [family, operation] : grant.operations) {
    if (!written.emplace(family, operation).second) continue;
    for (const Json& window : windows) {
      code += "  a.allowed.push_back({" + cpp_string_literal(family) + ", " +
              cpp_string_literal(operation) + ", " + cpp_string_literal(window.get<std::string>()) +
              "});\n";
    }
  }
  for (const auto& [family, scope] : grant.scopes) {
    code += "  a.global_scopes[" + cpp_string_literal(family) + "] = FileScope{" +
            string_list(scope.value("allow", Json::array())) + ", " +
            string_list(scope.value("deny", Json::array())) + "};\n";
  }
  return code + "  return a;\n}\n";
}

}  // namespace

int generate_context(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: generate_context APP_JSON GRANT_JSON PERMISSIONS_JSON ICON_ROOT OUTPUT\n";
    return 1;
  }
  try {
    const Json app = read_json(argv[1]);
    const Json grant = read_json(argv[2]);
    const Json permissions = read_json(argv[3]);
    const std::string icon_path =
        std::string(argv[4]) + "/" + text_member(app.at("bundle"), "windowIcon");
    std::string code = "// Generated from config/ by generate_context; do not edit.\n";
    code += "#include \"shell/app_context_data.hpp\"\n\nnamespace qh {\n\n";
    code += configuration_code(app) + package_code(app) + icon_code(icon_path) +
            access_code(grant, permissions) + "\n}  // namespace qh\n";
    if (!write_source_file(argv[5], code)) throw Failure(std::string("cannot write ") + argv[5]);
  } catch (const std::exception& error) {
    std::cerr << "generate_context: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qh

int main(int argc, char** argv) { return qh::generate_context(argc, argv); }
