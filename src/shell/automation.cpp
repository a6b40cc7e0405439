/*
 * Enables WebKit automation on a context. When a session starts, it labels the session with the
 * build's automation name and version. It also answers the session's view requests through a
 * pointer to the view pointer.
 */
#include "shell/automation.hpp"

#include "shell/webkit_handles.hpp"

namespace qh {

namespace {

// The name a WebDriver client asks for as browserName, and the program's version (both from
// the build).
constexpr const char* automation_name = QH_AUTOMATION_NAME;
constexpr guint64 version_major = QH_VERSION_MAJOR;
constexpr guint64 version_minor = QH_VERSION_MINOR;
constexpr guint64 version_micro = QH_VERSION_PATCH;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The pointer is read only when a session asks for a view, so a view created after
  // allow_automation is the one returned.
  return *static_cast<WebKitWebView* const*>(data);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const WebKitApplicationInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), automation_name);
  webkit_application_info_set_version(info.get(), version_major, version_minor, version_micro);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView* const* web_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The const is cast away only to pass the address as gpointer, and the handler reads it back as
  // const; the pointed-to pointer must stay valid for as long as the signal can fire.
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started),
                   const_cast<WebKitWebView**>(web_view));
}

}  // namespace qh
