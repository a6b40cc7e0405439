#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

// Owners for the GLib handles the shell keeps.

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

inline std::string error_message(const GErrorPtr& error) {
  return error ? std::string(error->message) : std::string("unknown error");
}
