#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_context.hpp"
#include "shell/bridge.hpp"

namespace qh {

// The window shell's public surface: plugins, the command handler, the application built
// from an application context, and its event loop. No GTK type appears here.

class ShellWindow;  // the application's window, known to the shell's own code

// One host operation the page asked for, after the access check passed.
struct HostCall {
  std::string_view operation;
  const Json& arguments;
  const AppContext& context;
  ShellWindow& window;
  ReplyChannel reply;  // called exactly once, possibly later (a dialog answers when closed)
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The family of host operations the plugin serves, for instance "plugin:dialog".
  [[nodiscard]] virtual std::string_view family() const = 0;
  // Script added to every page of the application; empty for none.
  [[nodiscard]] virtual std::string_view page_script() const { return {}; }
  // Runs the operation and returns true, or returns false without replying when the
  // plugin does not provide it.
  virtual bool invoke(const HostCall& call) = 0;
};

// Handles one program command; false when the name is not one of the program's.
using CommandHandler = std::function<bool(const CommandRequest&, const ReplyChannel&)>;

class App {
 public:
  struct State;
  explicit App(std::unique_ptr<State> state);
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  // Runs the event loop until the main window is closed; the process's exit status.
  int run();

 private:
  std::unique_ptr<State> state_;
};

class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& command_handler(CommandHandler handler);
  // Opens the display and the main window; the error says why that failed.
  [[nodiscard]] std::expected<App, std::string> build(AppContext context) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler command_handler_;
};

}  // namespace qh
