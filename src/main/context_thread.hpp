#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "shell/app_context.hpp"

namespace qh {

// The application context is built on a thread of its own with a large stack, so that the
// main thread keeps its default stack; the main thread waits for it.
inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
inline constexpr const char* context_thread_name = "app-context";

enum class ContextThreadFailure { thread_not_created, builder_failed };

struct ContextThreadError {
  ContextThreadFailure failure = ContextThreadFailure::builder_failed;
  std::string detail;  // the system's error when the thread could not be created
};

// Runs `builder` on the context thread and hands its result back.
[[nodiscard]] std::expected<AppContext, ContextThreadError> build_context_on_thread(
    const std::function<AppContext()>& builder);

}  // namespace qh
