#pragma once

namespace qh {

// The program: sets up the window shell, has the application context built and runs the
// event loop until the main window closes. Returns the exit status (101 for a start-up
// failure, after a message on the error stream).
[[nodiscard]] int run_app();

}  // namespace qh
