/*
 * Runs the program's one window: GTK holds a WebKit view whose pages are served from the program's
 * assets on a scheme of its own. Page messages arrive on the "ipc" channel. A name holding "|" is
 * a host operation, checked against the access list and run here or by a plugin of that family;
 * any other name is a command for the command handler, taken only from the program's own pages.
 * App::State owns everything and is the data of every signal handler. build initialises GTK, makes
 * the state and opens the window; run turns the GTK loop until the window is destroyed.
 */
#include "shell/app_builder.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <utility>
#include <variant>

#include "shell/access_control.hpp"
#include "shell/bridge.hpp"
#include "shell/glib_handles.hpp"
#include "shell/shell_window.hpp"
#include "shell/webkit_handles.hpp"
#include "utils/text_join.hpp"
#ifdef QH_AUTOMATION
#include "shell/automation.hpp"
#endif

namespace qh {

namespace {

// Only the test program's view can be driven by WebKitWebDriver.
#ifdef QH_AUTOMATION
constexpr gboolean controlled_by_automation = TRUE;
#else
constexpr gboolean controlled_by_automation = FALSE;
#endif

// The application's pages are served on a scheme of our own: WebKitGTK cannot put a
// handler on "http".
constexpr const char* page_scheme = "quillharbor";
// Must equal what origin_of_uri gives for the served URIs, since is_own_page compares the two
// exactly.
constexpr std::string_view page_origin = "quillharbor://localhost";

// A JS string in full: a NUL inside it stays part of the text instead of ending it.
std::string read_whole_string(JSCValue* value) {
  // Read as bytes and not as a C string, so the length is known and NULs are kept.
  const GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // A zero-length GBytes may give null data; the empty literal keeps the string constructor from
  // being handed null.
  return std::string(data == nullptr ? "" : data, size);
}

// WebKit takes an error message as a C string: a NUL in the text is written as the JSON
// writer writes it, so the page sees the whole text.
std::string with_nul_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      out += "\\u0000";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The one reply of a page message. Whoever holds the last copy of the reply channel holds
// this; a request dropped without an answer still settles the page's promise.
class PendingReply {
 public:
  // Takes its own references, so the reply and the JS context outlive the signal callback; the
  // context is needed to turn reply JSON into a JS value.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // A reply never answered is answered here with an error, so the page's promise never hangs.
  ~PendingReply() {
    if (reply_) answer(error_reply("the request ended without a reply"));
  }

  void answer(const CommandReply& reply) {
    if (!reply_) return;  // only the first reply counts
    if (reply.success) {
      // Null when the text does not parse as JSON; the page then gets an error and not a value.
      GObjectPtr<JSCValue> value(jsc_value_new_from_json(context_.get(), reply.json.c_str()));
      if (value) {
        webkit_script_message_reply_return_value(reply_.get(), value.get());
      } else {
        webkit_script_message_reply_return_error_message(reply_.get(), "the reply is not JSON");
      }
    } else {
      // An error travels as a JSON string; the page gets the text itself.
      const Json text = Json::parse(reply.json, nullptr, false);
      const std::string message = text.is_string() ? text.get<std::string>() : reply.json;
      webkit_script_message_reply_return_error_message(reply_.get(),
                                                       with_nul_escaped(message).c_str());
    }
    // After this, later answers and the destructor do nothing.
    reply_.reset();
  }

