#pragma once

#include <glib-object.h>

#include <string>

#include "utils/c_handle.hpp"

namespace qh {

// Owners for the GLib handles the shell keeps.

template <class T>
using GObjectPtr = CHandle<T, g_object_unref>;
using GCharPtr = CHandle<char, g_free>;
using GErrorPtr = CHandle<GError, g_error_free>;
using GBytesPtr = CHandle<GBytes, g_bytes_unref>;

inline std::string error_message(const GErrorPtr& error) {
  return error ? std::string(error->message) : std::string("unknown error");
}

}  // namespace qh
