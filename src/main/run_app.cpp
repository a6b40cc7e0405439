/*
 * Starts the desktop program: registers the shell plugins and the command dispatcher, builds the
 * application context on a separate thread, then hands that context to the builder and runs the
 * app. Each start-up failure becomes a message and status 101.
 */
#include "main/run_app.hpp"

#include <iostream>

#include "main/context_thread.hpp"
#include "main/dispatch_command.hpp"
#include "shell/app_builder.hpp"
#include "shell/embedded_page.hpp"
#include "shell/plugins.hpp"

namespace qh {

namespace {
constexpr int start_failure_status = 101;
}

int run_app() {
  AppBuilder builder;
  builder.plugin(make_opener_plugin())
      .plugin(make_dialog_plugin())
      .plugin(make_fs_plugin())
      .command_handler(&dispatch_command);

  // The lambda runs on the new thread. The result tells a thread that could not be created apart
  // from a context that failed to build.
  auto context = build_context_on_thread([] { return build_app_context(embedded_page_assets()); });
  if (!context) {
    if (context.error().failure == ContextThreadFailure::thread_not_created) {
      std::cerr << "unable to create thread with 8MiB stack: " << context.error().detail << '\n';
    } else {
      std::cerr << "the generated application context failed during creation\n";
    }
    return start_failure_status;
  }

  auto app = std::move(builder).build(std::move(*context));
  if (!app) {
    std::cerr << "error while running the application: " << app.error() << '\n';
    return start_failure_status;
  }
  return app->run();
}

}  // namespace qh