 private:
  WebKitScriptMessageReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
};

// The message's `args`: raw bytes for a typed array or an array buffer, else its JSON
// (none at all reads as null, which the handler treats as an object without keys).
std::variant<Json, BytesPayload> read_arguments(JSCValue* arguments) {
  if (arguments == nullptr) return Json();
  if (jsc_value_is_typed_array(arguments)) {
    // The out-parameter counts elements; jsc_value_typed_array_get_size gives the byte count,
    // which is what is copied.
    gsize ignored = 0;
    const auto* data =
        static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(arguments, &ignored));
    return BytesPayload(data, data + jsc_value_typed_array_get_size(arguments));
  }
  if (jsc_value_is_array_buffer(arguments)) {
    gsize size = 0;
    const auto* data =
        static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(arguments, &size));
    return BytesPayload(data, data + size);
  }
  // Null when the value cannot be written as JSON; that reads as no arguments.
  const GCharPtr json(jsc_value_to_json(arguments, 0));
  if (!json) return Json();
  return arguments_from_json(json.get());
}

}  // namespace

// Owns the context, the plugins, the handler and the GTK and WebKit objects. Its address is the
// data of every connected signal, so it must not move while the window lives.
struct App::State {
  State(AppContext app_context, std::vector<std::unique_ptr<Plugin>> app_plugins,
        CommandHandler handler)
      : context(std::move(app_context)),
        plugins(std::move(app_plugins)),
        command_handler(std::move(handler)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();

  void open_main_window();
  void handle_message(JSCValue* message, const ReplyChannel& reply);
  void run_host_operation(std::string_view family, std::string_view operation,
                          const std::variant<Json, BytesPayload>& arguments, bool from_own_page,
                          const ReplyChannel& reply);
  bool run_core_app_operation(std::string_view operation, const ReplyChannel& reply) const;
  void serve_page_request(WebKitURISchemeRequest* request) const;
  [[nodiscard]] bool is_own_page_uri(const char* uri) const {
    return uri != nullptr && is_own_page(uri, own_origin);
  }

  AppContext context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  CommandHandler command_handler;
  // Set by open_main_window; the navigation guard, the command check and the host access check all
  // compare against it.
  std::string own_origin;
  std::string window_label;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<WebKitUserContentManager> content_manager;
  // Cleared by on_window_destroyed, so the destructor destroys the window only when GTK has not
  // already done so.
  GtkWidget* window = nullptr;        // owned by GTK until it is destroyed
  WebKitWebView* web_view = nullptr;  // owned by the window
  std::unique_ptr<ShellWindow> shell_window;
};

namespace {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  // Shared so that every copy of the reply closure answers through one PendingReply; the last copy
  // dropped settles the reply.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  static_cast<App::State*>(data)->handle_message(
      message, [pending](CommandReply answer) { pending->answer(answer); });
  // TRUE tells WebKit the message is handled and its reply will be given, now or later.
  return TRUE;
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<const App::State*>(data)->serve_page_request(request);
}

// Navigation guard: the web view, its main frame and every sub-frame stay on the
// application's own pages; new windows are never opened (the opener's page script sends
// external links to the system instead).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto& state = *static_cast<const App::State*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A URI on another scheme or authority is ignored, and the view stays on its current page.
      if (state.is_own_page_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Other decisions, such as what to do with a response, are left to WebKit's default.
    default:
      return FALSE;
  }
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  auto& state = *static_cast<App::State*>(data);
  // Nulled first so that the destructor does not destroy the window a second time; gtk_main_quit
  // then lets run return.
  state.window = nullptr;
  state.web_view = nullptr;
  gtk_main_quit();
}

}  // namespace

App::State::~State() {
  if (window != nullptr) {
    // Handlers are disconnected before the destroy, so "destroy" does not reach
    // on_window_destroyed and no message reaches this state while it is torn down.
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_widget_destroy(window);
  }
  if (content_manager) g_signal_handlers_disconnect_by_data(content_manager.get(), this);
}

