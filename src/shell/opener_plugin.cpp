#include <gio/gio.h>

#include "shell/bridge.hpp"
#include "shell/glib_handles.hpp"
#include "shell/link_rule.hpp"
#include "shell/plugins.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// Sends a click on a target="_blank" link to http, https, mailto or tel to the opener
// instead of the web view, which would try to open a window. It listens last (on the
// window, after the document) and leaves alone a click the page has already handled.
// The address is the attribute as written: `href` is already normalised by the browser
// (an upper-case scheme comes back lower-cased), and the scheme must match as written.
constexpr std::string_view click_script = R"js((function () {
  'use strict';
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented) return;
    var element = event.target;
    var anchor = element && element.closest ? element.closest('a') : null;
    if (!anchor || anchor.target !== '_blank') return;
    var address = anchor.getAttribute('href') || '';
    if (!/^(https?:\/\/|mailto:|tel:)/.test(address)) return;
    event.preventDefault();
    window.webkit.messageHandlers.ipc
      .postMessage({ cmd: 'plugin:opener|open_url', args: { url: address } })
      .catch(function (error) { console.error(error); });
  });
})();)js";

class OpenerPlugin final : public Plugin {
 public:
  std::string_view family() const override { return "plugin:opener"; }
  std::string_view page_script() const override { return click_script; }

  bool invoke(const HostCall& call) override {
    if (call.operation != "open_url") return false;
    const auto url = call.arguments.find("url");
    if (url == call.arguments.end() || !url->is_string()) {
      call.reply(error_reply("open_url needs the address as the text `url`"));
      return true;
    }
    const std::string address = url->get<std::string>();
    if (!link_rule_allows(address)) {
      call.reply(error_reply(join_text("the address does not pass the link rule: ", address)));
      return true;
    }
    // Fails at once with an error when the system has no program for the address.
    GError* raw_error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw_error)) {
      const GErrorPtr error(raw_error);
      call.reply(error_reply(join_text("cannot open ", address, ": ", error_message(error))));
      return true;
    }
    call.reply(success_reply("null"));
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace qh
