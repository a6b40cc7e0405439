/*
 * Runs the context builder on a separate pthread with a set stack size and joins it before
 * returning. The job, on the caller's stack, is shared with the thread; the caller reads its
 * result only after the join. An exception on that thread leaves the result empty, which is
 * reported as `builder_failed`.
 */
#include "main/context_thread.hpp"

#include <pthread.h>

#include <optional>
#include <system_error>

#include "utils/files.hpp"

namespace qh {

namespace {

struct ContextJob {
  const std::function<AppContext()>* builder = nullptr;
  std::optional<AppContext> result;
};

void* run_context_job(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // A failure to name the thread is ignored; the name only labels it.
  pthread_setname_np(pthread_self(), context_thread_name);
  try {
    // An exception must not leave the thread's start function, so it is caught here.
    job->result.emplace((*job->builder)());
  } catch (...) {
    // The builder stopped abnormally (out of memory); an empty result tells the main thread.
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, ContextThreadError> build_context_on_thread(
    const std::function<AppContext()>& builder) {
  ContextJob job{.builder = &builder, .result = std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread{};
  // The thread is created only when the stack size was accepted. Either call's error number
  // becomes the detail; pthread calls return it rather than setting errno.
  if (status == 0) status = pthread_create(&thread, &attributes, &run_context_job, &job);
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    return std::unexpected(ContextThreadError{
        .failure = ContextThreadFailure::thread_not_created,
        .detail = os_error_text(std::error_code(status, std::system_category()))});
  }
  // Blocks until the builder finishes; `job` is not touched before this point.
  pthread_join(thread, nullptr);
  if (!job.result) {
    return std::unexpected(
        ContextThreadError{.failure = ContextThreadFailure::builder_failed, .detail = {}});
  }
  return std::move(*job.result);
}

}  // namespace qh
