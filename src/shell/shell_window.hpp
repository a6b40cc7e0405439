#pragma once

#include <gtk/gtk.h>

// The application's window as the shell's own code sees it.
class ShellWindow {
 public:
  explicit ShellWindow(GtkWindow* window) : m_window(window) {}
  [[nodiscard]] GtkWindow* gtk_window() const { return m_window; }

 private:
  GtkWindow* m_window;
};