void App::State::open_main_window() {
  // Only the first window entry is used; build has already refused a configuration with none.
  const WindowConfig& config = context.configuration.windows.front();
  window_label = config.label;
#ifdef QH_DEV_SERVER
  // A development build follows the page on the development server (live reload).
  own_origin = origin_of_uri(context.configuration.build.dev_url);
  const std::string start_uri = join_text(own_origin, "/");
#else
  own_origin = page_origin;
  const std::string start_uri = join_text(own_origin, "/", config.page);
#endif

  web_context.reset(webkit_web_context_new());
#ifdef QH_AUTOMATION
  allow_automation(web_context.get(), &web_view);
#endif
  // No destroy notify is given: this state must outlive web_context, which it owns as a member.
  webkit_web_context_register_uri_scheme(web_context.get(), page_scheme, &on_page_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  // Both marks are needed, or WebKit treats the scheme as neither secure nor CORS-enabled, and the
  // pages lose the treatment of a secure origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);

  content_manager.reset(webkit_user_content_manager_new());
  // The "::ipc" detail of the signal below must match the handler name registered here.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager.get(),
                                                                         "ipc", nullptr);
  g_signal_connect(content_manager.get(), "script-message-with-reply-received::ipc",
                   G_CALLBACK(on_script_message), this);
  // Plugin scripts go into the top frame at document start, in plugin order, before any page
  // script runs; an empty script is skipped.
  for (const auto& plugin : plugins) {
    const std::string script(plugin->page_script());
    if (script.empty()) continue;
    const WebKitUserScriptPtr user_script(
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_manager.get(), user_script.get());
  }

  // The view starts with a floating reference; gtk_container_add below sinks it, and from then on
  // the window owns it.
  web_view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
      content_manager.get(), "is-controlled-by-automation", controlled_by_automation, nullptr));
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = GTK_WINDOW(window);
  gtk_window_set_title(gtk_window, config.title.c_str());
  gtk_window_set_default_size(gtk_window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(gtk_window, config.resizable);
  const WindowIcon& icon = context.default_window_icon;
  // The pixel buffer must hold exactly four bytes per pixel: a 32 by 32 icon needs 4096 bytes, and
  // any other size leaves the default icon.
  if (icon.width > 0 && icon.height > 0 &&
      icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4) {
    // g_bytes_new_static does not copy: the icon's rgba in the context must stay unchanged while
    // the window can use the pixbuf.
    const GBytesPtr pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
    gtk_window_set_icon(gtk_window, pixbuf.get());
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
  // Made after the window exists; host operations hand it to plugins.
  shell_window = std::make_unique<ShellWindow>(gtk_window);

  // The load starts before the window is shown, so the first page is on its way when the view
  // appears.
  webkit_web_view_load_uri(web_view, start_uri.c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(web_view));
}

void App::State::handle_message(JSCValue* message, const ReplyChannel& reply) {
  const char* malformed = "a request is an object {cmd, args} with the command's name in cmd";
  if (!jsc_value_is_object(message)) {
    reply(error_reply(malformed));
    return;
  }
  const GObjectPtr<JSCValue> name_value(jsc_value_object_get_property(message, "cmd"));
  if (!name_value || !jsc_value_is_string(name_value.get())) {
    reply(error_reply(malformed));
    return;
  }
  // The command name is read in full, NULs included, so a name is never cut short.
  const std::string name_text = read_whole_string(name_value.get());
  const std::string_view name = name_text;
  const GObjectPtr<JSCValue> arguments_value(jsc_value_object_get_property(message, "args"));
  auto arguments = read_arguments(arguments_value.get());
  // The message itself carries no origin: the page the view shows now is its sender.
  const bool from_own_page = is_own_page_uri(webkit_web_view_get_uri(web_view));

  // The name is split at the first bar: "plugin:dialog|open" gives family "plugin:dialog" and
  // operation "open".
  if (const std::size_t bar = name.find('|'); bar != std::string_view::npos) {
    run_host_operation(name.substr(0, bar), name.substr(bar + 1), arguments, from_own_page, reply);
    return;
  }
  if (!from_own_page) {
    reply(error_reply(join_text("Command ", name,
                                " refused: the request is not from the application's own pages")));
    return;
  }
  const CommandRequest request{
      .command = std::string(name),
      .arguments = std::move(arguments),
      .app = AppHandle{.identifier = context.configuration.identity.identifier}};
  // A handler returns false for a command it does not know; a missing handler is treated the same.
  if (!command_handler || !command_handler(request, reply)) {
    reply(error_reply(command_not_found_text(name)));
  }
}

void App::State::run_host_operation(std::string_view family, std::string_view operation,
                                    const std::variant<Json, BytesPayload>& arguments,
                                    bool from_own_page, const ReplyChannel& reply) {
  const auto allowed =
      check_host_access(context.access, HostRequest{.family = family,
                                                    .operation = operation,
                                                    .window_label = window_label,
                                                    .from_own_page = from_own_page});
  if (!allowed) {
    reply(error_reply(allowed.error()));
    return;
  }
  // A bytes payload carries no named arguments.
  static const Json no_arguments = Json::object();
  const Json& named =
      std::holds_alternative<Json>(arguments) ? std::get<Json>(arguments) : no_arguments;
  if (family == "core:app") {
    if (run_core_app_operation(operation, reply)) return;
  } else {
    // Only the first plugin of the family is asked: the break means a later plugin with the same
    // family is never tried.
    for (const auto& plugin : plugins) {
      if (plugin->family() != family) continue;
      if (plugin->invoke(HostCall{.operation = operation,
                                  .arguments = named,
                                  .context = context,
                                  .window = *shell_window,
                                  .reply = reply})) {
        return;
      }
      break;
    }
  }
  // Reached when the operation passed the access check but neither this shell nor the plugin ran
  // it.
  reply(error_reply(
      join_text(family, "|", operation, " is allowed but not supported by this window shell")));
}

bool App::State::run_core_app_operation(std::string_view operation,
                                        const ReplyChannel& reply) const {
  // Only "name" and "version" are known here; any other operation returns false and gets the
  // not-supported error.
  if (operation == "name") {
    reply(string_reply(context.package.name));
  } else if (operation == "version") {
    reply(string_reply(context.package.version_text));
  } else {
    return false;
  }
  return true;
}

void App::State::serve_page_request(WebKitURISchemeRequest* request) const {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const std::string_view origin = origin_of_uri(uri);
  auto served = context.assets.serve(uri.substr(origin.size()));
  if (!served) {
    const GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page asset answers %s",
                                      std::string(uri).c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The content moves to the heap, and the GBytes deletes it once its last reference goes, so the
  // data lives as long as WebKit reads the stream.
  auto* content = new std::vector<unsigned char>(std::move(served->content));
  const GBytesPtr bytes(g_bytes_new_with_free_func(
      content->data(), content->size(),
      [](gpointer owned) { delete static_cast<std::vector<unsigned char>*>(owned); }, content));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), size));
  const std::string type(served->content_type);
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Sent as a header as well: module scripts are judged by the header.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

int App::run() {
  // Without a window the loop is not entered. The result is 0 either way.
  if (state_->window != nullptr) gtk_main();
  return 0;
}

// Plugins keep their added order, which decides the script injection order and which plugin
// answers a family.
AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

// Callable only on an rvalue builder, since the plugins and handler are moved out of it.
std::expected<App, std::string> AppBuilder::build(AppContext context) && {
  if (context.configuration.windows.empty()) {
    return std::unexpected("the application configuration has no window");
  }
#ifndef QH_AUTOMATION
  // WebKit would open a remote inspector port named by these. (The test program keeps them:
  // WebKitWebDriver reaches it through that port.)
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
  g_set_prgname(context.configuration.identity.identifier.c_str());
  g_set_application_name(context.configuration.identity.product_name.c_str());
  // Fails when no display can be opened; nothing of WebKit has been created by then.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  auto state = std::make_unique<App::State>(std::move(context), std::move(plugins_),
                                            std::move(command_handler_));
  state->open_main_window();
  return App(std::move(state));
}

}  // namespace qh
