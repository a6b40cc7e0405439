#pragma once

#include <gtk/gtk.h>

namespace qh {

// The application's window as the shell's own code sees it.
class ShellWindow {
 public:
  explicit ShellWindow(GtkWindow* window) : window_(window) {}
  [[nodiscard]] GtkWindow* gtk_window() const { return window_; }

 private:
  GtkWindow* window_;
};

}  // namespace qh
